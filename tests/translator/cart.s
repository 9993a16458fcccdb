| The translator tests' cartridge program: vectors, the small programs of the contract tests at fixed
| addresses (the tests enter them there), the timing corpus and the C corpus's start-up.
        .text
        .org    0
        .long   0x0010F000
        .long   0x000100
        .rept   30
        .long   0xC00410
        .endr
| Vectors 32-63 (the TRAPs) come from the cartridge even while the system vectors are selected.
        .rept   15
        .long   0xC00410
        .endr
        .long   trap15
        .rept   16
        .long   0xC00410
        .endr

        .org    0x100
idle:   bra.s   idle

trap15: addq.l  #1, d6
        rte

| ---- the routine contract ----

| A JSR inside a routine: its return address is an entry point of the same routine.
        .org    0x1100
        moveq   #1, d0
        bsr.s   sub_1110
        addq.l  #1, d0
        moveq   #7, d1
        jmp     0x1200.l
        .org    0x1110
sub_1110:
        rts

| A loop: the head is an entry point and the branch back carries the time check.
        .org    0x1200
        moveq   #3, d0
loop_1202:
        subq.l  #1, d0
        bne.s   loop_1202
        jmp     0x1300.l

| A branch forward to an own entry point (the return point of the BSR): no check.
        .org    0x1300
        tst.l   d0
        beq.s   ret_1306
        bsr.s   sub_1340
ret_1306:
        moveq   #2, d1
        moveq   #3, d2
        jmp     0x1400.l
        .org    0x1340
sub_1340:
        rts

| Two routines sharing code: 0x1420 belongs to the routine of 0x1380, and the routine of 0x1400
| reaches it by a branch forward (check) and runs its own copy.
        .org    0x1380
        moveq   #0, d3
        bra.w   shared_1420
        .org    0x1400
        moveq   #1, d3
        bra.w   shared_1420
        .org    0x1420
shared_1420:
        addq.l  #1, d3
        jmp     0x1500.l

| Branches to odd addresses, as code decoded from data has them.
        .org    0x1500
        .word   0x6003          | bra.s to 0x1505
        .org    0x1510
        .word   0x6701          | beq.s to 0x1513
        jmp     0x1600.l

| Computed targets keep all 32 bits; JSR (An) pushes an entry point.
        .org    0x1600
        jmp     0(a0, d0.w)
        .org    0x1610
        jsr     (a0)
        rts

| A call to the routine's own entry point still ends the routine.
        .org    0x1700
        nop
        bsr.s   0x1700

| DBRA to itself, and a DBcc whose condition holds.
        .org    0x1800
        nop
dbra_1802:
        dbra    d0, dbra_1802
        jmp     0x1900.l
        .org    0x1810
dbeq_1810:
        dbeq    d0, dbeq_1810
        jmp     0x1900.l

| Where the small programs go when they are done.
        .org    0x1900
done_1900:
        bra.s   done_1900

| ---- status register and exceptions ----
        .org    0x1A00
        move.w  #0x2700, sr
        nop
        .org    0x1A10
        andi.w  #0xF0FF, sr
sr_next_1a14:
        nop
        bra.s   sr_next_1a14
        .org    0x1A20
        trap    #15
        .org    0x1A30
        .word   0x4AFC          | illegal
        .org    0x1A40
        .word   0xA123          | line A
        .org    0x1A50
        chk.w   d1, d0
        nop
        jmp     0x1900.l
        .org    0x1A60
        trapv
        jmp     0x1900.l
        .org    0x1A70
        rte
        .org    0x1A80
        move.l  a0, usp
        move.l  usp, a1
        jmp     0x1900.l
        .org    0x1A90
        divu.w  d1, d0
        jmp     0x1900.l
        .org    0x1AA0
        divs.w  d1, d0
        jmp     0x1900.l
        .org    0x1AB0
        ori.b   #0x11, ccr
        andi.b  #0xFE, ccr
        move.w  sr, d0
        jmp     0x1900.l

