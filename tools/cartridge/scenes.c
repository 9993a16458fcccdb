/* The scenes shown after the self-check, one after another (scenes.h): each is set up once when it
   comes, and a few move or count on every frame. */
#include "cart_io.h"
#include "result_block.h"
#include "scenes.h"

enum {
    sprite_entries = 381,
    shrink_words = 0x8000,
    y_words = 0x8200,
    x_words = 0x8400,
    p1_right = 0x08,
    p1_left = 0x04,
    p1_b = 0x20,
    p1_c = 0x40,
    p1_d = 0x80,
    /* the mode register's timer control (bits 4-7) */
    timer_irq_on = 0x10,
    timer_at_reload = 0x20,
    timer_at_vblank = 0x40,
    timer_repeat = 0x80,
    backdrop = palette + 2 * 4095,
};

static int scene = -1;
static u32 scene_time, sound_check_time;
static u8 last_p1 = 0xFF;
static u8 palettes_filled;

static void vram_set(u16 address, u16 value) {
    wr16(video_address, address);
    wr16(video_data, value);
}

/* Sprite j's control words; y is the visible line of its top (raster line y + 16), x 0-511. */
static void sprite_at(int j, int x, int y, int height, int h, int v) {
    vram_set((u16)(shrink_words + j), (u16)(h << 8 | v));
    vram_set((u16)(y_words + j), (u16)(((512 - (y + 16)) & 0x1FF) << 7 | height));
    vram_set((u16)(x_words + j), (u16)((x & 0x1FF) << 7));
}

/* Sprite j continues sprite j - 1 to its right, with its own horizontal shrink. */
static void sprite_sticky(int j, int h) {
    vram_set((u16)(shrink_words + j), (u16)(h << 8 | 0xFF));
    vram_set((u16)(y_words + j), 0x40);
}

/* The first n tiles of sprite j's map are code with attr; the rest of the 32 are blank. */
static void sprite_tiles(int j, u16 code, u16 attr, int n) {
    int i;
    wr16(video_address, (u16)(j * 64));
    for (i = 0; i < 32; i++) {
        wr16(video_data, i < n ? code : 0);
        wr16(video_data, i < n ? attr : 0);
    }
}

static void sprite_tile(int j, int i, u16 code, u16 attr) {
    wr16(video_address, (u16)(j * 64 + 2 * i));
    wr16(video_data, code);
    wr16(video_data, attr);
}

static u16 attr_of(int pal, int flags) { return (u16)(pal << 8 | flags); }

static void clear_sprites(void) {
    int j;
    wr16(video_address, y_words);
    for (j = 0; j < sprite_entries; j++) wr16(video_data, 0);
}

static void clear_fix(void) {
    int i;
    wr16(video_address, fix_map);
    for (i = 0; i < 40 * 32; i++) wr16(video_data, 0x0020);
}

/* Both banks as scenes.h describes them; palette 0's inks stay as the results screen had them. */
static void fill_palettes(int bank) {
    u32 a = palette;
    int p, i, r0 = 0;
    wr8(bank ? latch_palette_bank1 : latch_palette_bank0, 0);
    for (p = 0; p < 256; p++) {
        int r = r0;
        wr16(a, COLOUR_BLACK);
        a += 2;
        for (i = 1; i < 16; i++) {
            u16 c = p < 16 && i <= 2 ? text_colours[p] : rainbow[r];
            if (bank && !(p == 0 && i <= 2)) c = (u16)((c ^ 0x0FFF) & 0x0FFF);
            wr16(a, c);
            a += 2;
            if (++r == RAINBOW_COLOURS) r = 0;
        }
        if (++r0 == RAINBOW_COLOURS) r0 = 0;
        kick();
    }
    wr16(backdrop, bank ? BACKDROP_BANK1 : BACKDROP_BANK0);
    wr8(latch_palette_bank0, 0);
}

/* Fix row of a visible line. */
static int row_of(int y) { return (y + 16) >> 3; }

