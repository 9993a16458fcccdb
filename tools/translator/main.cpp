// The translator for the compiled-in game.
#include "recompiled/korvad/korvad.h"
#include "tools/translator/translator.h"

int main(int argc, char** argv) { return translator_main(argc, argv, korvad_descriptor); }
