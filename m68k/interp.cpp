// The 68000 interpreter: its state, the execute loop, exceptions and the interface to callers.
// The handlers, one per opcode word, sit in the ops_*.cpp units and handler_table.cpp picks them.
#include "m68k/interp.h"

#include "m68k/cpu_state.h"
#include "m68k/handler_table.h"

namespace m68k_core {

// Holds the 68000's registers, flags and run state as shared globals and runs the processor in
// slices. interp_execute calls check_irq, then dispatches opcodes through the handler table until
// the cycle budget is spent, a slice end is requested or the processor stops. interp_init leaves
// PC and both stack pointers at 0, to be set through interp_set_reg.
uint32_t R[16];
// The stack pointer not in use: USP while fs is 1, SSP while it is 0. R[15] holds the active one.
uint32_t other_sp;
uint32_t pc;
uint32_t ppc;
uint32_t fx, fn, fz, fv, fc, fs, ft, fmask;
int irq_level;
int stopped;
int end_flag;
int cyc;

void exception(unsigned vector, uint32_t return_pc) {
    // Saved before S and T change. set_s precedes the pushes so that the frame lands on the
    // supervisor stack, PC first and SR below it.
    uint32_t old = get_sr();
    set_s(1);
    ft = 0;
    push<4>(return_pc);
    push<2>(old);
    pc = rd<4>(vector * 4);
}

}  // namespace m68k_core

using namespace m68k_core;

uint64_t interp_instruction_count;

void interp_init() {
    if (!table_built) build_table();
    for (uint32_t& r : R) r = 0;
    other_sp = 0;
    pc = ppc = 0;
    fx = fn = fz = fv = fc = ft = 0;
    fs = 1;
    fmask = 7;
    irq_level = 0;
    stopped = 0;
    end_flag = 0;
}

void interp_set_cpu_type(int) {}

uint32_t interp_get_reg(int reg) {
    if (reg >= 0 && reg < 16) return R[reg];
    switch (reg) {
        case interp_reg_pc:
            return pc;
        case interp_reg_sr:
            return get_sr();
        case interp_reg_usp:
            return fs ? other_sp : R[15];
        case interp_reg_ssp:
            return fs ? R[15] : other_sp;
        default:
            return 0;
    }
}

void interp_set_reg(int reg, uint32_t value) {
    if (reg >= 0 && reg < 16) {
        R[reg] = value;
        return;
    }
    switch (reg) {
        case interp_reg_pc:
            pc = value;
            break;
        case interp_reg_sr:
            // The mask is applied and S taken as given: no stack exchange, no interrupt check.
            value &= 0xA71F;
            // Restore SR before USP and SSP, because their writes are routed by fs.
            fs = (value >> 13) & 1;
            ft = (value >> 15) & 1;
            fmask = (value >> 8) & 7;
            set_ccr(value);
            break;
        case interp_reg_usp:
            if (fs)
                other_sp = value;
            else
                R[15] = value;
            break;
        case interp_reg_ssp:
            if (fs)
                R[15] = value;
            else
                other_sp = value;
            break;
        default:
            break;
    }
}

// Unless stopped, runs at least one instruction and may overshoot: a budget of 10 with 8-cycle
// instructions returns 16. A stopped processor uses up the whole budget.
int interp_execute(int cycles) {
    if (!table_built) build_table();
    cyc = 0;
    end_flag = 0;
    check_irq();
    if (stopped) return cycles > cyc ? cycles : cyc;
    uint64_t count = 0;
    do {
        ppc = pc;
        uint32_t op = fetch16();
        table[op](op);
        ++count;
    } while (cyc < cycles && !end_flag && !stopped);
    interp_instruction_count += count;
    return cyc;
}

// Works only during a slice, as interp_execute clears the flag on entry.
void interp_end_slice() { end_flag = 1; }
void interp_set_irq(int level) { irq_level = level & 7; }
int interp_is_stopped() { return stopped; }
void interp_set_stopped() { stopped = 1; }
void interp_clear_stopped() { stopped = 0; }
