// The translator tests' ROM set: one 1 MB P-ROM file and a system ROM of our own.
#pragma once
#include "bus/game_descriptor.h"

extern const game_descriptor corpus_descriptor;

constexpr uint32_t forms_base = 0x40000;
