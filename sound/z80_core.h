// A thin adapter over z80ex: one whole instruction per step, interrupts taken between steps.
#pragma once
#include <cstdint>

struct _z80_cpu_context;  // z80ex's own context

struct z80_core {
    // Callback slots; the board installs them after every z80_power_on.
    uint8_t (*mem_read)(void* user, uint16_t address);
    void (*mem_write)(void* user, uint16_t address, uint8_t value);
    uint8_t (*port_in)(z80_core* core, uint8_t port);
    void (*port_out)(z80_core* core, uint8_t port, uint8_t value);
    void* user;
    uint64_t tstates;  // advanced by every step; the board reads and resets it
    int z80_irq_line;  // level set by the host before each step; cleared when the interrupt is taken
    int nmi_pending;
    _z80_cpu_context* context;  // created on the first power-on, kept for the process
};

// PC 0, interrupts disabled, mode 0, nothing pending; callbacks and user pointer cleared.
// Returns 0, or -1 when the core could not be created.
int z80_power_on(z80_core* core);
// One instruction with all its prefixes, then a pending NMI or else an enabled, requested interrupt.
// Returns the T-states of the step, which are also added to core->tstates.
int z80_exec_one(z80_core* core);
// Taken at the end of the step in progress, or of the next step when none is.
void z80_raise_nmi(z80_core* core);

uint16_t z80_pc(const z80_core* core);
uint8_t z80_a(const z80_core* core);
uint8_t z80_b(const z80_core* core);
uint16_t z80_sp(const z80_core* core);