static void title(const char* text) {
    print_at(2, 2, text, 0);
    print_at(2, 29, "RIGHT: NEXT SCENE  LEFT: BACK", 8);
}

static void setup_fix(void) {
    static const char digits[] = "0123456789ABCDEF";
    /* Static: gcc copies an initialised local array by longs from a string it may have put at an odd
       address, which this board reads as the even one. */
    static char line[] = "PALETTE 0: THE CARTRIDGE FONT, INK 2";
    int p, c, k;
    title("FIX LAYER");
    for (k = 0; k < 3; k++) {
        wr16(video_modulo, 32);
        wr16(video_address, (u16)(fix_map + 32 * 4 + 4 + k));
        for (c = 0; c < 32; c++) wr16(video_data, (u16)(0x20 + 32 * k + c));
        wr16(video_modulo, 1);
    }
    for (p = 0; p < 16; p++) {
        line[8] = digits[p];
        print_at(2, 8 + p, line, p);
    }
    /* the solid tiles 1-15 in two palettes */
    for (k = 0; k < 2; k++) {
        wr16(video_modulo, 32);
        wr16(video_address, (u16)(fix_map + 32 * 4 + 25 + k));
        for (c = 1; c < 16; c++) {
            wr16(video_data, (u16)((3 + k) << 12 | c));
            wr16(video_data, (u16)((3 + k) << 12 | c));
        }
        wr16(video_modulo, 1);
    }
}

static void setup_sizes(void) {
    static const char banner[] = "QUARVEX";
    int i;
    title("SPRITE SIZES AND STICKY CHAINS");
    sprite_tiles(0, TILE_FRAME, attr_of(SIZES_PALETTE, 0), 1);
    sprite_at(0, SIZES_X0, SIZES_Y, 1, 15, 0xFF);
    sprite_tiles(1, TILE_FRAME, attr_of(SIZES_PALETTE + 1, 0), 2);
    sprite_at(1, SIZES_X1, SIZES_Y, 2, 15, 0xFF);
    sprite_tiles(2, TILE_RAMP, attr_of(SIZES_PALETTE, 0), 4);
    sprite_at(2, SIZES_X2, SIZES_Y, 4, 15, 0xFF);
    /* a chain of three columns of two tiles */
    for (i = 0; i < 3; i++) {
        sprite_tiles(3 + i, TILE_CHECKER, attr_of(SIZES_PALETTE + 2 * i, 0), 2);
        if (i == 0)
            sprite_at(3, SIZES_CHAIN_X, SIZES_Y, 2, 15, 0xFF);
        else
            sprite_sticky(3 + i, 15);
    }
    for (i = 0; banner[i]; i++) {
        sprite_tiles(6 + i, (u16)banner[i], attr_of(SIZES_PALETTE + i, 0), 1);
        if (i == 0)
            sprite_at(6, SIZES_BANNER_X, SIZES_BANNER_Y, 1, 15, 0xFF);
        else
            sprite_sticky(6 + i, 15);
    }
    /* the head's height of 0 hides the whole chain */
    for (i = 0; i < 3; i++) {
        sprite_tiles(13 + i, 1 + i, attr_of(SIZES_PALETTE, 0), 1);
        if (i == 0)
            sprite_at(13, SIZES_HIDDEN_X, SIZES_HIDDEN_Y, 0, 15, 0xFF);
        else
            sprite_sticky(13 + i, 15);
    }
    /* 32 tiles tall: on every line, the lower half upside down */
    sprite_tiles(16, TILE_ROWS, attr_of(SIZES_PALETTE, 0), 32);
    sprite_at(16, 296, 0, 32, 15, 0xFF);
    print_at(3, row_of(SIZES_Y + 72), "1   2   4 TILES", 0);
    print_at(17, row_of(SIZES_Y + 40), "3 X 2", 0);
    print_at(5, row_of(SIZES_BANNER_Y + 24), "7 CHAINED LETTERS", 0);
    print_at(24, row_of(SIZES_BANNER_Y + 24), "HIDDEN CHAIN", 0);
}

