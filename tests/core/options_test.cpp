// The command line as parse_options reads it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/runtime.h"

namespace {

// Turns a list of words into an argv, runs parse_options on fresh options and checks the fields
// and the result: 0 to go on, 1 for help, 2 for a usage error. The options keep pointers into the
// argument strings, so parse holds those in a static vector. The next parse call replaces them,
// and the paths of an earlier result must be read before it.
int parse(const std::vector<std::string>& args, runtime_options* o) {
    static std::vector<std::string> keep;  // the options point into the arguments
    keep = args;
    keep.insert(keep.begin(), "quarvex");
    std::vector<char*> argv;
    // The pointers are taken only after the program name is inserted, since the insertion moves
    // the strings.
    for (std::string& a : keep) argv.push_back(a.data());
    *o = runtime_options{};
    return parse_options(static_cast<int>(argv.size()), argv.data(), o);
}

TEST(options_test, defaults) {
    runtime_options o;
    ASSERT_EQ(parse({}, &o), 0);
    EXPECT_STREQ(o.rom_path, "roms");
    EXPECT_STREQ(o.bios_path, "roms");
    EXPECT_STREQ(o.bios_file, "bios-e.rom");
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.frame_limit, -1);
    EXPECT_EQ(o.headless, 0);
    EXPECT_EQ(o.screenshot_count, 0);
}

TEST(options_test, values) {
    runtime_options o;
    // Numbers skip leading blanks and end at the first character that is no digit, so "  12x" is
    // 12. 4294967299 is 2^32 + 3 and would come out as 3 if cut to 32 bits.
    ASSERT_EQ(
        parse({"--bios",     "F.rom",      "--rom-path", "D",        "--frames", "  12x",         "--scale",
               "4294967299", "--headless", "--interp",   "--verify", "--mute",   "--fullscreen",  "--wav",
               "w.wav",      "--record",   "r.mp4",      "--input",  "in.txt",   "--dump-misses", "m.txt"},
              &o),
        0);
    EXPECT_STREQ(o.rom_path, "D");
    EXPECT_STREQ(o.bios_path, "D");  // an unset BIOS path follows the final ROM path
    EXPECT_STREQ(o.bios_file, "F.rom");
    EXPECT_EQ(o.frame_limit, 12);
    EXPECT_EQ(o.scale, 4294967299);  // kept whole, for the window to clamp and name as given
    EXPECT_EQ(o.headless + o.interp + o.verify + o.mute + o.fullscreen, 5);
    EXPECT_STREQ(o.wav_path, "w.wav");
    EXPECT_STREQ(o.record_path, "r.mp4");
    EXPECT_STREQ(o.input_path, "in.txt");
    EXPECT_STREQ(o.miss_path, "m.txt");

    // An option takes the next word as its value even if that looks like an option: "--headless"
    // becomes the ROM path and the flag stays 0. The later --rom-path wins.
    ASSERT_EQ(parse({"--rom-path", "--headless", "--bios-path", "B", "--rom-path", "E"}, &o), 0);
    EXPECT_STREQ(o.rom_path, "E");
    EXPECT_STREQ(o.bios_path, "B");
    EXPECT_EQ(o.headless, 0);

    // Text without digits counts as 0, and a number too large stops at INT64_MAX.
    const struct {
        const char* arg;
        int64_t frames;
    } frames[] = {{"abc", 0}, {"-5", -5}, {"+7", 7}, {"99999999999999999999", INT64_MAX}};
    for (const auto& f : frames) {
        ASSERT_EQ(parse({"--frames", f.arg}, &o), 0);
        EXPECT_EQ(o.frame_limit, f.frames) << f.arg;
    }
}

TEST(options_test, screenshots) {
    runtime_options o;
    // The text splits at its first colon, so a path may hold more of them, and an empty path is
    // accepted.
    ASSERT_EQ(parse({"--screenshot", "7:a.png", "--screenshot", "x:b:c.png", "--screenshot", "3:"}, &o), 0);
    ASSERT_EQ(o.screenshot_count, 3);
    EXPECT_EQ(o.screenshots[0].frame, 7);
    EXPECT_STREQ(o.screenshots[0].path, "a.png");
    EXPECT_EQ(o.screenshots[1].frame, 0);
    EXPECT_STREQ(o.screenshots[1].path, "b:c.png");
    EXPECT_EQ(o.screenshots[2].frame, 3);
    EXPECT_STREQ(o.screenshots[2].path, "");

    std::vector<std::string> many;
    for (int i = 0; i < 64; i++) {
        many.push_back("--screenshot");
        many.push_back(std::to_string(i) + ":f.png");
    }
    EXPECT_EQ(parse(many, &o), 0);
    EXPECT_EQ(o.screenshot_count, 64);
    // The 64 screenshots above are the most that fit; one more is a usage error.
    many.push_back("--screenshot");
    many.push_back("65:f.png");
    EXPECT_EQ(parse(many, &o), 2);
}

TEST(options_test, help_and_usage_errors) {
    const struct {
        std::vector<std::string> args;
        int result;
    } cases[] = {
        {{"--help"}, 1},
        {{"-h"}, 1},
        {{"--help", "--bogus"}, 1},
        {{"--bogus", "--help"}, 2},
        {{"bare"}, 2},
        {{"-x"}, 2},
        {{"--h"}, 2},
        {{"--Headless"}, 2},
        {{"--rom-path"}, 2},
        {{"--frames"}, 2},
        {{"--screenshot", "7"}, 2},
        {{"--headless=1"}, 2},
    };
    for (const auto& c : cases) {
        runtime_options o;
        EXPECT_EQ(parse(c.args, &o), c.result) << c.args[0];
    }
}

}  // namespace
