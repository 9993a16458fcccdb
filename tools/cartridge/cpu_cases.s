| Instruction groups with known answers, and the exception check.
|
| Each case routine runs a few instructions, leaves SR as it stood right after the instruction under
| test in d1 and the result in d0. cpu_cases lists them: routine, d0 wanted, CCR wanted, the CCR bits
| compared (XNZVC), group. The groups are the cpu_* checks of result_block.h, in order.

        .macro  cpu_case fn, d0v, ccr, mask, group
        .long   \fn, \d0v
        .byte   \ccr, \mask, \group, 0
        .endm

        .equ    all, 0x1F
        .equ    arith, 0
        .equ    logic, 1
        .equ    shift, 2
        .equ    muldiv, 3
        .equ    bcd, 4
        .equ    move, 5
        .equ    branch, 6

        .section .rodata
        .even
        .global cpu_cases
cpu_cases:
        cpu_case a_add_l, 0x80000000, 0x0A, all, arith
        cpu_case a_add_b, 0x12345610, 0x11, all, arith
        cpu_case a_sub_w, 0x0001FFFF, 0x19, all, arith
        cpu_case a_cmp_l, 5, 0x14, all, arith
        cpu_case a_addx_l, 0, 0x15, all, arith
        cpu_case a_neg_w, 0x0000FFFF, 0x19, all, arith
        cpu_case a_neg_l, 0x80000000, 0x1B, all, arith
        cpu_case a_subx_b, 0x000000FF, 0x19, all, arith
        cpu_case a_adda_w, 0x0000FFFF, 0x1F, all, arith
        cpu_case a_cmpi_b, 0x7F, 0x0B, all, arith
        cpu_case a_ext, 0xFFFFFFF0, 0x08, all, arith
        cpu_case a_sub_l, 0xFFFFFFFE, 0x19, all, arith
        cpu_case a_addq_a, 0, 0x1F, all, arith
        cpu_case a_negx, 0xFFFFFFFF, 0x19, all, arith
        cpu_case a_cmpm, 1, 0x10, all, arith
        cpu_case a_subq_m, 0xFFFF, 0x19, all, arith
        cpu_case a_movea_w, 0xFFFF8000, 0x1F, all, arith

        cpu_case l_and_l, 0x00F000F0, 0x10, all, logic
        cpu_case l_or_w, 0x12348001, 0x08, all, logic
        cpu_case l_eor_b, 0, 0x04, all, logic
        cpu_case l_not_l, 0xFFFF0000, 0x08, all, logic
        cpu_case l_bset_d, 8, 0x04, all, logic
        cpu_case l_bchg_m, 3, 0x04, all, logic
        cpu_case l_bclr_31, 1, 0x00, all, logic
        cpu_case l_btst_m, 0, 0x00, all, logic
        cpu_case l_tst_w, 0x00008000, 0x08, all, logic
        cpu_case l_clr_b, 0x12345600, 0x14, all, logic
        cpu_case l_ccr_ops, 0, 0x1B, all, logic
        cpu_case l_tas, 0x80, 0x04, all, logic

        cpu_case s_lsl_l, 0x23456780, 0x11, all, shift
        cpu_case s_asr_w, 0x0000C000, 0x19, all, shift
        cpu_case s_asl_b, 0x80, 0x0A, all, shift
        cpu_case s_lsr_0, 0x80000000, 0x18, all, shift
        cpu_case s_rol_w, 1, 0x01, all, shift
        cpu_case s_ror_l, 0x78123456, 0x00, all, shift
        cpu_case s_roxl_b, 1, 0x11, all, shift
        cpu_case s_roxr_0, 0, 0x15, all, shift
        cpu_case s_lsl_33, 0, 0x04, all, shift
        cpu_case s_asl_v, 0, 0x17, all, shift
        cpu_case s_lsr_m, 0x4000, 0x11, all, shift
        cpu_case s_asr_40, 0xFFFFFFFF, 0x19, all, shift

        cpu_case m_mulu, 0xFFFE0001, 0x18, all, muldiv
        cpu_case m_muls, 0xFFFFFFFE, 0x08, all, muldiv
        cpu_case m_muls_min, 0x40000000, 0x00, all, muldiv
        cpu_case m_divu, 0x00032710, 0x00, all, muldiv
        cpu_case m_divu_over, 0x00100000, 0x02, 0x03, muldiv
        cpu_case m_divs_neg, 0xFFFFFFFD, 0x08, all, muldiv
        cpu_case m_divs_rem, 0x0001FFFD, 0x08, all, muldiv
        cpu_case m_divs_over, 0x00008000, 0x02, 0x03, muldiv
        cpu_case m_divu_zero, 0, 0x04, all, muldiv
        cpu_case m_divs_both, 0xFFFF0003, 0x00, all, muldiv
        cpu_case m_mulu_m, 0x25800, 0x00, all, muldiv

        cpu_case b_abcd, 0x83, 0x00, 0x15, bcd
        cpu_case b_abcd_x, 0, 0x15, 0x15, bcd
        cpu_case b_sbcd, 0x27, 0x00, 0x15, bcd
        cpu_case b_sbcd_borrow, 0x73, 0x11, 0x15, bcd
        cpu_case b_nbcd, 0x99, 0x11, 0x15, bcd
        cpu_case b_abcd_m, 0x42, 0x00, 0x15, bcd

        cpu_case v_move_b, 0xFFFFFF80, 0x18, all, move
        cpu_case v_moveq, 0xFFFFFFFE, 0x08, all, move
        cpu_case v_movem_l, 0x77777777, 0x00, all, move
        cpu_case v_movem_w, 0xFFFF8000, 0x1F, all, move
        cpu_case v_lea_w, 0x1002, 0x1F, all, move
        cpu_case v_lea_l, 0x10FF8, 0x00, all, move
        cpu_case v_pcrel, 0x00008ACE, 0x0A, all, move
        cpu_case v_byte_sp, 0xFFFFFFFE, 0x19, all, move
        cpu_case v_exg_swap, 0xDEF09ABC, 0x08, all, move
        cpu_case v_movep, 0x2233, 0x1F, all, move
        cpu_case v_link, 8, 0x00, all, move
        cpu_case v_pea, 0x1234, 0x10, all, move
        cpu_case v_postinc, 0x567A, 0x00, all, move
        cpu_case v_usp, 0x123456, 0x1F, all, move
        cpu_case v_move_sr, 0x201F, 0x1F, all, move

        cpu_case r_bcc, 7, 0, 0, branch
        cpu_case r_dbra, 0x1001D, 0, 0, branch
        cpu_case r_dbeq, 0x65, 0, 0, branch
        cpu_case r_calls, 0xBB, 0, 0, branch
        cpu_case r_seq, 0xFF, 0x04, all, branch
        cpu_case r_sne, 0xFFFFFF00, 0x04, all, branch
        cpu_case r_jump_table, 3, 0, 0, branch
        cpu_case r_rtr, 0, 0x1F, all, branch
        cpu_case r_signed, 2, 0, 0, branch
        cpu_case r_bra_w, 9, 0, 0, branch
        cpu_case r_dbra_word, 0x00060000, 0, 0, branch
        .long   0

        .text