static void setup_shrink(void) {
    static const char* const h_labels[SHRINK_STEPS] = {"H15", "H11", "H7", "H3", "H0"};
    static const char* const v_labels[SHRINK_STEPS] = {"V255", "V191", "V127", "V63", "V15"};
    int i;
    title("HORIZONTAL AND VERTICAL SHRINK");
    for (i = 0; i < SHRINK_STEPS; i++) {
        int x = SHRINK_X0 + 40 * i;
        sprite_tiles(i, TILE_COLUMNS, attr_of(SHRINK_PALETTE, 0), 1);
        sprite_at(i, x, SHRINK_H_Y, 1, shrink_h[i], 0xFF);
        sprite_tiles(5 + i, TILE_CHECKER, attr_of(SHRINK_PALETTE + 3, 0), 4);
        sprite_at(5 + i, x, SHRINK_V_Y, 4, 15, shrink_v[i]);
        print_at(x / 8, row_of(SHRINK_H_Y + 16), h_labels[i], 0);
        print_at(x / 8, row_of(SHRINK_V_Y + 72), v_labels[i], 0);
    }
    /* 4 x 4 tiles at h 7 and v 127; then the same, breathing */
    for (i = 0; i < 4; i++) {
        sprite_tiles(10 + i, TILE_RAMP, attr_of(SHRINK_PALETTE + i, 0), 4);
        sprite_tiles(14 + i, TILE_FRAME, attr_of(SHRINK_PALETTE + 4 * i, 0), 4);
        if (i == 0) {
            sprite_at(10, SHRINK_BOTH_X, SHRINK_BOTH_Y, 4, 7, 127);
            sprite_at(14, 120, 150, 4, 15, 0xFF);
        } else {
            sprite_sticky(10 + i, 7);
            sprite_sticky(14 + i, 15);
        }
    }
    print_at(SHRINK_BOTH_X / 8 - 1, row_of(SHRINK_BOTH_Y + 40), "H7 V127", 0);
}

static void frame_shrink(void) {
    int i, step = (int)(scene_time >> 2) & 31;
    int h = step < 16 ? 15 - step : step - 16;
    for (i = 0; i < 4; i++) vram_set((u16)(shrink_words + 14 + i), (u16)(h << 8 | (h << 4 | 15)));
}

static void setup_flips(void) {
    static const char* const labels[4] = {"NONE", "H", "V", "H+V"};
    int i;
    title("FLIPS AND THE X WRAP");
    for (i = 0; i < 4; i++) {
        sprite_tiles(i, TILE_MARKER, attr_of(FLIPS_PALETTE, i), 1);
        sprite_at(i, FLIPS_X0 + 48 * i, FLIPS_Y, 1, 15, 0xFF);
        print_at((FLIPS_X0 + 48 * i) / 8, row_of(FLIPS_Y + 20), labels[i], 0);
    }
    sprite_tiles(4, TILE_COLUMNS, attr_of(SHRINK_PALETTE, 0), 1);
    sprite_at(4, WRAP_X, WRAP_Y, 1, 15, 0xFF);
    sprite_tiles(5, TILE_COLUMNS, attr_of(SHRINK_PALETTE, 0), 1);
    sprite_at(5, EDGE_X, EDGE_Y, 1, 15, 0xFF);
    sprite_tiles(6, 1, attr_of(SHRINK_PALETTE, 0), 1);
    sprite_at(6, HIDDEN_X, HIDDEN_Y, 1, 15, 0xFF);
    sprite_tiles(8, TILE_RAMP, attr_of(FLIPS_PALETTE, 0), 1);
    sprite_tiles(9, TILE_RAMP, attr_of(FLIPS_PALETTE, 1), 1);
    sprite_at(8, 0, MOVER_Y, 1, 15, 0xFF);
    sprite_sticky(9, 15);
    sprite_tiles(10, TILE_ROWS, attr_of(SHRINK_PALETTE, 0), 2);
    sprite_at(10, YWRAP_X, YWRAP_RASTER - 16, 2, 15, 0xFF);
    print_at(1, row_of(WRAP_Y + 4), "X 500: ITS LAST 4 COLUMNS", 0);
    print_at(1, row_of(WRAP_Y + 12), "X 319: ONE COLUMN", 0);
    print_at(1, row_of(HIDDEN_Y + 4), "X 496: NOT DRAWN", 0);
    print_at(1, row_of(MOVER_Y + 20), "A CHAIN MOVING ACROSS X 512", 0);
    print_at(26, 2, "Y WRAP", 0);
}

