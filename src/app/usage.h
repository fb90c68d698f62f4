#pragma once

#include "app/command_line.h"
#include "app/failure_line.h"
#include "host/platform_kind.h"

namespace b3d {

/// The usage, in German: both forms, "-", the exit codes, and how a break
/// ends each form on the platform. Ends in LF.
const char* UsageText(host::PlatformKind platform);
/// One line on what is wrong with a command line of Request::kWrongUsage.
void PutUsageProblem(TextSink& sink, const CommandLine& line);
/// "b3d-mirror", the version number and the licence, and LF.
const char* VersionLine();

}  // namespace b3d
