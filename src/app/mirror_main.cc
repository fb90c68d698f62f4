/*
 * Leads the parsed command line to the one function that answers it. Each of these functions ends
 * the process and chooses the exit code, so the cases need no break and nothing runs after them.
 */
#include "app/mirror_main.h"

#include "app/command_line.h"
#include "app/command_line_run.h"
#include "app/dialogue_run.h"
#include "app/failure_line.h"
#include "app/standard_error_line.h"
#include "app/usage.h"
#include "host/platform.h"
#include "host/process.h"

namespace b3d {
namespace {

// A help or version text that could not be written ends with 1, so a script can notice it.
[[noreturn]] void Answer(bool written) { host::EndProcess(written ? 0 : 1); }

// What is wrong, in one line, then the usage.
[[noreturn]] void WrongUsage(const CommandLine& line) {
  static StandardErrorLine error_line;
  PutUsageProblem(error_line, line);
  PutText(error_line, UsageText(host::kPlatform));
  error_line.Flush();
  host::EndProcess(1);
}

}  // namespace

void MirrorMain(int count, const char* const* arguments) {
  CommandLine line = ParseCommandLine(count, arguments, host::kPlatform);
  switch (line.request) {
    case Request::kDialogue:
      RunDialogue();
    case Request::kConvert:
      RunCommandLine(line.source, line.target);
    case Request::kHelp:
      Answer(host::WriteToStandardOutput(UsageText(host::kPlatform)));
    case Request::kVersion:
      Answer(host::WriteToStandardOutput(VersionLine()));
    case Request::kWrongUsage:
      WrongUsage(line);
  }
  // The cases above cover each Request; this line keeps the promise of [[noreturn]] for a value
  // outside the enumeration.
  host::EndProcess(1);
}

}  // namespace b3d
