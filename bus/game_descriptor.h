// The compiled-in description of a game's ROM set.
#pragma once
#include <cstdint>

struct prom_entry {
    const char* file;
    uint32_t file_offset;
    uint32_t load_offset;
    uint32_t length;
    // Nonzero makes load_prom swap the two bytes of each word after copying the slice.
    uint32_t swap;
};

// The halves interleave bytewise, first at even offsets; a null first ends the list.
struct crom_pair {
    const char* first;
    const char* second;
};

struct game_descriptor {
    const char* short_name;
    const char* title;
    uint32_t prom_size;
    prom_entry prom_files[8];
    uint32_t crom_size;
    crom_pair crom_files[8];
    const char* srom;
    const char* mrom;
    const char* vrom[8];
    uint32_t fix_bank_type;
};
