#include "sound/z80_core.h"

#include <cstdio>
#include <z80ex.h>

namespace {

Z80EX_BYTE on_mem_read(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* data) {
    z80_core* core = static_cast<z80_core*>(data);
    return core->mem_read ? core->mem_read(core->user, address) : 0xFF;
}

void on_mem_write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* data) {
    z80_core* core = static_cast<z80_core*>(data);
    if (core->mem_write) core->mem_write(core->user, address, value);
}

// z80ex gives the whole 16-bit address; the board sees only what the port decoder sees.
Z80EX_BYTE on_port_in(Z80EX_CONTEXT*, Z80EX_WORD port, void* data) {
    z80_core* core = static_cast<z80_core*>(data);
    return core->port_in ? core->port_in(core, static_cast<uint8_t>(port)) : 0xFF;
}

void on_port_out(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* data) {
    z80_core* core = static_cast<z80_core*>(data);
    if (core->port_out) core->port_out(core, static_cast<uint8_t>(port), value);
}

// Nothing drives the data bus during the acknowledge, so the pull-ups give 0xFF (RST 38h in mode 0).
Z80EX_BYTE on_int_vector(Z80EX_CONTEXT*, void*) { return 0xFF; }

}  // namespace

int z80_power_on(z80_core* core) {
    core->mem_read = nullptr;
    core->mem_write = nullptr;
    core->port_in = nullptr;
    core->port_out = nullptr;
    core->user = nullptr;
    core->z80_irq_line = 0;
    core->nmi_pending = 0;
    if (!core->context) {
        core->context = z80ex_create(on_mem_read, core, on_mem_write, core, on_port_in, core, on_port_out,
                                     core, on_int_vector, core);
        if (!core->context) {
            std::fprintf(stderr, "error: cannot create the Z80 core\n");
            return -1;
        }
    }
    z80ex_reset(core->context);
    return 0;
}

int z80_exec_one(z80_core* core) {
    Z80EX_CONTEXT* cpu = core->context;
    if (!cpu) {
        // No core could be made: time still passes, as on a halted CPU.
        core->tstates += 4;
        return 4;
    }
    int t = 0;
    // z80ex steps one opcode at a time; a prefix is not an instruction of its own.
    do {
        t += z80ex_step(cpu);
    } while (z80ex_last_op_type(cpu) != 0);
    if (core->nmi_pending) {
        int entry = z80ex_nmi(cpu);
        if (entry) {
            core->nmi_pending = 0;
            t += entry;
        }
    } else if (core->z80_irq_line) {
        // Refused while interrupts are disabled and for the instruction right after EI.
        int entry = z80ex_int(cpu);
        if (entry) {
            core->z80_irq_line = 0;
            t += entry;
        }
    }
    core->tstates += static_cast<uint64_t>(t);
    return t;
}

void z80_raise_nmi(z80_core* core) { core->nmi_pending = 1; }

static uint16_t reg(const z80_core* core, Z80_REG_T r) {
    return core->context ? z80ex_get_reg(core->context, r) : 0;
}

uint16_t z80_pc(const z80_core* core) { return reg(core, regPC); }
uint8_t z80_a(const z80_core* core) { return static_cast<uint8_t>(reg(core, regAF) >> 8); }
uint8_t z80_b(const z80_core* core) { return static_cast<uint8_t>(reg(core, regBC) >> 8); }
uint16_t z80_sp(const z80_core* core) { return reg(core, regSP); }
