/* The demo cartridge's program: a self-check of the CPU and the machine, its results in the work-RAM
   block of result_block.h and on the fix layer, then an idle loop that kicks the watchdog and runs a
   per-frame hook on every vertical blank. */
#include "result_block.h"

#include "cart_io.h"
#include "sound_commands.h"

/* The watchdog's bookkeeping in backup RAM, which the resets keep. */
enum {
    watch_magic_at = 0xD00000,
    watch_phase_at = 0xD00004,
    watch_boots_at = 0xD00005,
    watch_magic = 0x51565744,
    phase_reset_due = 1,    /* waiting, unkicked, for the watchdog to reset the machine */
    phase_kick_running = 2, /* the kicked wait is running: a reset now is a fault */
    phase_done = 3,         /* the checks are done: the idle loop kicks from now on */
    phase_no_reset = 0x81,  /* the unkicked wait ended without a reset */
};

/* From cart_start.s and cpu_cases.s. */
struct cpu_case {
    void (*fn)(void);
    u32 d0;
    u8 ccr, mask, group, pad;
};
extern const struct cpu_case cpu_cases[];
extern u32 cpu_case_call(void (*fn)(void), u16* ccr);
extern u32 exceptions_check(void);
extern u32 asm_got, asm_want;
extern u32 take_illegal(void);
extern void user_mode_wait(u16 sr, u32 loops);
extern void cart_irq1_direct(void);
extern volatile u16 exc_count;
u32 odd_word_reads(void);
extern volatile u16 reset_irq_count, reset_irq_sr, reset_irq_stacked_sr;

static u32 fail_got, fail_want;
static u8 boot_phase, boots;
static int watchdog_reset_result;

static int miss(int step, u32 got, u32 want) {
    fail_got = got;
    fail_want = want;
    return step;
}

/* Ends the check with its step number when got differs from want; the step is evaluated every time. */
#define EXPECT(step, got, want)                \
    do {                                       \
        int s_ = (step);                       \
        u32 g_ = (got), w_ = (want);           \
        if (g_ != w_) return miss(s_, g_, w_); \
    } while (0)

void print_at(int column, int row, const char* text, int pal) {
    wr16(video_modulo, 32);
    wr16(video_address, (u16)(fix_map + 32 * column + row));
    while (*text) wr16(video_data, (u16)(pal << 12 | (u8)*text++));
    wr16(video_modulo, 1);
}

void hex_at(int column, int row, u32 value, int digits, int pal) {
    char text[9];
    int i;
    for (i = digits - 1; i >= 0; i--) {
        text[i] = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    }
    text[digits] = 0;
    print_at(column, row, text, pal);
}

/* Time by the calendar's time pulse (status A bit 6): the number of its edges in `loops` reads. */
static u32 pulse_edges_in(u32 loops) {
    u32 edges = 0;
    u8 last = rd8(status_a_port) & 0x40;
    while (loops--) {
        u8 now = rd8(status_a_port) & 0x40;
        kick();
        if (now != last) edges++;
        last = now;
    }
    return edges;
}

/* Waits for `edges` edges of the time pulse, kicking the watchdog or not; 0 when they all came. */
static int wait_pulse_edges(u32 edges, int kicking) {
    u32 loops = 0;
    u8 last = rd8(status_a_port) & 0x40;
    while (edges) {
        u8 now = rd8(status_a_port) & 0x40;
        if (kicking) kick();
        if (now != last) edges--;
        last = now;
        if (++loops > 2000000) return 1;
    }
    return 0;
}

static void calendar_write(u8 v) { wr8(calendar_port, v); }

/* A command goes in lowest bit first on rising clock edges and is latched by a rising strobe. */
static void calendar_command(int command) {
    int i;
    for (i = 0; i < 4; i++) {
        u8 b = (u8)((command >> i) & 1);
        calendar_write(b);
        calendar_write(b | 2);
    }
    calendar_write(0);
    calendar_write(4);
    calendar_write(0);
}

static void backup_write8(u32 a, u8 v) {
    wr8(latch_unlock_backup, 0);
    wr8(a, v);
    wr8(latch_lock_backup, 0);
}

