// quarvex as it is while recompiled/korvad/ holds no routines, whatever it holds now.
#include "core/runtime.h"
#include "recompiled/korvad/korvad.h"

int main(int argc, char** argv) { return runtime_main(argc, argv, korvad_descriptor, nullptr, 0, nullptr); }
