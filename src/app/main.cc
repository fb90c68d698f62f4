#include "app/mirror_main.h"

int main() { b3d::MirrorMain(); }
