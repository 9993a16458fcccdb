// Writes the demo ROM set: everything that is not a program or a sound ROM is drawn here from code.
// Usage: cartridge_rom_tool OUT_DIR CART_PROGRAM SYSTEM_PROGRAM SYSTEM_SOUND CART_SOUND SAMPLES_A SAMPLES_B
// The two 68000 programs come in 68000 byte order and are padded and stored low byte first, as the
// P-ROM and system ROM files of the real boards are. The sound drivers and the two sample ROMs
// (tools/sound_driver) are copied as they are, once their sizes are checked.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "scenes.h"

namespace {

using bytes = std::vector<uint8_t>;

constexpr size_t p1_bytes = 0x100000;
constexpr size_t p2_bytes = 0x400000;
constexpr size_t system_rom_bytes = 0x20000;
constexpr size_t system_fix_bytes = 0x20000;
constexpr size_t system_sound_bytes = 0x20000;
constexpr size_t shrink_bytes = 0x10000;
constexpr size_t srom_bytes = 0x20000;
constexpr size_t crom_file_bytes = 0x8000;  // per file: a pair holds 512 sprite tiles
constexpr size_t mrom_bytes = 0x20000;
constexpr size_t vrom_bytes = 0x10000;

struct glyph {
    char ch;
    const char* rows[7];
};

// clang-format off
// A 5 x 7 font in the upper left of each 8 x 8 cell; lower case shares the capitals.
const glyph font[] = {
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'"', {".#.#.", ".#.#.", ".....", ".....", ".....", ".....", "....."}},
    {'#', {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},
    {'$', {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
    {'\'', {"..#..", "..#..", ".....", ".....", ".....", ".....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {'*', {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {';', {".....", ".##..", ".##..", ".....", ".##..", "..#..", ".#..."}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'@', {".###.", "#...#", "....#", ".##.#", "#.#.#", "#.#.#", ".###."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'[', {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."}},
    {'\\', {".....", "#....", ".#...", "..#..", "...#.", "....#", "....."}},
    {']', {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."}},
    {'^', {"..#..", ".#.#.", "#...#", ".....", ".....", ".....", "....."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
};
// clang-format on

// Pixel (x, y) of an 8 x 8 cell for character c: the glyph sits one column in, on rows 0-6.
bool font_pixel(int c, int x, int y) {
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (x < 1 || x > 5 || y > 6) return false;
    for (const glyph& g : font) {
        if (g.ch == c) return g.rows[y][x - 1] == '#';
    }
    return false;
}

// Fix tile layout: row r is four bytes of two pixels each, low nibble first, from 0x10, 0x18, 0x00, 0x08.
void put_fix_pixel(bytes& rom, size_t tile, int x, int y, int value) {
    static const int pair_source[4] = {0x10, 0x18, 0x00, 0x08};
    uint8_t& b = rom[tile * 32 + pair_source[x / 2] + y];
    b = static_cast<uint8_t>((x & 1) ? (b & 0x0F) | (value << 4) : (b & 0xF0) | value);
}

// Characters at their codes (lower case repeating the capitals), tiles 1-15 solid in their own colour.
bytes fix_rom(size_t size, int ink) {
    bytes rom(size);
    for (int c = 0x20; c < 0x80; c++) {
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 8; x++) {
                if (font_pixel(c, x, y)) put_fix_pixel(rom, c, x, y, ink);
            }
        }
    }
    for (int t = 1; t < 16; t++) {
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 8; x++) put_fix_pixel(rom, t, x, y, t);
        }
    }
    return rom;
}

// Index v << 8 | line: value v shows v + 1 of a sprite's 256 lines, spread evenly, so 0xFF keeps every
// line. Lines past the shrunk height repeat the last line of the sprite.
bytes shrink_rom() {
    bytes rom(shrink_bytes);
    for (int v = 0; v < 256; v++) {
        for (int line = 0; line < 256; line++) {
            int source = line * 256 / (v + 1);
            rom[v << 8 | line] = static_cast<uint8_t>(source > 255 ? 255 : source);
        }
    }
    return rom;
}

// Sprite tile pixel (x, y) = value: left half at +0x40, right half at +0, planes 0, 2, 1, 3 in address
// order, bit x & 7 of each byte. The pair's first file holds the even bytes of the image.
void put_sprite_pixel(bytes& image, size_t tile, int x, int y, int value) {
    uint8_t* b = image.data() + tile * 128 + (x < 8 ? 0x40 : 0) + 4 * y;
    uint8_t bit = static_cast<uint8_t>(1 << (x & 7));
    if (value & 1) b[0] |= bit;
    if (value & 2) b[2] |= bit;
    if (value & 4) b[1] |= bit;
    if (value & 8) b[3] |= bit;
}

// The turning bar of animation frame k: on the line through the middle at k x 22.5 degrees, 1 near it,
// 2 on a ring around it.
int spin_pixel(int k, int x, int y) {
    double dx = x - 7.5, dy = y - 7.5, angle = k * 3.14159265358979 / 8;
    double along = dx * std::cos(angle) + dy * std::sin(angle);
    double across = -dx * std::sin(angle) + dy * std::cos(angle);
    double r2 = dx * dx + dy * dy;
    if (std::fabs(across) < 1.3 && std::fabs(along) < 7) return along > 0 ? 3 : 1;
    if (r2 > 6.8 * 6.8 && r2 < 7.9 * 7.9) return 2;
    return 0;
}

// Pixel of sprite tile t: 1-15 solid, then the patterns scenes.h names, characters doubled at their
// codes, and from 0x100 on stripes whose colour is the tile number's low bits.
int sprite_pixel(size_t t, int x, int y) {
    if (t == 0) return 0;
    if (t < 16) return static_cast<int>(t);
    if (t == TILE_CHECKER) return ((x >> 2) ^ (y >> 2)) & 1 ? 1 : 2;
    if (t == TILE_FRAME) return (x == 0 || y == 0 || x == 15 || y == 15) ? 1 : 0;
    if (t == TILE_RAMP) return 1 + (x + y) * 14 / 30;
    if (t == TILE_MARKER) {
        if (x < 4 && y < 4) return 2;
        if (x == 0 || y == 0 || x == 15 || y == 15) return 1;
        if ((y == 4 || y == 5) && x >= 4 && x <= 11) return 3;
        if ((y == 8 || y == 9) && x >= 4 && x <= 8) return 3;
        if ((x == 4 || x == 5) && y >= 4 && y <= 12) return 3;
        return 0;
    }
    if (t == TILE_COLUMNS) return x % 15 + 1;
    if (t == TILE_ROWS) return y % 15 + 1;
    if (t >= 0x20 && t < 0x80) return font_pixel(static_cast<int>(t), x >> 1, y >> 1) ? 1 : 0;
    if (t >= TILE_SPIN && t < TILE_SPIN + 8) return spin_pixel(static_cast<int>(t - TILE_SPIN), x, y);
    if (t >= TILE_FILL && t < TILE_FILL + 4) {
        int filled = 4 * static_cast<int>(t - TILE_FILL + 1);
        if (x == 0 || x == 15 || y == 15) return 1;
        return y >= 16 - filled && x >= 2 && x <= 13 ? 3 : 0;
    }
    if (t >= 0x100) return (y & 4) ? static_cast<int>((t & 15) | 1) : 0;
    return 0;
}

// Both files of C-ROM pair `pair`: the pair's 512 tiles drawn, then split byte by byte.
void crom_pair(int pair, bytes& first, bytes& second) {
    bytes image(2 * crom_file_bytes);
    size_t tiles = image.size() / 128;
    for (size_t i = 0; i < tiles; i++) {
        size_t t = static_cast<size_t>(pair) * tiles + i;
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                int p = sprite_pixel(t, x, y);
                if (p) put_sprite_pixel(image, i, x, y, p);
            }
        }
    }
    first.assign(crom_file_bytes, 0);
    second.assign(crom_file_bytes, 0);
    for (size_t i = 0; i < crom_file_bytes; i++) {
        first[i] = image[2 * i];
        second[i] = image[2 * i + 1];
    }
}

void put_be16(bytes& image, size_t at, uint16_t value) {
    image[at] = static_cast<uint8_t>(value >> 8);
    image[at + 1] = static_cast<uint8_t>(value);
}

void put_be32(bytes& image, size_t at, uint32_t value) {
    put_be16(image, at, static_cast<uint16_t>(value >> 16));
    put_be16(image, at + 2, static_cast<uint16_t>(value));
}

// The second program file: four banks of the bank window. Every page of bank n starts with "QB", n
// and the page number; the last long of bank n is "QE", 0, n; bank n holds at 0x100 a routine that
// returns n in D0.
bytes bank_rom() {
    bytes image(p2_bytes);
    for (uint32_t n = 0; n < 4; n++) {
        size_t bank = n * 0x100000;
        for (uint32_t k = 0; k < 16; k++) put_be32(image, bank + k * 0x10000, 0x51420000 | n << 8 | k);
        put_be16(image, bank + 0x100, static_cast<uint16_t>(0x7000 | n));  // moveq #n,d0
        put_be16(image, bank + 0x102, 0x4E75);                             // rts
        put_be32(image, bank + 0xFFFFC, 0x51450000 | n);
    }
    return image;
}

void swap_words(bytes& image) {
    for (size_t i = 0; i + 1 < image.size(); i += 2) std::swap(image[i], image[i + 1]);
}

bool read_file(const char* path, bytes& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "error: cannot open %s\n", path);
        return false;
    }
    out.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return true;
}

bool write_file(const std::string& dir, const char* name, const bytes& data) {
    std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size()) {
        std::fprintf(stderr, "error: cannot write %s\n", path.c_str());
        if (f) std::fclose(f);
        return false;
    }
    return std::fclose(f) == 0;
}