static int run_cpu_group(int group) {
    const struct cpu_case* c;
    int step = 0;
    for (c = cpu_cases; c->fn; c++) {
        u16 ccr;
        u32 d0;
        if (c->group != group) continue;
        step += 2;
        d0 = cpu_case_call(c->fn, &ccr);
        EXPECT(step - 1, d0, c->d0);
        EXPECT(step, ccr & c->mask, c->ccr);
    }
    return 0;
}

static int cpu_arith(void) { return run_cpu_group(0); }
static int cpu_logic(void) { return run_cpu_group(1); }
static int cpu_shift(void) { return run_cpu_group(2); }
static int cpu_muldiv(void) { return run_cpu_group(3); }
static int cpu_bcd(void) { return run_cpu_group(4); }
static int cpu_move(void) { return run_cpu_group(5); }
static int cpu_branch(void) { return run_cpu_group(6); }

static int exceptions(void) {
    int step = (int)exceptions_check();
    if (step) return miss(step, asm_got, asm_want);
    return 0;
}

/* The reset request has been pending since the reset; it is taken once the mask drops below 3, here
   in user mode so that its frame must go on the supervisor stack, and the acknowledge keeps it from
   coming again. */
static int reset_irq(void) {
    int i;
    EXPECT(1, reset_irq_count, 0);
    user_mode_wait(0x0200, 200);
    EXPECT(2, reset_irq_count, 1);
    EXPECT(3, reset_irq_stacked_sr & 0xFF00, 0x0200);
    EXPECT(4, reset_irq_sr & 0xFF00, 0x2300);
    EXPECT(5, get_sr() & 0xFF00, 0x2700);
    set_sr(0x2000);
    for (i = 0; i < 200; i++) continue;
    set_sr(0x2700);
    EXPECT(6, reset_irq_count, 1);
    return 0;
}

static int map_mirrors(void) {
    u32 rom_word, odd;
    wr32(0x10FF00, 0x5A5AA5A5);
    EXPECT(1, rd32(0x11FF00), 0x5A5AA5A5);
    EXPECT(2, rd32(0x1FFF00), 0x5A5AA5A5);
    wr8(0x1FFF04, 0x77);
    EXPECT(3, rd8(0x10FF04), 0x77);
    EXPECT(4, rd32(0xC00000), 0x0010F000);
    EXPECT(5, rd32(0xC20000), 0x0010F000);
    EXPECT(6, rd32(0xCE0000), 0x0010F000);
    EXPECT(7, rd32(0xC10000), 0x51535953);
    EXPECT(8, rd32(0xCF0000), 0x51535953);
    rom_word = rd32(0x000200);
    wr32(0x000200, ~rom_word);
    EXPECT(9, rd32(0x000200), rom_word);
    wr16(0xC00000, 0);
    EXPECT(10, rd32(0xC00000), 0x0010F000);
    EXPECT(11, rd16(0x800000), 0xFFFF);
    EXPECT(12, rd32(0xE00000), 0xFFFFFFFF);
    EXPECT(13, rd8(0x9ABCDF), 0xFF);
    EXPECT(14, rd8(0x360000), 0xFF);
    EXPECT(15, rd32(0x000100), 0x5156582D);
    /* No address error on this board: a word at an odd address is the word at the even one. */
    exc_count = 0;
    odd = odd_word_reads();
    EXPECT(16, odd >> 16, 0x5A5A);
    EXPECT(17, odd & 0xFFFF, 0x0010);
    EXPECT(18, exc_count, 0);
    return 0;
}

/* The second program file shows through the window one megabyte at a time; banks 4-7 repeat 0-3. */
static int map_bank(void) {
    static const u8 order[4] = {1, 2, 3, 0};
    int i, s = 0;
    for (i = 0; i < 4; i++) {
        u32 n = order[i];
        wr8(bank_switch + 1, (u8)n);
        EXPECT(++s, rd32(bank_window), 0x51420000 | n << 8);
        EXPECT(++s, rd32(bank_window + 0x70000), 0x51420000 | n << 8 | 7);
        EXPECT(++s, rd32(bank_window + 0xF0000), 0x51420000 | n << 8 | 15);
        EXPECT(++s, rd32(bank_window + 0xFFFFC), 0x51450000 | n);
        EXPECT(++s, (u32)((int (*)(void))(bank_window + 0x100))(), n);
    }
    wr8(bank_switch + 1, 5);
    EXPECT(++s, rd32(bank_window), 0x51420100);
    wr16(bank_switch, 0x000A);
    EXPECT(++s, rd32(bank_window), 0x51420200);
    wr8(bank_switch - 1, 3);
    EXPECT(++s, rd32(bank_window), 0x51420200);
    wr8(bank_switch + 15, 0);
    EXPECT(++s, rd32(bank_window), 0x51420000);
    return 0;
}

