// Control flow and system: branches, jumps, returns, traps, LINK/UNLK, Scc, the status
// register and USP moves, STOP and RESET, and the illegal and line A/F opcodes.
#include "m68k/ops_control.h"

#include "m68k/cpu_state.h"
#include "m68k/decode.h"
#include "m68k/effective_address.h"
#include "m68k/ops_arith.h"

namespace m68k_core {
namespace {

// A whole-SR write by an instruction: exchanges the stack pointers when S changes.
void set_sr(uint32_t v) {
    // S is bit 13, T bit 15 and the interrupt mask bits 8 to 10: 0x2700 gives S = 1, T = 0, mask
    // 7. Because R[15] may change here, callers finish their stack accesses first.
    set_s((v >> 13) & 1);
    ft = (v >> 15) & 1;
    fmask = (v >> 8) & 7;
    set_ccr(v);
}

bool cond(unsigned c) {
    // Callers pass op >> 8, whose low four bits are the condition: opcode 0x66xx gives 6, true
    // when Z is clear. The signed cases compare fn with fv directly, so both flags must be held as
    // 0 or 1.
    switch (c & 15) {
        case 0:
            return true;
        case 1:
            return false;
        case 2:
            return !fc && !fz;
        case 3:
            return fc || fz;
        case 4:
            return !fc;
        case 5:
            return fc;
        case 6:
            return !fz;
        case 7:
            return fz;
        case 8:
            return !fv;
        case 9:
            return fv;
        case 10:
            return !fn;
        case 11:
            return fn;
        case 12:
            return fn == fv;
        case 13:
            return fn != fv;
        case 14:
            return !fz && fn == fv;
        default:
            return fz || fn != fv;
    }
}

void op_illegal(uint32_t) {
    // ppc rather than pc goes into the frame: for illegal, line A and line F opcodes the 68000
    // saves the address of the instruction itself, so that a handler can look at it.
    exception(4, ppc);
    cyc += 34;
}
void op_line_a(uint32_t) {
    exception(10, ppc);
    cyc += 34;
}
void op_line_f(uint32_t) {
    exception(11, ppc);
    cyc += 34;
}
bool privileged() {
    // On false the privilege violation has already been raised and charged. The caller must return
    // at once, before it fetches operands or changes state.
    if (fs) return true;
    exception(8, ppc);
    cyc += 34;
    return false;
}

void op_scc(uint32_t op) {
    int m = mode_of(op);
    uint32_t v = cond(op >> 8) ? 0xFF : 0;
    write_ea<1>(m, op & 7, v);
    cyc += m == 0 ? 4 : 8 + ea_time<1>(m);
}

// Control-mode address timing by mode 2-10 (index 2..10).
constexpr int jmp_time[11] = {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14};
// Each used entry is the JMP time plus 8 for pushing the return address. The zeros belong to modes
// that are not control modes.
constexpr int jsr_time[11] = {0, 0, 16, 0, 0, 18, 22, 18, 20, 18, 22};

void op_jmp(uint32_t op) {
    int m = mode_of(op);
    // The size argument has no bearing here, since it matters to (An)+ and -(An), which JMP does
    // not accept.
    pc = ea_addr<4>(m, op & 7);
    cyc += jmp_time[m];
}
void op_jsr(uint32_t op) {
    int m = mode_of(op);
    // The target must be computed before the push: this moves pc past the extension words to the
    // return address, and an A7-based target needs A7 as it was.
    uint32_t a = ea_addr<4>(m, op & 7);
    push<4>(pc);
    pc = a;
    cyc += jsr_time[m];
}

void op_bcc(uint32_t op) {
    // Displacements count from the word after the opcode, so pc is saved before fetch16 advances
    // it. At 0x1000 with a word displacement of 0x10 the target is 0x1012, and a branch not taken
    // goes on at 0x1004.
    uint32_t base = pc;
    int32_t disp = int8_t(op);
    bool word = disp == 0;
    // A zero byte displacement means that a 16-bit one follows. It is fetched even when the branch
    // is not taken, so that pc skips it.
    if (word) disp = int16_t(fetch16());
    if (cond(op >> 8)) {
        pc = base + uint32_t(disp);
        cyc += 10;
    } else {
        cyc += word ? 12 : 8;
    }
}
void op_bra(uint32_t op) {
    uint32_t base = pc;
    int32_t disp = int8_t(op);
    if (disp == 0) disp = int16_t(fetch16());
    pc = base + uint32_t(disp);
    cyc += 10;
}
void op_bsr(uint32_t op) {
    uint32_t base = pc;
    int32_t disp = int8_t(op);
    if (disp == 0) disp = int16_t(fetch16());
    // The push follows the optional fetch, so the return address lies past the displacement word,
    // while the target still counts from base.
    push<4>(pc);
    pc = base + uint32_t(disp);
    cyc += 18;
}
void op_dbcc(uint32_t op) {
    uint32_t base = pc;
    int32_t disp = int16_t(fetch16());
    // A true condition ends the loop without touching the counter.
    if (cond(op >> 8)) {
        cyc += 12;
        return;
    }
    uint32_t& d = R[op & 7];
    // Only the low word counts, and the loop ends when it passes from 0 to 0xFFFF. A counter of 3
    // therefore branches back three times, and the upper word of Dn survives.
    uint32_t lo = (d - 1) & 0xFFFF;
    d = (d & 0xFFFF0000) | lo;
    if (lo == 0xFFFF) {
        cyc += 14;
    } else {
        pc = base + uint32_t(disp);
        cyc += 10;
    }
}

void op_rts(uint32_t) {
    pc = pop<4>();
    cyc += 16;
}
void op_rtr(uint32_t) {
    // The frame has the RTE layout, but only the condition codes are restored from the SR word, so
    // no privilege is needed.
    uint32_t ccr = pop<2>();
    pc = pop<4>();
    set_ccr(ccr);
    cyc += 20;
}
void op_rte(uint32_t) {
    if (!privileged()) return;
    // Both values are popped before set_sr, which may switch R[15] to the user stack.
    uint32_t sr = pop<2>();
    pc = pop<4>();
    set_sr(sr);
    cyc += 20;
    // The restored mask may admit a recorded interrupt. This comes last because the interrupt
    // frame has to save the new pc and SR.
    check_irq();
}

void op_nop(uint32_t) { cyc += 4; }
void op_reset(uint32_t) {
    if (!privileged()) return;
    cyc += 132;
}
void op_stop(uint32_t) {
    if (!privileged()) return;
    set_sr(fetch16());
    // Set before check_irq, so that an interrupt admitted by the new mask can end the stopped
    // state again. In the opposite order the processor would stay stopped inside the handler.
    stopped = 1;
    cyc += 4;
    check_irq();
}
void op_trap(uint32_t op) {
    // TRAP #0 to #15 use vectors 32 to 47. Passing pc makes the handler return to the next
    // instruction.
    exception(32 + (op & 15), pc);
    cyc += 34;
}
void op_trapv(uint32_t) {
    if (fv) {
        exception(7, pc);
        cyc += 34;
    } else {
        cyc += 4;
    }
}

void op_link(uint32_t op) {
    int r = op & 7;
    int32_t disp = int16_t(fetch16());
    // LINK A7 pushes the stack pointer as it was before the push.
    push<4>(R[8 + r]);
    // After the push, A7 points at the saved register, and that address becomes the frame pointer.
    // With A7 = 0x1000, LINK A6,#-8 saves A6 at 0xFFC, sets A6 to 0xFFC and A7 to 0xFF4.
    R[8 + r] = R[15];
    R[15] += uint32_t(disp);
    cyc += 16;
}
void op_unlk(uint32_t op) {
    int r = op & 7;
    R[15] = R[8 + r];
    // For UNLK A7 the loaded value is stored after the pop has stepped A7, so the loaded value
    // wins.
    R[8 + r] = pop<4>();
    cyc += 12;
}

void op_move_to_usp(uint32_t op) {
    if (!privileged()) return;
    // Past the privilege check S is set, so R[15] is the supervisor stack pointer and other_sp
    // holds the user one.
    other_sp = R[8 + (op & 7)];
    cyc += 4;
}
void op_move_from_usp(uint32_t op) {
    if (!privileged()) return;
    R[8 + (op & 7)] = other_sp;
    cyc += 4;
}

void op_move_from_sr(uint32_t op) {
    int m = mode_of(op);
    // There is no privilege check: on the 68000 user code may read SR.
    write_ea<2>(m, op & 7, get_sr());
    cyc += m == 0 ? 6 : 8 + ea_time<2>(m);
}
void op_move_to_ccr(uint32_t op) {
    int m = mode_of(op);
    set_ccr(read_ea<2>(m, op & 7));
    cyc += 12 + ea_time<2>(m);
}
void op_move_to_sr(uint32_t op) {
    if (!privileged()) return;
    int m = mode_of(op);
    // The source is read completely before SR changes, so a source on the stack comes from the
    // supervisor stack even if this write clears S.
    set_sr(read_ea<2>(m, op & 7));
    cyc += 12 + ea_time<2>(m);
    check_irq();
}

template <int K>
void op_ccr_imm(uint32_t) {
    uint32_t v = fetch16();
    uint32_t sr = get_sr();
    // Storing through set_ccr instead of set_sr leaves S, T and the mask alone, which is why this
    // form is open to user code.
    set_ccr(K == alu_and ? sr & v : K == alu_or ? sr | v : sr ^ v);
    cyc += 20;
}
template <int K>
void op_sr_imm(uint32_t) {
    if (!privileged()) return;
    uint32_t v = fetch16();
    uint32_t sr = get_sr();
    // ANDI #0xF8FF with SR = 0x2700 gives 0x2000: the mask drops to 0, and check_irq below can
    // then take a recorded interrupt.
    set_sr(K == alu_and ? sr & v : K == alu_or ? sr | v : sr ^ v);
    cyc += 20;
    check_irq();
}

}  // namespace

handler pick_control(const m68k_decoded& d) {
    // Unlike the other pickers this one does not return nullptr. A caller that tries the pickers
    // in turn has to try it last, or it would claim their instructions as illegal.
    switch (d.kind) {
        case m68k_illegal:
            return op_illegal;
        case m68k_line_a:
            return op_line_a;
        case m68k_line_f:
            return op_line_f;
        case m68k_ori_ccr:
            return op_ccr_imm<alu_or>;
        case m68k_andi_ccr:
            return op_ccr_imm<alu_and>;
        case m68k_eori_ccr:
            return op_ccr_imm<alu_eor>;
        case m68k_ori_sr:
            return op_sr_imm<alu_or>;
        case m68k_andi_sr:
            return op_sr_imm<alu_and>;
        case m68k_eori_sr:
            return op_sr_imm<alu_eor>;
        case m68k_move_from_sr:
            return op_move_from_sr;
        case m68k_move_to_ccr:
            return op_move_to_ccr;
        case m68k_move_to_sr:
            return op_move_to_sr;
        case m68k_trap:
            return op_trap;
        case m68k_link:
            return op_link;
        case m68k_unlk:
            return op_unlk;
        case m68k_move_usp:
            return d.dst == m68k_opnd_usp ? op_move_to_usp : op_move_from_usp;
        case m68k_reset:
            return op_reset;
        case m68k_nop:
            return op_nop;
        case m68k_stop:
            return op_stop;
        case m68k_rte:
            return op_rte;
        case m68k_rts:
            return op_rts;
        case m68k_trapv:
            return op_trapv;
        case m68k_rtr:
            return op_rtr;
        case m68k_jsr:
            return op_jsr;
        case m68k_jmp:
            return op_jmp;
        case m68k_scc:
            return op_scc;
        case m68k_dbcc:
            return op_dbcc;
        case m68k_bra:
            return op_bra;
        case m68k_bsr:
            return op_bsr;
        case m68k_bcc:
            return op_bcc;
        default:
            return op_illegal;
    }
}

}  // namespace m68k_core
