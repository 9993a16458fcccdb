/*
 * Loads small ROM sets written into temporary directories and checks the images, the status and
 * the exact text on stderr. Expected bytes come from a pattern of file name and offset, so a wrong
 * file, a missed swap or a wrong interleave shows up as a wrong byte. Whole sets go through
 * load_rom_set first; after that the file reader, the byte swap and the P-ROM and C-ROM builders
 * are called on their own with edge sizes. A set that loads is released with free_rom_set, a
 * single image with std::free.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "bus/rom_set.h"
#include "recompiled/korvad/korvad.h"
#include "tests/bus/test_files.h"

namespace {

// The game's file names with sizes small enough to write in a test.
const game_descriptor small_game = {
    "korvad",
    "Korvad Assault - Rover Unit-42",
    0x20000,
    {{"417-p1.p1", 0, 0, 0x10000, 1}, {"417-p2.ep1", 0, 0x10000, 0x10000, 1}},
    0x400,
    {{"417-c1.c1", "417-c2.c2"}, {"417-c3.c3", "417-c4.c4"}},
    "417-s1.s1",
    "417-m1.m1",
    {"417-v1.v1", "417-v2.v2"},
    0,
};

struct rom_file {
    const char* name;
    uint64_t size;
};

// The sizes have to agree with small_game: two P-ROM files of 0x10000 fill its 0x20000 bytes, and
// four C-ROM files of 0x100 fill its 0x400.
const rom_file small_set[] = {
    {"417-p1.p1", 0x10000},   {"417-p2.ep1", 0x10000}, {"bios-e.rom", 131072}, {"bios-fix.rom", 131072},
    {"bios-snd.rom", 131072}, {"shrink.rom", 65536},   {"417-c1.c1", 0x100},   {"417-c2.c2", 0x100},
    {"417-c3.c3", 0x100},     {"417-c4.c4", 0x100},    {"417-s1.s1", 0x2000},  {"417-m1.m1", 0x800},
    {"417-v1.v1", 0x300},     {"417-v2.v2", 0x500},
};

void write_small_set(const std::string& dir) {
    for (const rom_file& f : small_set) write_rom(dir, f.name, f.size);
}

// Printed once, after any "cannot open" lines, when one of the images before the V-ROMs could not
// be loaded. V-ROM failures and short system files end the load without it.
const char missing_line[] = "error: missing ROM files; see docs/running.md for the expected set\n";

}  // namespace

TEST(RomSet, EmptyDirectoryNamesEveryMissingFileInLoadingOrder) {
    temp_dir dir;
    rom_set set;
    stderr_capture err;
    int status = load_rom_set(dir.path.c_str(), nullptr, nullptr, korvad_descriptor, &set);
    std::string text = err.take();
    std::string expected;
    // The loader goes on after a missing image, so one run names files of every kind up to the
    // M-ROM. Within the C-ROM it stops at the first pair that fails: the descriptor has three
    // pairs, yet only c1 and c2 are named. The V-ROMs are not tried at all.
    for (const char* name : {"417-p1.p1", "bios-e.rom", "bios-fix.rom", "bios-snd.rom", "shrink.rom",
                             "417-c1.c1", "417-c2.c2", "417-s1.s1", "417-m1.m1"}) {
        expected += "error: cannot open " + dir.path + "/" + name + "\n";
    }
    expected += missing_line;
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(set.prom, nullptr);
    EXPECT_EQ(set.crom, nullptr);
}

TEST(RomSet, SmallSetLoadsWhole) {
    temp_dir dir;
    write_small_set(dir.path);
    rom_set set;
    stderr_capture err;
    int status = load_rom_set(dir.path.c_str(), nullptr, nullptr, small_game, &set);
    EXPECT_EQ(err.take(), "");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(set.system_rom_size, 131072u);
    EXPECT_EQ(set.srom_size, 0x2000u);
    EXPECT_EQ(set.mrom_size, 0x800u);
    ASSERT_EQ(set.vrom_count, 2);
    EXPECT_EQ(set.vrom_size[0], 0x300u);
    EXPECT_EQ(set.vrom_size[1], 0x500u);
    // Two names in the descriptor fill two slots, and the slot after them stays null.
    EXPECT_EQ(set.vrom[2], nullptr);
    // The system ROM is in 68000 order, the P-ROM files swapped into place.
    EXPECT_EQ(set.system_rom[0], pattern_byte("bios-e.rom", 1));
    EXPECT_EQ(set.system_rom[1], pattern_byte("bios-e.rom", 0));
    // The second P-ROM file has load offset 0x10000, so its first two bytes land there, swapped.
    EXPECT_EQ(set.prom[0x10000], pattern_byte("417-p2.ep1", 1));
    EXPECT_EQ(set.prom[0x10001], pattern_byte("417-p2.ep1", 0));
    // Pairs interleave byte by byte and follow one another.
    EXPECT_EQ(set.crom[0x201], pattern_byte("417-c4.c4", 0));
    // The second pair starts at 0x200, with its first file on even bytes and its second on odd
    // ones. So 0x201 is byte 0 of c4, and 0x3FE is 0x200 + 2 * 0xFF, the last byte of c3.
    EXPECT_EQ(set.crom[0x3FE], pattern_byte("417-c3.c3", 0xFF));
    EXPECT_EQ(set.shrink[0xFFFF], pattern_byte("shrink.rom", 0xFFFF));
    free_rom_set(&set);
}

TEST(RomSet, BiosPathAndNameAreHonoured) {
    temp_dir roms, bios;
    write_small_set(roms.path);
    // With the four system files gone from the ROM directory, the load can only succeed by taking
    // them from the BIOS directory.
    for (const char* name : {"bios-e.rom", "bios-fix.rom", "bios-snd.rom", "shrink.rom"}) {
        std::filesystem::remove(roms.path + "/" + name);
    }
    // The name argument replaces bios-e.rom alone; the other three files keep their fixed names in
    // the BIOS directory.
    write_rom(bios.path, "custom.rom", 131072);
    write_rom(bios.path, "bios-fix.rom", 131072);
    write_rom(bios.path, "bios-snd.rom", 131072);
    write_rom(bios.path, "shrink.rom", 65536);
    rom_set set;
    stderr_capture err;
    int status = load_rom_set(roms.path.c_str(), bios.path.c_str(), "custom.rom", small_game, &set);
    EXPECT_EQ(err.take(), "");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(set.system_rom[0], pattern_byte("custom.rom", 1));
    free_rom_set(&set);
}

// Files that open but are too short for what uses them: one line naming the file, status 1.
TEST(RomSet, ShortSystemFilesEndTheLoadWithOneLine) {
    struct short_case {
        const char* name;
        uint64_t size;
        const char* line;
    };
    // 131071 and 65535 are one byte under the 128 KB and 64 KB limits. The M-ROM has no such
    // minimum here, and only an empty file is refused.
    const short_case cases[] = {
        {"bios-e.rom", 131071, "error: bios-e.rom is not a 128 KB system ROM\n"},
        {"bios-fix.rom", 131071, "error: bios-fix.rom is smaller than 131072 bytes\n"},
        {"bios-snd.rom", 1000, "error: bios-snd.rom is smaller than 131072 bytes\n"},
        {"shrink.rom", 65535, "error: shrink.rom is smaller than 65536 bytes\n"},
        {"417-m1.m1", 0, "error: 417-m1.m1 is empty\n"},
    };
    for (const short_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_small_set(dir.path);
        // Overwrites one file of a complete set, so the line compared below can only come from
        // that file.
        write_rom(dir.path, c.name, c.size);
        rom_set set;
        stderr_capture err;
        int status = load_rom_set(dir.path.c_str(), nullptr, nullptr, small_game, &set);
        EXPECT_EQ(err.take(), c.line);
        EXPECT_EQ(status, 1);
        // Holds in the later cases too, where bios-e.rom itself is good: a failed load leaves no
        // image in the set, so there is nothing to free.
        EXPECT_EQ(set.system_rom, nullptr);
    }
}

TEST(RomSet, LargerSystemRomHasOnlyItsFirst128KbSwapped) {
    temp_dir dir;
    write_small_set(dir.path);
    write_rom(dir.path, "bios-e.rom", 262144);
    rom_set set;
    stderr_capture err;
    int status = load_rom_set(dir.path.c_str(), nullptr, nullptr, small_game, &set);
    EXPECT_EQ(err.take(), "");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(set.system_rom_size, 262144u);
    // The checks straddle the 128 KB limit: 131070 and 131071 are the last swapped pair, while
    // 131072 and 131073 keep their file order.
    EXPECT_EQ(set.system_rom[131070], pattern_byte("bios-e.rom", 131071));
    EXPECT_EQ(set.system_rom[131071], pattern_byte("bios-e.rom", 131070));
    EXPECT_EQ(set.system_rom[131072], pattern_byte("bios-e.rom", 131072));
    EXPECT_EQ(set.system_rom[131073], pattern_byte("bios-e.rom", 131073));
    free_rom_set(&set);
}

TEST(RomSet, VromFailures) {
    temp_dir dir;
    write_small_set(dir.path);
    std::filesystem::remove(dir.path + "/417-v2.v2");
    rom_set set;
    {
        stderr_capture err;
        EXPECT_EQ(load_rom_set(dir.path.c_str(), nullptr, nullptr, small_game, &set), 1);
        // The whole text is compared, so this also shows that missing_line does not follow a V-ROM
        // failure.
        EXPECT_EQ(err.take(), "error: cannot open " + dir.path + "/417-v2.v2\n");
    }
    // Opens, but is no file that can be read.
    std::filesystem::create_directory(dir.path + "/417-v2.v2");
    {
        stderr_capture err;
        EXPECT_EQ(load_rom_set(dir.path.c_str(), nullptr, nullptr, small_game, &set), 1);
        EXPECT_EQ(err.take(), "error: cannot read " + dir.path + "/417-v2.v2\n");
    }
    // 417-v1.v1 was present both times, yet its pointer is null after the failure on the second
    // file.
    EXPECT_EQ(set.vrom[0], nullptr);
}

// The eight images before the V-ROMs: a file that opens but cannot be read has no line of its own.
// A FIFO with no writer is refused at once rather than waited for.
TEST(RomSet, UnreadableFixRomIsReportedAsMissing) {
    for (const char* kind : {"directory", "fifo"}) {
        SCOPED_TRACE(kind);
        temp_dir dir;
        write_small_set(dir.path);
        const std::string path = dir.path + "/417-s1.s1";
        // The regular file has to go first, since neither a directory nor a FIFO can be created
        // over an existing name.
        std::filesystem::remove(path);
        if (kind[0] == 'd')
            std::filesystem::create_directory(path);
        else
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        rom_set set;
        stderr_capture err;
        EXPECT_EQ(load_rom_set(dir.path.c_str(), nullptr, nullptr, small_game, &set), 1);
        // Only the closing line appears. The same fault in a V-ROM, tested above, gives a "cannot
        // read" line with the path.
        EXPECT_EQ(err.take(), missing_line);
    }
}

TEST(RomSet, NoVromsGivesACountOfZero) {
    game_descriptor game = small_game;
    // A null name ends the list: vrom[1] still names 417-v2.v2 in this copy, but the count is 0.
    game.vrom[0] = nullptr;
    temp_dir dir;
    write_small_set(dir.path);
    rom_set set;
    ASSERT_EQ(load_rom_set(dir.path.c_str(), nullptr, nullptr, game, &set), 0);
    EXPECT_EQ(set.vrom_count, 0);
    free_rom_set(&set);
}

TEST(ReadRomFile, LongPathIsCutTo1023Characters) {
    temp_dir dir;
    // Nested so that directory + "/417-p1.p1" is exactly 1,023 characters.
    const std::string name = "417-p1.p1";
    // 1023 less the slash and the nine characters of the name leaves 1013 for the directory.
    const size_t directory_length = 1023 - 1 - name.size();
    std::string deep = dir.path;
    while (deep.size() < directory_length) {
        size_t room = directory_length - deep.size();
        // Each pass adds a slash and part letters, at most 200 so that a name stays within the
        // usual limit of 255. With 202 characters of room, 200 letters would leave 1, enough for a
        // slash but no name; 150 leaves 51 instead. From a 20-character start the room goes 993,
        // 792, 591, 390, 189, and the last part is 188 letters.
        size_t part = room <= 201 ? room - 1 : (room - 201 < 2 ? 150 : 200);
        deep += '/';
        deep.append(part, 'd');
    }
    ASSERT_EQ(deep.size() + 1 + name.size(), 1023u);
    std::filesystem::create_directories(deep);
    write_rom(deep, name, 16);

    uint64_t size = 0;
    // The full path would be 1032 characters. Cutting it at 1023 drops exactly "-and-more", so the
    // file written above is the one that opens.
    uint8_t* data = read_rom_file(deep.c_str(), "417-p1.p1-and-more", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 16u);
    std::free(data);

    std::filesystem::remove(deep + "/" + name);
    stderr_capture err;
    EXPECT_EQ(read_rom_file(deep.c_str(), "417-p1.p1-and-more", &size), nullptr);
    // The message shows the path as cut, not as asked for.
    EXPECT_EQ(err.take(), "error: cannot open " + deep + "/" + name + "\n");
}

TEST(ReadRomFile, UnreadableAndEmptyFiles) {
    temp_dir dir;
    std::filesystem::create_directory(dir.path + "/a-directory");
    write_rom(dir.path, "empty", 0);
    // Starts at a value no file here has, so the 0 checked below must have been stored by a call.
    uint64_t size = 99;
    stderr_capture err;
    EXPECT_EQ(read_rom_file(dir.path.c_str(), "a-directory", &size), nullptr);
    uint8_t* empty = read_rom_file(dir.path.c_str(), "empty", &size);
    // Neither call prints. For the directory the null pointer is the only sign of failure, and it
    // is left to the caller to report it.
    EXPECT_EQ(err.take(), "");
    // An empty file is a success with size 0, so callers tell it from a failure by the pointer and
    // must check the size themselves.
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(size, 0u);
    std::free(empty);
}

TEST(SwapBytes16, LastOddByteStays) {
    uint8_t bytes[5] = {1, 2, 3, 4, 5};
    swap_bytes16(bytes, 5);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), (std::vector<uint8_t>{2, 1, 4, 3, 5}));
}

TEST(LoadProm, ShortFirstFileOfTheGame) {
    temp_dir dir;
    // One byte under 1 MB. The line names the bare file, without the directory that the "cannot
    // open" lines carry.
    write_rom(dir.path, "417-p1.p1", 0x0FFFFF);
    stderr_capture err;
    EXPECT_EQ(load_prom(dir.path.c_str(), korvad_descriptor), nullptr);
    EXPECT_EQ(err.take(), "error: 417-p1.p1 is smaller than the layout expects\n");
}

// Layouts checked in 64 bits: offsets near 4 GB must not wrap past the test.
TEST(LoadProm, LayoutChecks) {
    struct layout_case {
        prom_entry entry;
        uint64_t file_size;
        bool fits;
    };
    // File and image are both 0x20000 bytes. 0x100 + 0x1FF00 ends exactly at the limit and fits;
    // 0x101 + 0x1FF00 is one byte over, whether in the file or in the image. In 32 bits 0xFFFFFFFF
    // + 2 would wrap to 1, and 0x10 + 0xFFFFFFF0 to 0, and both would pass as small.
    const layout_case cases[] = {
        {{"p", 0, 0, 0x20000, 0}, 0x20000, true},      {{"p", 0x100, 0, 0x1FF00, 0}, 0x20000, true},
        {{"p", 0x101, 0, 0x1FF00, 0}, 0x20000, false}, {{"p", 0, 0x100, 0x1FF00, 0}, 0x20000, true},
        {{"p", 0, 0x101, 0x1FF00, 0}, 0x20000, false}, {{"p", 0xFFFFFFFF, 0, 2, 0}, 0x20000, false},
        {{"p", 0, 0xFFFFFFFF, 2, 0}, 0x20000, false},  {{"p", 0, 0x10, 0xFFFFFFF0, 0}, 0x20000, false},
    };
    temp_dir dir;
    write_rom(dir.path, "p", 0x20000);
    for (const layout_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry.file_offset << " " << c.entry.load_offset);
        game_descriptor game{};
        game.prom_size = 0x20000;
        // The other entries stay zero from game{}, and a null file name ends the list.
        game.prom_files[0] = c.entry;
        stderr_capture err;
        uint8_t* image = load_prom(dir.path.c_str(), game);
        std::string text = err.take();
        EXPECT_EQ(image != nullptr, c.fits);
        EXPECT_EQ(text, c.fits ? "" : "error: p is smaller than the layout expects\n");
        std::free(image);
    }
}

// The address map maps the image in whole 64 KB pages.
TEST(LoadProm, SizeMustBeANonZeroMultipleOf64Kb) {
    struct size_case {
        uint32_t size;
        bool accepted;
    };
    // Zero is a multiple of 64 KB but is refused with the same line. 0x18000 is one and a half
    // pages, 0x2FFFF one byte short of three.
    const size_case cases[] = {{0x0, false},     {0x8000, false},  {0x10001, false},
                               {0x18000, false}, {0x2FFFF, false}, {0x30000, true}};
    temp_dir dir;
    for (const size_case& c : cases) {
        game_descriptor game{};
        game.prom_size = c.size;
        stderr_capture err;
        // No P-ROM files are listed, so only the size decides: 0x30000 gives an image without any
        // file being opened.
        uint8_t* image = load_prom(dir.path.c_str(), game);
        char line[80];
        std::snprintf(line, sizeof line, "error: program ROM size 0x%X is not a multiple of 64 KB\n", c.size);
        EXPECT_EQ(image != nullptr, c.accepted) << c.size;
        EXPECT_EQ(err.take(), c.accepted ? "" : line);
        std::free(image);
    }
}

TEST(LoadProm, PlacesSwapsAndLeavesTheRestZero) {
    temp_dir dir;
    write_rom(dir.path, "a", 0x100);
    write_rom(dir.path, "b", 0x100);
    game_descriptor game{};
    game.prom_size = 0x10000;
    // Takes file bytes 0x10 to 0x14 and swaps within that piece: the image gets 0x11, 0x10, 0x13,
    // 0x12, 0x14. Swapping the whole file before copying would put byte 0x15 at 0x1004.
    game.prom_files[0] = {"a", 0x10, 0x1000, 5, 1};
    game.prom_files[1] = {"b", 0, 0x2000, 4, 0};
    uint8_t* image = load_prom(dir.path.c_str(), game);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image[0x1000], pattern_byte("a", 0x11));
    EXPECT_EQ(image[0x1001], pattern_byte("a", 0x10));
    EXPECT_EQ(image[0x1003], pattern_byte("a", 0x12));
    EXPECT_EQ(image[0x1004], pattern_byte("a", 0x14));  // the odd last byte stays
    EXPECT_EQ(image[0x1005], 0);
    EXPECT_EQ(image[0x2000], pattern_byte("b", 0));
    EXPECT_EQ(image[0x0FFF], 0);
    std::free(image);
}

TEST(LoadCrom, PairsThatDoNotFitMakeItMissingWithoutALine) {
    struct pair_case {
        uint64_t first, second;
        uint32_t crom_size;
        bool loads;
    };
    // Files of unequal length are refused even though 0x400 has room for both. In the last case
    // the pair needs 0x200 bytes and the image is one byte too small.
    const pair_case cases[] = {
        {0x100, 0x100, 0x200, true},
        {0x100, 0x101, 0x400, false},
        {0x101, 0x100, 0x400, false},
        {0x100, 0x100, 0x1FF, false},
    };
    for (const pair_case& c : cases) {
        temp_dir dir;
        write_rom(dir.path, "417-c1.c1", c.first);
        write_rom(dir.path, "417-c2.c2", c.second);
        game_descriptor game{};
        game.crom_size = c.crom_size;
        game.crom_files[0] = {"417-c1.c1", "417-c2.c2"};
        stderr_capture err;
        uint8_t* image = load_crom(dir.path.c_str(), game);
        // load_crom stays silent about a bad pair; load_rom_set reports a missing image with its
        // closing line.
        EXPECT_EQ(err.take(), "");
        EXPECT_EQ(image != nullptr, c.loads);
        std::free(image);
    }
}

TEST(LoadCrom, SecondFileIsTriedWhenTheFirstIsMissing) {
    temp_dir dir;
    game_descriptor game{};
    game.crom_size = 0x200;
    game.crom_files[0] = {"417-c1.c1", "417-c2.c2"};
    game.crom_files[1] = {"417-c3.c3", "417-c4.c4"};
    stderr_capture err;
    // Both halves of the first pair are named in one run, but the second pair, just as absent, is
    // not reached.
    EXPECT_EQ(load_crom(dir.path.c_str(), game), nullptr);
    EXPECT_EQ(err.take(), "error: cannot open " + dir.path + "/417-c1.c1\nerror: cannot open " + dir.path +
                              "/417-c2.c2\n");
}

// The compiled-in game keeps to what the loader and the map rely on.
TEST(KorvadDescriptor, FitsItsImages) {
    const game_descriptor& g = korvad_descriptor;
    EXPECT_STREQ(g.short_name, "korvad");
    EXPECT_EQ(g.prom_size % 0x10000, 0u);
    uint64_t covered = 0;
    for (const prom_entry& e : g.prom_files) {
        if (!e.file) break;
        // Widened to 64 bits before the sum, so a large offset cannot wrap and pass.
        EXPECT_LE(uint64_t{e.load_offset} + e.length, g.prom_size);
        covered += e.length;
    }
    // load_prom leaves bytes that no entry covers at zero without complaint, so the descriptor is
    // checked here: the lengths must add up to the whole image.
    EXPECT_EQ(covered, g.prom_size);
    EXPECT_EQ(g.crom_size, 50331648u);
    EXPECT_STREQ(g.crom_files[2].second, "417-c6.c6");
    // Three pairs and three V-ROMs, each list closed by a null name, which is what stops the
    // loader.
    EXPECT_EQ(g.crom_files[3].first, nullptr);
    EXPECT_STREQ(g.vrom[2], "417-v3.v3");
    EXPECT_EQ(g.vrom[3], nullptr);
}
