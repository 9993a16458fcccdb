/* The demo cartridge's scenes after the self-check: their order and where things are drawn, shared by
   the program and the picture tests. Coordinates are screen pixels (x 0-319, visible line 0-223). */
#ifndef QUARVEX_CARTRIDGE_SCENES_H
#define QUARVEX_CARTRIDGE_SCENES_H

#include "sound_commands.h"

enum scene_id {
    scene_results, /* the self-check's results on the fix layer */
    scene_fix,     /* the cartridge font in 16 fix palettes, the solid fix tiles */
    scene_sizes,   /* sprites 1, 2 and 4 tiles tall, sticky chains, a chain hidden by its head */
    scene_shrink,  /* horizontal, vertical and both shrinks */
    scene_flips,   /* the four flips of one tile; sprites across the x wrap and the y wrap */
    scene_limit,   /* rows of 100, 4 + 100 and 96 sprites on the same lines */
    scene_banks,   /* the timer switches to palette bank 1 at a line, the vertical blank back to 0 */
    scene_anim,    /* eight- and four-frame auto-animation */
    scene_raster,  /* the timer changes the backdrop colour every few lines */
    scene_count
};

/* Each scene shows this long, or until player 1 presses right (next) or left (previous). */
#define SCENE_FRAMES 96

/* The sound: the fix to flips scenes play the title song, limit to raster the stage song; a change of
   scene within a group plays the coin effect, player 1's B, C and D the chime, the snare and the
   explosion. The results screen plays each part of the sound chip alone, then the fanfare (the
   explosion when a check failed): each command is sent on the frame after the one given here, which
   counts from the scene's start. Each part is stopped or has ended before the next starts. */
struct sound_step {
    unsigned char frame, command;
};
#define SOUND_CHECK_STEPS 7
static const struct sound_step sound_check[SOUND_CHECK_STEPS] = {
    {12, SND_CMD_EFFECT + SND_EFFECT_CHIME}, /* FM: A4 */
    {20, SND_CMD_STOP},
    {22, SND_CMD_EFFECT + SND_EFFECT_BEEP}, /* SSG: A5 */
    {30, SND_CMD_STOP},
    {32, SND_CMD_EFFECT + SND_EFFECT_SNARE}, /* ADPCM-A, ends by itself */
    {44, SND_CMD_EFFECT + SND_EFFECT_VOICE}, /* ADPCM-B, alone until the fanfare's first notes */
    {48, SND_CMD_SONG + SND_SONG_FANFARE},
};

/* Colour words (the palette's 16-bit format). */
#define COLOUR_BLACK 0x8000
#define BACKDROP_BANK0 0x0113
#define BACKDROP_BANK1 0x0311

/* Sprite tiles drawn by rom_tool.cpp: 1-15 solid in their own colour index. */
#define TILE_CHECKER 16 /* 4 x 4 squares of colours 2 (top left) and 1 */
#define TILE_FRAME 17   /* a one-pixel border of colour 1 */
#define TILE_RAMP 18    /* a diagonal ramp of colours 1-15 */
#define TILE_MARKER 19  /* border 1; a 4 x 4 block of 2 in the top left corner; an F of 3 */
#define TILE_COLUMNS 20 /* column k in colour k % 15 + 1 */
#define TILE_ROWS 21    /* row k in colour k % 15 + 1 */
#define TILE_SPIN 0x80  /* 0x80-0x87: a bar turning by 22.5 degrees a frame */
#define TILE_FILL 0x88  /* 0x88-0x8B: a bar filling from the bottom */
/* 0x20-0x7F: the font's characters, doubled, in colour 1. */

/* Palette p gives colour index i (1-15) the rainbow colour (i - 1 + p) mod 15, except that palettes 0-15
   give indices 1 and 2 (the inks of the two fonts) their text colour. Bank 1 holds the complement of
   every colour (colour ^ 0x0FFF) but for the white text of palette 0; the backdrops differ. */
#define RAINBOW_COLOURS 15
/* Neighbours differ in hue, so that a tile's colours 1, 2, 3 stand apart in any palette. */
static const unsigned short rainbow[RAINBOW_COLOURS] = {
    0x0F00, 0x00F0, 0x000F, 0x0FF0, 0x00FF, 0x0F0F, 0x0F80, 0x008F,
    0x08F0, 0x0F08, 0x00F8, 0x080F, 0x0FFF, 0x0888, 0x0840,
};
static const unsigned short text_colours[16] = {
    0x7FFF, 0x4F00, 0x20F0, 0x0FF4, 0x04FF, 0x0F4F, 0x0F84, 0x088F,
    0x0AAA, 0x0F88, 0x08F8, 0x0CCF, 0x0FC8, 0x0C8F, 0x08FF, 0x0FFC,
};