/* Vectors 0-31 come from the system ROM until the cartridge's are selected; 32 and up are always the
   cartridge's. The header's handler table holds what the cartridge's own vectors hold for 2-24. */
static int map_vectors(void) {
    EXPECT(1, rd32(0x000010), rd32(0xC00010));
    EXPECT(2, rd32(0x000080), rd32(0x000110 + 4 * 4) + 4 * 28);
    wr8(latch_cart_vectors, 0);
    EXPECT(3, rd32(0x000010), rd32(0x000110 + 4 * 4));
    EXPECT(4, rd32(0x000064), (u32)&cart_irq1_direct);
    exc_count = 0;
    EXPECT(5, take_illegal(), 4);
    EXPECT(6, exc_count, 1);
    wr8(latch_system_vectors + 0x20, 0);
    EXPECT(7, rd32(0x000010), rd32(0xC00010));
    exc_count = 0;
    EXPECT(8, take_illegal(), 4);
    EXPECT(9, exc_count, 1);
    wr8(latch_system_vectors, 0);
    return 0;
}

static int map_backup(void) {
    u8 before = rd8(backup_ram + 0x100);
    wr8(backup_ram + 0x100, (u8)~before);
    EXPECT(1, rd8(backup_ram + 0x100), before);
    wr8(latch_unlock_backup, 0);
    wr32(backup_ram + 0x100, 0x12345678);
    EXPECT(2, rd32(backup_ram + 0x100), 0x12345678);
    EXPECT(3, rd32(backup_ram + 0xF0100), 0x12345678);
    wr8(latch_lock_backup, 0);
    wr32(backup_ram + 0x100, 0);
    EXPECT(4, rd32(backup_ram + 0x100), 0x12345678);
    return 0;
}

/* Runs before the scripted input presses anything. */
static int io_status(void) {
    u32 slow, fast;
    EXPECT(1, rd8(status_b_port) & 0xF0, 0xF0);
    EXPECT(2, rd8(status_a_port) & 0x38, 0x38);
    EXPECT(3, rd8(dip_port), 0xFF);
    EXPECT(4, rd8(dip_port + 0x100), 0xFF);
    EXPECT(5, rd8(p2_port + 1), 0xFF);
    EXPECT(6, rd8(status_b_port + 1), 0xFF);
    EXPECT(7, rd8(0x3E0000), 0xFF);
    EXPECT(8, rd8(p1_port), 0xFF);
    EXPECT(9, rd8(p2_port), 0xFF);
    EXPECT(10, rd8(status_a_port) & 0x3F, 0x3F);
    EXPECT(11, rd8(status_b_port), 0xFF);
    EXPECT(12, rd8(test_port), 0xBF);
    EXPECT(13, rd8(test_port + 0x100), 0xBF);
    calendar_command(4);
    slow = pulse_edges_in(6000);
    calendar_command(7);
    fast = pulse_edges_in(6000);
    calendar_command(4);
    EXPECT(14, slow >= 2, 1);
    if (fast < 16 * slow) return miss(15, fast, 16 * slow);
    return 0;
}

static int bcd_ok(u8 v, u8 limit) { return (v & 15) <= 9 && (v >> 4) <= 9 && v < limit; }