| unsigned cpu_case_call(void (*fn)(void), unsigned short* ccr): runs one case; every register but
| A7 is the case's to use.
        .global cpu_case_call
cpu_case_call:
        movem.l d2-d7/a2-a6, -(sp)
        move.l  48(sp), a0
        moveq   #0, d1
        jsr     (a0)
        move.l  52(sp), a0
        andi.w  #0x1F, d1
        move.w  d1, (a0)
        movem.l (sp)+, d2-d7/a2-a6
        rts

a_add_l:
        moveq   #1, d2
        move.l  #0x7FFFFFFF, d0
        move.w  #0, ccr
        add.l   d2, d0
        move.w  sr, d1
        rts
a_add_b:
        move.l  #0x123456F0, d0
        move.w  #0, ccr
        addi.b  #0x20, d0
        move.w  sr, d1
        rts
a_sub_w:
        move.l  #0x00010000, d0
        move.w  #0, ccr
        subi.w  #1, d0
        move.w  sr, d1
        rts
a_cmp_l:
        moveq   #5, d0
        move.w  #0x10, ccr
        cmpi.l  #5, d0
        move.w  sr, d1
        rts
a_addx_l:
        moveq   #-1, d0
        moveq   #0, d2
        move.w  #0x14, ccr
        addx.l  d2, d0
        move.w  sr, d1
        rts
