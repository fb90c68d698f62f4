#include "app/dialogue_run.h"

#include "app/conversion.h"
#include "app/error_report.h"
#include "app/fresh_run.h"
#include "app/failure_line.h"
#include "app/standard_error_line.h"
#include "console/console.h"
#include "host/files.h"
#include "host/platform.h"
#include "host/process.h"
#include "host/signals.h"
#include "host/terminal.h"
#include "text/line_text.h"

namespace b3d {
namespace {

// A typed name is in the characters the terminal types.
host::NameEncoding TypedEncoding(host::Terminal& terminal) {
  return terminal.TypesUtf8() ? host::NameEncoding::kUtf8 : host::NameEncoding::kCodePage437;
}

/// Text for the standard output, written as it comes.
struct StandardOutputText final : TextSink {
  void Put(const char* bytes, int count) override {
    host::WriteToStandardOutput(reinterpret_cast<const uint8_t*>(bytes), count);
  }
};

/// The dialogue's state, for the whole run, in one place.
class DialogueRun {
 public:
  /// The exit code the run ended with.
  uint8_t Run();

 private:
  bool Talk();
  bool Explain();
  bool AskForNames();
  bool Finish();
  bool Say(const char* text, Checkpoint at);
  bool Ask(LineText& name, Checkpoint at);
  uint8_t EndRun();
  uint8_t EndWithoutTerminal();

  host::PlatformTerminal terminal_;
  host::PlatformFiles files_;
  Console console_{terminal_};
  Conversion conversion_{files_};
  LineText source_name_;
  LineText target_name_;
  StandardErrorLine error_line_;
};

uint8_t DialogueRun::Run() {
  host::InstallRunHandlers();
  switch (console_.Start()) {
    case host::StartResult::kNoTerminal:
      return EndWithoutTerminal();
    case host::StartResult::kTerminated:
      conversion_.RecordStop(host::Stop::kTermination);
      break;
    case host::StartResult::kStarted:
      conversion_.ReachTerminalThrough(console_);
      Talk();
      break;
  }
  return EndRun();
}

// The steps in their order, up to the first that stops.
bool DialogueRun::Talk() {
  return !conversion_.RecordStop(console_.Clear()) && Explain() && AskForNames() &&
         conversion_.Convert() && Finish();
}

bool DialogueRun::Say(const char* text, Checkpoint at) {
  return !conversion_.RecordStop(console_.WriteLine(text)) && !conversion_.IoStop(at);
}

bool DialogueRun::Ask(LineText& name, Checkpoint at) {
  return !conversion_.RecordStop(console_.ReadLine(name)) && !conversion_.IoStop(at);
}

bool DialogueRun::Explain() {
  return Say("Dieses Programm spiegelt b3d-Dateien an der z-Achse.", Checkpoint::kShowPurpose) &&
         Say("Achtung: Der Dateiname darf maximal 8 Zeichen lang sein.", Checkpoint::kShowNameLimit) &&
         Say("Wenn die Datei falsch eingegeben oder nicht gefunden wird,", Checkpoint::kShowWarning) &&
         Say("kommt es zum Absturz...", Checkpoint::kShowCrash) &&
         Say("", Checkpoint::kShowBlankLine);
}

bool DialogueRun::AskForNames() {
  if (!Say("Geben Sie bitte den Dateinamen mit Endung ein:", Checkpoint::kAskForSource) ||
      !Ask(source_name_, Checkpoint::kReadSourceName)) {
    return false;
  }
  conversion_.Source().Bind(source_name_, TypedEncoding(terminal_));
  if (!conversion_.OpenSource()) return false;
  if (!Say("Welchen Namen soll die Zieldatei bekommen?", Checkpoint::kAskForTarget) ||
      !Ask(target_name_, Checkpoint::kReadTargetName)) {
    return false;
  }
  conversion_.Target().Bind(target_name_, TypedEncoding(terminal_));
  if (!conversion_.CreateTarget()) return false;
  conversion_.ChooseFormat(source_name_.Bytes(), source_name_.Length(), target_name_.Bytes(),
                           target_name_.Length());
  return true;
}

bool DialogueRun::Finish() {
  return Say("Fertig.", Checkpoint::kShowDone) && conversion_.CloseFiles();
}

// The single way out of the run, with the exit code for main. A target
// not closed whole is not left behind. Signals are blocked first, and stay
// blocked until the process ends, so that nothing can cut the report or the
// exit code short; a break still pending when the console closes ends the
// run anew with 255, without a report.
uint8_t DialogueRun::EndRun() {
  conversion_.CloseUnfinished();
  host::BlockAllSignals();
  RunEnd end = conversion_.End();
  if (console_.Close() != host::Stop::kNone) end = RunEnd{host::Stop::kBreak};
  host::RestoreDispositions();
  if (end.Failed()) {
    uint8_t report[kReportLength];
    FormatErrorReport(end.error, end.at, report);
    host::WriteToStandardOutput(report, kReportLength);
    // A target that could not take its whole mirror: where the mirror is.
    host::LeftBehind left = files_.TargetLeftBehind();
    if (left.path != nullptr && left.whole) {
      StandardOutputText note;
      PutKeptMirrorNote(note, left.path);
    }
  }
  return end.ExitCode();
}

uint8_t DialogueRun::EndWithoutTerminal() {
  host::RestoreDispositions();
  PutText(error_line_, host::kPlatformTerminal.is_console_window ? "b3d-mirror: keine Konsole: "
                                                                 : "b3d-mirror: kein Terminal: ");
  PutText(error_line_, host::kPlatformTerminal.device);
  PutText(error_line_, " lässt sich nicht öffnen\n");
  error_line_.Flush();
  return 1;
}

}  // namespace

uint8_t RunDialogue() {
  FreshRun<DialogueRun> run;
  return run->Run();
}

}  // namespace b3d
