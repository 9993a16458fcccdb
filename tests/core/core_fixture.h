// A fake bus for the executor tests: page 0 is RAM holding the test program, page 0x10 more RAM;
// every other page is null and reaches the real slow paths.
#pragma once
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <vector>
#include "bus/address_map.h"
#include "core/bridge.h"
#include "core/cpu.h"
#include "core/exec_stats.h"
#include "core/verify.h"
#include "video/video_regs.h"

inline std::vector<uint8_t> read_binary(const char* path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path, "rb");
    if (!f) return bytes;
    int ch;
    while ((ch = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(ch));
    std::fclose(f);
    return bytes;
}

inline uint8_t fake_page0[65536];
inline uint8_t fake_page10[65536];

inline uint16_t peek16(const uint8_t* page, uint32_t offset) {
    return static_cast<uint16_t>(page[offset] << 8 | page[offset + 1]);
}

// Everything the executor keeps between runs, back to its start values.
inline void clear_core_state() {
    cpu_state = {};
    cpu_clock = {};
    pending_irq = 0;
    frame_base = 0;
    watchdog_deadline = no_event;
    reset_count = 0;
    native_blocks = native_instructions = interpreted_instructions = 0;
    miss_count = 0;
    std::memset(profile_table, 0, sizeof profile_table);
    pc_trace_mode = 0;
    trace_from = trace_to = -1;
    watch_addr = 0;
    watch_value = 0;
    last_trace_frame = -1;
    verify_mode = 0;
    verify_blocks = verify_mismatches = 0;
    bank_offset = 0;
    timer_due = no_event;
}

class fake_bus_test : public ::testing::Test {
   protected:
    void SetUp() override {
        const std::vector<uint8_t> prog = read_binary(EXEC_PROG_BIN);
        ASSERT_FALSE(prog.empty()) << EXEC_PROG_BIN;
        std::memset(fake_page0, 0, sizeof fake_page0);
        std::memcpy(fake_page0, prog.data(),
                    prog.size() < sizeof fake_page0 ? prog.size() : sizeof fake_page0);
        std::memset(fake_page10, 0, sizeof fake_page10);
        std::memset(&page_table, 0, sizeof page_table);
        page_table.read_pages[0] = page_table.write_pages[0] = fake_page0;
        page_table.read_pages[0x10] = page_table.write_pages[0x10] = fake_page10;
        clear_core_state();
    }

    // The executor set up over the table, then a CPU reset from the fake vectors.
    void start(const entry_record* table, uint64_t count, int interp_only_flag) {
        ASSERT_EQ(executor_init(table, count, interp_only_flag), 0);
        cpu_reset();
        reset_count = 0;
    }
};
