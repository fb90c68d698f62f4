#include "app/command_line_run.h"

#include <cstring>

#include "app/command_line.h"
#include "app/conversion.h"
#include "app/conversion_report.h"
#include "app/error_report.h"
#include "app/fresh_run.h"
#include "app/failure_line.h"
#include "app/standard_error_line.h"
#include "files/line_file.h"
#include "host/platform.h"
#include "host/signals.h"

namespace b3d {
namespace {

// A command-line name as it is bound and as the format is chosen by it:
// "-", standard input or output, has no name of its own.
const uint8_t* NameBytes(const char* name) { return reinterpret_cast<const uint8_t*>(name); }
int NameLength(const char* name) {
  return NamesStandardHandle(name) ? 0 : static_cast<int>(std::strlen(name));
}

class CommandLineRun {
 public:
  /// The exit code the run ended with.
  uint8_t Run(const char* source, const char* target);

 private:
  bool Bind(LineFile& file, const char* name, Checkpoint at);
  bool Convert();
  uint8_t End();

  host::PlatformFiles files_;
  Conversion conversion_{files_};
  const char* source_ = nullptr;
  const char* target_ = nullptr;
  StandardErrorLine error_line_;
  ConversionWarnings warnings_;  // a line too long to be mirrored, an early Ctrl-Z
};

uint8_t CommandLineRun::Run(const char* source, const char* target) {
  source_ = source;
  target_ = target;
  host::InstallCommandLineDispositions();
  Bind(conversion_.Source(), source, Checkpoint::kOpenSource) && conversion_.OpenSource() &&
      Bind(conversion_.Target(), target, Checkpoint::kCreateTarget) &&
      conversion_.CreateTarget() && Convert() && conversion_.CloseFiles();
  return End();
}

bool CommandLineRun::Convert() {
  conversion_.ChooseFormat(NameBytes(source_), NameLength(source_), NameBytes(target_),
                           NameLength(target_));
  warnings_.Watch(error_line_, source_);
  conversion_.WatchWith(warnings_);
  return conversion_.Convert();
}

// "-" is the standard handle, as the empty name is in the dialogue; an
// empty argument names no file at all.
bool CommandLineRun::Bind(LineFile& file, const char* name, Checkpoint at) {
  if (name[0] == '\0') {
    conversion_.FailAt(host::kFileNotFound, at);
    return false;
  }
  file.BindWithoutCopy(NameBytes(name), NameLength(name), host::NameEncoding::kUtf8);
  return true;
}

// No terminal to put back and nothing on standard output, which may be the
// target: the one failure line goes to standard error. A target not closed
// whole is not left behind. Returns the exit code for main.
uint8_t CommandLineRun::End() {
  conversion_.CloseUnfinished();
  PutConversionEnd(error_line_, conversion_, files_, source_, target_, true);
  // Last, once standard error has had its line: a run after this one in
  // the process finds the dispositions this one found.
  host::RestoreDispositions();
  return conversion_.End().ExitCode();
}

}  // namespace

uint8_t RunCommandLine(const char* source, const char* target) {
  FreshRun<CommandLineRun> run;
  return run->Run(source, target);
}

}  // namespace b3d