a_neg_w:
        moveq   #1, d0
        move.w  #0, ccr
        neg.w   d0
        move.w  sr, d1
        rts
a_neg_l:
        move.l  #0x80000000, d0
        move.w  #0, ccr
        neg.l   d0
        move.w  sr, d1
        rts
a_subx_b:
        moveq   #0x10, d0
        moveq   #0x10, d2
        move.w  #0x10, ccr
        subx.b  d2, d0
        move.w  sr, d1
        rts
a_adda_w:
        movea.l #0x10000, a0
        move.w  #0x1F, ccr
        adda.w  #-1, a0
        move.w  sr, d1
        move.l  a0, d0
        rts
a_cmpi_b:
        moveq   #0x7F, d0
        move.w  #0, ccr
        cmpi.b  #0x80, d0
        move.w  sr, d1
        rts
a_ext:
        moveq   #0, d0
        move.b  #0xF0, d0
        move.w  #0, ccr
        ext.w   d0
        ext.l   d0
        move.w  sr, d1
        rts
a_sub_l:
        moveq   #3, d0
        moveq   #5, d2
        move.w  #0, ccr
        sub.l   d2, d0
        move.w  sr, d1
        rts
a_addq_a:
        movea.l #0xFFFFFFFF, a0
        move.w  #0x1F, ccr
        addq.l  #1, a0
        move.w  sr, d1
        move.l  a0, d0
        rts
a_negx:
        moveq   #0, d0
        move.w  #0x14, ccr
        negx.l  d0
        move.w  sr, d1
        rts
a_cmpm:
        lea     scratch, a0
        move.b  #5, (a0)
        move.b  #7, 1(a0)
        lea     1(a0), a1
        move.w  #0x1F, ccr
        cmpm.b  (a0)+, (a1)+
        move.w  sr, d1
        move.l  a1, d0
        sub.l   a0, d0
        rts
a_subq_m:
        lea     scratch, a0
        move.w  #1, (a0)
        move.w  #0, ccr
        subq.w  #2, (a0)
        move.w  sr, d1
        moveq   #0, d0
        move.w  (a0), d0
        rts
a_movea_w:
        move.w  #0x1F, ccr
        movea.w #0x8000, a0
        move.w  sr, d1
        move.l  a0, d0
        rts

l_and_l:
        move.l  #0xF0F0F0F0, d0
        move.w  #0x13, ccr
        andi.l  #0x0FF00FF0, d0
        move.w  sr, d1
        rts
l_or_w:
        move.l  #0x12340000, d0
        move.w  #0, ccr
        ori.w   #0x8001, d0
        move.w  sr, d1
        rts
l_eor_b:
        move.l  #0xAA, d0
        move.l  #0xAA, d2
        move.w  #0, ccr
        eor.b   d2, d0
        move.w  sr, d1
        rts
l_not_l:
        move.l  #0x0000FFFF, d0
        move.w  #0, ccr
        not.l   d0
        move.w  sr, d1
        rts
l_bset_d:
        moveq   #0, d0
        moveq   #35, d2
        move.w  #0, ccr
        bset    d2, d0
        move.w  sr, d1
        rts
l_bchg_m:
        lea     scratch, a0
        move.b  #1, (a0)
        moveq   #9, d2
        move.w  #0, ccr
        bchg    d2, (a0)
        move.w  sr, d1
        moveq   #0, d0
        move.b  (a0), d0
        rts
l_bclr_31:
        move.l  #0x80000001, d0
        move.w  #0, ccr
        bclr    #31, d0
        move.w  sr, d1
        rts
l_btst_m:
        lea     scratch, a0
        move.b  #0x80, (a0)
        moveq   #0, d0
        move.w  #0x04, ccr
        btst    #7, (a0)
        move.w  sr, d1
        rts
l_tst_w:
        move.l  #0x00008000, d0
        move.w  #0x03, ccr
        tst.w   d0
        move.w  sr, d1
        rts
