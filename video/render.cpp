// Draws one visible line of sprites and fix layer into the frame buffer.
#include "video/render.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "video/graphics.h"
#include "video/video_regs.h"

namespace {

int32_t cpu_has_avx2() {
#if defined(__x86_64__)
    // Runs during static initialisation, possibly before the CPU model is filled in.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 1 : 0;
#else
    return 0;
#endif
}

}  // namespace

int32_t render_simd = cpu_has_avx2();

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

// The same lists as byte-shuffle controls, 0x80 (a zero byte, so a transparent pixel) past the last one.
struct shuffle_controls {
    alignas(16) uint8_t control[2][16][16];
};

constexpr shuffle_controls column_shuffles = [] {
    shuffle_controls t{};
    for (int f = 0; f < 2; f++)
        for (int h = 0; h < 16; h++)
            for (int i = 0; i < 16; i++) t.control[f][h][i] = i <= h ? shrink_columns.column[f][h][i] : 0x80;
    return t;
}();

#if defined(__x86_64__)
// Eight pixels at once: each colour picked from the palette's 16 entries held in two registers (no
// gather: gathers are slow on current microcode), stored where the pixel is non-zero.
[[gnu::target("avx2")]] inline void put8_avx2(uint32_t* out, __m256i low, __m256i high, __m128i pixels) {
    __m256i index = _mm256_cvtepu8_epi32(pixels);
    __m256i upper = _mm256_cmpgt_epi32(index, _mm256_set1_epi32(7));
    __m256i colour = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, index),
                                        _mm256_permutevar8x32_epi32(high, index), upper);
    __m256i opaque = _mm256_cmpgt_epi32(index, _mm256_setzero_si256());
    _mm256_maskstore_epi32(reinterpret_cast<int*>(out), opaque, colour);
}

// A whole sprite row, shrink and flip done by one shuffle; out must have room for 16 pixels.
[[gnu::target("avx2")]] void put_sprite_row_avx2(uint32_t* out, const uint32_t* colours,
                                                 const uint8_t* pixels, const uint8_t* control) {
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + 8));
    __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    __m128i shown = _mm_shuffle_epi8(row, _mm_load_si128(reinterpret_cast<const __m128i*>(control)));
    put8_avx2(out, low, high, shown);
    put8_avx2(out + 8, low, high, _mm_srli_si128(shown, 8));
}

[[gnu::target("avx2")]] void put_fix_row_avx2(uint32_t* out, const uint32_t* colours, const uint8_t* pixels) {
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + 8));
    put8_avx2(out, low, high, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels)));
}
#else
void put_sprite_row_avx2(uint32_t*, const uint32_t*, const uint8_t*, const uint8_t*) {}
void put_fix_row_avx2(uint32_t*, const uint32_t*, const uint8_t*) {}
#endif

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

// A select rather than a branch: transparency in sprite art is too irregular to predict.
inline void put_sprite_pixel(uint32_t* out, const uint32_t* colours, uint8_t p) {
    uint32_t keep = (p != 0) - 1u;
    *out = (colours[p] & ~keep) | (*out & keep);
}

// One sprite's row on the line: d is the line within the sprite, h its own horizontal shrink. Kept out
// of the scan loop, which otherwise runs out of registers.
[[gnu::noinline]] void draw_sprite_row(int j, int d, int height, int v, int x, int h, uint32_t* row,
                                       const uint32_t* pal) {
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
    int n = h + 1;
    if (render_simd && x + 16 <= screen_width) {
        put_sprite_row_avx2(row + x, colours, pixels, column_shuffles.control[a & 1][h]);
    } else if (x + n <= screen_width) {
        uint32_t* out = row + x;
        if (h == 15) {
            // Full width, the common case: no column list.
            if (a & 1) {
                for (int i = 0; i < 16; i++) put_sprite_pixel(out + i, colours, pixels[15 - i]);
            } else {
                for (int i = 0; i < 16; i++) put_sprite_pixel(out + i, colours, pixels[i]);
            }
        } else {
            const uint8_t* columns = shrink_columns.column[a & 1][h];
            for (int i = 0; i < n; i++) put_sprite_pixel(out + i, colours, pixels[columns[i]]);
        }
    } else {
        // Clipped at the right edge or entering from the left as x wraps at 512.
        const uint8_t* columns = shrink_columns.column[a & 1][h];
        int dx = x;
        for (int i = 0; i < n; i++) {
            uint8_t p = pixels[columns[i]];
            if (dx < screen_width && p) row[dx] = colours[p];
            dx = (dx + 1) & 0x1FF;
        }
    }
}

