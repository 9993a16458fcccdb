// The buttons of one frame: non-zero when pressed.
#pragma once
#include <cstdint>

struct input_state {
    uint8_t p1;  // up 0x01, down 0x02, left 0x04, right 0x08, A 0x10, B 0x20, C 0x40, D 0x80
    uint8_t p2;
    uint8_t start1, start2;
    uint8_t select1, select2;
    uint8_t coin1, coin2;
    uint8_t service, test;
};
static_assert(sizeof(input_state) == 10);
