// The translator tests' machine: the corpus ROM set loaded as the system loads it, the real address map
// and executor, and the corpus's recompiled routines in the executor's table.
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "bus/address_map.h"
#include "bus/rom_set.h"
#include "core/bridge.h"
#include "core/cpu.h"
#include "core/exec_stats.h"
#include "core/verify.h"
#include "tests/translator/corpus_descriptor.h"

extern const entry_record* const corpus_entry_table;
extern const uint64_t corpus_entry_count;

inline uint32_t corpus_random_state = 0x9E3779B9u;
inline uint32_t corpus_random() {
    uint32_t& s = corpus_random_state;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

inline uint32_t ram_long(uint32_t address) {
    const uint8_t* p = work_ram + (address & 0xFFFF);
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

class corpus_test : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        prom = load_prom(CORPUS_ROMS, corpus_descriptor);
        uint64_t size = 0;
        system_rom = read_rom_file(CORPUS_ROMS, "bios-e.rom", &size);
        if (system_rom && size >= system_rom_bytes) swap_bytes16(system_rom, system_rom_bytes);
    }
    // A derived suite runs SetUpTestSuite again, so each suite frees what it loaded.
    static void TearDownTestSuite() {
        std::free(prom);
        std::free(system_rom);
        prom = system_rom = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(prom, nullptr);
        ASSERT_NE(system_rom, nullptr);
        cpu_state = {};
        cpu_clock = {};
        pending_irq = 0;
        watchdog_deadline = no_event;
        native_blocks = native_instructions = interpreted_instructions = 0;
        miss_count = 0;
        pc_trace_mode = 0;
        watch_addr = 0;
        verify_mode = 0;
        verify_blocks = verify_mismatches = 0;
        std::memset(work_ram, 0, sizeof work_ram);
        bus_init({prom, corpus_descriptor.prom_size, system_rom, 1});
        ASSERT_EQ(executor_init(corpus_entry_table, corpus_entry_count, 0), 0);
        cpu_state.s = 1;
        cpu_state.imask = 7;
        cpu_state.a[7] = 0x10F000;
        cpu_state.other_sp = 0x10E800;
    }

    // Calls the routine of pc once, as the executor would.
    void call(uint32_t pc) {
        routine_fn routine = lookup_routine(pc);
        ASSERT_NE(routine, nullptr) << std::hex << pc;
        cpu_state.pc = pc;
        routine();
    }

    static inline uint8_t* prom;
    static inline uint8_t* system_rom;
};
