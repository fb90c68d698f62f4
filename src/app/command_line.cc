/*
 * Sorts the arguments into names, options and requests in one pass over argv, beginning after the
 * program's own name. The choice between conversion, dialogue and wrong usage waits until the loop
 * is done, because a later --help or --version still overrides an unknown option or a wrong number
 * of names. Until then the findings gather in `line`.
 */
#include "app/command_line.h"

#include <cstring>

namespace b3d {
namespace {

bool Is(const char* argument, const char* word) { return std::strcmp(argument, word) == 0; }

bool LooksLikeOption(const char* argument) {
  // "-" alone fails the second test and "" the first, so both count as names.
  return argument[0] == '-' && argument[1] != '\0';
}

void TakeName(CommandLine& line, const char* name) {
  // Names past the second are counted but not kept: for `a b c`, names ends at 3, which makes the
  // request kWrongUsage.
  if (line.names == 0) line.source = name;
  if (line.names == 1) line.target = name;
  ++line.names;
}

}  // namespace

bool NamesStandardHandle(const char* name) { return Is(name, "-"); }

CommandLine ParseCommandLine(int count, const char* const* arguments, host::PlatformKind platform) {
  CommandLine line;
  bool options_ended = false;
  bool asked = false;  // --help or --version seen
  for (int i = 1; i < count; ++i) {
    const char* argument = arguments[i];
    if (!options_ended && platform == host::PlatformKind::kWindows && Is(argument, "/?")) {
      argument = "--help";
    }
    if (options_ended || !LooksLikeOption(argument)) {
      TakeName(line, argument);
    } else if (Is(argument, "--")) {
      options_ended = true;
    } else if (Is(argument, "--help") || Is(argument, "--version")) {
      if (!asked) line.request = Is(argument, "--help") ? Request::kHelp : Request::kVersion;
      asked = true;
    } else if (line.unknown_option == nullptr) {
      line.unknown_option = argument;
    }
  }
  if (asked) return line;
  if (line.unknown_option != nullptr || (line.names != 0 && line.names != 2)) {
    line.request = Request::kWrongUsage;
  } else {
    line.request = line.names == 2 ? Request::kConvert : Request::kDialogue;
  }
  return line;
}

}  // namespace b3d
