// The process's front door: options, start-up, frame loop and shutdown.
#pragma once
#include <cstdint>

struct game_descriptor;
struct entry_record;

int runtime_main(int argc, char** argv, const game_descriptor& game, const entry_record* table,
                 uint64_t count);
