| The translator tests' system ROM at 0xC00000: vectors 0-31 and one handler for all of them.
        .text
        .org    0
        .long   0x0010F000
        .long   0xC00400
        .rept   30
        .long   0xC00410
        .endr

        .org    0x400
reset:  move.w  #0x2700, sr
        jmp     0x000100

| Every exception comes here and returns: D7 counts them.
        .org    0x410
handler:
        addq.l  #1, d7
        rte