l_clr_b:
        move.l  #0x12345678, d0
        move.w  #0x1F, ccr
        clr.b   d0
        move.w  sr, d1
        rts
l_ccr_ops:
        moveq   #0, d0
        move.w  #0x1F, ccr
        andi.b  #0x0A, ccr
        eori.b  #0x11, ccr
        move.w  sr, d1
        rts
l_tas:
        lea     scratch, a0
        clr.b   (a0)
        move.w  #0, ccr
        tas     (a0)
        move.w  sr, d1
        moveq   #0, d0
        move.b  (a0), d0
        rts

s_lsl_l:
        move.l  #0x12345678, d0
        move.w  #0, ccr
        lsl.l   #4, d0
        move.w  sr, d1
        rts
s_asr_w:
        move.l  #0x00008001, d0
        move.w  #0, ccr
        asr.w   #1, d0
        move.w  sr, d1
        rts
s_asl_b:
        moveq   #0x40, d0
        move.w  #0, ccr
        asl.b   #1, d0
        move.w  sr, d1
        rts
s_lsr_0:
        move.l  #0x80000000, d0
        moveq   #0, d2
        move.w  #0x11, ccr
        lsr.l   d2, d0
        move.w  sr, d1
        rts
s_rol_w:
        move.l  #0x00008000, d0
        move.w  #0, ccr
        rol.w   #1, d0
        move.w  sr, d1
        rts
s_ror_l:
        move.l  #0x12345678, d0
        move.w  #0, ccr
        ror.l   #8, d0
        move.w  sr, d1
        rts
s_roxl_b:
        moveq   #0, d0
        move.b  #0x80, d0
        move.w  #0x10, ccr
        roxl.b  #1, d0
        move.w  sr, d1
        rts
s_roxr_0:
        moveq   #0, d0
        moveq   #0, d2
        move.w  #0x10, ccr
        roxr.w  d2, d0
        move.w  sr, d1
        rts
s_lsl_33:
        moveq   #1, d0
        moveq   #33, d2
        move.w  #0, ccr
        lsl.l   d2, d0
        move.w  sr, d1
        rts
s_asl_v:
        move.l  #0x40000000, d0
        move.w  #0, ccr
        asl.l   #2, d0
        move.w  sr, d1
        rts
s_lsr_m:
        lea     scratch, a0
        move.w  #0x8001, (a0)
        move.w  #0, ccr
        lsr.w   (a0)
        move.w  sr, d1
        moveq   #0, d0
        move.w  (a0), d0
        rts
s_asr_40:
        move.l  #0x80000000, d0
        moveq   #40, d2
        move.w  #0, ccr
        asr.l   d2, d0
        move.w  sr, d1
        rts

m_mulu:
        move.l  #0xFFFF, d0
        move.l  #0xFFFF, d2
        move.w  #0x10, ccr
        mulu.w  d2, d0
        move.w  sr, d1
        rts
m_muls:
        move.l  #0xFFFF, d0
        moveq   #2, d2
        move.w  #0, ccr
        muls.w  d2, d0
        move.w  sr, d1
        rts
m_muls_min:
        move.l  #0x8000, d0
        move.l  #0x8000, d2
        move.w  #0, ccr
        muls.w  d2, d0
        move.w  sr, d1
        rts
m_divu:
        move.l  #100003, d0
        moveq   #10, d2
        move.w  #0, ccr
        divu.w  d2, d0
        move.w  sr, d1
        rts
m_divu_over:
        move.l  #0x00100000, d0
        moveq   #1, d2
        move.w  #0, ccr
        divu.w  d2, d0
        move.w  sr, d1
        rts
m_divs_neg:
        moveq   #-7, d0
        moveq   #2, d2
        move.w  #0, ccr
        divs.w  d2, d0
        move.w  sr, d1
        rts
m_divs_rem:
        moveq   #7, d0
        moveq   #-2, d2
        move.w  #0, ccr
        divs.w  d2, d0
        move.w  sr, d1
        rts
m_divs_over:
        move.l  #0x8000, d0
        moveq   #1, d2
        move.w  #0, ccr
        divs.w  d2, d0
        move.w  sr, d1
        rts
