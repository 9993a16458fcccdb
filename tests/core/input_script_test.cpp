// Scripted-input lines and their merging into a frame's input.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include "core/input_script.h"

namespace {

// Each case writes script text to a temporary file, has read_input_script parse it into the global
// array input_script and its count input_script_count, then checks the records or the error on
// stderr. read_text ties these steps together and empties the global list before it reads, so a
// case sees just its own records. The merge test goes one step further and lays the list it has
// read over a frame's input with merge_input_script.
void clear_script() {
    // Freeing null does nothing, so this works before the first read too. Pointer and count are
    // reset together, or the count would speak of freed records.
    std::free(input_script);
    input_script = nullptr;
    input_script_count = 0;
}

// One file per process: CTest runs the cases side by side.
std::string script_path() {
    return testing::TempDir() + "quarvex_script_" + std::to_string(getpid()) + ".txt";
}

int read_text(const std::string& text, std::string* err) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the parser opens it.
    std::ofstream(script_path(), std::ios::binary) << text;
    clear_script();
    testing::internal::CaptureStderr();
    const int result = read_input_script(script_path().c_str());
    *err = testing::internal::GetCapturedStderr();
    std::remove(script_path().c_str());
    return result;
}

// first and last are both inclusive. With 0 records the frames and buttons are not compared; with
// a bad_name only the result and the message are.
struct line_case {
    const char* line;
    int records;
    int64_t first, last;
    input_state buttons;
    const char* bad_name;  // the unknown-button error's name, or null
};

TEST(input_script_test, lines_and_what_they_hold) {
    const input_state none{};
    // A single frame number holds for six frames: 120 gives 120 to 125, and -3 gives -3 to 2. The
    // end stops at INT64_MAX instead of overflowing. Empty names between plus signs press nothing,
    // so "a++b+" is 0x10 + 0x20 = 0x30, and a line that does not begin with a number is skipped
    // without an error.
    const line_case cases[] = {
        {"120 start\n", 1, 120, 125, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"200-260 right+a\n", 1, 200, 260, {0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"10 coin # insert\n", 1, 10, 15, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, nullptr},
        {"# 10 coin\n", 0, 0, 0, none, nullptr},
        {"300-310\n", 0, 0, 0, none, "-310"},
        {"300 - 310 start\n", 0, 0, 0, none, "-"},
        {"50 up+up\n", 1, 50, 55, {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"50 +\n", 1, 50, 55, none, nullptr},
        {"50 Start\n", 0, 0, 0, none, "Start"},
        {"7 a++b+\n", 1, 7, 12, {0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"  -3 p2d+p2up+service+select+coin2+start2+test",
         1,
         -3,
         2,
         {0, 0x81, 0, 1, 1, 0, 0, 1, 1, 1},
         nullptr},
        {"5-7\tb extra words\n", 1, 5, 7, {0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"9223372036854775805 test\n", 1, INT64_MAX - 2, INT64_MAX, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, nullptr},
        {"99999999999999999999 d\n", 1, INT64_MAX, INT64_MAX, {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"\n", 0, 0, 0, none, nullptr},
        {"start 5\n", 0, 0, 0, none, nullptr},
        {"x5 a\n", 0, 0, 0, none, nullptr},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string err;
        const int result = read_text(c.line, &err);
        if (c.bad_name) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(err, script_path() + ":1: unknown button '" + c.bad_name + "'\n");
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(err, "");
        // Asserted, not just expected, because the checks below read record 0.
        ASSERT_EQ(input_script_count, c.records);
        if (c.records) {
            EXPECT_EQ(input_script[0].first_frame, c.first);
            EXPECT_EQ(input_script[0].last_frame, c.last);
            EXPECT_EQ(std::memcmp(&input_script[0].buttons, &c.buttons, sizeof(input_state)), 0);
        }
    }
}

// 300 characters: the first 255 are one line, the rest the next; the error names line 2.
TEST(input_script_test, long_line_reads_as_pieces) {
    std::string line = "1 a";
    // "1 a" and 252 spaces make exactly 255 characters, so "2 bogus" opens the second piece. Read
    // as one line, it would be ignored as extra words and give no error.
    line += std::string(252, ' ');
    line += "2 bogus";
    line += std::string(300 - line.size(), ' ');
    std::string err;
    EXPECT_EQ(read_text(line + "\n", &err), 1);
    EXPECT_EQ(err, script_path() + ":2: unknown button 'bogus'\n");
}

TEST(input_script_test, records_merge_over_the_front_end) {
    std::string err;
    ASSERT_EQ(read_text("5 a\n7 b\n20-21 select\n", &err), 0);
    ASSERT_EQ(input_script_count, 3);
    struct merge_case {
        int64_t frame;
        uint8_t p1, select1;
    };
    // The records cover frames 5 to 10, 7 to 12 and 20 to 21. Frame 7 therefore has both buttons,
    // 0x10 + 0x20 = 0x30, frame 11 only b, and frame 22 lies just past the last range.
    const merge_case cases[] = {{4, 0x00, 0},  {5, 0x10, 0},  {7, 0x30, 0},  {10, 0x30, 0},
                                {11, 0x20, 0}, {13, 0x00, 0}, {20, 0x00, 1}, {22, 0x00, 0}};
    for (const merge_case& c : cases) {
        // Merging only adds buttons, so a fresh input per frame keeps one frame's presses out of
        // the next.
        input_state in{};
        in.select2 = 1;  // only the front end can press select 2
        in.p2 = 0x04;
        merge_input_script(c.frame, &in);
        EXPECT_EQ(in.p1, c.p1) << c.frame;
        EXPECT_EQ(in.select1, c.select1) << c.frame;
        EXPECT_EQ(in.select2, 1);
        EXPECT_EQ(in.p2, 0x04);
    }
    input_state held{};
    held.p1 = 0x10;
    merge_input_script(100, &held);
    EXPECT_EQ(held.p1, 0x10);  // a record never releases a button
}

TEST(input_script_test, unreadable_file) {
    clear_script();
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_input_script("/nonexistent/script.txt"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: cannot open /nonexistent/script.txt\n");
}

}  // namespace
