// Loading the game's and the system's ROM files into their images.
#include "bus/rom_set.h"
#include <sys/types.h>
#include "bus/regular_file.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// reported: a line is already out; unread: opened but not read whole, no line yet.
enum class read_result { ok, reported, unread };

// The joined path goes to path (1,024 bytes) so that callers can name the file in their own lines.
uint8_t* read_file(const char* directory, const char* name, uint64_t* size_out, char* path,
                   read_result* result) {
    // A longer joined path is cut to fit, and the cut name is the one opened and reported.
    std::snprintf(path, 1024, "%s/%s", directory, name);
    open_failure failure;
    FILE* file = open_regular_file(path, "rb", &failure);
    if (failure == open_failure::cannot_open) {
        std::fprintf(stderr, "error: cannot open %s\n", path);
        *result = read_result::reported;
        return nullptr;
    }
    *result = read_result::unread;
    // The open worked but the checks after it did not, so result stays unread and the caller
    // decides whether to print a line.
    if (!file) return nullptr;
    if (fseeko(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return nullptr;
    }
    off_t length = ftello(file);
    if (length < 0 || fseeko(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    uint64_t size = static_cast<uint64_t>(length);
    // malloc(0) may return null, which would look like running out of memory. Asking for one byte
    // lets an empty file succeed with size 0.
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!buffer) {
        std::fprintf(stderr, "error: out of memory reading %s\n", path);
        *result = read_result::reported;
        std::fclose(file);
        return nullptr;
    }
    // A short count fails the whole read, so a returned buffer holds exactly the size reported.
    // size_out is written only on success.
    if (std::fread(buffer, 1, size, file) != size) {
        std::fclose(file);
        std::free(buffer);
        return nullptr;
    }
    std::fclose(file);
    *size_out = size;
    *result = read_result::ok;
    return buffer;
}

}  // namespace

// Drops the read_result, so the caller learns of failure from the null alone. The buffer comes
// from malloc and is the caller's to free.
uint8_t* read_rom_file(const char* directory, const char* name, uint64_t* size_out) {
    char path[1024];
    read_result result;
    return read_file(directory, name, size_out, path, &result);
}

void swap_bytes16(uint8_t* buffer, uint64_t count) {
    // An odd last byte stays where it is: with count 5 the pairs at 0 and 2 are swapped, then j =
    // 4 fails 5 < 5.
    for (uint64_t j = 0; j + 1 < count; j += 2) {
        uint8_t t = buffer[j];
        buffer[j] = buffer[j + 1];
        buffer[j + 1] = t;
    }
}

// Builds the image from slices of files. It starts zeroed, so ranges that no entry covers read as
// 0, and where entries overlap the later one wins.
uint8_t* load_prom(const char* directory, const game_descriptor& game) {
    // The address map's page arithmetic needs whole 64 KB pages.
    if (game.prom_size == 0 || game.prom_size % 0x10000 != 0) {
        std::fprintf(stderr, "error: program ROM size 0x%X is not a multiple of 64 KB\n",
                     static_cast<unsigned>(game.prom_size));
        return nullptr;
    }
    uint8_t* image = static_cast<uint8_t*>(std::calloc(game.prom_size, 1));
    if (!image) {
        std::fprintf(stderr, "error: out of memory for the program ROM\n");
        return nullptr;
    }
    for (const prom_entry& entry : game.prom_files) {
        // A null name ends the list early; a full table of eight ends with the loop.
        if (!entry.file) break;
        uint64_t file_size = 0;
        uint8_t* file = read_rom_file(directory, entry.file, &file_size);
        if (!file) {
            std::free(image);
            return nullptr;
        }
        // In 64 bits, so that an offset near 4 GB cannot wrap past the test.
        uint64_t length = entry.length;
        // Both ends of the copy are checked, the slice within the file and its destination within
        // the image. A file of 0x200000 bytes with file_offset 0x100000 can supply at most
        // 0x100000 bytes.
        if (file_size < uint64_t{entry.file_offset} + length ||
            uint64_t{game.prom_size} < uint64_t{entry.load_offset} + length) {
            std::fprintf(stderr, "error: %s is smaller than the layout expects\n", entry.file);
            std::free(file);
            std::free(image);
            return nullptr;
        }
        std::memcpy(image + entry.load_offset, file + entry.file_offset, length);
        // Swaps just the range this entry loaded, so swapped and unswapped files can share one
        // image.
        if (entry.swap) swap_bytes16(image + entry.load_offset, length);
        std::free(file);
    }
    return image;
}

// Lays the pairs end to end, each taking twice the size of one file. Space after the last pair
// stays zero. Both files of a pair must load, match in size and fit in what is left of crom_size.
uint8_t* load_crom(const char* directory, const game_descriptor& game) {
    uint8_t* image = static_cast<uint8_t*>(std::calloc(game.crom_size ? game.crom_size : 1, 1));
    if (!image) {
        std::fprintf(stderr, "error: out of memory for the sprite ROM\n");
        return nullptr;
    }
    uint64_t offset = 0;
    for (const crom_pair& pair : game.crom_files) {
        if (!pair.first) break;
        uint64_t first_size = 0, second_size = 0;
        uint8_t* first = read_rom_file(directory, pair.first, &first_size);
        uint8_t* second = pair.second ? read_rom_file(directory, pair.second, &second_size) : nullptr;
        if (!first || !second || first_size != second_size || offset + 2 * first_size > game.crom_size) {
            // free ignores null, so this one branch serves whether one file, both or neither was
            // read.
            std::free(first);
            std::free(second);
            std::free(image);
            return nullptr;
        }
        uint8_t* out = image + offset;
        // First bytes A0 A1 and second bytes B0 B1 come out as A0 B0 A1 B1.
        for (uint64_t i = 0; i < first_size; i++) {
            out[2 * i] = first[i];
            out[2 * i + 1] = second[i];
        }
        offset += 2 * first_size;
        std::free(first);
        std::free(second);
    }
    return image;
}

void free_rom_set(rom_set* set) {
    std::free(set->prom);
    std::free(set->system_rom);
    std::free(set->system_fix);
    std::free(set->system_sound);
    std::free(set->shrink);
    std::free(set->crom);
    std::free(set->srom);
    std::free(set->mrom);
    for (uint8_t* v : set->vrom) std::free(v);
    // Clears the sizes and vrom_count along with the pointers, so nothing in the set still refers
    // to freed memory.
    std::memset(set, 0, sizeof *set);
}

namespace {

// The sizes the later stages read without looking: a shorter file would be read past its end.
struct size_check {
    const char* name;
    uint64_t size;
    // A value of 1 means only that the file must not be empty, and picks the message that says so.
    uint64_t needed;
};

// Gives the checks in load_rom_set one statement that both releases the partial set and returns
// the failure code.
int load_failed(rom_set* set) {
    free_rom_set(set);
    return 1;
}

}  // namespace

int load_rom_set(const char* rom_path, const char* bios_path, const char* bios_file,
                 const game_descriptor& game, rom_set* set) {
    // Must come first: every failure path frees all the pointers, so those not yet loaded have to
    // be null.
    std::memset(set, 0, sizeof *set);
    if (!rom_path) rom_path = "roms";
    // Follows the rom_path default, so that with both null the system files are looked for in
    // "roms" too.
    if (!bios_path) bios_path = rom_path;
    if (!bios_file) bios_file = "bios-e.rom";

    // All eight are tried before judging, so every missing file gets its own line.
    set->prom = load_prom(rom_path, game);
    set->system_rom = read_rom_file(bios_path, bios_file, &set->system_rom_size);
    set->system_fix = read_rom_file(bios_path, "bios-fix.rom", &set->system_fix_size);
    set->system_sound = read_rom_file(bios_path, "bios-snd.rom", &set->system_sound_size);
    set->shrink = read_rom_file(bios_path, "shrink.rom", &set->shrink_size);
    set->crom = load_crom(rom_path, game);
    set->srom = read_rom_file(rom_path, game.srom, &set->srom_size);
    set->mrom = read_rom_file(rom_path, game.mrom, &set->mrom_size);
    if (!set->prom || !set->system_rom || !set->system_fix || !set->system_sound || !set->shrink ||
        !set->crom || !set->srom || !set->mrom) {
        std::fprintf(stderr, "error: missing ROM files; see docs/running.md for the expected set\n");
        return load_failed(set);
    }
    // A longer file passes, but only its first 131,072 bytes are swapped below.
    if (set->system_rom_size < system_rom_bytes) {
        std::fprintf(stderr, "error: %s is not a 128 KB system ROM\n", bios_file);
        return load_failed(set);
    }
    const size_check checks[] = {
        {"bios-fix.rom", set->system_fix_size, system_fix_bytes},
        {"bios-snd.rom", set->system_sound_size, system_sound_bytes},
        {"shrink.rom", set->shrink_size, shrink_rom_bytes},
        {game.mrom, set->mrom_size, 1},
    };
    for (const size_check& check : checks) {
        if (check.size >= check.needed) continue;
        if (check.needed == 1) {
            std::fprintf(stderr, "error: %s is empty\n", check.name);
        } else {
            std::fprintf(stderr, "error: %s is smaller than %llu bytes\n", check.name,
                         static_cast<unsigned long long>(check.needed));
        }
        return load_failed(set);
    }
    // The file holds each word low byte first.
    swap_bytes16(set->system_rom, system_rom_bytes);

    for (const char* name : game.vrom) {
        if (!name) break;
        char path[1024];
        read_result result;
        // The slot is filled before vrom_count goes up, so the count covers only images read
        // whole. The first null name ends the list.
        int i = set->vrom_count;
        set->vrom[i] = read_file(rom_path, name, &set->vrom_size[i], path, &result);
        if (!set->vrom[i]) {
            // A failed open or allocation already has its line; only the unread case still needs
            // one here.
            if (result == read_result::unread) std::fprintf(stderr, "error: cannot read %s\n", path);
            return load_failed(set);
        }
        set->vrom_count++;
    }
    return 0;
}
