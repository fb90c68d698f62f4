#include "app/mirror_main.h"

#include <cstring>

#include "app/command_line.h"
#include "app/error_report.h"
#include "app/failure_line.h"
#include "app/standard_error_line.h"
#include "app/usage.h"
#include "console/console.h"
#include "files/line_file.h"
#include "host/ctrl_c.h"
#include "host/platform.h"
#include "host/process.h"
#include "host/signals.h"
#include "mirror/mirror_line.h"
#include "text/line_text.h"

namespace b3d {
namespace {

// The checkpoints of the source's steps; the others are the target's.
bool IsSourceStep(Checkpoint at) {
  return at == Checkpoint::kOpenSource || at == Checkpoint::kCheckSourceEnd ||
         at == Checkpoint::kReadSourceLine || at == Checkpoint::kCloseSource;
}

StandardErrorLine g_error_line;

/// All the run's state, for the whole run, in one place.
class MirrorRun {
 public:
  /// The dialogue on the terminal.
  [[noreturn]] void Run();
  /// The same conversion from two command-line names, without a terminal.
  [[noreturn]] void RunWithoutDialogue(const char* source, const char* target);

 private:
  // The Ctrl-C the platform signals, and a Ctrl-Break the console carries
  // out, end the run with 255 and no report.
  class CtrlC final : public host::CtrlCHandler {
   public:
    explicit CtrlC(MirrorRun& run) : run_(run) {}
    [[noreturn]] void OnCtrlC() override { run_.EndRun(255, nullptr); }

   private:
    MirrorRun& run_;
  };

  void Explain();
  void AskForNames();
  void BindArgument(LineFile& file, const char* name, Checkpoint at);
  void OpenSource();
  void CreateTarget();
  void Convert();
  void Finish();
  void CloseFiles();
  void Say(const char* text, Checkpoint at);
  void IoStop(Checkpoint at);
  [[noreturn]] void EndRun(int exit_code, const Checkpoint* failed_at);
  [[noreturn]] void EndWithoutTerminal();
  [[noreturn]] void EndWithoutDialogue(int exit_code, bool failed);

