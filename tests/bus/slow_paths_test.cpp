/*
 * Checks what the slow paths do for addresses that no mapped page serves, and for memory while
 * accesses are logged. The tests call the slow or io functions directly on the map the fixture
 * built, then compare device_events, which shows the calls, their addresses and values, and their
 * order. A comparison covers the whole list, so reads made before it count as well.
 */
#include "tests/bus/bus_fixture.h"

using slow_paths = bus_fixture;
using events = std::vector<device_event>;

TEST_F(slow_paths, VideoRegisterBytesAreHalvesOfTheWord) {
    // A byte read fetches the word at the even address and picks a half: 0x3C0002 reads as 0xA502,
    // so the odd byte is 0x02 and the even one 0xA5.
    EXPECT_EQ(slow_read8(0x3C0003), fake_video_word(0x3C0002) & 0xFF);
    EXPECT_EQ(slow_read8(0x3C0002), fake_video_word(0x3C0002) >> 8);
    EXPECT_EQ(slow_read16(0x3DFFFE), fake_video_word(0x3DFFFE));
    // A byte written to a video register goes out on both halves of the word, 0x12 as 0x1212, with
    // no read before it.
    slow_write8(0x3C0001, 0x12);
    slow_write16(0x3C000C, 0xBEEF);
    EXPECT_EQ(device_events, (events{{"video_read", 0x3C0002, 0},
                                     {"video_read", 0x3C0002, 0},
                                     {"video_read", 0x3DFFFE, 0},
                                     {"video_write", 0x3C0000, 0x1212},
                                     {"video_write", 0x3C000C, 0xBEEF}}));
}

TEST_F(slow_paths, PaletteByteWritesReadModifyWrite) {
    struct rmw_case {
        uint32_t address;
        uint8_t value;
        uint16_t after;
    };
    // Each case starts from 0x1234. An odd address replaces the low byte, an even one the high
    // byte, and the other half must survive.
    const rmw_case cases[] = {{0x400001, 0xAB, 0x12AB}, {0x400000, 0xAB, 0xAB34}, {0x7FFFFF, 0x00, 0x1200}};
    for (const rmw_case& c : cases) {
        reset_fakes();
        uint32_t even = c.address & 0xFFFFFE;
        set_fake_palette(even, 0x1234);
        slow_write8(c.address, c.value);
        // Compared before the reads below, which add palette_read events of their own.
        EXPECT_EQ(device_events, (events{{"palette_read", even, 0}, {"palette_write", even, c.after}}));
        EXPECT_EQ(slow_read16(even), c.after);
        EXPECT_EQ(slow_read8(even | 1), c.after & 0xFF);
        EXPECT_EQ(slow_read8(even), c.after >> 8);
    }
    reset_fakes();
    slow_write16(0x400002, 0x4321);
    // A word write replaces both halves, so there is no read first.
    EXPECT_EQ(device_events, (events{{"palette_write", 0x400002, 0x4321}}));
}

TEST_F(slow_paths, BoardWordsSplitEvenByteFirst) {
    fake_sound_reply = 0x9C;
    uint16_t word = slow_read16(0x320000);
    EXPECT_EQ(word >> 8, 0x9C);
    EXPECT_EQ(word & 0x3F, 0x3F);  // status A with nothing pressed
    slow_write16(0x320000, 0x1234);
    // The even byte 0x12 becomes the sound command, while 0x34 at the odd address leaves no event.
    EXPECT_EQ(device_events, (events{{"reply", 0, 0x9C}, {"command", 0, 0x12}}));

    // The odd half of a word write reaches the latch at 0x3A0003.
    select_vector_page(0);
    // Both words written are zero, so the address makes the choice: 0x3A0003 puts vector_page at
    // page 0, and 0x3A0013 puts the P-ROM back.
    slow_write16(0x3A0002, 0x0000);
    EXPECT_EQ(page_table.read_pages[0], vector_page);
    slow_write16(0x3A0012, 0x0000);
    EXPECT_EQ(page_table.read_pages[0], prom.data());
}