/* A time read, then the 48 bits shifted out through status A bit 7, bit 0 first. */
static int io_calendar(void) {
    u8 word[6] = {0, 0, 0, 0, 0, 0};
    int i;
    calendar_command(3);
    calendar_command(1);
    for (i = 0; i < 48; i++) {
        u8 bit = rd8(status_a_port) >> 7;
        word[i >> 3] |= (u8)(bit << (i & 7));
        calendar_write(0);
        calendar_write(2);
    }
    calendar_write(0);
    calendar_command(4);
    for (i = 0; i < 6; i++) wr8(RESULT_CALENDAR + i, word[i]);
    EXPECT(1, bcd_ok(word[0], 0x60), 1);
    EXPECT(2, bcd_ok(word[1], 0x60), 1);
    EXPECT(3, bcd_ok(word[2], 0x24), 1);
    EXPECT(4, bcd_ok(word[3], 0x32) && word[3] != 0, 1);
    EXPECT(5, (word[4] & 15) <= 6, 1);
    EXPECT(6, (word[4] >> 4) >= 1 && (word[4] >> 4) <= 12, 1);
    EXPECT(7, bcd_ok(word[5], 0xA0), 1);
    return 0;
}

static int watchdog_reset(void) {
    if (watchdog_reset_result) return miss(watchdog_reset_result, boot_phase, phase_reset_due);
    return 0;
}

/* A wait longer than the watchdog period, kicking all along, must end in this same boot. */
static int watchdog_kick(void) {
    if (boot_phase == phase_kick_running) return miss(1, boot_phase, phase_reset_due);
    if (boot_phase == phase_done) return miss(2, boot_phase, phase_reset_due);
    EXPECT(3, boots, 2);
    backup_write8(watch_phase_at, phase_kick_running);
    calendar_command(4);
    EXPECT(4, wait_pulse_edges(20, 1), 0);
    backup_write8(watch_phase_at, phase_done);
    return 0;
}

/* The scripted input holds its buttons from INPUT_FIRST_FRAME on; wait for them. */
static int io_inputs(void) {
    u32 edges = 0;
    u8 last = rd8(status_a_port) & 0x40;
    while (rd8(p1_port) == 0xFF) {
        u8 now = rd8(status_a_port) & 0x40;
        kick();
        if (now != last && ++edges > 200) return miss(1, 0xFF, INPUT_P1);
        last = now;
    }
    EXPECT(2, rd8(p1_port), INPUT_P1);
    EXPECT(3, rd8(p2_port), INPUT_P2);
    EXPECT(4, rd8(status_a_port) & 0x3F, INPUT_STATUS_A);
    EXPECT(5, rd8(status_b_port), INPUT_STATUS_B);
    EXPECT(6, rd8(test_port), INPUT_TEST);
    EXPECT(7, rd8(p1_port + 0x1FFFE), INPUT_P1);
    EXPECT(8, rd8(dip_port), 0xFF);
    return 0;
}

/* The command goes to the Z80 by NMI; its answer shows in the reply latch a little later. A driver
   just selected answers once it is ready, a few thousand Z80 cycles on. */
static u32 reply_to(u8 command, u8 want) {
    u8 reply = 0;
    int i;
    wr8(sound_port, command);
    for (i = 0; i < 5000; i++) {
        reply = rd8(sound_port);
        if (reply == want) break;
    }
    return reply;
}

/* Each driver answers a ping with its own byte; a nop first, since a ping after a ping would show
   the same byte whether or not it was answered. Latch 5 (which also selects the fix tiles of the
   cartridge) selects the cartridge's driver, which restarts, silent and with nothing waiting; the
   system driver comes back. */
static int sound_reply(void) {
    EXPECT(1, reply_to(SND_CMD_NOP, 0x00), 0x00);
    EXPECT(2, reply_to(SND_CMD_PING, SND_PING_SYSTEM), SND_PING_SYSTEM);
    wr8(latch_cart_fix, 0);
    EXPECT(3, reply_to(SND_CMD_NOP, 0x00), 0x00);
    EXPECT(4, reply_to(SND_CMD_PING, SND_PING_CART), SND_PING_CART);
    EXPECT(5, reply_to(SND_CMD_STATUS, SND_STATUS), SND_STATUS);
    EXPECT(6, reply_to(SND_CMD_SONG + SND_SONG_COUNT, SND_REPLY_BAD), SND_REPLY_BAD);
    wr8(latch_system_fix, 0);
    EXPECT(7, reply_to(SND_CMD_NOP, 0x00), 0x00);
    EXPECT(8, reply_to(SND_CMD_PING, SND_PING_SYSTEM), SND_PING_SYSTEM);
    return 0;
}

