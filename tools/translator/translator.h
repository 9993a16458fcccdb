// The offline translator: 68000 code of a ROM set -> generated C++ routines and their entry table.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "bus/game_descriptor.h"
#include "bus/rom_checksums.h"
#include "m68k/decode.h"

// ---- code image (code_image.cpp) ----

// The word the 68000 reads at an address (bank 0 in the window), or false outside the code ranges.
using code_word_fn = bool (*)(uint32_t address, uint16_t* word);

// The three dispatched ranges: 0 P-ROM, 1 bank window, 2 system ROM (first 128 KB only); -1 elsewhere.
int code_range(uint32_t address);
// 0 when both ROMs are loaded, else 1 with the loader's lines on standard error.
int load_code_image(const char* rom_path, const char* bios_path, const char* bios_file,
                    const game_descriptor& game);
bool image_word(uint32_t address, uint16_t* word);
// The checksums of the loaded images, which the entry table records.
rom_checksums code_image_checksums();
// Vector `index` of the system ROM's or the P-ROM's table (as loaded).
uint32_t vector_long(bool system, int index);
// The code source the disassembler and the emitter read; image_word unless a test sets another.
extern code_word_fn code_word;
// One line of Motorola syntax for the instruction at address.
std::string disassemble(uint32_t address);

// ---- one decoded instruction ----

struct instruction {
    uint32_t address = 0;
    uint16_t opcode = 0;
    m68k_decoded d{};
    uint32_t next = 0;   // address after it
    bool valid = false;  // fully readable in one code range
};

instruction decode_at(uint32_t address);

// How control leaves an instruction, for discovery and for the routines.
struct flow {
    bool falls_through = false;  // the next instruction runs (also after a branch not taken)
    bool has_target = false;     // a PC-relative or absolute target known at translation
    uint32_t target = 0;
    bool followed = false;       // the target's code belongs in the routine (Bcc, DBcc, BRA, JMP d16(PC))
    bool next_is_entry = false;  // execution comes back at the next instruction through the executor
    bool translated = true;      // false: STOP, RESET; the routine ends before it
};

flow flow_of(const instruction& in);

// ---- finding the code (find_code.cpp) ----

struct routine_plan {
    uint32_t first = 0;             // the routine's name
    std::vector<uint32_t> entries;  // own entry points, ascending
    std::set<uint32_t> code;        // addresses of the instructions translated into it
    std::set<uint32_t> cut;         // foreign entry points it leaves through instead of copying
};

struct code_plan {
    std::set<uint32_t> entries;          // every entry point of the table
    std::map<uint32_t, uint32_t> owner;  // entry point -> routine (by its first entry)
    std::vector<routine_plan> routines;  // ascending by first entry
};

// Seeds: vectors, miss-list addresses, anything else; returns the plan.
code_plan find_code(const std::vector<uint32_t>& seeds, size_t foreign_budget);
// Whether an address can start a routine: even, in a range, and a translated first instruction.
bool can_enter(uint32_t address);

// ---- emitting (emit_flow.cpp, with emit_data, emit_arith and emit_operands) ----

// The C++ text of one routine (a function named r_XXXXXX).
std::string emit_routine(const routine_plan& r, const code_plan& plan);
// A routine that runs the single instruction at address and stops after it (the vector test).
std::string emit_single(uint32_t address, const std::string& name);
// Helpers every unit defines after the library, in an unnamed namespace: the routines call them.
std::string unit_helpers();

// ---- output (write_units.cpp) ----

struct output_options {
    std::string out_dir;
    std::string prefix;  // names <prefix>_entry_table, <prefix>_entry_count, namespace <prefix>_routines
    int units = 16;
    std::string source_note;  // what the units were made from, for their first line
    rom_checksums made_from{};
};

// 0, or 1 with a line on standard error when a file cannot be written.
int write_units(const code_plan& plan, const output_options& options);

// ---- the program (translator_main.cpp) ----

int translator_main(int argc, char** argv, const game_descriptor& game);
