// Placeholder until the core lands: no instruction runs.
#include "m68k/interp.h"

static uint32_t regs[21];
static int stopped;

void interp_init() {}
void interp_set_cpu_type(int) {}
uint32_t interp_get_reg(int reg) { return regs[reg]; }
void interp_set_reg(int reg, uint32_t value) { regs[reg] = value; }
int interp_execute(int cycles) { return cycles; }
void interp_end_slice() {}
void interp_set_irq(int) {}
int interp_is_stopped() { return stopped; }
void interp_set_stopped() { stopped = 1; }
void interp_clear_stopped() { stopped = 0; }
unsigned interp_disassemble(char* buffer, uint32_t, int) { buffer[0] = 0; return 2; }
