// Scripted input: button presses by frame number, read once and merged into every frame's input.
#pragma once
#include <cstdint>
#include "core/input_state.h"

struct input_script_entry {
    int64_t first_frame;
    int64_t last_frame;  // inclusive
    input_state buttons;
};

struct button_entry {
    const char* name;
    int kind;  // 1 player 1 bits, 2 player 2 bits, 3-9 one byte (start 1, start 2, select 1, coin 1, coin 2,
               // service, test)
    uint8_t mask;
};

constexpr int button_count = 23;
extern const button_entry button_table[button_count];
extern input_script_entry* input_script;
extern int32_t input_script_count;

// Reads the file into input_script: 0, or 1 after its line on standard error.
int read_input_script(const char* path);
// ORs every record that covers frame j into the frame's input.
void merge_input_script(int64_t j, input_state* input);
