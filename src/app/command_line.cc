/*
 * Sorts the arguments in one loop into names, options and the "--" between them, then picks a
 * single request by ordered tests on what was gathered. The result keeps pointers into the
 * caller's array, which must outlive it. For a dropped command line, NextDroppedName walks that
 * same array again, since only the first two names are stored.
 */
#include "app/command_line.h"

#include <cstring>

#include "app/object_names.h"

namespace b3d {
namespace {

bool Is(const char* argument, const char* word) { return std::strcmp(argument, word) == 0; }

// A lone "-" and an empty argument both fail this test, so they count as names.
bool LooksLikeOption(const char* argument) {
  return argument[0] == '-' && argument[1] != '\0';
}

// A third name is only counted, which later makes the usage wrong.
void TakeName(CommandLine& line, const char* name) {
  if (line.names == 0) line.source = name;
  if (line.names == 1) line.target = name;
  ++line.names;
}

}  // namespace

bool NamesStandardHandle(const char* name) { return Is(name, "-"); }

CommandLine ParseCommandLine(int count, const char* const* arguments, host::PlatformKind platform,
                             bool own_console) {
  CommandLine line;
  line.count = count;
  line.arguments = arguments;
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
  // Tested first, so help wins even over an unknown option met earlier.
  if (asked) return line;
  if (line.unknown_option != nullptr) {
    line.request = Request::kWrongUsage;
  } else if (own_console && line.names > 0) {
    line.request = Request::kDropped;
  } else if (line.names == 1) {
    bool taken = OneNameLength(line.source, static_cast<int>(std::strlen(line.source)), platform) > 0;
    line.request = taken ? Request::kOneName : Request::kWrongUsage;
    if (!taken) line.refused_name = line.source;
  } else if (line.names == 2) {
    line.request = Request::kConvert;
  } else {
    line.request = line.names == 0 ? Request::kDialogue : Request::kWrongUsage;
  }
  return line;
}

int NextDroppedName(const CommandLine& line, int after) {
  bool dashes_seen = false;
  // No state is kept between calls, so the part already passed is searched again for "--". With a,
  // --, b, --, the calls yield 1, 3 and 4: the second "--" is a name.
  for (int i = 1; i <= after && i < line.count; ++i) dashes_seen = dashes_seen || Is(line.arguments[i], "--");
  for (int i = after + 1; i < line.count; ++i) {
    if (!dashes_seen && Is(line.arguments[i], "--")) {
      dashes_seen = true;
      continue;
    }
    return i;
  }
  return line.count;
}

}  // namespace b3d