  CtrlC ctrl_c_{*this};
  host::PlatformTerminal tty_{ctrl_c_};
  host::PlatformFiles files_{ctrl_c_};
  Console console_{tty_, ctrl_c_};
  host::DosError last_io_error_ = host::kNoError;
  LineText line_;
  LineText source_name_;
  LineText target_name_;
  LineFile source_file_{files_, last_io_error_};
  LineFile target_file_{files_, last_io_error_};
  FaceSlots face_slots_;
  int exit_code_ = 0;
  const Checkpoint* error_location_ = nullptr;
  bool ending_ = false;
  // The conversion from the command line: its names as given, and the
  // checkpoint whose test failed.
  bool without_dialogue_ = false;
  const char* source_argument_ = nullptr;
  const char* target_argument_ = nullptr;
  Checkpoint failed_test_ = Checkpoint::kOpenSource;
};

void MirrorRun::Run() {
  host::InstallRunHandlers();
  if (!console_.Start()) EndWithoutTerminal();
  files_.ReachConsoleThrough(console_);
  console_.Clear();
  Explain();
  AskForNames();
  Convert();
  Finish();
  EndRun(0, nullptr);
}

void MirrorRun::Say(const char* text, Checkpoint at) {
  console_.WriteLine(text);
  IoStop(at);
}

void MirrorRun::Explain() {
  Say("Dieses Programm spiegelt b3d-Dateien an der z-Achse.", Checkpoint::kShowPurpose);
  Say("Achtung: Der Dateiname darf maximal 8 Zeichen lang sein.", Checkpoint::kShowNameLimit);
  Say("Wenn die Datei falsch eingegeben oder nicht gefunden wird,", Checkpoint::kShowWarning);
  Say("kommt es zum Absturz...", Checkpoint::kShowCrash);
  Say("", Checkpoint::kShowBlankLine);
}

void MirrorRun::AskForNames() {
  Say("Geben Sie bitte den Dateinamen mit Endung ein:", Checkpoint::kAskForSource);
  console_.ReadLine(source_name_);
  IoStop(Checkpoint::kReadSourceName);
  source_file_.Bind(source_name_);
  OpenSource();
  Say("Welchen Namen soll die Zieldatei bekommen?", Checkpoint::kAskForTarget);
  console_.ReadLine(target_name_);
  IoStop(Checkpoint::kReadTargetName);
  target_file_.Bind(target_name_);
  CreateTarget();
}

// The source is opened before the target is created, so that a missing
// source leaves no target behind.
void MirrorRun::OpenSource() {
  source_file_.OpenForReading();
  IoStop(Checkpoint::kOpenSource);
}

void MirrorRun::CreateTarget() {
  target_file_.Create(&source_file_);
  IoStop(Checkpoint::kCreateTarget);
}

void MirrorRun::Convert() {
  for (;;) {
    bool at_end = source_file_.AtEnd();
    IoStop(Checkpoint::kCheckSourceEnd);
    if (at_end) return;
    source_file_.ReadLine(line_);
    IoStop(Checkpoint::kReadSourceLine);
    face_slots_.Empty();
    MirrorLine(line_, face_slots_);
    target_file_.WriteLine(line_);
    IoStop(Checkpoint::kWriteTargetLine);
  }
}

void MirrorRun::Finish() {
  Say("Fertig.", Checkpoint::kShowDone);
  CloseFiles();
}

void MirrorRun::CloseFiles() {
  source_file_.Close();
  IoStop(Checkpoint::kCloseSource);
  target_file_.Close();
  IoStop(Checkpoint::kCloseTarget);
}

void MirrorRun::IoStop(Checkpoint at) {
  if (last_io_error_ == host::kNoError) return;
  failed_test_ = at;
  EndRun(last_io_error_, &failed_test_);
}

void MirrorRun::RunWithoutDialogue(const char* source, const char* target) {
  without_dialogue_ = true;
  source_argument_ = source;
  target_argument_ = target;
  host::InstallCommandLineDispositions();
  BindArgument(source_file_, source, Checkpoint::kOpenSource);
  OpenSource();
  BindArgument(target_file_, target, Checkpoint::kCreateTarget);
  CreateTarget();
  Convert();
  CloseFiles();
  EndRun(0, nullptr);
}

// "-" is the standard handle, as the empty name is in the dialogue; an
// empty argument names no file at all.
void MirrorRun::BindArgument(LineFile& file, const char* name, Checkpoint at) {
  if (name[0] == '\0') {
    last_io_error_ = host::kFileNotFound;
    IoStop(at);
  }
  if (NamesStandardHandle(name)) {
    file.Bind(LineText());
  } else {
    file.BindWhole(reinterpret_cast<const uint8_t*>(name), static_cast<int>(std::strlen(name)));
  }
}

// The single way out. Signals are blocked first, so that nothing can cut
// the report or the exit code short; a break still pending when the console
// closes starts it anew with 255.
void MirrorRun::EndRun(int exit_code, const Checkpoint* failed_at) {
  if (without_dialogue_) EndWithoutDialogue(exit_code, failed_at != nullptr);
  if (!ending_) {
    host::BlockAllSignals();
    ending_ = true;
  }
  exit_code_ = exit_code;
  error_location_ = failed_at;
  console_.Close();
  host::RestoreDispositions();
  if (error_location_ != nullptr) {
    uint8_t report[kReportLength];
    FormatErrorReport(exit_code_, *error_location_, report);
    host::WriteToStandardOutput(report, kReportLength);
  }
  host::EndProcess(static_cast<uint8_t>(exit_code_ & 0xFF));
}

// Nothing to put back and nothing on standard output, which may be the
// target: the one failure line goes to standard error.
void MirrorRun::EndWithoutDialogue(int exit_code, bool failed) {
  if (failed) {
    const char* name = IsSourceStep(failed_test_) ? source_argument_ : target_argument_;
    bool target_is_source = failed_test_ == Checkpoint::kCreateTarget && target_file_.RefusedAsTheSource();
    PutFailureLine(g_error_line, name, last_io_error_, target_is_source);
    g_error_line.Flush();
  }
  host::EndProcess(static_cast<uint8_t>(exit_code & 0xFF));
}

void MirrorRun::EndWithoutTerminal() {
  host::RestoreDispositions();
  PutText(g_error_line, host::PlatformTerminal::kIsConsoleWindow ? "b3d-mirror: keine Konsole: "
                                                                 : "b3d-mirror: kein Terminal: ");
  PutText(g_error_line, host::PlatformTerminal::kDevice);
  PutText(g_error_line, " lässt sich nicht öffnen\n");
  g_error_line.Flush();
  host::EndProcess(1);
}

MirrorRun g_run;

[[noreturn]] void Answer(bool written) { host::EndProcess(written ? 0 : 1); }

// What is wrong, in one line, then the usage.
[[noreturn]] void WrongUsage(const CommandLine& line) {
  PutUsageProblem(g_error_line, line);
  PutText(g_error_line, UsageText());
  g_error_line.Flush();
  host::EndProcess(1);
}

}  // namespace

void MirrorMain(int count, const char* const* arguments) {
  CommandLine line = ParseCommandLine(count, arguments);
  switch (line.request) {
    case Request::kDialogue:
      g_run.Run();
    case Request::kConvert:
      g_run.RunWithoutDialogue(line.source, line.target);
    case Request::kHelp:
      Answer(host::WriteToStandardOutput(UsageText()));
    case Request::kVersion:
      Answer(host::WriteToStandardOutput(VersionLine()));
    case Request::kWrongUsage:
      WrongUsage(line);
  }
  host::EndProcess(1);
}

}  // namespace b3d