// A program image padded to size; false when it does not fit.
bool padded(const char* path, size_t size, bytes& out) {
    if (!read_file(path, out)) return false;
    if (out.size() > size) {
        std::fprintf(stderr, "error: %s is larger than its ROM (%zu bytes)\n", path, size);
        return false;
    }
    out.resize(size, 0);
    return true;
}

// A ROM image that must already have its size: the sound driver's addresses rely on it.
bool exact(const char* path, size_t size, bytes& out) {
    if (!read_file(path, out)) return false;
    if (out.size() != size) {
        std::fprintf(stderr, "error: %s holds %zu bytes, not %zu\n", path, out.size(), size);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(
            stderr,
            "usage: %s OUT_DIR CART_PROGRAM SYSTEM_PROGRAM SYSTEM_SOUND CART_SOUND SAMPLES_A SAMPLES_B\n",
            argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    bytes p1, system, system_sound, mrom, v1, v2;
    if (!padded(argv[2], p1_bytes, p1) || !padded(argv[3], system_rom_bytes, system) ||
        !exact(argv[4], system_sound_bytes, system_sound) || !exact(argv[5], mrom_bytes, mrom) ||
        !exact(argv[6], vrom_bytes, v1) || !exact(argv[7], vrom_bytes, v2)) {
        return 1;
    }
    swap_words(p1);
    swap_words(system);
    bytes p2 = bank_rom();
    swap_words(p2);

    bool ok = write_file(dir, "demo-p1.p1", p1) && write_file(dir, "demo-p2.p2", p2) &&
              write_file(dir, "bios-e.rom", system) && write_file(dir, "bios-snd.rom", system_sound) &&
              write_file(dir, "bios-fix.rom", fix_rom(system_fix_bytes, 1)) &&
              write_file(dir, "shrink.rom", shrink_rom()) &&
              write_file(dir, "demo-s1.s1", fix_rom(srom_bytes, 2)) && write_file(dir, "demo-m1.m1", mrom) &&
              write_file(dir, "demo-v1.v1", v1) && write_file(dir, "demo-v2.v2", v2);
    const char* crom_names[2][2] = {{"demo-c1.c1", "demo-c2.c2"}, {"demo-c3.c3", "demo-c4.c4"}};
    for (int pair = 0; ok && pair < 2; pair++) {
        bytes first, second;
        crom_pair(pair, first, second);
        ok = write_file(dir, crom_names[pair][0], first) && write_file(dir, crom_names[pair][1], second);
    }
    return ok ? 0 : 1;
}
