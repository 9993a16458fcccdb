/*
 * Starts the shared runtime with this game's descriptor, routines and ROM checksums.
 */
#include "core/runtime.h"
#include "recompiled/korvad/korvad.h"

int main(int argc, char** argv) {
    return runtime_main(argc, argv, korvad_descriptor, korvad_entry_table, korvad_entry_count,
                        korvad_rom_checksums);
}
