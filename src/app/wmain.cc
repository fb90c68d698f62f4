// The program's entry on Windows, where the command line comes in UTF-16.
#include "app/mirror_main.h"
#include "host/process.h"
#include "host/signals.h"
#include "host/win32/arguments.h"

// The one place the process ends, as the run returned: with its exit code,
// or by the interrupt that stopped a walk.
int wmain(int count, wchar_t** arguments) {
  b3d::ProcessEnd end = b3d::MirrorMain(count, b3d::host::Utf8Arguments(count, arguments));
  if (end.by_interrupt) b3d::host::EndByTheInterrupt();
  b3d::host::EndProcess(end.exit_code);
}
