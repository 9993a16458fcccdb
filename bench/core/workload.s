| A fixed workload for the core benchmark, run as the system ROM: fills, checksums, block copies,
| byte and bit work, multiply/divide and subroutine calls in work RAM, for ever, with the vertical
| blank interrupt taken every frame (its handler acknowledges it and kicks the watchdog).
    .org 0
    .long 0x0010F000
    .long 0x00C00100
    .org 0x64
    .long 0x00C00800
    .long 0x00C00820
    .long 0x00C00840

    .org 0x100
start:
    move.w #0x2000,%sr
    moveq #0,%d3
outer:
    | fill 1 KB with a counting pattern
    lea 0x100000,%a0
    move.w #255,%d6
    moveq #0,%d0
1:  move.l %d0,(%a0)+
    addq.l #3,%d0
    dbra %d6,1b

    | checksum it with a data-dependent branch
    lea 0x100000,%a0
    move.w #255,%d6
    moveq #0,%d1
2:  move.l (%a0)+,%d2
    add.l %d2,%d1
    eor.l %d1,%d2
    lsr.l #1,%d2
    cmp.l #1000,%d2
    bhi.s 3f
    addq.l #1,%d3
3:  dbra %d6,2b

    | copy it with MOVEM, 32 bytes a round
    lea 0x100000,%a0
    lea 0x101000,%a1
    moveq #31,%d6
4:  movem.l (%a0)+,%d0-%d2/%d5/%a2-%a5
    movem.l %d0-%d2/%d5/%a2-%a5,(%a1)
    lea 32(%a1),%a1
    dbra %d6,4b

    | byte traffic and bit work
    lea 0x101000,%a0
    move.w #255,%d6
5:  move.b (%a0)+,%d0
    btst #0,%d0
    beq.s 6f
    not.b -1(%a0)
6:  dbra %d6,5b

    | multiply and divide
    move.w #63,%d6
7:  move.w %d6,%d0
    mulu.w #123,%d0
    divu.w #7,%d0
    swap %d0
    dbra %d6,7b

    | subroutine calls through the stack
    moveq #31,%d6
8:  bsr.s leaf
    dbra %d6,8b
    bra outer

leaf:
    move.l %d3,-(%sp)
    addq.l #1,%d4
    move.l (%sp)+,%d3
    rts

    .org 0x800
vblank:
    move.w #4,0x3C000C
    move.b %d0,0x300001
    addq.l #1,0x10F100
    rte
    .org 0x820
timer:
    move.w #2,0x3C000C
    rte
    .org 0x840
reset_request:
    move.w #1,0x3C000C
    rte

    .org 0x20000
