/* The demo cartridge's view of the machine: ports, latches and the plain accessors the program uses. */
#ifndef QUARVEX_CARTRIDGE_CART_IO_H
#define QUARVEX_CARTRIDGE_CART_IO_H

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned long u32;

enum {
    p1_port = 0x300000,
    dip_port = 0x300001,
    watchdog_port = 0x300001,
    test_port = 0x300081,
    sound_port = 0x320000,
    status_a_port = 0x320001,
    p2_port = 0x340000,
    status_b_port = 0x380000,
    calendar_port = 0x380051,
    latch_system_vectors = 0x3A0003,
    latch_cart_vectors = 0x3A0013,
    latch_system_fix = 0x3A000B,
    latch_cart_fix = 0x3A001B,
    latch_lock_backup = 0x3A000D,
    latch_unlock_backup = 0x3A001D,
    latch_palette_bank1 = 0x3A000F,
    latch_palette_bank0 = 0x3A001F,
    video_address = 0x3C0000,
    video_data = 0x3C0002,
    video_modulo = 0x3C0004,
    video_mode = 0x3C0006,
    video_line = 0x3C0006,
    video_reload_high = 0x3C0008,
    video_reload_low = 0x3C000A,
    video_ack = 0x3C000C,
    palette = 0x400000,
    bank_switch = 0x2FFFF0,
    bank_window = 0x200000,
    backup_ram = 0xD00000,
    fix_map = 0x7000,
};

/* The addresses pass through an empty asm so that the compiler treats low addresses as memory. */
static inline volatile u8* at8(u32 a) {
    __asm__("" : "+r"(a));
    return (volatile u8*)a;
}
static inline volatile u16* at16(u32 a) {
    __asm__("" : "+r"(a));
    return (volatile u16*)a;
}
static inline volatile u32* at32(u32 a) {
    __asm__("" : "+r"(a));
    return (volatile u32*)a;
}
static inline u8 rd8(u32 a) { return *at8(a); }
static inline u16 rd16(u32 a) { return *at16(a); }
static inline u32 rd32(u32 a) { return *at32(a); }
static inline void wr8(u32 a, u8 v) { *at8(a) = v; }
static inline void wr16(u32 a, u16 v) { *at16(a) = v; }
static inline void wr32(u32 a, u32 v) { *at32(a) = v; }
static inline void kick(void) { wr8(watchdog_port, 0); }

/* From cart_start.s: the interrupt counts, the line counter as each handler found it on entry, and the
   hooks the handlers call (null: none). */
extern volatile u32 vblank_count, timer_count;
extern volatile u16 vblank_line, timer_line;
extern void (*volatile vblank_hook)(void);
extern void (*volatile timer_hook)(void);
extern void set_sr(u16 sr);
extern u16 get_sr(void);

/* From cart_main.c: the mode register is write-only, so its value is kept here. */
extern u16 mode_shadow;
void set_mode(u16 mode);
void set_reload(u32 reload);
u32 reload_after_vblank(int line, int offset);
int raster_of(u16 counter); /* the raster line 0-263 of a line-counter word */
int raster_now(void);
void show_results(void);
void print_at(int column, int row, const char* text, int pal);
void hex_at(int column, int row, u32 value, int digits, int pal);

/* From scenes.c: called once when the checks are done (0) and then after every vertical blank with the
   number of frames since the last call. */
void scenes_frame(u32 frames);

#endif
