/*
 * Hands the arguments to MirrorMain, which ends the process itself.
 */
#include "app/mirror_main.h"

int main(int argc, char** argv) { b3d::MirrorMain(argc, argv); }
