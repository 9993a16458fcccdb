// Disassembly text and instruction lengths, walked through a program assembled at build time.
#include <gtest/gtest.h>

#include <string>

#include "m68k/interp.h"
#include "tests/m68k/flat_ram.h"

namespace {

// The entries follow the order of the assembled program, and their addresses come from the lengths
// of the instructions before them. Branch and PC-relative operands print absolute targets, so
// adding or removing an entry shifts those texts: the dbra sits at $6A and names $00006A because
// it branches to itself.
const char* const expected[] = {
    "move.w  d0,(a1)+",
    "move.l  -(a2),$12(a3)",
    "move.b  -$4(a4,d2.w),($1234).w",
    "move.l  ($123456).l,d7",
    "movea.w a5,a6",
    "moveq   #-1,d3",
    "addi.w  #$100,d4",
    "addq.l  #8,a0",
    "subq.b  #1,(a7)",
    "add.l   d1,d2",
    "sub.w   (a0),d5",
    "cmpa.l  #$10000,a1",
    "and.b   d6,-(a3)",
    "eor.l   d0,d1",
    "cmpm.w  (a0)+,(a1)+",
    "addx.l  -(a1),-(a2)",
    "abcd    d0,d1",
    "lsl.w   #3,d2",
    "roxr.l  d1,d3",
    "asl.w   (a0)",
    "btst    #$7,d0",
    "bset    d1,(a2)",
    "clr.l   $6(a6)",
    "tst.b   d0",
    "ext.l   d1",
    "swap    d2",
    "exg     d3,a4",
    "lea     $00005C(pc),a0",
    "pea     (a1)",
    "movem.l d0-d3/a0/a6,-(a7)",
    "movem.w (a7)+,d0/d2-d4",
    "jsr     ($2000).l",
    "jmp     $000062(pc,d0.w)",
    "rts",
    "bne.s   $000074",
    "bra     $000266",
    "dbra    d0,$00006A",
    "seq     d1",
    "trap    #15",
    "link    a6,#$FFF8",
    "unlk    a6",
    "move    sr,d0",
    "move    #$2700,sr",
    "andi    #$FE,ccr",
    "move    a0,usp",
    "movep.w $4(a1),d2",
    "mulu.w  #$3,d0",
    "divs.w  d1,d2",
    "chk.w   (a0),d1",
    "stop    #$2000",
    "rte",
    "nop",
    "illegal",
    "dc.w    $A123",
    "dc.w    $F000",
};

TEST(m68k_disassemble, program_text_and_lengths) {
    for (uint32_t a = 0; a < 0x1000; ++a) flat_ram[a] = 0;
    ASSERT_EQ(ram_load_file(M68K_TEST_DISASM, 0), 0) << "cannot read " << M68K_TEST_DISASM;
    uint32_t address = 0;
    for (const char* want : expected) {
        char line[interp_disasm_max];
        // The returned length is the only thing that moves the walk forward, so one wrong length
        // throws off the lines after it as well. That is how lengths are checked without a table
        // of their own.
        unsigned length = interp_disassemble(line, address, interp_cpu_68000);
        EXPECT_EQ(std::string(line), want) << "at $" << std::hex << address;
        // A length of 0 would compare every remaining entry with the same instruction, so the walk
        // stops here.
        ASSERT_GE(length, 2u);
        address += length;
    }
}

}  // namespace
