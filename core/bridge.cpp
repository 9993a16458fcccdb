// Placeholder.
#include "core/bridge.h"
#include "m68k/interp.h"

int32_t interp_active;
void cpu_to_interpreter() {}
void cpu_from_interpreter() {}
void sync_interpreter_irq() {}
uint32_t cb_read8(uint32_t) { return 0xFF; }
uint32_t cb_read16(uint32_t) { return 0xFFFF; }
uint32_t cb_read32(uint32_t) { return 0xFFFFFFFF; }
void cb_write8(uint32_t, uint32_t) {}
void cb_write16(uint32_t, uint32_t) {}
void cb_write32(uint32_t, uint32_t) {}
uint32_t cb_fetch16(uint32_t) { return 0xFFFF; }
uint32_t cb_fetch32(uint32_t) { return 0xFFFFFFFF; }
uint32_t cb_read_pcrel8(uint32_t) { return 0xFF; }
uint32_t cb_read_pcrel16(uint32_t) { return 0xFFFF; }
uint32_t cb_read_pcrel32(uint32_t) { return 0xFFFFFFFF; }
uint32_t cb_read_disasm16(uint32_t) { return 0xFFFF; }
uint32_t cb_read_disasm32(uint32_t) { return 0xFFFFFFFF; }