// The scan runs over all 381 entries on every line, so it carries only what decides whether an entry is
// on the line; the chain head's shrink, height and x are read again for the few that are.
// d is the line within the sprite, raster - y taken mod 512 (y = 512 - position field); a sprite covers
// the lines with d below its extent, which wraps past line 511 by itself.
struct scan_state {
    int head = -1, chain_x = 0, d = 0, extent = 0, prev_h = 0, found = 0;
};

// One entry of the scan; false once the line's limit is reached.
inline bool scan_entry(int j, int raster, scan_state& s, uint32_t* row, const uint32_t* pal) {
    uint16_t yw = vram[0x8200 + j];
    if (yw & 0x40) {
        // A sticky entry continues the previous one to its right.
        s.chain_x += s.prev_h + 1;
    } else {
        s.head = j;
        s.chain_x = 0;
        s.d = (raster + (yw >> 7)) & 0x1FF;
        int height = yw & 0x3F;
        s.extent = (height < 32 ? height : 32) * 16;
    }
    s.prev_h = (vram[0x8000 + j] >> 8) & 0xF;
    if (s.d >= s.extent) return true;  // also every entry of height 0, and a chain before any head
    if (++s.found > sprites_per_line) return false;
    int x = ((vram[0x8400 + s.head] >> 7) + s.chain_x) & 0x1FF;
    // Off to the right, but still counted against the line's limit.
    if (x >= screen_width && x <= 496) return true;
    draw_sprite_row(j, s.d, vram[0x8200 + s.head] & 0x3F, vram[0x8000 + s.head] & 0xFF, x, s.prev_h, row,
                    pal);
    return true;
}

void draw_sprites(int raster, uint32_t* row, const uint32_t* pal) {
    scan_state s;
    for (int j = 0; j < sprite_entries; j++)
        if (!scan_entry(j, raster, s, row, pal)) return;
}

#if defined(__x86_64__)
// The same scan, passing over blocks of 16 entries in which nothing is on the line: no chain head on it,
// and no sticky entry at the block's start continuing a chain that is.
[[gnu::target("avx2")]] void draw_sprites_avx2(int raster, uint32_t* row, const uint32_t* pal) {
    const __m256i line = _mm256_set1_epi16(static_cast<int16_t>(raster));
    const __m256i sticky_bit = _mm256_set1_epi16(0x40);
    scan_state s;
    int j = 0;
    for (; j + 16 <= sprite_entries; j += 16) {
        __m256i yw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vram + 0x8200 + j));
        __m256i d =
            _mm256_and_si256(_mm256_add_epi16(_mm256_srli_epi16(yw, 7), line), _mm256_set1_epi16(0x1FF));
        __m256i height =
            _mm256_min_epu16(_mm256_and_si256(yw, _mm256_set1_epi16(0x3F)), _mm256_set1_epi16(32));
        __m256i on = _mm256_cmpgt_epi16(_mm256_slli_epi16(height, 4), d);
        __m256i sticky = _mm256_cmpeq_epi16(_mm256_and_si256(yw, sticky_bit), sticky_bit);
        uint32_t heads_on = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_andnot_si256(sticky, on)));
        uint32_t sticky_mask = static_cast<uint32_t>(_mm256_movemask_epi8(sticky));
        bool chain_on = s.d < s.extent;
        if (heads_on == 0 && !(chain_on && (sticky_mask & 1))) {
            // A head in the block ends the running chain; the one after it is off the line too.
            if (sticky_mask != 0xFFFFFFFFu) s.d = s.extent = 0;
            continue;
        }
        for (int k = 0; k < 16; k++)
            if (!scan_entry(j + k, raster, s, row, pal)) return;
    }
    for (; j < sprite_entries; j++)
        if (!scan_entry(j, raster, s, row, pal)) return;
}
#else
void draw_sprites_avx2(int raster, uint32_t* row, const uint32_t* pal) { draw_sprites(raster, row, pal); }
#endif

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
        if (render_simd) {
            put_fix_row_avx2(out, colours, p);
            continue;
        }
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
    if (sprite_tiles) {
        if (render_simd) {
            draw_sprites_avx2(raster, row, pal);
        } else {
            draw_sprites(raster, row, pal);
        }
    }
    draw_fix(raster, row, pal);
}
