// The demo cartridge's scenes as quarvex-demo draws them headless: screenshots read back, checked at
// chosen pixels and against golden hashes of pictures that were looked at.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "scenes.h"
#include "video/graphics.h"
#include "video/video_regs.h"

namespace {

// Runs the demo program with a fixed input script, decodes the screenshots it saves and compares
// them with expected pixels and whole-picture hashes. The interpreter run happens on the first
// call of scenes() and is kept for the rest of the process, so the tests that follow share its
// pictures. Pictures are matched to names by their position in `shots`. A file that cannot be
// decoded becomes an empty picture, which ok() reports and which has to be checked before at() is
// used. The last test repeats the run with the recompiled routines and holds it to the same
// hashes.
constexpr int width = 320;
constexpr int height = 224;

// The screenshots taken: the frames follow tests/cartridge/scenes.txt, a few frames after each press.
struct shot {
    const char* name;
    int frame;
};
// The order matters: run_scenes returns its pictures in this order, and scene() and expect_goldens
// find a name by index. The three anim shots are 24 frames apart, which the animation test takes
// as four steps each.
const shot shots[] = {
    {"results", 110}, {"fix", 127},  {"sizes", 137},  {"shrink", 147}, {"flips", 157},  {"limit", 167},
    {"banks", 177},   {"anim", 190}, {"anim_4", 214}, {"anim_8", 238}, {"raster", 250},
};
// One past the frame of the last shot, 250; a later shot needs a larger count here.
constexpr int run_frames = 251;

struct picture {
    std::vector<uint32_t> pixels;  // 0xRRGGBB
    // An empty vector is the only sign of a failed read, so read_png must leave pixels empty on
    // each of its error paths.
    bool ok() const { return pixels.size() == size_t(width) * height; }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Reads a 320 x 224 RGB PNG as our writer makes it: stored deflate blocks, filter 0 on every row.
picture read_png(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), {});
    picture pic;
    // A file that is missing or shorter than the 8-byte PNG signature ends here with an empty
    // picture.
    if (f.size() < 8) return pic;
    std::vector<uint8_t> z;
    for (size_t pos = 8; pos + 12 <= f.size();) {
        // A chunk is a 4-byte length, a 4-byte type, n bytes of data and a 4-byte checksum, so it
        // takes 12 + n bytes. The checksum is not verified.
        uint32_t n = be32(&f[pos]);
        std::string type(f.begin() + pos + 4, f.begin() + pos + 8);
        if (pos + 12 + n > f.size()) return pic;
        if (type == "IHDR" && (be32(&f[pos + 8]) != width || be32(&f[pos + 12]) != height)) return pic;
        // A PNG may split its compressed stream over several IDAT chunks, so their data is joined
        // before any of it is unpacked.
        if (type == "IDAT") z.insert(z.end(), f.begin() + pos + 8, f.begin() + pos + 8 + n);
        pos += 12 + n;
    }
    std::vector<uint8_t> raw;
    // Skips the two-byte zlib header in front of the first deflate block.
    size_t q = 2;
    for (bool last = false; !last;) {
        // Bit 0 of a block's first byte marks the last block and bits 1 and 2 give its type, 0 for
        // stored. That byte, the length and the length's complement make the 5 bytes skipped
        // below.
        if (q + 5 > z.size() || (z[q] & 6) != 0) return pic;  // only stored blocks
        last = z[q] & 1;
        size_t n = z[q + 1] | z[q + 2] << 8;
        q += 5;
        if (q + n > z.size()) return pic;
        raw.insert(raw.end(), z.begin() + q, z.begin() + q + n);
        q += n;
    }
    // Each row is one filter byte and 3 * 320 colour bytes, so the whole picture must unpack to
    // 224 * 961 = 215264 bytes.
    if (raw.size() != size_t(height) * (1 + 3 * width)) return pic;
    pic.pixels.resize(size_t(width) * height);
    for (int y = 0; y < height; y++) {
        const uint8_t* row = &raw[size_t(y) * (1 + 3 * width)];
        // Returns a new empty picture rather than pic, whose pixels already have their full size
        // and would pass ok().
        if (row[0] != 0) return {};
        for (int x = 0; x < width; x++) {
            const uint8_t* p = row + 1 + 3 * x;
            pic.pixels[size_t(y) * width + x] = uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
        }
    }
    return pic;
}

