// Loading the ROM set named by the game descriptor.
#pragma once
#include <cstdint>
#include "bus/game_descriptor.h"

constexpr uint64_t system_rom_bytes = 131072;
constexpr uint64_t system_fix_bytes = 131072;
constexpr uint64_t system_sound_bytes = 131072;
constexpr uint64_t shrink_rom_bytes = 65536;

// The whole file directory/name (the joined path cut to 1,023 characters), or null. A file that cannot
// be opened gets "error: cannot open %s\n"; one that opens but cannot be read whole (a directory, a
// short read) yields null with no line.
uint8_t* read_rom_file(const char* directory, const char* name, uint64_t* size_out);
void swap_bytes16(uint8_t* buffer, uint64_t count);
uint8_t* load_prom(const char* directory, const game_descriptor& game);
uint8_t* load_crom(const char* directory, const game_descriptor& game);

// Every image of a loaded set; the runtime entry owns them.
struct rom_set {
    uint8_t* prom;
    uint8_t* system_rom;
    uint64_t system_rom_size;
    uint8_t* system_fix;
    uint64_t system_fix_size;
    uint8_t* system_sound;
    uint64_t system_sound_size;
    uint8_t* shrink;
    uint64_t shrink_size;
    uint8_t* crom;
    uint8_t* srom;
    uint64_t srom_size;
    uint8_t* mrom;
    uint64_t mrom_size;
    uint8_t* vrom[8];
    uint64_t vrom_size[8];
    int vrom_count;
};

// The start-up's loading sequence with its checks and messages: 0 when the set is complete, else 1.
// A null bios_path means the ROM path, a null bios_file "bios-e.rom". On failure every image read so
// far is freed again and the set is left all null.
int load_rom_set(const char* rom_path, const char* bios_path, const char* bios_file,
                 const game_descriptor& game, rom_set* set);

// Frees every image still held by the set and nulls it (free_rom_set on a freed set does nothing).
void free_rom_set(rom_set* set);
