| Programs for what single-instruction vectors cannot show: interrupts, STOP, ending a slice
| from a callback and the order of long writes. The test enters each at its address in `entries`.
| 0xFF0000: a write sets the interrupt level to the value written (from inside the callback).
| 0xFF0004: a write of 3 ends the running slice.

    .text
    .org 0
    .long 0x00F000
    .long irq_between

    .org 0x64
    .long level1, level2, level3, level4, level5, level6, level7
    .org 0x80
    .long trap_handler

    .org 0x100
entries:
    .long irq_between, irq_after_sr, irq_from_callback, stop_wake, end_slice, write_order

| Each handler counts its calls in the word at 0x1000 + 2 * level and keeps D1 as it found it
| in the long at 0x1100 + 4 * level.
    .macro handler level
level\level:
    addq.w #1,(0x1000 + 2 * \level).w
    move.l d1,(0x1100 + 4 * \level).w
    rte
    .endm

    .org 0x200
    handler 1
    handler 2
    handler 3
    handler 4
    handler 5
    handler 6
    handler 7

trap_handler:
    bra.s trap_handler

| Level handed in between two instructions, from outside.
irq_between:
    moveq #1,d1
    moveq #2,d1
    moveq #3,d1
1:  bra.s 1b

| Level pending while masked; lowering the mask lets it in right after the SR write.
irq_after_sr:
    move.w #0x2700,sr
    moveq #1,d1
    move.w #0x2000,sr
    moveq #2,d1
    moveq #3,d1
1:  bra.s 1b

| Level set from inside a callback: recorded only, taken at the next SR write.
irq_from_callback:
    move.w #4,0xFF0000
    moveq #1,d1
    moveq #2,d1
    move.w #0x2000,sr
    moveq #3,d1
1:  bra.s 1b

stop_wake:
    moveq #1,d1
    stop #0x2000
    moveq #2,d1
1:  bra.s 1b

end_slice:
    moveq #0,d1
1:  addq.l #1,d1
    move.w d1,0xFF0004
    bra.s 1b

write_order:
    lea 0x2010,a0
    move.l #0x11112222,d0
    move.l d0,-(a0)
    movea.l #0x33334444,a1
    movem.l d0/a1,-(a0)
    ori.l #0x55550000,-(a0)
    clr.l -(a0)
    move.l d0,(a0)
    lea 0x2100,a1
    lea 0x2200,a2
    addx.l -(a1),-(a2)
    move.w (a1),(a2)
    trap #0
