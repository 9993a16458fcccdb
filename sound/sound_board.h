// The Z80 side of the machine: memory map, ROM banks, ports, command and reply latches, NMI.
#pragma once
#include <cstdint>

#include "sound/z80_core.h"

struct sound_board_record {
    int64_t z80_time;  // Z80 cycles on the machine's time line; level with the 68000 at cycles / 3
    uint8_t command;   // written by the 68000, read by the Z80 at port 0
    uint8_t reply;     // written by the Z80 at port 12, read by the 68000
    int32_t command_pending;
    int32_t nmi_enabled;
    int32_t nmi_asserted;   // the pending command has had its NMI
    uint32_t bank_base[4];  // ROM offset shown in banked window 0-3
    uint8_t sound_ram[2048];
    const uint8_t* cart_rom;
    uint64_t cart_rom_size;
    const uint8_t* bios_rom;
    uint64_t bios_rom_size;  // bytes of bios_rom the memory map may read, at most 131,072
    z80_core core;
    int32_t trace_on;
    int32_t traced_commands;
};

extern sound_board_record sound_board;
extern int32_t rom_select;  // 1: the system sound ROM, 0: the game's sound-program ROM
extern int64_t last_audio_trace_frame;

constexpr uint32_t window_size[4] = {0x800, 0x1000, 0x2000, 0x4000};
constexpr uint32_t power_on_bank[4] = {0xF000, 0xE000, 0xC000, 0x8000};

// bios_rom_size may be left out when the image holds the whole 131,072 bytes.
int sound_init(const uint8_t* cart_rom, uint64_t cart_rom_size, const uint8_t* bios_rom,
               const uint8_t* const region_data[], const uint64_t region_size[], int region_count,
               uint64_t bios_rom_size = 131072);
void sound_reset();
void sound_select_rom(int select);
void sound_shutdown();
void sound_write_command(uint8_t value);
uint8_t sound_read_reply();

// The Z80's callbacks.
uint8_t sound_mem_read(void* user, uint16_t address);
void sound_mem_write(void* user, uint16_t address, uint8_t value);
uint8_t sound_port_in(z80_core* core, uint8_t port);
void sound_port_out(z80_core* core, uint8_t port, uint8_t value);

// The frame number of the "[audio]" lines: the 68000 cycle counter / 202,752.
int64_t audio_trace_frame();
