#pragma once

#include "host/platform_kind.h"

namespace b3d {

/// What the arguments ask for.
enum class Request {
  kDialogue,    // no names: the dialogue on the terminal
  kConvert,     // two names: the conversion without a dialogue, a file's or a folder's
  kOneName,     // one name: its mirror beside it, as NAME_gespiegelt
  kDropped,     // names given to a program with a console of its own: each a source
  kHelp,        // --help
  kVersion,     // --version
  kWrongUsage,  // an unknown option, more than 2 names, or a name refused alone
};

/// The command line taken apart. Points into the arguments it was made from.
struct CommandLine {
  Request request = Request::kDialogue;
  const char* source = nullptr;  // kConvert: the names as given
  const char* target = nullptr;
  const char* unknown_option = nullptr;  // kWrongUsage: the first one, if any
  const char* refused_name = nullptr;   // kWrongUsage: one name that names no entry
  int names = 0;  // the number of names given
  // kDropped: every argument is a name, but for the first "--".
  int count = 0;
  const char* const* arguments = nullptr;
};

/// Takes apart argv[1] to argv[count - 1]. --help and --version count
/// anywhere before "--" and win over everything else, the first of them
/// deciding; on Windows "/?" is --help, as for Windows' own programs. "--"
/// ends the options and is not counted; before it, any other argument that
/// begins with '-' and is not "-" is an unknown option. A program with a
/// console of its own (`own_console`: Explorer started it for a drop, a
/// double-click or a shortcut) takes every name as a source and none as a
/// target, so that a dropped file is never overwritten by another.
CommandLine ParseCommandLine(int count, const char* const* arguments,
                             host::PlatformKind platform, bool own_console = false);

/// The index of the name after index `after` (0 for the first) of a
/// kDropped command line, or `count` when there is none.
int NextDroppedName(const CommandLine& line, int after);

/// True for the name that stands for a standard handle: "-".
bool NamesStandardHandle(const char* name);

}  // namespace b3d