TEST_F(slow_paths, DispatchByRange) {
    struct range_case {
        uint32_t address;
        const char* read_by;  // the device a word read reaches, or null for all ones
    };
    // The addresses sit on the edges of the ranges: 0x3BFFFE is the last word before the video
    // registers, 0x3DFFFE their last, and 0x7FFFFE the last of the palette.
    const range_case cases[] = {
        {0x200000, nullptr},      {0x2FFFFE, nullptr}, {0x3BFFFE, nullptr},        {0x3C0000, "video_read"},
        {0x3DFFFE, "video_read"}, {0x3E0000, nullptr}, {0x400000, "palette_read"}, {0x7FFFFE, "palette_read"},
        {0x800000, nullptr},      {0xE00000, nullptr},
    };
    for (const range_case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        device_events.clear();
        uint16_t word = io_read16(c.address);
        if (c.read_by) {
            ASSERT_EQ(device_events.size(), 1u);
            EXPECT_EQ(device_events[0].what, c.read_by);
        } else {
            EXPECT_TRUE(device_events.empty());
            EXPECT_EQ(word, 0xFFFF);
            EXPECT_EQ(io_read8(c.address + 1), 0xFF);
        }
    }
    // The board registers answer beside the video chip's blocks.
    set_inputs(input_state{0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0});
    // Inputs read inverted, a pressed bit as 0: 0x01 gives 0xFE and 0x02 gives 0xFD.
    EXPECT_EQ(io_read8(0x300000), 0xFE);
    EXPECT_EQ(io_read8(0x340000), 0xFD);
    EXPECT_EQ(io_read16(0x3A0000), 0xFFFF);
    EXPECT_EQ(io_read16(0x3E0000), 0xFFFF);
}

// While logging, memory pages are served from the saved map; reads are logged after they happen and
// writes before.
TEST_F(slow_paths, LoggingOrder) {
    // The copy has to come before the clearing. With page_table all null, memory can only be found
    // through the saved map.
    saved_page_table = page_table;
    std::memset(&page_table, 0, sizeof page_table);
    access_logging = 1;
    work_ram[0] = 0x12;
    work_ram[1] = 0x34;
    fake_sound_reply = 0x66;
    EXPECT_EQ(slow_read16(0x100000), 0x1234);
    slow_write8(0x320000, 0x07);
    EXPECT_EQ(slow_read8(0x320000), 0x66);
    // Work RAM repeats every 64 KB here, so 0x110002 lands in work_ram[2] and [3], high byte
    // first.
    slow_write16(0x110002, 0xBEEF);
    EXPECT_EQ(slow_read8(0xC00001), system_rom[1]);
    slow_write8(0x000000, 0x99);  // ROM: logged, then dropped
    EXPECT_EQ(slow_read16(0x900000), 0xFFFF);
    access_logging = 0;

    EXPECT_EQ(work_ram[2], 0xBE);
    EXPECT_EQ(work_ram[3], 0xEF);
    // The two accesses to 0x320000 show the order: the write is logged before its command, and the
    // read after its reply, since its value is not known sooner.
    EXPECT_EQ(device_events, (events{{"log", 0x100000, 0x1234},
                                     {"log", 0x320000, 0x07},
                                     {"command", 0, 0x07},
                                     {"reply", 0, 0x66},
                                     {"log", 0x320000, 0x66},
                                     {"log", 0x110002, 0xBEEF},
                                     {"log", 0xC00001, system_rom[1]},
                                     {"log", 0x000000, 0x99},
                                     {"log", 0x900000, 0xFFFF}}));
    const access_record expected[] = {{0, 2, 0x100000, 0x1234},        {1, 1, 0x320000, 0x07},
                                      {0, 1, 0x320000, 0x66},          {1, 2, 0x110002, 0xBEEF},
                                      {0, 1, 0xC00001, system_rom[1]}, {1, 1, 0x000000, 0x99},
                                      {0, 2, 0x900000, 0xFFFF}};
    // Stops the test on a wrong count, as the loop indexes both lists by the expected length.
    ASSERT_EQ(logged_accesses.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); i++) {
        EXPECT_EQ(logged_accesses[i].is_write, expected[i].is_write) << i;
        EXPECT_EQ(logged_accesses[i].size, expected[i].size) << i;
        EXPECT_EQ(logged_accesses[i].address, expected[i].address) << i;
        EXPECT_EQ(logged_accesses[i].value, expected[i].value) << i;
    }
    // Page 0 still starts with the system ROM's first byte, 0x5A, so the 0x99 written there
    // changed nothing.
    EXPECT_EQ(saved_page_table.read_pages[0][0], system_rom[0]);
}