static void frame_flips(void) { vram_set(x_words + 8, (u16)(((scene_time * 2) & 0x1FF) << 7)); }

/* A row of n sprites from entry first, LIMIT_STEP pixels apart, two columns each. */
static void limit_row(int first, int n, int y) {
    int i;
    for (i = 0; i < n; i++) {
        sprite_tile(first + i, 0, (u16)(1 + i % 15), attr_of(LIMIT_PALETTE, 0));
        sprite_at(first + i, LIMIT_X0 + LIMIT_STEP * i, y, 1, 1, 0xFF);
    }
}

static void setup_limit(void) {
    int i;
    title("96 SPRITES PER LINE");
    limit_row(0, 100, LIMIT_ROW_A);
    for (i = 0; i < 4; i++) {
        sprite_tile(100 + i, 0, 1, attr_of(LIMIT_PALETTE, 0));
        sprite_at(100 + i, LIMIT_OFFSCREEN_X, LIMIT_ROW_B, 1, 15, 0xFF);
    }
    limit_row(104, 100, LIMIT_ROW_B);
    limit_row(204, 96, LIMIT_ROW_C);
    print_at(1, row_of(LIMIT_ROW_A + 20), "100 SPRITES: THE FIRST 96 SHOW", 0);
    print_at(1, row_of(LIMIT_ROW_B + 20), "4 AT X 400, THEN 100: 92 SHOW", 0);
    print_at(1, row_of(LIMIT_ROW_C + 20), "96 SPRITES: ALL SHOW", 0);
}

static void banks_vblank(void) { wr8(latch_palette_bank0, 0); }

/* As for the raster split: the bank changes once the line before the split has been drawn. */
static void banks_timer(void) {
    while (raster_now() < BANKS_SPLIT + 15) continue;
    wr8(latch_palette_bank1, 0);
}

static void setup_banks(void) {
    int c, r;
    title("PALETTE BANK 0");
    print_at(2, row_of(BANKS_SPLIT + 64), "PALETTE BANK 1 FROM LINE 112", 0);
    for (c = 0; c < 16; c++) {
        for (r = 0; r < 8; r++) sprite_tile(c, r, (u16)(1 + r), attr_of(BANKS_PALETTE + c, 0));
        for (; r < 32; r++) sprite_tile(c, r, 0, 0);
        sprite_at(c, BANKS_X0 + 16 * c, BANKS_Y, 8, 15, 0xFF);
    }
    /* the timer expires two lines before the split, the bank changes on the line before */
    set_reload(reload_after_vblank(BANKS_SPLIT + 14, 100));
    vblank_hook = banks_vblank;
    timer_hook = banks_timer;
    set_mode(timer_irq_on | timer_at_vblank);
}

