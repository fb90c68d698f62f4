#include "app/mirror_main.h"

#include "app/error_report.h"
#include "console/console.h"
#include "files/line_file.h"
#include "host/ctrl_c.h"
#include "host/posix_files.h"
#include "host/process.h"
#include "host/signals.h"
#include "host/tty.h"
#include "mirror/mirror_line.h"
#include "text/line_text.h"

namespace b3d {
namespace {

/// All the run's state, for the whole run, in one place.
class MirrorRun {
 public:
  [[noreturn]] void Run();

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
  void Convert();
  void Finish();
  void Say(const char* text, int test);
  void IoStop(int test);
  [[noreturn]] void EndRun(int exit_code, const ErrorLocation* location);
  [[noreturn]] void EndWithoutTerminal();

  CtrlC ctrl_c_{*this};
  host::Tty tty_{ctrl_c_};
  host::PosixFiles files_{ctrl_c_};
  Console console_{tty_, ctrl_c_};
  uint16_t last_io_error_ = 0;
  LineText line_;
  LineText source_name_;
  LineText target_name_;
  LineFile source_file_{files_, last_io_error_};
  LineFile target_file_{files_, last_io_error_};
  FaceSlots face_slots_;
  int exit_code_ = 0;
  const ErrorLocation* error_location_ = nullptr;
  bool ending_ = false;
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

void MirrorRun::Say(const char* text, int test) {
  console_.WriteLine(text);
  IoStop(test);
}

void MirrorRun::Explain() {
  Say("Dieses Programm spiegelt b3d-Dateien an der z-Achse.", 1);
  Say("Achtung: Der Dateiname darf maximal 8 Zeichen lang sein.", 2);
  Say("Wenn die Datei falsch eingegeben oder nicht gefunden wird,", 3);
  Say("kommt es zum Absturz...", 4);
  Say("", 5);
}

void MirrorRun::AskForNames() {
  Say("Geben Sie bitte den Dateinamen mit Endung ein:", 6);
  console_.ReadLine(source_name_);
  IoStop(7);
  source_file_.Bind(source_name_);
  source_file_.OpenForReading();
  IoStop(8);
  Say("Welchen Namen soll die Zieldatei bekommen?", 9);
  console_.ReadLine(target_name_);
  IoStop(10);
  target_file_.Bind(target_name_);
  target_file_.Create(&source_file_);
  IoStop(11);
}

void MirrorRun::Convert() {
  for (;;) {
    bool at_end = source_file_.AtEnd();
    IoStop(12);
    if (at_end) return;
    source_file_.ReadLine(line_);
    IoStop(13);
    face_slots_.Empty();
    MirrorLine(line_, face_slots_);
    target_file_.WriteLine(line_);
    IoStop(14);
  }
}

void MirrorRun::Finish() {
  Say("Fertig.", 15);
  source_file_.Close();
  IoStop(16);
  target_file_.Close();
  IoStop(17);
}

void MirrorRun::IoStop(int test) {
  if (last_io_error_ != 0) EndRun(last_io_error_, &CheckpointLocation(test));
}

// The single way out. Signals are blocked first, so that nothing can cut
// the report or the exit code short; a break still pending when the console
// closes starts it anew with 255.
void MirrorRun::EndRun(int exit_code, const ErrorLocation* location) {
  if (!ending_) {
    host::BlockAllSignals();
    ending_ = true;
  }
  exit_code_ = exit_code;
  error_location_ = location;
  console_.Close();
  host::RestoreDispositions();
  if (error_location_ != nullptr) {
    uint8_t report[kReportLength];
    FormatErrorReport(exit_code_, *error_location_, report);
    host::WriteToStandardOutput(report, kReportLength);
  }
  host::ExitProcess(static_cast<uint8_t>(exit_code_ & 0xFF));
}

void MirrorRun::EndWithoutTerminal() {
  host::RestoreDispositions();
  host::WriteToStandardError("b3d-mirror: kein Terminal: /dev/tty lässt sich nicht öffnen\n");
  host::ExitProcess(1);
}

MirrorRun g_run;

}  // namespace

void MirrorMain() { g_run.Run(); }

}  // namespace b3d
