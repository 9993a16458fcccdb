// The translator's command line: load the ROM set, find the code, write the units.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "core/miss_file.h"
#include "tools/translator/translator.h"

namespace {

// Turns the command line into options and a list of seed addresses, then runs the translation once
// from start to end. Seeds come from --entry, the vector tables of both ROMs and the miss lists;
// find_code makes a plan from them and write_units writes it out. The ROM images must be loaded
// before the vectors are read or any code is decoded. The exit status is 0 on success or help, 1
// when loading, reading or writing fails, and 2 for a bad command line.
const char usage[] =
    "usage: %s --out DIR [--rom-path DIR] [--bios-path DIR] [--bios FILE] [--misses FILE]...\n"
    "          [--entry HEX]... [--units N] [--prefix NAME] [--follow N]\n"
    "Translates the 68000 code of the game's P-ROM and the system ROM into recompiled routines.\n"
    "  --out DIR        where the units, routines.h and entry_table.cpp go\n"
    "  --rom-path DIR   the game's ROM files (default roms)\n"
    "  --bios-path DIR  the system ROM files (default: the ROM path)\n"
    "  --bios FILE      the system ROM (default bios-e.rom)\n"
    "  --misses FILE    a miss list written by --dump-misses: its addresses become entry points\n"
    "  --entry HEX      one more entry point\n"
    "  --units N        number of generated units (default 16)\n"
    "  --prefix NAME    names of the table and the routines' namespace (default: the game's short name)\n"
    "  --follow N       instructions a routine may hold before it stops copying other routines' code\n"
    "                   (default 400)\n";

// Callback for read_miss_file; the untyped pointer must be the std::vector<uint32_t> that
// translator_main passes along with it.
bool add_seed(uint32_t address, void* seeds) {
    static_cast<std::vector<uint32_t>*>(seeds)->push_back(address);
    return true;
}

}  // namespace

int translator_main(int argc, char** argv, const game_descriptor& game) {
    const char* rom_path = "roms";
    const char* bios_path = nullptr;
    const char* bios = "bios-e.rom";
    output_options options;
    options.prefix = game.short_name;
    size_t follow = 400;
    std::vector<uint32_t> seeds;
    std::vector<const char*> miss_files;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        // An option that needs a value but comes last matches no branch below and ends in the
        // usage text with status 2.
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            // The usage text is itself the format string, so a percent sign added to it must be
            // doubled.
            std::printf(usage, argv[0]);
            return 0;
        } else if (!std::strcmp(a, "--out") && has_value) {
            options.out_dir = argv[++i];
        } else if (!std::strcmp(a, "--rom-path") && has_value) {
            rom_path = argv[++i];
        } else if (!std::strcmp(a, "--bios-path") && has_value) {
            bios_path = argv[++i];
        } else if (!std::strcmp(a, "--bios") && has_value) {
            bios = argv[++i];
        } else if (!std::strcmp(a, "--misses") && has_value) {
            miss_files.push_back(argv[++i]);
        } else if (!std::strcmp(a, "--entry") && has_value) {
            uint32_t v;
            // Shares the miss list's line parser, so an address copied from such a list is read
            // the same way here.
            if (!parse_miss_line(argv[++i], &v)) {
                std::fprintf(stderr, "error: --entry wants a hexadecimal address, not %s\n", argv[i]);
                return 2;
            }
            seeds.push_back(v);
        } else if (!std::strcmp(a, "--units") && has_value) {
            options.units = std::atoi(argv[++i]);
            // atoi gives 0 for text without a number, which the lower bound turns away.
            if (options.units < 1 || options.units > 1024) {
                std::fprintf(stderr, "error: --units wants a number from 1 to 1024\n");
                return 2;
            }
        } else if (!std::strcmp(a, "--prefix") && has_value) {
            options.prefix = argv[++i];
        } else if (!std::strcmp(a, "--follow") && has_value) {
            // A value of 0 is accepted: each entry point already owned by another routine is then
            // cut, and none of that code is copied.
            follow = static_cast<size_t>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, usage, argv[0]);
            return 2;
        }
    }
    if (options.out_dir.empty()) {
        std::fprintf(stderr, usage, argv[0]);
        return 2;
    }
    // Settled after the loop so that the default follows --rom-path wherever it stands on the
    // command line.
    if (!bios_path) bios_path = rom_path;
    if (load_code_image(rom_path, bios_path, bios, game) != 0) return 1;

    // Vectors 1-63 of both tables: the reset PC, exceptions, interrupts and traps.
    for (int v = 1; v < 64; v++) {
        // Vector 0 is left out because it holds the initial stack pointer, not a code address. The
        // 126 values go in unchecked, since find_code drops those that cannot start a routine and
        // copes with duplicates.
        seeds.push_back(vector_long(true, v));
        seeds.push_back(vector_long(false, v));
    }
    for (const char* path : miss_files) {
        // A miss list that does not exist yet is an empty one: the first run has none.
        const int read = read_miss_file(path, add_seed, &seeds);
        // A negative result ends the run, while 1 means a missing file and just earns a warning.
        if (read < 0) return 1;
        if (read == 1) std::fprintf(stderr, "warning: no miss list %s, going on without\n", path);
    }

    const code_plan plan = find_code(seeds, follow);
    options.source_note = std::string("the ") + game.short_name + " ROM set";
    options.made_from = code_image_checksums();
    if (write_units(plan, options) != 0) return 1;
    // An instruction copied into several routines counts once in each, so the total can exceed the
    // number of distinct addresses.
    size_t instructions = 0;
    for (const routine_plan& r : plan.routines) instructions += r.code.size();
    std::printf("[translate] %zu entry points, %zu routines, %zu instructions, %d units in %s\n",
                plan.entries.size(), plan.routines.size(), instructions, options.units,
                options.out_dir.c_str());
    return 0;
}
