// Copies the register state into and out of the 68000 interpreter, and the core's memory callbacks.
#include "core/bridge.h"
#include "core/cpu.h"
#include "core/verify.h"
#include "m68k/interp.h"

// Nonzero from cpu_to_interpreter to cpu_from_interpreter, while the core holds the live registers
// and cpu_state is out of date.
int32_t interp_active;

void cpu_to_interpreter() {
    // SR first: it sets the core's S, which decides where the stack pointer writes below land.
    interp_set_reg(interp_reg_sr, cpu_packed_sr());
    for (int r = 0; r < 8; r++) interp_set_reg(interp_reg_d0 + r, cpu_state.d[r]);
    for (int r = 0; r < 8; r++) interp_set_reg(interp_reg_a0 + r, cpu_state.a[r]);
    // A7 above was the stack pointer in use; other_sp is the idle one, USP while S is set and SSP
    // otherwise.
    interp_set_reg(cpu_state.s ? interp_reg_usp : interp_reg_ssp, cpu_state.other_sp);
    interp_set_reg(interp_reg_pc, cpu_state.pc);
    if (cpu_state.stopped)
        interp_set_stopped();
    else
        interp_clear_stopped();
    interp_active = 1;
    // Passed on here because sync_interpreter_irq does nothing while interp_active is 0, so a
    // request raised earlier has not reached the core.
    interp_set_irq(pending_irq_level());
}

void cpu_from_interpreter() {
    interp_active = 0;
    // Undoes cpu_packed_sr: 0x2704 gives s = 1, imask = 7, z = 1 and the other flags 0.
    const uint32_t sr = interp_get_reg(interp_reg_sr);
    cpu_state.x = (sr >> 4) & 1;
    cpu_state.n = (sr >> 3) & 1;
    cpu_state.z = (sr >> 2) & 1;
    cpu_state.v = (sr >> 1) & 1;
    cpu_state.c = sr & 1;
    cpu_state.s = (sr >> 13) & 1;
    cpu_state.t = (sr >> 15) & 1;
    cpu_state.imask = (sr >> 8) & 7;
    for (int r = 0; r < 8; r++) cpu_state.d[r] = interp_get_reg(interp_reg_d0 + r);
    for (int r = 0; r < 8; r++) cpu_state.a[r] = interp_get_reg(interp_reg_a0 + r);
    // Depends on cpu_state.s, so it must follow the unpacking of SR.
    cpu_state.other_sp = interp_get_reg(cpu_state.s ? interp_reg_usp : interp_reg_ssp);
    cpu_state.pc = interp_get_reg(interp_reg_pc);
    cpu_state.stopped = interp_is_stopped() ? 1 : 0;
}

// The core takes a level once and drops it, while the request stays pending until acknowledged.
void sync_interpreter_irq() {
    if (interp_active) interp_set_irq(pending_irq_level());
}

uint32_t cb_read8(uint32_t address) {
    // During a replay the access goes to replay_read16 with its size in bytes, and this callback
    // leaves the bus alone.
    if (replay_active) return replay_read16(address, 1);
    return bus_read8(address);
}

uint32_t cb_read16(uint32_t address) {
    if (replay_active) return replay_read16(address, 2);
    return bus_read16(address);
}

uint32_t cb_read32(uint32_t address) {
    if (replay_active) {
        const uint32_t high = replay_read16(address, 2);
        return high << 16 | replay_read16(address + 2, 2);
    }
    // The high word gets its own statement because C++ does not fix the order in which the
    // operands of | are evaluated, and device reads must happen in address order.
    const uint32_t high = bus_read16(address);
    return high << 16 | bus_read16(address + 2);
}

void cb_write8(uint32_t address, uint32_t value) {
    if (replay_active) return replay_write(address, 1, value);
    bus_write8(address, value);
}

void cb_write16(uint32_t address, uint32_t value) {
    if (replay_active) return replay_write(address, 2, value);
    bus_write16(address, value);
}

// A long is two word writes, high first: 0x12345678 puts 0x1234 at address and 0x5678 at address +
// 2.
void cb_write32(uint32_t address, uint32_t value) {
    if (replay_active) {
        replay_write(address, 2, value >> 16);
        replay_write(address + 2, 2, value & 0xFFFF);
        return;
    }
    bus_write16(address, value >> 16);
    bus_write16(address + 2, value & 0xFFFF);
}

uint32_t cb_fetch16(uint32_t address) {
    // Instruction words bypass replay_read16, which serves only the data reads.
    if (replay_active) return fetch16_unlogged(address);
    return bus_read16(address);
}

uint32_t cb_fetch32(uint32_t address) {
    if (replay_active)
        return static_cast<uint32_t>(fetch16_unlogged(address)) << 16 | fetch16_unlogged(address + 2);
    const uint32_t high = bus_read16(address);
    return high << 16 | bus_read16(address + 2);
}

// PC-relative operands count as data, so they take the replay path and not that of the fetches.
uint32_t cb_read_pcrel8(uint32_t address) { return cb_read8(address); }
uint32_t cb_read_pcrel16(uint32_t address) { return cb_read16(address); }
uint32_t cb_read_pcrel32(uint32_t address) { return cb_read32(address); }

// Goes to the bus even during a replay, so disassembling makes no call to replay_read16.
uint32_t cb_read_disasm16(uint32_t address) { return bus_read16(address); }

uint32_t cb_read_disasm32(uint32_t address) {
    const uint32_t high = bus_read16(address);
    return high << 16 | bus_read16(address + 2);
}
