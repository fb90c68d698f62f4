#include "app/mirror_main.h"

#include "app/command_line.h"
#include "app/command_line_run.h"
#include "app/dialogue_run.h"
#include "app/failure_line.h"
#include "app/fresh_run.h"
#include "app/many_run.h"
#include "app/standard_error_line.h"
#include "app/usage.h"
#include "host/platform.h"
#include "host/process.h"
#include "host/signals.h"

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

// The forms for many objects: an interrupt stops them at once, and once
// the summary is out the process is to end by it. Names dropped on the
// program leave its window open until a key is pressed.
ProcessEnd RunMany(const CommandLine& line, bool folder) {
  StandardErrorLine error_line;
  host::InstallWalkDispositions();
  ManyRunPlaces places{error_line, host::kPlatform, host::StandardErrorIsTerminal()};
  ManyEnd end = folder ? MirrorFolder(places, line.source, line.target)
                       : MirrorBeside(places, line, line.request == Request::kDropped);
  if (end.interrupted) return ProcessEnd{end.exit_code, true};
  host::RestoreDispositions();
  if (line.request == Request::kDropped) {
    PutText(error_line, "Zum Schließen eine Taste drücken.\n");
    error_line.Flush();
    host::WaitForKeyInOwnWindow();
  }
  return ProcessEnd{end.exit_code};
}

// The walk's host holds a listing for each level: not on the stack.
bool NamesFolder(const char* name) {
  FreshRun<host::PlatformFolders> folders;
  return !NamesStandardHandle(name) && name[0] != '\0' && folders->IsFolder(name);
}

}  // namespace

ProcessEnd MirrorMain(int count, const char* const* arguments) {
  CommandLine line = ParseCommandLine(count, arguments, host::kPlatform, host::HasConsoleOfItsOwn());
  switch (line.request) {
    case Request::kDialogue:
      return ProcessEnd{RunDialogue()};
    case Request::kConvert:
      if (NamesFolder(line.source)) return RunMany(line, true);
      return ProcessEnd{RunCommandLine(line.source, line.target)};
    case Request::kOneName:
    case Request::kDropped:
      return RunMany(line, false);
    case Request::kHelp:
      return ProcessEnd{AnswerExitCode(host::WriteToStandardOutput(UsageText(host::kPlatform)))};
    case Request::kVersion:
      return ProcessEnd{AnswerExitCode(host::WriteToStandardOutput(VersionLine()))};
    case Request::kWrongUsage:
      return ProcessEnd{WrongUsage(line)};
  }
  return ProcessEnd{1};
}

}  // namespace b3d