m_divu_zero:
        moveq   #0, d0
        moveq   #5, d2
        move.w  #0, ccr
        divu.w  d2, d0
        move.w  sr, d1
        rts
m_divs_both:
        moveq   #-7, d0
        moveq   #-2, d2
        move.w  #0, ccr
        divs.w  d2, d0
        move.w  sr, d1
        rts
m_mulu_m:
        lea     scratch, a0
        move.w  #300, (a0)
        move.l  #0x12340200, d0
        move.w  #0, ccr
        mulu.w  (a0), d0
        move.w  sr, d1
        rts

b_abcd:
        move.l  #0x45, d0
        move.l  #0x38, d2
        move.w  #0x04, ccr
        abcd    d2, d0
        move.w  sr, d1
        rts
b_abcd_x:
        move.l  #0x99, d0
        moveq   #0, d2
        move.w  #0x14, ccr
        abcd    d2, d0
        move.w  sr, d1
        rts
b_sbcd:
        move.l  #0x42, d0
        move.l  #0x15, d2
        move.w  #0x04, ccr
        sbcd    d2, d0
        move.w  sr, d1
        rts
b_sbcd_borrow:
        move.l  #0x15, d0
        move.l  #0x42, d2
        move.w  #0x04, ccr
        sbcd    d2, d0
        move.w  sr, d1
        rts
b_nbcd:
        moveq   #1, d0
        move.w  #0x04, ccr
        nbcd    d0
        move.w  sr, d1
        rts
b_abcd_m:
        lea     scratch, a2
        move.b  #0x19, 1(a2)
        move.b  #0x23, 3(a2)
        lea     2(a2), a0
        lea     4(a2), a1
        move.w  #0x04, ccr
        abcd    -(a1), -(a0)
        move.w  sr, d1
        moveq   #0, d0
        move.b  1(a2), d0
        rts

v_move_b:
        move.l  #0xFFFFFF00, d0
        move.w  #0x13, ccr
        move.b  #0x80, d0
        move.w  sr, d1
        rts
v_moveq:
        move.w  #0x04, ccr
        moveq   #-2, d0
        move.w  sr, d1
        rts
v_movem_l:
        move.l  #0x11111111, d2
        move.l  #0x22222222, d3
        move.l  #0x33333333, d4
        movem.l d2-d4, -(sp)
        move.l  8(sp), d0
        movem.l (sp)+, d5-d7
        add.l   d5, d0
        move.w  #0, ccr
        add.l   d7, d0
        move.w  sr, d1
        rts
v_movem_w:
        move.w  #0x8000, -(sp)
        move.w  #0x1F, ccr
        movem.w (sp)+, d0
        move.w  sr, d1
        rts
v_lea_w:
        movea.l #0x1000, a0
        moveq   #-2, d2
        move.w  #0x1F, ccr
        lea     4(a0, d2.w), a1
        move.w  sr, d1
        move.l  a1, d0
        rts
v_lea_l:
        movea.l #0x1000, a0
        move.l  #0x00010000, d2
        move.w  #0, ccr
        lea     -8(a0, d2.l), a1
        move.w  sr, d1
        move.l  a1, d0
        rts
v_pcrel:
        moveq   #0, d0
        moveq   #4, d2
        move.w  (v_data + 2, pc), d0
        move.w  (v_data, pc, d2.w), d3
        move.w  #0x13, ccr
        add.w   d3, d0
        move.w  sr, d1
        rts
v_data: .word   0x1111, 0x2345, 0x6789
v_byte_sp:
        move.l  sp, d2
        move.b  #0x12, -(sp)
        move.l  sp, d0
        addq.l  #2, sp
        move.w  #0, ccr
        sub.l   d2, d0
        move.w  sr, d1
        rts
v_exg_swap:
        move.l  #0x12345678, d0
        move.l  #0x9ABCDEF0, d2
        move.w  #0, ccr
        exg     d0, d2
        swap    d0
        move.w  sr, d1
        rts
v_movep:
        lea     scratch, a0
        clr.l   (a0)
        clr.l   4(a0)
        move.l  #0x11223344, d2
        movep.l d2, 0(a0)
        moveq   #0, d0
        move.w  #0x1F, ccr
        movep.w 2(a0), d0
        move.w  sr, d1
        add.b   1(a0), d0
        rts
