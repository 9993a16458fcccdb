| One of each kind of operand and a spread of instructions; disasm_test.cpp lists the text
| expected for each, in this order, from address 0.
    .text
    move.w d0,(a1)+
    move.l -(a2),0x12(a3)
    move.b -4(a4,d2.w),(0x1234).w
    move.l (0x123456).l,d7
    movea.w a5,a6
    moveq #-1,d3
    addi.w #0x100,d4
    addq.l #8,a0
    subq.b #1,(a7)
    add.l d1,d2
    sub.w (a0),d5
    cmpa.l #0x10000,a1
    and.b d6,-(a3)
    eor.l d0,d1
    cmpm.w (a0)+,(a1)+
    addx.l -(a1),-(a2)
    abcd d0,d1
    lsl.w #3,d2
    roxr.l d1,d3
    asl.w (a0)
    btst #7,d0
    bset d1,(a2)
    clr.l 6(a6)
    tst.b d0
    ext.l d1
    swap d2
    exg d3,a4
    lea 0x10(pc),a0
    pea (a1)
    movem.l d0-d3/a0/a6,-(a7)
    movem.w (a7)+,d0/d2-d4
    jsr (0x2000).l
    jmp 2(pc,d0.w)
    rts
    bne.s .+0x10
    bra.w .+0x200
    dbra d0,.
    seq d1
    trap #15
    link a6,#-8
    unlk a6
    move.w sr,d0
    move.w #0x2700,sr
    andi.b #0xfe,ccr
    move.l a0,usp
    movep.w 4(a1),d2
    mulu.w #3,d0
    divs.w d1,d2
    chk.w (a0),d1
    stop #0x2000
    rte
    nop
    illegal
    .word 0xa123
    .word 0xf000