static void setup_anim(void) {
    int k;
    title("AUTO-ANIMATION");
    set_mode(ANIM_SPEED << 8);
    sprite_tiles(0, 0x30, attr_of(ANIM_PALETTE, 8), 1);
    sprite_at(0, ANIM_DIGITS8_X, ANIM_Y, 1, 15, 0xFF);
    sprite_tiles(1, 0x30, attr_of(ANIM_PALETTE + 1, 4), 1);
    sprite_at(1, ANIM_DIGITS4_X, ANIM_Y, 1, 15, 0xFF);
    sprite_tiles(2, TILE_SPIN, attr_of(ANIM_PALETTE + 2, 8), 1);
    sprite_at(2, ANIM_SPIN_X, ANIM_Y, 1, 15, 0xFF);
    sprite_tiles(3, TILE_FILL, attr_of(ANIM_PALETTE + 3, 4), 1);
    sprite_at(3, ANIM_FILL_X, ANIM_Y, 1, 15, 0xFF);
    for (k = 0; k < 8; k++) {
        sprite_tiles(4 + k, (u16)(0x30 + k), attr_of(ANIM_PALETTE + 4, 0), 1);
        sprite_at(4 + k, 48 + 24 * k, ANIM_Y + 56, 1, 15, 0xFF);
    }
    print_at(5, row_of(ANIM_Y + 20), "0 TO 7  0 TO 3  8 STEPS 4 STEPS", 0);
    print_at(5, row_of(ANIM_Y + 40), "STEPS EVERY 6 FRAMES", 0);
    print_at(5, row_of(ANIM_Y + 76), "THE TILES, NOT ANIMATED", 0);
    print_at(5, row_of(ANIM_Y + 100), "COUNTER", 0);
}

static void frame_anim(void) { hex_at(13, row_of(ANIM_Y + 100), rd16(video_line) & 7, 1, 0); }

/* The timer repeats every band from a start on raster line 254 (waited for here), which puts an expiry
   early on the line before each split, 264 not being a multiple of the band. */
static void raster_vblank(void) {
    wr16(backdrop, raster_colours[0]);
    while (raster_now() != 254) continue;
    set_reload(RASTER_BAND * 768 / 2 - 1);
}

/* The colour goes in on the raster line after the expiry's, once that line has begun: the line just
   drawn keeps the old colour however late the request is taken. Expiries outside the bands are
   ignored. */
static void raster_timer(void) {
    int line = raster_of(timer_line) + 1, r = line - (RASTER_FIRST + 15);
    if (r < 0 || r >= RASTER_BANDS * RASTER_BAND) return;
    while (raster_now() < line) continue;
    wr16(backdrop, raster_colours[r / RASTER_BAND + 1]);
}

static void setup_raster(void) {
    int i;
    title("TIMER RASTER SPLIT");
    print_at(2, 3, "FIRST SPLIT AT LINE 40, THEN EVERY 16", 0);
    for (i = 0; i < 4; i++) {
        sprite_tiles(i, TILE_FRAME, attr_of(FLIPS_PALETTE + 4 * i, 0), 8);
        sprite_at(i, 200 + 24 * i, 48, 8, 15, 0xFF);
    }
    vblank_hook = raster_vblank;
    timer_hook = raster_timer;
    set_mode(timer_irq_on | timer_at_reload | timer_repeat);
}

/* The driver takes a command within about a thousand cycles and one written before that could replace
   it, so commands wait here and go one a frame, first thing after the vertical blank (a scene's set-up
   may run past the next one). */
enum { sound_queue_size = 8 };
static u8 sound_queue[sound_queue_size];
static u8 sound_first, sound_waiting;

static void sound_later(u8 command) {
    if (sound_waiting == sound_queue_size) return;
    sound_queue[(sound_first + sound_waiting) % sound_queue_size] = command;
    sound_waiting++;
}

/* Every command sent here (stop, songs, effects) is answered with itself; waiting for the answer keeps
   two commands apart even when a long scene set-up brings two frames' calls close together. */
static void sound_send(void) {
    u8 command;
    int i;
    if (!sound_waiting) return;
    command = sound_queue[sound_first];
    sound_first = (u8)((sound_first + 1) % sound_queue_size);
    sound_waiting--;
    wr8(sound_port, command);
    for (i = 0; i < 2000 && rd8(sound_port) != command; i++) continue;
}

static int group_of(int s) { return s == scene_results ? 0 : s <= scene_flips ? 1 : 2; }

