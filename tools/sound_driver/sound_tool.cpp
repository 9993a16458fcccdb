// Build-time tool of our sound driver.
//   sound_driver_tool data GEN_DIR ROM_DIR: the driver's include files and banked data into GEN_DIR,
//     the two sample ROMs into ROM_DIR.
//   sound_driver_tool rom OUT DRIVER BANKS: a 128 KB sound ROM from the assembled driver (the fixed
//     window) and the banked data.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/sound_driver/sound_data.h"

namespace {

// Runs one of two build steps, picked by the first argument. The data step makes the sample ROMs
// once, derives the cartridge and system driver data from that one set, and writes seven files;
// the rom step joins an assembled driver and one banked data file into a ROM image. The driver is
// assembled between the two, from the include files of the first. A failure comes up as false and
// ends as exit status 1.
bool write_file(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "error: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because buffered bytes may reach the disk, and fail, only here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "error: cannot write %s\n", path.c_str());
    return ok;
}

bool write_text(const std::string& path, const std::string& text) {
    return write_file(path, text.data(), text.size());
}

bool read_file(const char* path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "error: cannot open %s\n", path);
        return false;
    }
    out.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
    std::fclose(f);
    return true;
}

int make_data(const std::string& gen, const std::string& roms) {
    sample_roms samples = make_sample_roms();
    driver_data cart, system;
    // Both data sets are built before the first write, so music that does not fit or parse leaves
    // the output of an earlier run untouched.
    if (!make_driver_data(false, samples, cart) || !make_driver_data(true, samples, system)) return 1;
    bool ok = write_text(gen + "/protocol.inc", protocol_equates()) &&
              write_text(gen + "/cart_tables.inc", cart.tables) &&
              write_text(gen + "/system_tables.inc", system.tables) &&
              write_file(gen + "/cart_banks.bin", cart.banks.data(), cart.banks.size()) &&
              write_file(gen + "/system_banks.bin", system.banks.data(), system.banks.size()) &&
              write_file(roms + "/demo-v1.v1", samples.v1.data(), samples.v1.size()) &&
              write_file(roms + "/demo-v2.v2", samples.v2.data(), samples.v2.size());
    return ok ? 0 : 1;
}

int make_rom(const char* out, const char* driver_path, const char* banks_path) {
    std::vector<uint8_t> driver, banks;
    if (!read_file(driver_path, driver) || !read_file(banks_path, banks)) return 1;
    // A longer driver would run past banks_start, and the second memcpy below would overwrite its
    // tail.
    if (driver.size() > driver_code_limit) {
        std::fprintf(stderr, "error: %s is %zu bytes; the fixed window holds %u\n", driver_path,
                     driver.size(), driver_code_limit);
        return 1;
    }
    // Exactly 0x20000 - 0x8000 = 0x18000 bytes, so the copy ends on the last byte of the image.
    if (banks.size() != driver_rom_size - banks_start) {
        std::fprintf(stderr, "error: %s is not the banked data of a sound ROM\n", banks_path);
        return 1;
    }
    // Whatever the driver leaves free below 0x8000 stays 0xFF.
    std::vector<uint8_t> rom(driver_rom_size, 0xFF);
    std::memcpy(rom.data(), driver.data(), driver.size());
    std::memcpy(rom.data() + banks_start, banks.data(), banks.size());
    return write_file(out, rom.data(), rom.size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "data") == 0) return make_data(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "rom") == 0) return make_rom(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: sound_driver_tool data GEN_DIR ROM_DIR | rom OUT DRIVER BANKS\n");
    return 2;
}