v_link:
        move.l  sp, d3
        link    a6, #-8
        move.l  a6, d0
        sub.l   sp, d0
        unlk    a6
        sub.l   sp, d3
        move.w  #0, ccr
        add.l   d3, d0
        move.w  sr, d1
        rts
v_pea:
        pea     (0x1234).w
        move.w  #0x10, ccr
        move.l  (sp)+, d0
        move.w  sr, d1
        rts
v_postinc:
        lea     scratch, a0
        move.w  #0x1234, (a0)+
        move.w  #0x5678, (a0)+
        moveq   #0, d0
        move.w  #0, ccr
        move.w  -(a0), d0
        move.w  sr, d1
        suba.l  #scratch, a0
        add.l   a0, d0
        rts
v_usp:
        movea.l #0x123456, a0
        move.w  #0x1F, ccr
        move.l  a0, usp
        move.l  usp, a1
        move.w  sr, d1
        move.l  a1, d0
        rts
v_move_sr:
        moveq   #0, d0
        move.w  #0x1F, ccr
        move.w  sr, d0
        move.w  sr, d1
        andi.w  #0xA01F, d0
        rts

r_bcc:
        moveq   #0, d0
        moveq   #5, d2
        cmpi.l  #3, d2
        ble.s   9f
        addq.l  #1, d0
        cmpi.l  #-1, d2
        bge.s   1f
        bra.s   9f
1:      cmpi.l  #-1, d2
        bhi.s   9f
        addq.l  #2, d0
        cmpi.l  #-1, d2
        bcs.s   2f
        bra.s   9f
2:      addq.l  #4, d0
9:      rts
r_dbra:
        moveq   #0, d0
        moveq   #9, d2
1:      addq.l  #3, d0
        dbra    d2, 1b
        add.l   d2, d0
        rts
r_dbeq:
        moveq   #0, d0
        moveq   #100, d2
1:      addq.l  #1, d0
        cmpi.l  #5, d0
        dbeq    d2, 1b
        add.l   d2, d0
        rts
r_calls:
        moveq   #0, d0
        bsr.s   r_add55
        lea     r_add66(pc), a0
        jsr     (a0)
        rts
r_add55:
        addi.l  #0x55, d0
        rts
r_add66:
        addi.l  #0x66, d0
        rts
r_seq:
        moveq   #0, d0
        move.w  #0x04, ccr
        seq     d0
        move.w  sr, d1
        rts
r_sne:
        moveq   #-1, d0
        move.w  #0x04, ccr
        sne     d0
        move.w  sr, d1
        rts
r_jump_table:
        lea     r_table(pc), a0
        moveq   #8, d2
        movea.l 0(a0, d2.w), a0
        jmp     (a0)
r_table:
        .long   r_one, r_two, r_three
r_one:  moveq   #1, d0
        rts
r_two:  moveq   #2, d0
        rts
r_three:
        moveq   #3, d0
        rts
r_rtr:
        lea     1f(pc), a0
        move.l  a0, -(sp)
        move.w  #0x1F, -(sp)
        moveq   #0, d0
        rtr
1:      move.w  sr, d1
        rts
r_signed:
        move.l  #0x80000000, d3
        moveq   #1, d2
        moveq   #0, d0
        cmp.l   d2, d3
        bge.s   9f
        blt.s   1f
        bra.s   9f
1:      moveq   #1, d0
        cmp.l   d2, d3
        bvc.s   9f
        bls.s   9f
        moveq   #2, d0
9:      rts
r_bra_w:
        moveq   #0, d0
        bra.w   1f
        .space  200
1:      moveq   #9, d0
        rts
r_dbra_word:
        moveq   #0, d0
        move.l  #0x00050000, d2
1:      addq.l  #1, d0
        dbra    d2, 1b
        add.l   d2, d0
        rts

| unsigned exceptions_check(void): 0 when every step holds, else the number of the first that does not,
| with the value seen and the value wanted in asm_got and asm_want.
        .macro  expect_w addr, value
        addq.l  #1, d7
        moveq   #0, d0
        move.w  \addr, d0
        move.l  #\value, d1
        bsr     compare
        .endm
        .macro  expect_l addr, value
        addq.l  #1, d7
        move.l  \addr, d0
        move.l  #\value, d1
        bsr     compare
        .endm
        .macro  expect_d reg, value
        addq.l  #1, d7
        move.l  \reg, d0
        move.l  #\value, d1
        bsr     compare
        .endm

        .global exceptions_check
