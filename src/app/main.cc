#include "app/mirror_main.h"
#include "host/process.h"

// The one place the process ends, with the exit code the run returned.
int main(int argc, char** argv) { b3d::host::EndProcess(b3d::MirrorMain(argc, argv)); }
