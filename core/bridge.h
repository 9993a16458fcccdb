// Copies the register state into and out of the 68000 interpreter; its memory callbacks live in bridge.cpp.
#pragma once
#include <cstdint>

extern int32_t interp_active;

void cpu_to_interpreter();
void cpu_from_interpreter();
void sync_interpreter_irq();