/* A new group stops what played (nothing has before the first scene) and starts its song; the
   results screen's sound check follows from its frame count. */
static void scene_sound(int from, int to) {
    if (from >= 0 && group_of(from) == group_of(to)) {
        sound_later(SND_CMD_EFFECT + SND_EFFECT_COIN);
        return;
    }
    if (from >= 0) sound_later(SND_CMD_STOP);
    if (to != scene_results)
        sound_later((u8)(SND_CMD_SONG + (group_of(to) == 1 ? SND_SONG_TITLE : SND_SONG_STAGE)));
}

static void sound_check_due(void) {
    int i;
    for (i = 0; i < SOUND_CHECK_STEPS; i++) {
        u8 command = sound_check[i].command;
        if (sound_check[i].frame <= sound_check_time || sound_check[i].frame > scene_time) continue;
        if (command == SND_CMD_SONG + SND_SONG_FANFARE && rd8(RESULT_FINAL) != RESULT_PASS)
            command = SND_CMD_EFFECT + SND_EFFECT_EXPLOSION;
        sound_later(command);
    }
    sound_check_time = scene_time;
}

/* Whatever a scene changed goes back: no timer, no hooks, bank 0, nothing shown. */
static void leave_scene(void) {
    set_sr(0x2700);
    vblank_hook = 0;
    timer_hook = 0;
    set_mode(0);
    set_reload(0xFFFFFFFF);
    wr8(latch_palette_bank0, 0);
    set_sr(0x2000);
    clear_sprites();
    clear_fix();
}

static void enter_scene(int s) {
    int from = scene;
    if (scene >= 0) leave_scene();
    scene = s;
    scene_time = 0;
    sound_check_time = 0;
    wr8(RESULT_SCENE, (u8)s);
    if (!palettes_filled) {
        /* The cartridge's font from now on: the same latch selects the sound program, which should
           not change under a running sound driver. Its ink 2 has the text colours of ink 1. */
        fill_palettes(1);
        fill_palettes(0);
        wr8(latch_cart_fix, 0);
        palettes_filled = 1;
    }
    scene_sound(from, s);
    wr16(backdrop, s == scene_results ? COLOUR_BLACK : BACKDROP_BANK0);
    switch (s) {
        case scene_results:
            show_results();
            break;
        case scene_fix:
            setup_fix();
            break;
        case scene_sizes:
            setup_sizes();
            break;
        case scene_shrink:
            setup_shrink();
            break;
        case scene_flips:
            setup_flips();
            break;
        case scene_limit:
            setup_limit();
            break;
        case scene_banks:
            setup_banks();
            break;
        case scene_anim:
            setup_anim();
            break;
        case scene_raster:
            setup_raster();
            break;
    }
}

void scenes_frame(u32 frames) {
    u8 p1 = rd8(p1_port);
    u8 pressed = (u8)(last_p1 & ~p1);
    last_p1 = p1;
    sound_send();
    if (scene < 0) {
        enter_scene(scene_results);
        return;
    }
    scene_time += frames;
    if (pressed & p1_right || scene_time >= SCENE_FRAMES)
        enter_scene(scene + 1 == scene_count ? 0 : scene + 1);
    else if (pressed & p1_left)
        enter_scene(scene == 0 ? scene_count - 1 : scene - 1);
    switch (scene) {
        case scene_results:
            hex_at(34, 28, rd32(RESULT_FRAMES), 4, 0);
            break;
        case scene_shrink:
            frame_shrink();
            break;
        case scene_flips:
            frame_flips();
            break;
        case scene_anim:
            frame_anim();
            break;
    }
    if (scene == scene_results) sound_check_due();
    if (pressed & p1_b) sound_later(SND_CMD_EFFECT + SND_EFFECT_CHIME);
    if (pressed & p1_c) sound_later(SND_CMD_EFFECT + SND_EFFECT_SNARE);
    if (pressed & p1_d) sound_later(SND_CMD_EFFECT + SND_EFFECT_EXPLOSION);
}