exceptions_check:
        movem.l d2-d7/a2-a6, -(sp)
        move.w  sr, -(sp)
        moveq   #0, d7
        clr.l   exc_adjust
        clr.w   exc_sr_or

        clr.w   exc_count
        move.w  #0x2705, sr
        trap    #3
t_trap:
        move.w  #0x2700, sr
        expect_w exc_count, 1                   | 1
        expect_w exc_vector, 35                 | 2
        expect_l exc_pc, t_trap                 | 3
        expect_w exc_sr, 0x2705                 | 4

        clr.w   exc_count
        move.w  #0x2700, sr
        trapv
        move.w  #0x2702, sr
        trapv
t_trapv:
        move.w  #0x2700, sr
        expect_w exc_count, 1                   | 5
        expect_w exc_vector, 7                  | 6
        expect_l exc_pc, t_trapv                | 7

        clr.w   exc_count
        moveq   #5, d2
        moveq   #3, d3
        chk.w   d2, d3
        moveq   #-1, d3
        chk.w   d2, d3
t_chk:
        moveq   #6, d3
        chk.w   d2, d3
        expect_w exc_count, 2                   | 8
        expect_w exc_vector, 6                  | 9
        expect_l exc_pc, t_chk + 4              | 10

        clr.w   exc_count
        moveq   #0, d2
        moveq   #100, d3
        divu.w  d2, d3
t_div:
        expect_w exc_count, 1                   | 11
        expect_w exc_vector, 5                  | 12
        expect_l exc_pc, t_div                  | 13
        expect_d d3, 100                        | 14

        clr.w   exc_count
        move.l  #2, exc_adjust
t_illegal:
        illegal
        expect_w exc_vector, 4                  | 15
        expect_l exc_pc, t_illegal              | 16
t_line_a:
        .word   0xA123
        expect_w exc_vector, 10                 | 17
        expect_l exc_pc, t_line_a               | 18
t_line_f:
        .word   0xF123
        expect_w exc_vector, 11                 | 19
        expect_l exc_pc, t_line_f               | 20
        expect_w exc_count, 3                   | 21

        | From user mode: a privileged instruction, then a trap whose handler returns to supervisor mode.
        move.l  sp, d6
        lea     user_stack_top, a0
        move.l  a0, usp
        clr.w   exc_count
        move.w  #0x0700, sr
        move.l  sp, d5
t_privileged:
        move.w  d0, sr
        move.w  sr, d4
        move.w  exc_vector, d3
        move.l  exc_pc, d2
        move.w  #0x2000, exc_sr_or
        clr.l   exc_adjust
        trap    #0
        clr.w   exc_sr_or
        expect_d d5, user_stack_top             | 22
        expect_d d3, 8                          | 23
        expect_d d2, t_privileged               | 24
        andi.l  #0xFF00, d4
        expect_d d4, 0x0700                     | 25
        addq.l  #1, d7                          | 26: back on the same supervisor stack
        move.l  sp, d0
        move.l  d6, d1
        bsr     compare
        move.l  usp, a0
        expect_d a0, user_stack_top             | 27
        expect_w exc_count, 2                   | 28
exceptions_pass:
        moveq   #0, d0
exceptions_done:
        clr.l   exc_adjust
        clr.w   exc_sr_or
        move.w  (sp)+, sr
        movem.l (sp)+, d2-d7/a2-a6
        rts

compare:
        cmp.l   d1, d0
        bne.s   1f
        rts
1:      move.l  d0, asm_got
        move.l  d1, asm_want
        addq.l  #4, sp
        move.l  d7, d0
        bra.s   exceptions_done

        .bss
        .even
        .global asm_got, asm_want, user_stack_top
asm_got:        .space  4
asm_want:       .space  4
scratch:        .space  16
user_stack:     .space  256
user_stack_top:

        .section .note.GNU-stack, "", @progbits