/* Mode register bits 4-7: the timer's control. */
enum {
    timer_irq_on = 0x10,
    timer_at_reload = 0x20, /* the reload-low write restarts the timer */
    timer_at_vblank = 0x40, /* the vertical blank restarts it */
    timer_repeat = 0x80,
    anim_stopped = 0x08,
    line_cycles = 768,
};

u16 mode_shadow;

void set_mode(u16 mode) {
    mode_shadow = mode;
    wr16(video_mode, mode);
}

void set_reload(u32 reload) {
    wr16(video_reload_high, (u16)(reload >> 16));
    wr16(video_reload_low, (u16)reload);
}

/* The raster line (0-263) a line-counter word shows: 256-511 are lines 0-255, 248-255 lines 256-263. */
int raster_of(u16 counter) {
    int v = counter >> 7;
    return v >= 256 ? v - 256 : v + 8;
}

int raster_now(void) { return raster_of(rd16(video_line)); }

/* The reload that makes the timer, restarted by the vertical blank (574 cycles into line 240), expire
   `offset` cycles into raster line `line` of the next frame. */
u32 reload_after_vblank(int line, int offset) {
    return ((264 - 240) * line_cycles - 574 + (u32)line * line_cycles + offset) / 2 - 1;
}

/* Waits, kicking, until the counter shows `line` and then until it has left it; 0 when it came. */
static int pass_line(int line) {
    u32 loops = 0;
    while (raster_now() != line) {
        kick();
        if (++loops > 100000) return 1;
    }
    while (raster_now() == line) kick();
    return 0;
}

/* Waits, kicking, for n vertical-blank interrupts; 0 when they came. */
static int wait_vblanks(u32 n) {
    u32 start = vblank_count, loops = 0;
    while (vblank_count - start < n) {
        kick();
        if (++loops > 100000) return 1;
    }
    return 0;
}

/* One request per frame, on line 240; held while masked and then taken once; the cartridge's own
   vector acknowledges it too. */
static int vblank_irq(void) {
    u32 start;
    int i;
    set_sr(0x2000);
    EXPECT(1, wait_vblanks(1), 0);
    EXPECT(2, pass_line(100), 0);
    start = vblank_count;
    for (i = 0; i < 4; i++) pass_line(100);
    EXPECT(3, vblank_count - start, 4);
    /* The handler's first read lands on line 240, or on 241 with recompiled routines, which take a
       request only between routine calls: up to a loop's stretch after it was raised. */
    if (raster_of(vblank_line) != 240 && raster_of(vblank_line) != 241)
        return miss(4, (u32)raster_of(vblank_line), 240);
    EXPECT(5, vblank_line & 0x78, 0);
    set_sr(0x2100);
    pass_line(100);
    start = vblank_count;
    for (i = 0; i < 3; i++) pass_line(100);
    EXPECT(6, vblank_count - start, 0);
    set_sr(0x2000);
    for (i = 0; i < 20; i++) kick();
    EXPECT(7, vblank_count - start, 1);
    wr8(latch_cart_vectors, 0);
    pass_line(100);
    start = vblank_count;
    pass_line(100);
    pass_line(100);
    wr8(latch_system_vectors, 0);
    EXPECT(8, vblank_count - start, 2);
    set_sr(0x2700);
    return 0;
}

static u16 timer_log[40];
static volatile u16 timer_logged;

static void log_timer(void) {
    if (timer_logged < sizeof timer_log / sizeof timer_log[0]) timer_log[timer_logged++] = timer_line;
}

static int lines_between(u16 from, u16 to) { return (raster_of(to) - raster_of(from) + 264) % 264; }

/* The timer at a chosen line after each vertical blank, silent without its interrupt bit, restarted by
   the reload write, repeating with its period, stopped by a reload of all ones. */
