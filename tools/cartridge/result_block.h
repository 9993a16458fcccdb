/* The demo cartridge's self-check results in work RAM: read by the tests, written by the program.
   Plain C, so the 68000 program and the host tests share it. */
#ifndef QUARVEX_CARTRIDGE_RESULT_BLOCK_H
#define QUARVEX_CARTRIDGE_RESULT_BLOCK_H

/* 68000 addresses; the block starts the work RAM (offset 0 of the 64 KB). */
#define RESULT_BLOCK 0x100000
#define RESULT_MAGIC 0x100000       /* long "QVR1" once the check run has begun */
#define RESULT_CHECK_COUNT 0x100004 /* byte: the number of checks */
#define RESULT_BOOTS 0x100005       /* byte: boots since power-on (2: the deliberate watchdog reset) */
#define RESULT_FINAL 0x100006       /* byte: 0 while running, then RESULT_PASS or RESULT_FAIL */
#define RESULT_FAILED 0x100007      /* byte: index of the first failed check, 0xFF when none */
#define RESULT_STATUS 0x100008      /* one byte per check_id, room for 56 */
#define RESULT_FAIL_GOT 0x100040    /* long: the value the first failed step saw */
#define RESULT_FAIL_WANT 0x100044   /* long: the value it expected */
#define RESULT_CALENDAR 0x100048    /* 6 bytes: the calendar's 48-bit time word, bits 0-7 first */
#define RESULT_FRAMES 0x100050      /* long: vertical blanks counted since the checks ended */
#define RESULT_SCENE 0x100054       /* byte: the scene shown (scenes.h), 0xFF before the first */
#define RESULT_BLOCK_BYTES 0x58

#define RESULT_MAGIC_VALUE 0x51565231
#define RESULT_PASS 0x50 /* 'P' */
#define RESULT_FAIL 0x46 /* 'F' */

/* A check's status byte: 0 not run, CHECK_PASS, or CHECK_FAILED | the number of the failed step. */
#define CHECK_PASS 0x01
#define CHECK_FAILED 0x80

enum check_id {
    check_cpu_arith,
    check_cpu_logic,
    check_cpu_shift,
    check_cpu_muldiv,
    check_cpu_bcd,
    check_cpu_move,
    check_cpu_branch,
    check_exceptions,
    check_reset_irq,
    check_map_mirrors,
    check_map_bank,
    check_map_vectors,
    check_map_backup,
    check_io_status,
    check_io_calendar,
    check_watchdog_reset,
    check_watchdog_kick,
    check_io_inputs,
    check_sound_reply,
    check_vblank_irq,
    check_timer_irq,
    check_line_counter,
    check_count
};

static const char* const check_names[check_count] = {
    "cpu_arith",   "cpu_logic",  "cpu_shift",   "cpu_muldiv",     "cpu_bcd",       "cpu_move",
    "cpu_branch",  "exceptions", "reset_irq",   "map_mirrors",    "map_bank",      "map_vectors",
    "map_backup",  "io_status",  "io_calendar", "watchdog_reset", "watchdog_kick", "io_inputs",
    "sound_reply", "vblank_irq", "timer_irq",   "line_counter",
};

/* What the scripted input (tests/cartridge/inputs.txt) holds from frame INPUT_FIRST_FRAME on:
   up+a+p2down+p2b+start+coin+service+test. */
#define INPUT_FIRST_FRAME 40
#define INPUT_P1 0xEE       /* up and A pressed */
#define INPUT_P2 0xDD       /* down and B pressed */
#define INPUT_STATUS_A 0x3A /* bits 0-5: coin 1 and service pressed */
#define INPUT_STATUS_B 0xFE /* start 1 pressed, board type 1 */
#define INPUT_TEST 0x3F     /* the test register with test pressed */

#endif
