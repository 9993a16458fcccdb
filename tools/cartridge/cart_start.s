| The demo cartridge's vectors, header, start-up, exception and interrupt handlers.

        .equ    video_line, 0x3C0006
        .equ    video_ack, 0x3C000C
        .equ    cart_stack, 0x10F000

        .section .vectors, "ax"
| The cartridge's own vectors, in use while the cartridge vectors are selected (and always for 32-63).
        .long   0x0010E000
        .long   cart_start
        .set    n, 2
        .rept   23
        .long   exc_stubs + 4 * n
        .set    n, n + 1
        .endr
        .long   cart_irq1_direct
        .long   cart_irq2_direct
        .long   cart_irq3_direct
        .set    n, 28
        .rept   36
        .long   exc_stubs + 4 * n
        .set    n, n + 1
        .endr

| The header the system ROM reads: magic, entry, flags, and the handler of each of vectors 0-31 for the
| system ROM to forward to (levels 1-3 arrive already acknowledged).
        .ascii  "QVX-CART"
        .long   cart_start
        .long   0
        .long   0, 0
        .set    n, 2
        .rept   23
        .long   exc_stubs + 4 * n
        .set    n, n + 1
        .endr
        .long   cart_irq1
        .long   cart_irq2
        .long   cart_irq3
        .set    n, 28
        .rept   4
        .long   exc_stubs + 4 * n
        .set    n, n + 1
        .endr

        .text
        .global cart_start, cart_irq1_direct
cart_start:
        move.w  #0x2700, sr
        lea     cart_stack, sp
        lea     _data_load, a0
        lea     _data_start, a1
        lea     _data_end, a2
1:      cmpa.l  a2, a1
        bcc.s   2f
        move.b  (a0)+, (a1)+
        bra.s   1b
2:      lea     _bss_start, a1
        lea     _bss_end, a2
3:      cmpa.l  a2, a1
        bcc.s   4f
        clr.b   (a1)+
        bra.s   3b
4:      jsr     cart_main
5:      bra.s   5b

| One stub per vector; exc_common finds the vector number from the return address the stub pushes.
exc_stubs:
        .rept   64
        bsr.w   exc_common
        .endr

| Notes the vector, the stacked SR and PC and counts the exception. exc_adjust is added to the stacked
| PC (2 steps over an illegal or privileged instruction, whose frame points at it), exc_sr_or is or-ed
| into the stacked SR (0x2000 returns to supervisor mode).
exc_common:
        move.l  d0, -(sp)
        move.l  4(sp), d0
        subi.l  #exc_stubs + 4, d0
        lsr.l   #2, d0
        move.w  d0, exc_vector
        addq.w  #1, exc_count
        move.w  8(sp), exc_sr
        move.l  10(sp), exc_pc
        move.l  exc_adjust, d0
        add.l   d0, 10(sp)
        move.w  exc_sr_or, d0
        or.w    d0, 8(sp)
        move.l  (sp)+, d0
        addq.l  #4, sp
        rte

| Entered straight from the cartridge vectors, these acknowledge the request themselves. Levels 1 and 2
| note the line counter first, so that it shows the line the request came on, then count it and call
| their hook (a C function, or 0 for none).
cart_irq1_direct:
        move.w  #4, video_ack
cart_irq1:
        move.w  video_line, vblank_line
        addq.l  #1, vblank_count
        move.l  a0, -(sp)
        movea.l vblank_hook, a0
        bra.s   call_hook

cart_irq2_direct:
        move.w  #2, video_ack
cart_irq2:
        move.w  video_line, timer_line
        addq.l  #1, timer_count
        move.l  a0, -(sp)
        movea.l timer_hook, a0
call_hook:
        cmpa.w  #0, a0
        beq.s   1f
        movem.l d0-d1/a1, -(sp)
        jsr     (a0)
        movem.l (sp)+, d0-d1/a1
1:      movea.l (sp)+, a0
        rte

cart_irq3_direct:
        move.w  #1, video_ack
cart_irq3:
        addq.w  #1, reset_irq_count
        move.w  sr, reset_irq_sr
        move.w  (sp), reset_irq_stacked_sr
        rte

| void set_sr(unsigned short); unsigned short get_sr(void)
        .global set_sr, get_sr
set_sr:
        move.w  6(sp), d0
        move.w  d0, sr
        rts
get_sr:
        moveq   #0, d0
        move.w  sr, d0
        rts

| void user_mode_wait(unsigned short sr, unsigned long loops): spins in user mode with the SR given,
| then comes back to supervisor mode through TRAP #0, with the mask at 7.
        .global user_mode_wait
user_mode_wait:
        move.w  6(sp), d0
        move.l  8(sp), d1
        lea     user_stack_top, a0
        move.l  a0, usp
        move.w  #0x2000, exc_sr_or
        move.w  d0, sr
1:      subq.l  #1, d1
        bne.s   1b
        trap    #0
        move.w  #0x2700, sr
        clr.w   exc_sr_or
        rts

| unsigned take_illegal(void): runs ILLEGAL with the handler stepping over it; returns the vector.
        .global take_illegal
take_illegal:
        move.l  #2, exc_adjust
        illegal
        clr.l   exc_adjust
        moveq   #0, d0
        move.w  exc_vector, d0
        rts

| The word reads at odd addresses, run from work RAM: verify mode compares the interpreter's odd
| address with a routine's even one and would report the difference, and no routine covers work RAM.
| Returns the word at 0x10FF01 in the high half of d0 and the word at 0xC00001 in the low half.
        .global odd_word_reads
odd_word_reads:
        lea     odd_reads_code, a0
        lea     odd_reads_ram, a1
        moveq   #(odd_reads_end - odd_reads_code) / 2 - 1, d0
1:      move.w  (a0)+, (a1)+
        dbra    d0, 1b
        jmp     odd_reads_ram
odd_reads_code:
        move.w  0x10FF01, d0
        swap    d0
        move.w  0xC00001, d0
        rts
odd_reads_end:

        .bss
        .even
odd_reads_ram:  .space  odd_reads_end - odd_reads_code
        .global exc_count, exc_vector, exc_sr, exc_pc, exc_adjust, exc_sr_or
        .global vblank_count, timer_count, reset_irq_count, reset_irq_sr, reset_irq_stacked_sr
        .global vblank_line, timer_line, vblank_hook, timer_hook
exc_count:      .space  2
exc_vector:     .space  2
exc_sr:         .space  2
exc_sr_or:      .space  2
exc_pc:         .space  4
exc_adjust:     .space  4
vblank_count:   .space  4
timer_count:    .space  4
reset_irq_count: .space 2
reset_irq_sr:   .space  2
reset_irq_stacked_sr: .space 2
vblank_line:    .space  2
timer_line:     .space  2
vblank_hook:    .space  4
timer_hook:     .space  4

        .section .note.GNU-stack, "", @progbits
