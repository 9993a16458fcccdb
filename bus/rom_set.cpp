// Placeholder: an empty set.
#include "bus/rom_set.h"
#include <cstring>

uint8_t* read_rom_file(const char*, const char*, uint64_t*) { return nullptr; }
void swap_bytes16(uint8_t*, uint64_t) {}
uint8_t* load_prom(const char*, const game_descriptor&) { return nullptr; }
uint8_t* load_crom(const char*, const game_descriptor&) { return nullptr; }
int load_rom_set(const char*, const char*, const char*, const game_descriptor&, rom_set* set) {
    std::memset(set, 0, sizeof *set);
    return 0;
}
