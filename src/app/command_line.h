#pragma once

#include "host/platform_kind.h"

namespace b3d {

/// What the arguments ask for.
enum class Request {
  kDialogue,    // no names: the dialogue on the terminal
  kConvert,     // two names: the conversion without a dialogue
  kHelp,        // --help
  kVersion,     // --version
  kWrongUsage,  // an unknown option, or a number of names other than 0 or 2
};

/// The command line taken apart. Points into the arguments it was made from.
struct CommandLine {
  Request request = Request::kDialogue;
  const char* source = nullptr;  // kConvert: the names as given
  const char* target = nullptr;
  const char* unknown_option = nullptr;  // kWrongUsage: the first one, if any
  int names = 0;  // the number of names given
};

/// Takes apart argv[1] to argv[count - 1]. --help and --version count
/// anywhere before "--" and win over everything else, the first of them
/// deciding; on Windows "/?" is --help, as for Windows' own programs. "--"
/// ends the options and is not counted; before it, any other argument that
/// begins with '-' and is not "-" is an unknown option.
CommandLine ParseCommandLine(int count, const char* const* arguments,
                             host::PlatformKind platform);

/// True for the name that stands for a standard handle: "-".
bool NamesStandardHandle(const char* name);

}  // namespace b3d
