| A system ROM for the end-to-end runs: counts the byte at 0x100000 up to 3, about a frame apart,
| kicking the watchdog throughout, then spins.
    .org 0
    .long 0x0010F000
    .long 0x00C00100

    .org 0x100
start:
    lea 0x100000,%a0
    moveq #0,%d0
count:
    addq.b #1,(%a0)
    move.b %d0,0x300001
    move.w #20000,%d1
wait:
    dbra %d1,wait
    cmpi.b #3,(%a0)
    bne.s count
done:
    move.b %d0,0x300001
    bra.s done

    .org 0x20000
