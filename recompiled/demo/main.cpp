/*
 * Starts the shared runtime on the demo cartridge, returning its exit status.
 */
#include "core/runtime.h"
#include "recompiled/demo/demo.h"

int main(int argc, char** argv) {
    return runtime_main(argc, argv, demo_descriptor, demo_entry_table, demo_entry_count, demo_rom_checksums);
}
