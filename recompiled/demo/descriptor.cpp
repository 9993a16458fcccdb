#include "recompiled/demo/demo.h"

// The second program file is 4 MB, so the bank window's banks 0-3 are all distinct.
const game_descriptor demo_descriptor = {
    "demo",
    "Quarvex Demo Cartridge",
    0x500000,
    {{"demo-p1.p1", 0, 0, 0x100000, 1}, {"demo-p2.p2", 0, 0x100000, 0x400000, 1}},
    0x20000,
    {{"demo-c1.c1", "demo-c2.c2"}, {"demo-c3.c3", "demo-c4.c4"}},
    "demo-s1.s1",
    "demo-m1.m1",
    {"demo-v1.v1", "demo-v2.v2"},
    0,
};
