#pragma once

#include <cstdint>

#include "app/command_line.h"
#include "app/walk_report.h"
#include "host/platform_kind.h"

namespace b3d {

/// How the forms for many objects ended.
struct ManyEnd {
  uint8_t exit_code = 0;  // the number of the first failure, 0 if none
  bool interrupted = false;  // an interrupt stopped it: the process ends by it
};

/// Where the run's lines go, and what it is to know of the platform.
struct ManyRunPlaces {
  LineSink& errors;  // standard error, one line at a time
  host::PlatformKind platform;
  bool error_is_terminal;  // a progress line may be shown
};

/// `b3d-mirror QUELLORDNER ZIELORDNER`: every object below the source
/// folder mirrored, every other file and every link copied, into the same
/// place below the target folder; then the summary.
ManyEnd MirrorFolder(const ManyRunPlaces& places, const char* source, const char* target);

/// `b3d-mirror NAME`, and each name dropped on the Windows program: the
/// mirror of an object file or a folder beside it, as NAME_gespiegelt. The
/// summary comes after a folder, or where `listing` (the names dropped):
/// then each twin made is named too, and the summary ends the list.
ManyEnd MirrorBeside(const ManyRunPlaces& places, const CommandLine& line, bool listing);

}  // namespace b3d