static int timer_irq(void) {
    u32 start;
    int i, r0, d;
    timer_hook = log_timer;
    set_mode(0);
    set_reload(reload_after_vblank(100, 200));
    set_mode(timer_irq_on | timer_at_vblank);
    set_sr(0x2000);
    EXPECT(1, wait_vblanks(1), 0);
    start = timer_count;
    timer_logged = 0;
    EXPECT(2, wait_vblanks(3), 0);
    EXPECT(3, timer_count - start, 3);
    for (i = 0; i < 3; i++) EXPECT(4 + i, raster_of(timer_log[i]), 100);

    set_mode(timer_at_vblank);
    wait_vblanks(1);
    start = timer_count;
    wait_vblanks(2);
    EXPECT(7, timer_count - start, 0);

    set_mode(timer_irq_on | timer_at_reload);
    pass_line(20);
    start = timer_count;
    timer_logged = 0;
    r0 = raster_now();
    set_reload(4 * line_cycles / 2 - 1);
    wait_vblanks(2);
    EXPECT(8, timer_count - start, 1);
    d = (raster_of(timer_log[0]) - r0 + 264) % 264;
    if (d < 4 || d > 5) return miss(9, (u32)d, 4);

    set_mode(timer_irq_on | timer_at_reload | timer_repeat);
    pass_line(20);
    set_reload(8 * line_cycles / 2 - 1);
    wait_vblanks(1);
    start = timer_count;
    timer_logged = 0;
    wait_vblanks(2);
    EXPECT(10, timer_count - start, 66);
    for (i = 1; i < 33; i++) EXPECT(11, lines_between(timer_log[i - 1], timer_log[i]), 8);

    set_reload(0xFFFFFFFF);
    wait_vblanks(1);
    start = timer_count;
    wait_vblanks(2);
    EXPECT(12, timer_count - start, 0);
    set_sr(0x2700);
    set_mode(0);
    timer_hook = 0;
    return 0;
}

static u8 seen_lines[64];

/* Through one frame the counter shows 256-511 and then 248-255, a line at a time, bits 3-6 clear; its
   low bits follow the auto-animation counter at the speed the mode register sets, or stand still. */
static int line_counter(void) {
    u32 n0;
    u16 last;
    int i, odd_bits = 0, bad_steps = 0, below = 0, above = 0, a;
    for (i = 0; i < 64; i++) seen_lines[i] = 0;
    set_mode(0);
    set_sr(0x2000);
    EXPECT(1, wait_vblanks(1), 0);
    n0 = vblank_count;
    last = rd16(video_line) >> 7;
    while (vblank_count == n0) {
        u16 w = rd16(video_line);
        u16 v = w >> 7;
        kick();
        if (w & 0x78) odd_bits++;
        seen_lines[v >> 3] |= (u8)(1 << (v & 7));
        if (v != last) {
            if (!(v == last + 1 || (last == 511 && v == 248) || (last == 255 && v == 256))) bad_steps++;
            last = v;
        }
    }
    for (i = 0; i < 512; i++) {
        if (!(seen_lines[i >> 3] & (1 << (i & 7)))) continue;
        if (i < 248)
            below++;
        else
            above++;
    }
    EXPECT(2, odd_bits, 0);
    EXPECT(3, below, 0);
    EXPECT(4, above, 264);
    EXPECT(5, bad_steps, 0);

    wait_vblanks(1);
    a = rd16(video_line) & 7;
    EXPECT(6, vblank_line & 7, a);
    wait_vblanks(1);
    EXPECT(7, (rd16(video_line) - a) & 7, 1);
    wait_vblanks(5);
    EXPECT(8, (rd16(video_line) - a) & 7, 6);
    set_mode(0x0300);
    a = rd16(video_line) & 7;
    wait_vblanks(8);
    EXPECT(9, (rd16(video_line) - a) & 7, 2);
    set_mode(0x0300 | anim_stopped);
    a = rd16(video_line) & 7;
    wait_vblanks(4);
    EXPECT(10, (rd16(video_line) - a) & 7, 0);
    set_mode(0);
    set_sr(0x2700);
    return 0;
}

struct check {
    int id;
    int (*run)(void);
};

/* In running order: the reset request first, while it is still pending; the inputs last, since the
   script presses them late. */
static const struct check checks[] = {
    {check_reset_irq, reset_irq},         {check_cpu_arith, cpu_arith},
    {check_cpu_logic, cpu_logic},         {check_cpu_shift, cpu_shift},
    {check_cpu_muldiv, cpu_muldiv},       {check_cpu_bcd, cpu_bcd},
    {check_cpu_move, cpu_move},           {check_cpu_branch, cpu_branch},
    {check_exceptions, exceptions},       {check_map_mirrors, map_mirrors},
    {check_map_bank, map_bank},           {check_map_vectors, map_vectors},
    {check_map_backup, map_backup},       {check_io_status, io_status},
    {check_io_calendar, io_calendar},     {check_watchdog_reset, watchdog_reset},
    {check_watchdog_kick, watchdog_kick}, {check_vblank_irq, vblank_irq},
    {check_timer_irq, timer_irq},         {check_line_counter, line_counter},
    {check_sound_reply, sound_reply},     {check_io_inputs, io_inputs},
};

