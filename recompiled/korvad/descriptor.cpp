// The game's ROM set: both program files hold their words low byte first.
#include "recompiled/korvad/korvad.h"

const game_descriptor korvad_descriptor = {
    "korvad",
    "Korvad Assault - Rover Unit-42",
    0x500000,
    {{"417-p1.p1", 0, 0, 0x100000, 1}, {"417-p2.ep1", 0, 0x100000, 0x400000, 1}},
    50331648,
    {{"417-c1.c1", "417-c2.c2"}, {"417-c3.c3", "417-c4.c4"}, {"417-c5.c5", "417-c6.c6"}},
    "417-s1.s1",
    "417-m1.m1",
    {"417-v1.v1", "417-v2.v2", "417-v3.v3"},
    0,
};
