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

// The help and the version end with 1 when they could not be written.
uint8_t AnswerExitCode(bool written) { return written ? 0 : 1; }

// What is wrong, in one line, then the usage.
uint8_t WrongUsage(const CommandLine& line) {
  StandardErrorLine error_line;
  PutUsageProblem(error_line, line);
  PutText(error_line, UsageText(host::kPlatform));
  error_line.Flush();
  return 1;
}

}  // namespace

uint8_t MirrorMain(int count, const char* const* arguments) {
  CommandLine line = ParseCommandLine(count, arguments, host::kPlatform);
  switch (line.request) {
    case Request::kDialogue:
      return RunDialogue();
    case Request::kConvert:
      return RunCommandLine(line.source, line.target);
    case Request::kHelp:
      return AnswerExitCode(host::WriteToStandardOutput(UsageText(host::kPlatform)));
    case Request::kVersion:
      return AnswerExitCode(host::WriteToStandardOutput(VersionLine()));
    case Request::kWrongUsage:
      return WrongUsage(line);
  }
  return 1;
}

}  // namespace b3d
