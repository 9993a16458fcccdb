// Our 68000 interpreter core: one instance, 68000 model, 24-bit addresses, SR mask 0xA71F, no
// address or bus errors and no trace exception.
// The memory callbacks at the end are defined by whoever links the core (the bridge, or a test).
// Addresses reach them masked to 24 bits, word accesses at odd addresses as given. A long access
// is one cb_read32/cb_write32 (the callee splits it high word first), except MOVE.L and
// MOVEM.L to -(An), which make two cb_write16 calls, the low word (address + 2) first.
//
// Interrupts are autovectored: interp_set_irq only records the level. interp_execute takes a
// recorded level above the mask at its start and after every instruction that writes the whole
// SR (MOVE to SR, ANDI/ORI/EORI to SR, RTE, STOP): frame on the supervisor stack, 44 cycles,
// STOP state cleared, and the recorded level reset to 0.
#pragma once
#include <cstdint>

constexpr int interp_cpu_68000 = 1;

// Register numbers of interp_get_reg / interp_set_reg.
enum {
    interp_reg_d0 = 0,
    interp_reg_a0 = 8,
    interp_reg_pc = 16,
    interp_reg_sr = 17,
    interp_reg_usp = 19,
    interp_reg_ssp = 20,
};

// Instructions executed since start (interrupt entries not included); for benchmarks and statistics.
extern uint64_t interp_instruction_count;

void interp_init();
void interp_set_cpu_type(int type);
uint32_t interp_get_reg(int reg);
void interp_set_reg(int reg, uint32_t value);
int interp_execute(int cycles);
void interp_end_slice();
void interp_set_irq(int level);
int interp_is_stopped();
void interp_set_stopped();
void interp_clear_stopped();
// Writes one line of text (at most interp_disasm_max bytes with the terminating 0) for the
// instruction at address; returns the instruction's length in bytes.
constexpr unsigned interp_disasm_max = 80;
unsigned interp_disassemble(char* buffer, uint32_t address, int cpu_type);

uint32_t cb_read8(uint32_t address);
uint32_t cb_read16(uint32_t address);
uint32_t cb_read32(uint32_t address);
void cb_write8(uint32_t address, uint32_t value);
void cb_write16(uint32_t address, uint32_t value);
void cb_write32(uint32_t address, uint32_t value);
uint32_t cb_fetch16(uint32_t address);
uint32_t cb_fetch32(uint32_t address);
uint32_t cb_read_pcrel8(uint32_t address);
uint32_t cb_read_pcrel16(uint32_t address);
uint32_t cb_read_pcrel32(uint32_t address);
uint32_t cb_read_disasm16(uint32_t address);
uint32_t cb_read_disasm32(uint32_t address);