static inline unsigned short scene_colour(int bank, int p, int i) {
    unsigned short c =
        p < 16 && (i == 1 || i == 2) ? text_colours[p] : rainbow[(i - 1 + p) % RAINBOW_COLOURS];
    if (bank && !(p == 0 && (i == 1 || i == 2))) c = (unsigned short)((c ^ 0x0FFF) & 0x0FFF);
    return c;
}

/* scene_sizes */
#define SIZES_Y 40
#define SIZES_X0 24       /* tile 17, 1 tile tall */
#define SIZES_X1 56       /* 2 tiles tall */
#define SIZES_X2 88       /* 4 tiles tall */
#define SIZES_CHAIN_X 136 /* a 3 x 2 chain of the checkerboard */
#define SIZES_BANNER_X 40 /* "QUARVEX" in chained letter sprites */
#define SIZES_BANNER_Y 136
#define SIZES_HIDDEN_X 200 /* a chain whose head has height 0: nothing shows */
#define SIZES_HIDDEN_Y 136
#define SIZES_PALETTE 20

/* scene_shrink: horizontal shrinks at x SHRINK_X0 + 40 i, vertical ones below */
#define SHRINK_X0 24
#define SHRINK_H_Y 40
#define SHRINK_V_Y 80 /* 4 tiles tall, v as in shrink_v */
#define SHRINK_BOTH_X 240
#define SHRINK_BOTH_Y 160 /* a 4 x 4 chain at h 7 and v 127: 32 x 32 */
#define SHRINK_PALETTE 16
#define SHRINK_STEPS 5
static const unsigned char shrink_h[SHRINK_STEPS] = {15, 11, 7, 3, 0};
static const unsigned char shrink_v[SHRINK_STEPS] = {255, 191, 127, 63, 15};

/* scene_flips: TILE_MARKER with attribute flips i (bit 0 horizontal, bit 1 vertical) at FLIPS_X0 + 48 i */
#define FLIPS_X0 48
#define FLIPS_Y 40
#define FLIPS_PALETTE 16
#define WRAP_Y 100 /* TILE_COLUMNS at x 500: its columns 12-15 at x 0-3 */
#define WRAP_X 500
#define EDGE_Y 100 /* TILE_COLUMNS at x 319: only its column 0 shows */
#define EDGE_X 319
#define HIDDEN_X 496 /* at x 496 a sprite is not drawn at all */
#define HIDDEN_Y 124
#define MOVER_Y 150 /* a 2 x 1 chain moving right two pixels a frame, across the wrap */
#define YWRAP_X 260 /* 2 tiles of TILE_ROWS from raster line 504: its last 8 rows on lines 0-7 */
#define YWRAP_RASTER 504

/* scene_limit: sprite i of a row at LIMIT_X0 + 3 i, solid tile 1 + i % 15, h = 1 (two columns) */
#define LIMIT_X0 8
#define LIMIT_STEP 3
#define LIMIT_ROW_A 48  /* 100 sprites: the first 96 are drawn */
#define LIMIT_ROW_B 104 /* 4 sprites at x 400, then 100: the first 92 of these are drawn */
#define LIMIT_ROW_C 160 /* exactly 96: all drawn */
#define LIMIT_OFFSCREEN_X 400
#define LIMIT_PALETTE 16

/* scene_banks: 16 columns of 8 solid tiles, palette BANKS_PALETTE + column; the split at BANKS_SPLIT */
#define BANKS_X0 32
#define BANKS_Y 48
#define BANKS_SPLIT 112
#define BANKS_PALETTE 32

/* scene_anim */
#define ANIM_Y 64
#define ANIM_DIGITS8_X 48  /* tile 0x30 ('0') with the eight-frame bit: 0-7 */
#define ANIM_DIGITS4_X 112 /* tile 0x30 with the four-frame bit: 0-3 */
#define ANIM_SPIN_X 176
#define ANIM_FILL_X 240
#define ANIM_SPEED 5 /* the counter steps every 6 frames */
#define ANIM_PALETTE 16

/* scene_raster: the backdrop steps through raster_colours from RASTER_FIRST on, every RASTER_BAND lines */
#define RASTER_FIRST 40
#define RASTER_BAND 16
#define RASTER_BANDS 12
static const unsigned short raster_colours[RASTER_BANDS + 1] = {
    0x0113, 0x0F00, 0x0F80, 0x0FF0, 0x08F0, 0x00F0, 0x00F8, 0x00FF, 0x008F, 0x000F, 0x080F, 0x0F0F, 0x0F08,
};

#endif