// A directory for the first test that asks, since ctest runs the tests side by side.
const std::string& out_dir() {
    // Set once per process, so tests that run in one process share the directory named after the
    // first caller. The first call has to come from inside a running test, since
    // current_test_info() is null elsewhere.
    static const std::string dir =
        std::string(SCENES_OUT_DIR) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return dir;
}

std::string shot_path(const shot& s, const std::string& dir = out_dir()) {
    return dir + "/" + s.name + ".png";
}

// One headless run with every screenshot, in the interpreter or with the recompiled routines; the
// pictures in the order of `shots`.
std::vector<picture> run_scenes(bool interp, const std::string& dir) {
    // mkdir makes one level at a time, so parents come first; dir may lie below out_dir(), as the
    // routines run's does. The results are ignored because the directories may be there from an
    // earlier run.
    mkdir(SCENES_OUT_DIR, 0755);
    mkdir(out_dir().c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    std::string command = "'" QUARVEX_DEMO_BIN "' --rom-path '" DEMO_ROM_DIR "' --headless --mute --frames " +
                          std::to_string(run_frames) + " --input '" SCENES_INPUT "'";
    if (interp) command += " --interp";
    for (const shot& s : shots)
        command += " --screenshot " + std::to_string(s.frame) + ":'" + shot_path(s, dir) + "'";
    // Joins standard error to the pipe, so the failure message below shows what the program
    // printed on either stream.
    command += " 2>&1";
    std::vector<picture> pictures;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return pictures;
    std::string out;
    char line[512];
    while (std::fgets(line, sizeof line, p)) out += line;
    if (pclose(p) != 0) {
        ADD_FAILURE() << "quarvex-demo failed:\n" << out;
        return pictures;
    }
    // An unreadable screenshot still takes its place as an empty picture, which keeps the indexes
    // in step with `shots`.
    for (const shot& s : shots) pictures.push_back(read_png(shot_path(s, dir)));
    return pictures;
}

const std::vector<picture>& scenes() {
    // A failed run is kept too: the vector stays empty, scene() then returns its empty picture,
    // and each test that asks for one fails without starting the program again.
    static const std::vector<picture> pictures = run_scenes(true, out_dir());
    return pictures;
}

const picture& scene(const char* name) {
    static const picture none;
    const std::vector<picture>& all = scenes();
    for (size_t i = 0; i < all.size(); i++) {
        if (std::string(shots[i].name) == name) return all[i];
    }
    return none;
}

// A palette word as the screen shows it, without the alpha byte.
uint32_t rgb(uint16_t word) { return convert_colour(word) & 0xFFFFFF; }
uint32_t colour(int bank, int pal, int index) { return rgb(scene_colour(bank, pal, index)); }

const uint32_t backdrop0 = rgb(BACKDROP_BANK0);
const uint32_t backdrop1 = rgb(BACKDROP_BANK1);
// Lies one bit above 0xFFFFFF, so it can equal neither a pixel nor a value from rgb().
// check_probes turns it into a "differs from the backdrop" test.
constexpr uint32_t opaque = 0x1000000;  // any colour but the scene's backdrop

struct probe {
    const char* what;
    int x, y;
    uint32_t want;
};

void check_probes(const char* name, const std::vector<probe>& probes, uint32_t backdrop = backdrop0) {
    const picture& pic = scene(name);
    // at() does not check its index, so a missing picture has to stop the function here. The
    // assertion leaves only check_probes, not the calling test.
    ASSERT_TRUE(pic.ok()) << name << ": no picture in " << out_dir();
    for (const probe& p : probes) {
        uint32_t got = pic.at(p.x, p.y);
        if (p.want == opaque) {
            EXPECT_NE(got, backdrop) << name << ": " << p.what << " at (" << p.x << ", " << p.y << ")";
        } else {
            EXPECT_EQ(got, p.want) << std::hex << name << ": " << p.what << " at (" << std::dec << p.x << ", "
                                   << p.y << ")";
        }
    }
}

TEST(DemoScenes, ResultsScreen) {
    // The letter's cell starts at x 24 and its top row has ink from the third pixel on, so 26 is
    // lit and 24 is not. Black is expected here instead of backdrop0.
    check_probes("results", {
                                {"backdrop", 0, 0, rgb(COLOUR_BLACK)},
                                {"the A of ALL CHECKS PASSED, top row", 26, 200, rgb(text_colours[2])},
                                {"left of the A", 24, 200, rgb(COLOUR_BLACK)},
                            });
}

TEST(DemoScenes, FixLayerFontInEveryPalette) {
    std::vector<probe> probes;
    for (int p : {0, 1, 5, 15}) {
        probes.push_back({"the P of PALETTE, top left", 17, 48 + 8 * p, rgb(text_colours[p])});
        probes.push_back({"left of the P", 16, 48 + 8 * p, backdrop0});
    }
    probes.push_back({"solid fix tile 1", 32, 184, colour(0, 3, 1)});
    // The bottom right pixel of the 8 x 8 tile that starts at (256, 184): 32 + 28 * 8 + 7 = 263
    // and 184 + 7 = 191.
    probes.push_back({"solid fix tile 15", 32 + 28 * 8 + 7, 191, colour(0, 3, 15)});
    probes.push_back({"solid fix tile 1, second palette", 33, 192, colour(0, 4, 1)});
    check_probes("fix", probes);
}

TEST(DemoScenes, SpriteSizesAndChains) {
    const int p = SIZES_PALETTE;
    std::vector<probe> probes = {
        {"1-tile frame, top left", SIZES_X0, SIZES_Y, colour(0, p, 1)},
        {"left of it", SIZES_X0 - 1, SIZES_Y, backdrop0},
        {"above it", SIZES_X0, SIZES_Y - 1, backdrop0},
        {"its right edge", SIZES_X0 + 15, SIZES_Y, colour(0, p, 1)},
        {"right of it", SIZES_X0 + 16, SIZES_Y, backdrop0},
        {"its transparent inside", SIZES_X0 + 1, SIZES_Y + 1, backdrop0},
        {"its bottom edge", SIZES_X0, SIZES_Y + 15, colour(0, p, 1)},
        {"below it", SIZES_X0, SIZES_Y + 16, backdrop0},
        {"2 tiles: last line", SIZES_X1, SIZES_Y + 31, colour(0, p + 1, 1)},
        {"2 tiles: below", SIZES_X1, SIZES_Y + 32, backdrop0},
        {"4 tiles: ramp, last line", SIZES_X2, SIZES_Y + 63, colour(0, p, 8)},
        {"4 tiles: below", SIZES_X2, SIZES_Y + 64, backdrop0},
        {"chain column 3, checker corner", SIZES_CHAIN_X + 32, SIZES_Y, colour(0, p + 4, 2)},
        {"chain column 3, right edge", SIZES_CHAIN_X + 47, SIZES_Y + 31, colour(0, p + 4, 2)},
        {"right of the chain", SIZES_CHAIN_X + 48, SIZES_Y, backdrop0},
        {"Q of the banner", SIZES_BANNER_X + 4, SIZES_BANNER_Y, colour(0, p, 1)},
        {"left of the Q's top", SIZES_BANNER_X + 3, SIZES_BANNER_Y, backdrop0},
        {"X of the banner, seventh in the chain", SIZES_BANNER_X + 6 * 16 + 2, SIZES_BANNER_Y,
         colour(0, p + 6, 1)},
        {"32 tiles tall: top line", 296, 0, opaque},
        {"32 tiles tall: bottom line", 296, 223, opaque},
    };
    // Steps of 7 and 5 give 28 sample points over the 48 x 16 area, with at least two x positions
    // in each 16-pixel column, so a single column that shows up is noticed.
    for (int x = 0; x < 48; x += 7) {
        for (int y = 0; y < 16; y += 5)
            probes.push_back({"hidden chain", SIZES_HIDDEN_X + x, SIZES_HIDDEN_Y + y, backdrop0});
    }
    check_probes("sizes", probes);
}

TEST(DemoScenes, HorizontalAndVerticalShrink) {
    std::vector<probe> probes;
    for (int i = 0; i < SHRINK_STEPS; i++) {
        int x = SHRINK_X0 + 40 * i, h = shrink_h[i];
        // The drawn columns of TILE_COLUMNS, in order: column k has colour k % 15 + 1.
        int n = 0;
        for (int k = 0; k < 16; k++) {
            // Dropped columns leave no gap: n counts the columns drawn so far and is therefore the
            // next one's offset on screen. With h = 7, eight columns fill x to x + 7 and the
            // backdrop starts at x + 8, the h + 1 checked below.
            if (!hshrink_table[h][k]) continue;
            probes.push_back({"drawn column", x + n, SHRINK_H_Y, colour(0, SHRINK_PALETTE, k % 15 + 1)});
            n++;
        }
        EXPECT_EQ(n, h + 1);
        probes.push_back({"right of the shrunk sprite", x + h + 1, SHRINK_H_Y, backdrop0});
        // The sprite is four tiles, 64 lines, at full size: a shrink value of 255 keeps 64 lines,
        // 127 keeps 32 and 63 keeps 16.
        int lines = 64 * (shrink_v[i] + 1) / 256;
        probes.push_back({"last line of the shrunk sprite", x + 5, SHRINK_V_Y + lines - 1, opaque});
        probes.push_back({"below the shrunk sprite", x + 5, SHRINK_V_Y + lines, backdrop0});
    }
    probes.push_back({"both shrunk: right column", SHRINK_BOTH_X + 31, SHRINK_BOTH_Y, opaque});
    probes.push_back({"both shrunk: right of it", SHRINK_BOTH_X + 32, SHRINK_BOTH_Y, backdrop0});
    probes.push_back({"both shrunk: last line", SHRINK_BOTH_X, SHRINK_BOTH_Y + 31, opaque});
    probes.push_back({"both shrunk: below it", SHRINK_BOTH_X, SHRINK_BOTH_Y + 32, backdrop0});
    check_probes("shrink", probes);
}

TEST(DemoScenes, FlipsAndWraps) {
    const uint32_t block = colour(0, FLIPS_PALETTE, 2), border = colour(0, FLIPS_PALETTE, 1);
    std::vector<probe> probes;
    const char* names[4] = {"no flip", "horizontal flip", "vertical flip", "both flips"};
    for (int f = 0; f < 4; f++) {
        int x = FLIPS_X0 + 48 * f;
        // The marker's block sits in the corner the flips send the top left to.
        for (int corner = 0; corner < 4; corner++) {
            // Bit 0 of corner means right and bit 1 means bottom, just as bit 0 of f is the
            // horizontal flip and bit 1 the vertical one. The block is thus expected where corner
            // == f: with f = 2 it is at the bottom left, and the other three corners show the
            // border.
            int cx = x + (corner & 1 ? 15 : 0), cy = FLIPS_Y + (corner & 2 ? 15 : 0);
            probes.push_back({names[f], cx, cy, corner == f ? block : border});
        }
        // A flip sends pixel n to 15 - n, so the block's inner corner at 3 moves to 12, and its
        // diagonal neighbour at 4, which has another colour, moves to 11.
        probes.push_back({names[f], x + (f & 1 ? 12 : 3), FLIPS_Y + (f & 2 ? 12 : 3), block});
        probes.push_back({names[f], x + (f & 1 ? 11 : 4), FLIPS_Y + (f & 2 ? 11 : 4), opaque});
    }
    // Horizontal positions wrap at 512: a sprite at 500 has column 12 at 500 + 12 = 512, which is
    // screen x 0, and column 15 at x 3. The next pixel must be backdrop again.
    for (int k = 12; k < 16; k++)
        probes.push_back(
            {"x 500: column on the left edge", k - 12, WRAP_Y, colour(0, SHRINK_PALETTE, k % 15 + 1)});
    probes.push_back({"x 500: nothing after column 15", 4, WRAP_Y, backdrop0});
    probes.push_back({"x 319: column 0", 319, EDGE_Y, colour(0, SHRINK_PALETTE, 1)});
    probes.push_back({"x 319: left of it", 318, EDGE_Y, backdrop0});
    // A sprite at 496 ends at 511, just before the wrap, so no part of it may reach the left edge.
    for (int x = 0; x < 16; x += 3) probes.push_back({"x 496: not drawn", x, HIDDEN_Y + 2, backdrop0});
    probes.push_back({"y wrap: row 24 on line 0", YWRAP_X, 0, colour(0, SHRINK_PALETTE, 8 % 15 + 1)});
    probes.push_back({"y wrap: row 31 on line 7", YWRAP_X, 7, colour(0, SHRINK_PALETTE, 15 % 15 + 1)});
    probes.push_back({"y wrap: below", YWRAP_X, 8, backdrop0});
    check_probes("flips", probes);
}

TEST(DemoScenes, NinetySixSpritesPerLine) {
    // The index counts from 0 while the labels count from 1, so x_of(95) is sprite 96, the last
    // one a line can hold. In row B four sprites off screen use up places as well: 4 + 92 = 96, so
    // the cut comes after sprite 92.
    auto x_of = [](int i) { return LIMIT_X0 + LIMIT_STEP * i; };
    auto c = [](int i) { return colour(0, LIMIT_PALETTE, 1 + i % 15); };
    check_probes("limit", {
                              {"row A: sprite 1", x_of(0), LIMIT_ROW_A, c(0)},
                              {"row A: sprite 96", x_of(95), LIMIT_ROW_A, c(95)},
                              {"row A: sprite 96, second column", x_of(95) + 1, LIMIT_ROW_A + 15, c(95)},
                              {"row A: the gap", x_of(95) + 2, LIMIT_ROW_A, backdrop0},
                              {"row A: sprite 97 cut", x_of(96), LIMIT_ROW_A, backdrop0},
                              {"row A: sprite 100 cut", x_of(99), LIMIT_ROW_A, backdrop0},
                              {"row B: sprite 92 after 4 off screen", x_of(91), LIMIT_ROW_B, c(91)},
                              {"row B: sprite 93 cut", x_of(92), LIMIT_ROW_B, backdrop0},
                              {"row B: sprite 96 cut", x_of(95), LIMIT_ROW_B, backdrop0},
                              {"row C: sprite 96 of 96", x_of(95), LIMIT_ROW_C, c(95)},
                              {"row C: nothing after", x_of(96), LIMIT_ROW_C, backdrop0},
                          });
}

// The timer switches to bank 1 on the line before BANKS_SPLIT, after that line has been drawn.
TEST(DemoScenes, PaletteBankSplitByTheTimer) {
    std::vector<probe> probes = {
        {"backdrop above the split", 0, BANKS_SPLIT - 1, backdrop0},
        {"backdrop from the split", 0, BANKS_SPLIT, backdrop1},
        {"backdrop at the bottom", 0, 223, backdrop1},
    };
    for (int c : {0, 7, 15}) {
        int x = BANKS_X0 + 16 * c;
        // Tile row t shows colour t + 1, so the row that ends above the split has colour `row` and
        // the one that starts at it has row + 1. For a split 64 lines below BANKS_Y, row is 4:
        // colour 4 above, colour 5 from the split on.
        int row = (BANKS_SPLIT - BANKS_Y) / 16;  // the split falls on a tile boundary
        probes.push_back({"bank 0 above the split", x, BANKS_SPLIT - 1, colour(0, BANKS_PALETTE + c, row)});
        probes.push_back({"bank 1 from the split", x, BANKS_SPLIT, colour(1, BANKS_PALETTE + c, row + 1)});
        probes.push_back({"bank 0 at the top", x + 15, BANKS_Y, colour(0, BANKS_PALETTE + c, 1)});
        probes.push_back({"bank 1 at the bottom", x + 15, BANKS_Y + 127, colour(1, BANKS_PALETTE + c, 8)});
    }
    check_probes("banks", probes);
}

// Which pixels of the 16 x 16 square at (x, y) are not the backdrop.
std::vector<bool> shape(const picture& pic, int x, int y) {
    // Compares outlines only: colours are dropped, so two sprites match even when their palettes
    // differ. The caller must have checked pic.ok().
    std::vector<bool> s;
    for (int dy = 0; dy < 16; dy++)
        for (int dx = 0; dx < 16; dx++) s.push_back(pic.at(x + dx, y + dy) != backdrop0);
    return s;
}

// The digit an animated sprite shows: the one of the eight still tiles below it with the same shape.
int digit_shown(const picture& pic, int x) {
    int found = -1;
    for (int k = 0; k < 8; k++) {
        if (shape(pic, x, ANIM_Y) != shape(pic, 48 + 24 * k, ANIM_Y + 56)) continue;
        // Two still tiles with the same outline would make the answer ambiguous, so that gives -2,
        // while no match gives -1. Neither can pass for a digit from 0 to 7.
        if (found >= 0) return -2;
        found = k;
    }
    return found;
}

// Four steps later the eight-frame digit has moved on by four and the four-frame one is back; eight
// steps later both are back.
TEST(DemoScenes, AutoAnimationFollowsTheCounter) {
    const picture& a = scene("anim");
    const picture& b = scene("anim_4");
    const picture& c = scene("anim_8");
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    int d8 = digit_shown(a, ANIM_DIGITS8_X), d4 = digit_shown(a, ANIM_DIGITS4_X);
    ASSERT_GE(d8, 0);
    // The starting step is not fixed; the expectations only relate the two digits. If the
    // eight-frame one shows 6, the four-frame one must show 6 & 3 = 2, and four steps later they
    // show (6 + 4) & 7 = 2 and 2.
    EXPECT_EQ(d4, d8 & 3);
    EXPECT_EQ(digit_shown(b, ANIM_DIGITS8_X), (d8 + 4) & 7);
    EXPECT_EQ(digit_shown(b, ANIM_DIGITS4_X), d8 & 3);
    EXPECT_EQ(digit_shown(c, ANIM_DIGITS8_X), d8);
    EXPECT_EQ(digit_shown(c, ANIM_DIGITS4_X), d8 & 3);
    // The spin has eight frames, so four steps change it and eight bring it back; the four-frame
    // fill already looks the same after four.
    EXPECT_NE(shape(a, ANIM_SPIN_X, ANIM_Y), shape(b, ANIM_SPIN_X, ANIM_Y));
    EXPECT_EQ(shape(a, ANIM_SPIN_X, ANIM_Y), shape(c, ANIM_SPIN_X, ANIM_Y));
    EXPECT_EQ(shape(a, ANIM_FILL_X, ANIM_Y), shape(b, ANIM_FILL_X, ANIM_Y));
}

TEST(DemoScenes, TimerRasterSplits) {
    std::vector<probe> probes = {{"above the first split", 5, RASTER_FIRST - 1, rgb(raster_colours[0])}};
    for (int band = 1; band <= RASTER_BANDS; band++) {
        // Bands count from 1 because raster_colours[0] belongs to the lines above the first split.
        // The array therefore needs RASTER_BANDS + 1 entries.
        int first = RASTER_FIRST + RASTER_BAND * (band - 1);
        probes.push_back({"first line of the band", 5, first, rgb(raster_colours[band])});
        if (first + RASTER_BAND - 1 < height)
            probes.push_back(
                {"last line of the band", 5, first + RASTER_BAND - 1, rgb(raster_colours[band])});
    }
    check_probes("raster", probes, rgb(raster_colours[0]));
}

// FNV-1a over the pixels.
uint64_t picture_hash(const picture& pic) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint32_t p : pic.pixels) {
        for (int i = 0; i < 3; i++) {
            // Takes the low byte first, so each pixel goes in as blue, green, red. Another byte
            // order would change the hashes and make the goldens below useless.
            h ^= (p >> (8 * i)) & 0xFF;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

// Each picture was viewed and found to show its scene as scenes.h describes it. A change that moves
// a hash: view the new picture (the failure names it) before taking its hash.
struct golden {
    const char* name;
    uint64_t hash;
};
// Looked up by name, so the order is free. anim and anim_8 share a hash because the animation is
// back at the same step eight steps later.
const golden goldens[] = {
    {"results", 0x024b0bbf66723e51}, {"fix", 0x07a806ab3ffbf0bb},    {"sizes", 0x7f6ecb0f396a8f1a},
    {"shrink", 0x8418e32225f31d41},  {"flips", 0x314d217ee07bf899},  {"limit", 0x249f26d22aff9c12},
    {"banks", 0x6f3df88a94e55307},   {"anim", 0x43342b8ba60b9b8f},   {"anim_4", 0x1ed3afa0945d3990},
    {"anim_8", 0x43342b8ba60b9b8f},  {"raster", 0xaa2a281ba9a766e0},
};

void expect_goldens(const std::vector<picture>& all, const std::string& dir) {
    // Catches a run that failed and returned no pictures; without it the loop would compare
    // nothing and the test would pass.
    ASSERT_EQ(all.size(), std::size(shots));
    for (size_t i = 0; i < all.size(); i++) {
        ASSERT_TRUE(all[i].ok()) << shots[i].name;
        // Stays 0 when a shot has no entry in goldens, so a newly added shot fails and prints its
        // hash instead of going unchecked.
        uint64_t want = 0;
        for (const golden& g : goldens) {
            if (std::string(g.name) == shots[i].name) want = g.hash;
        }
        EXPECT_EQ(picture_hash(all[i]), want)
            << std::hex << shots[i].name << ": hash 0x" << picture_hash(all[i]) << ", picture at "
            << shot_path(shots[i], dir);
    }
}

TEST(DemoScenes, PicturesMatchTheGoldens) { expect_goldens(scenes(), out_dir()); }

// The routines count cycles by blocks and take interrupts between them; the splits must not move.
TEST(DemoScenes, RecompiledRoutinesDrawTheSame) {
    // A subdirectory of its own keeps this run from overwriting the interpreter's screenshots when
    // both are made in one process. The pictures are compared with the stored hashes, so this test
    // does not need the interpreter run.
    std::string dir = out_dir() + "/routines";
    expect_goldens(run_scenes(false, dir), dir);
}

}  // namespace
