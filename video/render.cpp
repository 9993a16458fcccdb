// Draws one visible line of sprites and fix layer into the frame buffer.
#include "video/render.h"

#include <array>

#include "video/graphics.h"
#include "video/video_regs.h"

namespace {

constexpr int screen_width = 320;
constexpr int sprite_entries = 381;
constexpr int sprites_per_line = 96;
constexpr int fix_columns = 40;

// For each flip and horizontal shrink, the tile columns drawn, in screen order: the shrink table turned
// into a list so that the pixel loop runs only over columns that are drawn.
struct column_lists {
    uint8_t column[2][16][16];
};

constexpr column_lists shrink_columns = [] {
    column_lists t{};
    for (int h = 0; h < 16; h++) {
        int n = 0;
        for (int k = 0; k < 16; k++) {
            if (!hshrink_table[h][k]) continue;
            t.column[0][h][n] = static_cast<uint8_t>(k);
            t.column[1][h][n] = static_cast<uint8_t>(15 - k);
            n++;
        }
    }
    return t;
}();

// Each fix bank word serves six columns, the leftmost in bits 10-11.
struct fix_bank_slot {
    uint16_t word;
    uint8_t shift;
};

constexpr std::array<fix_bank_slot, fix_columns> fix_bank_slots = [] {
    std::array<fix_bank_slot, fix_columns> t{};
    for (int c = 0; c < fix_columns; c++)
        t[c] = {static_cast<uint16_t>(32 * (c / 6)), static_cast<uint8_t>((5 - c % 6) * 2)};
    return t;
}();

void draw_sprites(int raster, uint32_t* row, const uint32_t* pal) {
    int y = 0, height = 0, v = 0, x = 0, prev_h = 0, found = 0;
    for (int j = 0; j < sprite_entries; j++) {
        uint16_t z = vram[0x8000 + j];
        uint16_t yw = vram[0x8200 + j];
        int h = (z >> 8) & 0xF;
        if (yw & 0x40) {
            // A sticky entry continues the previous one to its right.
            x = (x + prev_h + 1) & 0x1FF;
        } else {
            y = 512 - (yw >> 7);
            height = yw & 0x3F;
            v = z & 0xFF;
            x = vram[0x8400 + j] >> 7;
        }
        prev_h = h;
        if (height == 0) continue;

        int bottom = (y + (height < 32 ? height : 32) * 16 - 1) & 0x1FF;
        bool on_line = y <= bottom ? (y <= raster && raster <= bottom) : (raster >= y || raster <= bottom);
        if (!on_line) continue;
        if (++found > sprites_per_line) break;
        // Off to the right, but still counted against the line's limit.
        if (x >= screen_width && x <= 496) continue;

        int d = raster - y;
        int zl = d & 0xFF;
        bool inv = (d & 0x100) != 0;
        if (inv) zl ^= 0xFF;
        if (height > 32) {
            // Taller sprites repeat their shrunk image, every other copy upside down.
            int m = 2 * v + 2;
            zl %= m;
            if (zl > v) {
                zl = m - 1 - zl;
                inv = !inv;
            }
        }
        int b = vshrink_table[v << 8 | zl];
        int tile = b >> 4;
        int tile_row = b & 0xF;
        if (inv) {
            tile_row ^= 15;
            tile ^= 31;
        }

        int k = j * 64 + tile * 2;
        uint16_t a = vram[k + 1];
        uint32_t code = vram[k] | ((static_cast<uint32_t>(a) << 12) & 0xF0000);
        if (a & 8) {
            code = (code & ~7u) | (auto_anim_counter & 7);
        } else if (a & 4) {
            code = (code & ~3u) | (auto_anim_counter & 3);
        }
        if (a & 2) tile_row ^= 15;
        code &= sprite_tile_mask;

        const uint8_t* pixels = sprite_tiles + code * sprite_tile_bytes + tile_row * 16;
        const uint32_t* colours = pal + (a >> 8) * 16;
        const uint8_t* columns = shrink_columns.column[a & 1][h];
        int n = h + 1;
        if (x + n <= screen_width) {
            uint32_t* out = row + x;
            for (int i = 0; i < n; i++) {
                uint8_t p = pixels[columns[i]];
                if (p) out[i] = colours[p];
            }
        } else {
            // Clipped at the right edge or entering from the left as x wraps at 512.
            int dx = x;
            for (int i = 0; i < n; i++) {
                uint8_t p = pixels[columns[i]];
                if (dx < screen_width && p) row[dx] = colours[p];
                dx = (dx + 1) & 0x1FF;
            }
        }
    }
}

inline void put_fix_pixel(uint32_t* out, const uint32_t* colours, uint8_t p) {
    if (p) *out = colours[p];
}

void draw_fix(int raster, uint32_t* row, const uint32_t* pal) {
    const uint8_t* tiles;
    uint64_t count;
    if (fix_source) {
        tiles = system_fix_tiles;
        count = system_fix_count;
    } else {
        tiles = cart_fix_tiles;
        count = cart_fix_count;
    }
    if (!tiles) return;
    bool banking = !fix_source && fix_banking_active && fix_bank_type == 1;
    int r = raster >> 3;
    const uint16_t* map = vram + 0x7000 + r;
    const uint16_t* bank_words = vram + 0x7500 + ((r - 1) & 31);
    const uint8_t* tile_row = tiles + (raster & 7) * 8;
    for (int c = 0; c < fix_columns; c++) {
        uint16_t w = map[32 * c];
        uint32_t code = w & 0xFFF;
        if (banking) {
            const fix_bank_slot& slot = fix_bank_slots[c];
            // Each two-bit field holds its bank inverted.
            code += ((~(bank_words[slot.word] >> slot.shift)) & 3) * 4096u;
        }
        if (code >= count) continue;
        const uint8_t* p = tile_row + code * fix_tile_bytes;
        const uint32_t* colours = pal + (w >> 12) * 16;
        uint32_t* out = row + c * 8;
        put_fix_pixel(out + 0, colours, p[0]);
        put_fix_pixel(out + 1, colours, p[1]);
        put_fix_pixel(out + 2, colours, p[2]);
        put_fix_pixel(out + 3, colours, p[3]);
        put_fix_pixel(out + 4, colours, p[4]);
        put_fix_pixel(out + 5, colours, p[5]);
        put_fix_pixel(out + 6, colours, p[6]);
        put_fix_pixel(out + 7, colours, p[7]);
    }
}

}  // namespace

void render_line(int line, uint32_t* row) {
    const uint32_t* pal = palette_rgb32[palette_bank & 1];
    uint32_t backdrop = pal[backdrop_entry];
    for (int i = 0; i < screen_width; i++) row[i] = backdrop;
    int raster = line + 16;
    if (sprite_tiles) draw_sprites(raster, row, pal);
    draw_fix(raster, row, pal);
}
