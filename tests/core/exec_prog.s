| Small pieces of 68000 code for the executor tests. The test maps this image as page 0 (read and
| write), so the vectors, the code and the supervisor stack at 0x8000 all live in it.
    .org 0
    .long 0x00008000
    .long reset_entry
    .org 0x64
    .long level1
    .long level2
    .long level3

    .org 0x100
reset_entry:
    moveq #5,%d0
    addq.l #1,%d0
    nop
    nop

    .org 0x120
stop_here:
    stop #0x2000
    nop

    .org 0x140
spin:
    bra.s spin

| A hand-written routine serves 0x200 and returns with the PC at 0x204.
    .org 0x200
routine_site:
    nop
    nop
    bra.s routine_site

    .org 0x300
level1:
    moveq #1,%d7
    bra.s level1
    .org 0x310
level2:
    moveq #2,%d7
    bra.s level2
    .org 0x320
level3:
    moveq #3,%d7
    bra.s level3

| A hop over these records its start, the jump 0x20 ahead and the jump back, nothing for the nop.
    .org 0x400
walk:
    bra.w walk_far
    .org 0x410
walk_back:
    bra.s walk_back
    .org 0x420
walk_far:
    nop
    bra.s walk_back

| A hop over these steps exactly 10 bytes ahead (no miss), then 12 (a miss).
    .org 0x440
hop_ten:
    bra.s hop_ten_on
    .org 0x44A
hop_ten_on:
    bra.s hop_twelve_on
    .org 0x456
hop_twelve_on:
    bra.s hop_twelve_on

| Restarts the video timer 200 cycles ahead (the test sets restart on reload), then spins.
    .org 0x480
timer_site:
    move.w #99,0x3C000A
timer_spin:
    bra.s timer_spin

| The block that the verify tests check: a word store and an add.
    .org 0x500
verify_site:
    move.w %d0,(%a0)
    addq.l #1,%d0
    bra.s verify_site

| A long store, for the word order of the verify comparison.
    .org 0x520
long_site:
    move.l %d0,(%a0)
    bra.s long_site
