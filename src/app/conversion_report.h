#pragma once

#include "app/conversion.h"
#include "app/failure_line.h"
#include "host/files.h"

namespace b3d {

/// What the forms without a dialogue say on standard error once a
/// conversion of `source` to `target` has ended: that it was no object, an
/// attribute not kept, a file left behind, or the failure line of the step
/// that failed. Each line goes out whole.
void PutConversionEnd(LineSink& sink, Conversion& conversion, host::FileHost& files,
                      const char* source, const char* target);

}  // namespace b3d
