// The program's entry on Windows, where the command line comes in UTF-16.
#include "app/mirror_main.h"
#include "host/process.h"
#include "host/win32/arguments.h"

// The one place the process ends, with the exit code the run returned.
int wmain(int count, wchar_t** arguments) {
  b3d::host::EndProcess(b3d::MirrorMain(count, b3d::host::Utf8Arguments(count, arguments)));
}
