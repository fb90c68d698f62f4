#include "app/mirror_main.h"
#include "host/process.h"
#include "host/signals.h"

// The one place the process ends, as the run returned: with its exit code,
// or by the interrupt that stopped a walk.
int main(int argc, char** argv) {
  b3d::ProcessEnd end = b3d::MirrorMain(argc, argv);
  if (end.by_interrupt) b3d::host::EndByTheInterrupt();
  b3d::host::EndProcess(end.exit_code);
}