/* The first boot waits, unkicked, for the watchdog; the second finds the reset counted and checks. */
static void boot(void) {
    if (rd32(watch_magic_at) != watch_magic) {
        wr8(latch_unlock_backup, 0);
        wr32(watch_magic_at, watch_magic);
        wr8(watch_phase_at, 0);
        wr8(watch_boots_at, 0);
        wr8(latch_lock_backup, 0);
    }
    boots = (u8)(rd8(watch_boots_at) + 1);
    backup_write8(watch_boots_at, boots);
    boot_phase = rd8(watch_phase_at);
    if (boot_phase == 0) {
        print_at(2, 5, "WAITING FOR THE WATCHDOG", 0);
        backup_write8(watch_phase_at, phase_reset_due);
        wait_pulse_edges(40, 0);
        backup_write8(watch_phase_at, phase_no_reset);
        watchdog_reset_result = 1;
    } else if (boot_phase == phase_no_reset) {
        watchdog_reset_result = 2;
    }
}

/* Also redrawn when the scenes come back to it. */
void show_results(void) {
    int i;
    print_at(2, 3, "QUARVEX SYSTEM ROM", 0);
    print_at(2, 4, "DEMO CARTRIDGE SELF-CHECK", 0);
    for (i = 0; i < check_count; i++) {
        u8 status = rd8(RESULT_STATUS + i);
        print_at(3, 5 + i, check_names[i], 0);
        if (status == CHECK_PASS) {
            print_at(20, 5 + i, "OK", 2);
        } else {
            print_at(20, 5 + i, "FAIL", 1);
            hex_at(25, 5 + i, status & 0x7F, 2, 1);
        }
    }
    if (rd8(RESULT_FINAL) == RESULT_PASS) {
        print_at(3, 27, "ALL CHECKS PASSED", 2);
    } else {
        print_at(3, 27, "FAILED:", 1);
        print_at(11, 27, check_names[rd8(RESULT_FAILED)], 1);
        hex_at(3, 28, rd32(RESULT_FAIL_GOT), 8, 1);
        hex_at(12, 28, rd32(RESULT_FAIL_WANT), 8, 1);
    }
}

void cart_main(void) {
    unsigned i;
    u32 seen;
    wr16(palette + 2 * (16 * 1 + 1), 0x4F00);
    wr16(palette + 2 * (16 * 2 + 1), 0x20F0);
    boot();

    wr32(RESULT_MAGIC, RESULT_MAGIC_VALUE);
    wr8(RESULT_CHECK_COUNT, check_count);
    wr8(RESULT_BOOTS, boots);
    wr8(RESULT_FAILED, 0xFF);
    wr8(RESULT_SCENE, 0xFF);
    for (i = 0; i < sizeof checks / sizeof checks[0]; i++) {
        int step;
        kick();
        step = checks[i].run();
        wr8(RESULT_STATUS + checks[i].id, step ? (u8)(CHECK_FAILED | (step & 0x7F)) : CHECK_PASS);
        if (step && rd8(RESULT_FAILED) == 0xFF) {
            wr8(RESULT_FAILED, (u8)checks[i].id);
            wr32(RESULT_FAIL_GOT, fail_got);
            wr32(RESULT_FAIL_WANT, fail_want);
        }
    }
    wr8(RESULT_FINAL, rd8(RESULT_FAILED) == 0xFF ? RESULT_PASS : RESULT_FAIL);

    /* Frames missed while a scene was being set up are counted, not lost. */
    set_sr(0x2000);
    seen = vblank_count;
    scenes_frame(0);
    for (;;) {
        kick();
        if (vblank_count != seen) {
            u32 n = vblank_count - seen;
            seen += n;
            wr32(RESULT_FRAMES, rd32(RESULT_FRAMES) + n);
            scenes_frame(n);
        }
    }
}
