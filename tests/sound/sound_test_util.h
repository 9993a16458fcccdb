// Shared helpers of the sound tests: our Z80 programs, booting the board, running the Z80.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "sound/frame_audio.h"
#include "sound/sound_board.h"

inline std::vector<uint8_t> load_z80_program(const char* name) {
    std::string path = std::string(SOUND_TEST_BIN) + "/" + name;
    std::vector<uint8_t> image;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        ADD_FAILURE() << "cannot open " << path;
        return image;
    }
    int c;
    while ((c = std::fgetc(f)) != EOF) image.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return image;
}

// The monitor's RAM cells.
enum monitor_cell {
    m_req = 0x000,
    m_arg1 = 0x001,
    m_arg2 = 0x002,
    m_result = 0x003,
    m_result2 = 0x004,
    m_nmi_mode = 0x005,
    m_ctl = 0x006,
    m_nmi_count = 0x008,
    m_irq_count = 0x00A,
    m_a_count = 0x00C,
    m_b_count = 0x00E,
    m_nmi_cmd = 0x010,
    m_buffer = 0x020,
};

// The monitor's requests.
enum monitor_request {
    r_out = 1,
    r_in_c,
    r_in_n8,
    r_ym_lo,
    r_ym_hi,
    r_status,
    r_ei,
    r_di,
    r_ini,
    r_in_0,
    r_stub,
    r_ym_read,
};

inline uint16_t ram16(int cell) { return sound_board.sound_ram[cell] | sound_board.sound_ram[cell + 1] << 8; }

// Runs the Z80 for about z80_cycles more, as the 68000's side would see it.
inline void run_z80(int64_t z80_cycles) {
    cpu_clock.cycles = (sound_board.z80_time + z80_cycles) * 3;
    sound_catch_up();
}

// Boots the board at time 0 with the images given; select as for sound_select_rom.
inline void boot_board(const std::vector<uint8_t>& bios, const std::vector<uint8_t>& cart, int select) {
    cpu_clock.cycles = 0;
    sound_board.traced_commands = 0;  // the 400-line budget lasts the process; sound_init keeps it
    sound_init(cart.empty() ? nullptr : cart.data(), cart.size(), bios.empty() ? nullptr : bios.data(),
               nullptr, nullptr, 0, bios.size());
    sound_select_rom(select);
}

// The monitor as the system sound ROM, padded to its 128 KB.
inline const std::vector<uint8_t>& monitor_bios() {
    static std::vector<uint8_t> image = [] {
        std::vector<uint8_t> v = load_z80_program("sound_monitor_z80.bin");
        v.resize(0x20000, 0xFF);
        return v;
    }();
    return image;
}

// Pokes a request into the monitor and lets the Z80 carry it out.
inline void monitor_do(int request, uint8_t arg1 = 0, uint8_t arg2 = 0) {
    sound_board.sound_ram[m_arg1] = arg1;
    sound_board.sound_ram[m_arg2] = arg2;
    sound_board.sound_ram[m_req] = static_cast<uint8_t>(request);
    run_z80(2000);
    EXPECT_EQ(sound_board.sound_ram[m_req], 0) << "request " << request << " not done";
}
