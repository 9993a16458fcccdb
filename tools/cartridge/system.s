| Our system ROM: vectors, reset, and interrupt and exception forwarding to the cartridge.
|
| A cartridge carries at P-ROM 0x100 the header this ROM reads: the text "QVX-CART", the long of its
| program entry, a long of flags (0), and from 0x110 a table of 32 handler addresses indexed by vector
| number. While the system vectors are selected, vectors 2-31 come here and go on to the cartridge's
| handler for that vector; levels 1-3 are acknowledged at the video chip first.

        .equ    work_ram, 0x100000
        .equ    system_stack, 0x10F000
        .equ    watchdog, 0x300001
        .equ    video_address, 0x3C0000
        .equ    video_data, 0x3C0002
        .equ    video_modulo, 0x3C0004
        .equ    video_mode, 0x3C0006
        .equ    video_reload_high, 0x3C0008
        .equ    video_reload_low, 0x3C000A
        .equ    video_ack, 0x3C000C
        .equ    palette, 0x400000
        .equ    latch_system_vectors, 0x3A0003
        .equ    latch_system_fix, 0x3A000B
        .equ    latch_lock_backup, 0x3A000D
        .equ    latch_palette_bank1, 0x3A000F
        .equ    latch_palette_bank0, 0x3A001F
        .equ    cart_magic, 0x100
        .equ    cart_entry, 0x108
        .equ    cart_handlers, 0x110
        .equ    fix_map, 0x7000
        .equ    sprite_y, 0x8200

        .text
        .global system_reset

| Vectors 0-31. Vectors 32 and up are the cartridge's own: the vector page shows only these 128 bytes.
vectors:
        .long   system_stack
        .long   system_reset
        .set    n, 2
        .rept   30
        .long   forward + 6 * (n - 2)
        .set    n, n + 1
        .endr

| One six-byte stub per vector 2-31: push the cartridge's handler and return into it, leaving the
| exception frame as the CPU built it. Levels 1-3 (vectors 25-27) go through ack_level first.
forward:
        .set    n, 2
        .rept   30
        .if     n == 25
        bra.w   ack_level_1
        .word   0
        .elseif n == 26
        bra.w   ack_level_2
        .word   0
        .elseif n == 27
        bra.w   ack_level_3
        .word   0
        .else
        move.l  (cart_handlers + 4 * n).w, -(sp)
        rts
        .endif
        .set    n, n + 1
        .endr

| The acknowledge bit of level L is 1 << (3 - L): level 1 (vertical blank) 4, level 2 (timer) 2,
| level 3 (reset) 1.
        .irp    level, 1, 2, 3
ack_level_\level:
        move.w  #(1 << (3 - \level)), video_ack
        move.l  (cart_handlers + 4 * (24 + \level)).w, -(sp)
        rts
        .endr

system_reset:
        move.w  #0x2700, sr
        lea     system_stack, sp
        move.b  d0, watchdog
        lea     work_ram, a0
        move.w  #0x3FFF, d1
        moveq   #0, d0
1:      move.l  d0, (a0)+
        dbra    d1, 1b
        move.b  d0, watchdog

        | Video: no timer, animation running, every sprite hidden, the fix map blank. The reset request
        | stays pending for the cartridge to take; stale vertical-blank and timer requests are dropped.
        move.w  #6, video_ack
        move.w  #0, video_mode
        move.w  #0xFFFF, video_reload_high
        move.w  #0xFFFF, video_reload_low
        move.w  #1, video_modulo
        move.w  #sprite_y, video_address
        move.w  #380, d1
2:      move.w  d0, video_data
        dbra    d1, 2b
        move.w  #fix_map, video_address
        move.w  #0x4FF, d1
3:      move.w  #0x0020, video_data
        dbra    d1, 3b
        move.b  d0, watchdog

        | Both palette banks: black backdrop, fix palette 0 white on transparent.
        lea     latch_palette_bank1, a1
        bsr     set_palette
        lea     latch_palette_bank0, a1
        bsr     set_palette

        move.b  d0, latch_system_vectors
        move.b  d0, latch_system_fix
        move.b  d0, latch_lock_backup

        lea     title, a0
        move.w  #fix_map + 32 * 2 + 3, d1
        bsr     print

        cmpi.l  #0x5156582D, (cart_magic).w
        bne     no_cartridge
        cmpi.l  #0x43415254, (cart_magic + 4).w
        bne     no_cartridge
        move.l  (cart_entry).w, a0
        jmp     (a0)

no_cartridge:
        lea     missing, a0
        move.w  #fix_map + 32 * 2 + 5, d1
        bsr     print
4:      move.b  d0, watchdog
        bra     4b

| a1: the latch that selects the bank.
set_palette:
        move.b  d0, (a1)
        move.w  #0x8000, palette + 2 * 4095
        move.w  #0x8000, palette
        move.w  #0x7FFF, palette + 2
        rts

| a0: text ending in 0; d1: the fix map word of its first character (columns are 32 words apart).
print:
        move.w  #32, video_modulo
        move.w  d1, video_address
        moveq   #0, d1
5:      move.b  (a0)+, d1
        beq     6f
        move.w  d1, video_data
        bra     5b
6:      move.w  #1, video_modulo
        rts

title:  .asciz  "QUARVEX SYSTEM ROM"
missing: .asciz "NO CARTRIDGE"
        .even

| A mark in the second 64 KB, so that the mirrors of the two halves can be told apart.
        .org    0x10000
        .ascii  "QSYS"
        .long   0x00010000

        .section .note.GNU-stack, "", @progbits
