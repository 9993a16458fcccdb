// 68000 instruction decoder: opcode word -> instruction kind, size, operands and length.
// Pure and table-free, so the interpreter, the disassembler and the offline translator share it.
#pragma once
#include <cstdint>

enum m68k_kind : uint8_t {
    m68k_illegal,  // no 68000 instruction (vector 4), ILLEGAL included
    m68k_line_a,
    m68k_line_f,
    // immediate forms
    m68k_ori,
    m68k_andi,
    m68k_subi,
    m68k_addi,
    m68k_eori,
    m68k_cmpi,
    m68k_ori_ccr,
    m68k_andi_ccr,
    m68k_eori_ccr,
    m68k_ori_sr,
    m68k_andi_sr,
    m68k_eori_sr,
    // bit operations; the source is Dn (dynamic) or #imm (static)
    m68k_btst,
    m68k_bchg,
    m68k_bclr,
    m68k_bset,
    m68k_movep,  // src or dst is d16(An)
    m68k_move,
    m68k_movea,
    m68k_move_from_sr,
    m68k_move_to_ccr,
    m68k_move_to_sr,
    m68k_negx,
    m68k_clr,
    m68k_neg,
    m68k_not,
    m68k_nbcd,
    m68k_tst,
    m68k_tas,
    m68k_swap,
    m68k_ext,
    m68k_pea,
    m68k_lea,
    m68k_movem,  // register list is src (to memory) or dst (to registers)
    m68k_chk,
    m68k_trap,
    m68k_link,
    m68k_unlk,
    m68k_move_usp,  // src or dst is the usp operand
    m68k_reset,
    m68k_nop,
    m68k_stop,
    m68k_rte,
    m68k_rts,
    m68k_trapv,
    m68k_rtr,
    m68k_jsr,
    m68k_jmp,
    m68k_addq,
    m68k_subq,
    m68k_scc,
    m68k_dbcc,
    m68k_bra,
    m68k_bsr,
    m68k_bcc,
    m68k_moveq,
    m68k_divu,
    m68k_divs,
    m68k_mulu,
    m68k_muls,
    m68k_sbcd,
    m68k_abcd,
    m68k_or,
    m68k_and,
    m68k_eor,
    m68k_sub,
    m68k_add,
    m68k_cmp,
    m68k_suba,
    m68k_adda,
    m68k_cmpa,
    m68k_subx,
    m68k_addx,
    m68k_cmpm,
    m68k_exg,
    // shifts and rotates: register form (count #n or Dn) or memory form (word, count 1)
    m68k_asl,
    m68k_asr,
    m68k_lsl,
    m68k_lsr,
    m68k_roxl,
    m68k_roxr,
    m68k_rol,
    m68k_ror,
    m68k_kind_count
};

// Operands: values 0-11 are the effective-address modes; the rest are special operands.
enum m68k_operand : uint8_t {
    m68k_ea_dn,       // Dn
    m68k_ea_an,       // An
    m68k_ea_ind,      // (An)
    m68k_ea_postinc,  // (An)+
    m68k_ea_predec,   // -(An)
    m68k_ea_disp,     // d16(An)
    m68k_ea_index,    // d8(An,Xn)
    m68k_ea_absw,     // abs.W
    m68k_ea_absl,     // abs.L
    m68k_ea_pcdisp,   // d16(PC)
    m68k_ea_pcindex,  // d8(PC,Xn)
    m68k_ea_imm,      // #imm of the operation size (a word for static bit numbers, STOP, LINK)
    m68k_opnd_quick,  // small constant held in the opcode (`quick`)
    m68k_opnd_sr,
    m68k_opnd_ccr,
    m68k_opnd_usp,
    m68k_opnd_reglist,  // MOVEM mask word
    m68k_opnd_branch,   // PC-relative target: 8-bit in the opcode (size 1) or a 16-bit word (size 2)
    m68k_opnd_bitno,    // static bit number of BTST, BCHG, BCLR, BSET: one word
    m68k_opnd_none,
};

// Extension words follow the opcode in the order src, then dst, each taking
// m68k_operand_length bytes; MOVEM's register mask always comes first, before the effective
// address's words, whichever side the list is on.
struct m68k_decoded {
    m68k_kind kind;
    uint8_t size;     // operation size in bytes (1, 2, 4), 0 where none
    uint8_t src;      // m68k_operand
    uint8_t src_reg;  // register number of src (0-7)
    uint8_t dst;
    uint8_t dst_reg;
    uint8_t cond;    // condition of Bcc, DBcc, Scc (0-15)
    int8_t quick;    // MOVEQ data, ADDQ/SUBQ data (1-8), shift count (1-8), TRAP number
    uint8_t length;  // whole instruction in bytes, extension words included
};

// Decodes one opcode word. Never fails: anything that is no 68000 instruction is m68k_illegal
// (length 2).
m68k_decoded m68k_decode(uint16_t opcode);

// Lower-case mnemonic without size suffix ("add", "bcc" gives the condition: "beq" via m68k_cond_name).
const char* m68k_kind_name(m68k_kind kind);
const char* m68k_cond_name(unsigned cond);  // "t", "f", "hi", "ls", ...

// Bytes of extension words an operand takes (op size given for #imm).
unsigned m68k_operand_length(uint8_t operand, uint8_t size);

// Mode categories, for validity tests of decoded operands (mode 0-11).
inline bool m68k_is_memory_mode(unsigned mode) { return mode >= m68k_ea_ind && mode <= m68k_ea_imm; }