| ---- data instructions: one instruction and a JMP each ----
        .org    0x1C00
        abcd d1, d0
        jmp     0x1900.l
        .org    0x1C10
        sbcd d1, d0
        jmp     0x1900.l
        .org    0x1C20
        nbcd d0
        jmp     0x1900.l
        .org    0x1C30
        mulu.w d1, d0
        jmp     0x1900.l
        .org    0x1C40
        muls.w d1, d0
        jmp     0x1900.l
        .org    0x1C50
        lsl.l d1, d0
        jmp     0x1900.l
        .org    0x1C60
        roxl.l d1, d0
        jmp     0x1900.l
        .org    0x1C70
        asl.w #2, d0
        jmp     0x1900.l
        .org    0x1C80
        asl.w #1, d0
        jmp     0x1900.l
        .org    0x1C90
        asl.l d1, d0
        jmp     0x1900.l
        .org    0x1CA0
        rol.l d1, d0
        jmp     0x1900.l
        .org    0x1CB0
        roxr.b #1, d0
        jmp     0x1900.l
        .org    0x1CC0
        bclr d1, d0
        jmp     0x1900.l
        .org    0x1CD0
        bset #9, (a0)
        jmp     0x1900.l
        .org    0x1CE0
        move.w (a0), d0
        jmp     0x1900.l
        .org    0x1CE8
        move.l (a0), d0
        jmp     0x1900.l
        .org    0x1CF0
        move.l d0, (a0)
        jmp     0x1900.l
        .org    0x1D00
        move.b d0, -(a7)
        jmp     0x1900.l
        .org    0x1D10
        movem.w (a7)+, d0-d1
        jmp     0x1900.l
        .org    0x1D20
        move.l d1, -(a0)
        jmp     0x1900.l
        .org    0x1D30
        clr.l (a0)
        jmp     0x1900.l
        .org    0x1D40
        ori.l #0x0F0F0F0F, -(a0)
        jmp     0x1900.l
        .org    0x1D50
        tas (a0)
        jmp     0x1900.l
        .org    0x1D60
        seq d0
        jmp     0x1900.l
        .org    0x1D70
        movem.l d0/a0, -(a7)
        jmp     0x1900.l
        .org    0x1D80
        add.w 0x3C0006.l, d0
        jmp     0x1900.l
        .org    0x1D90
        rol.w #8, d0
        jmp     0x1900.l
        .org    0x1DA0
        lsr.b d1, d0
        jmp     0x1900.l
        .org    0x1DB0
        asr.w d1, d0
        jmp     0x1900.l

| Code only a computed jump reaches: the translator learns of 0x1E10 from a miss list.
        .org    0x1E00
        lea     0x1E10, a0
        jmp     (a0)
        .org    0x1E10
        moveq   #9, d0
        jmp     0x1900.l

| A main loop that waits with STOP: the STOP is the interpreter's, everything around it has routines.
        .org    0x1F00
        moveq   #0, d5
wait_1f02:
        stop    #0x2000
        addq.l  #1, d5
        bra.s   wait_1f02

| ---- timing corpus: straight runs ending in a JMP ----
        .org    0x2000
        move.l  d0, d1
        add.w   (a0), d0
        move.l  d1, -(a1)
        jmp     0x1900.l
        .org    0x2100
        add.l   d1, d0
        adda.l  d1, a2
        addq.w  #1, a3
        lea     4(a0), a4
        movem.l d0-d3, -(a7)
        movem.l (a7)+, d0-d3
        jmp     0x1900.l
        .org    0x2200
        moveq   #3, d0
        lsl.w   d0, d1
        lsl.l   #8, d2
        asr.w   (a0)
        jmp     0x1900.l
        .org    0x2300
        move.w  #5, d0
t_2304: subq.w  #1, d0
        bne.w   t_2304
        jmp     0x1900.l
        .org    0x2400
        lea     -16(a7), a7
        pea     (a0)
        link    a6, #-8
        unlk    a6
        swap    d0
        ext.l   d0
        exg     d0, d1
        jmp     (a0)
        .org    0x2500
        bclr    #3, d0
        bset    d1, d0
        btst    #1, (a0)
        st      d2
        sf      (a0)
        cmpi.l  #5, d0
        jmp     0x1900.l

| ---- the C corpus starts here ----
        .org    0x3000
        .global c_start
c_start:
        lea     0x10F000, a7
        jsr     corpus_main
c_done: bra.s   c_done
