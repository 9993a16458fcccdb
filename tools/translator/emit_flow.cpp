// Control flow, the status-register and exception forms, and the routine around them: entry
// selection, labels, merged counts, flag liveness.
#include <map>
#include "tools/translator/emitter.h"

namespace emit {

// The body of one instruction. Returns true when the next instruction follows.
bool emit_body(emitter& e) {
    const instruction& in = e.in;
    const uint16_t op = in.opcode;
    const m68k_decoded& d = in.d;
    // The mode is the folded one that emit_operands.cpp switches on: 0 to 6 as in the opcode, 7
    // absolute short, 8 absolute long, 9 and 10 PC-relative, 11 immediate.
    const int m = mode_of(op);
    const int r = op & 7;
    const std::string next = address_text(in.next);
    switch (d.kind) {
        case m68k_move_from_sr:
            e.start(m == 0 ? 6 : 8 + ea_time(2, m));
            e.begin_block();
            // The packed word contains every flag, so effect_of leaves this kind to its default
            // and no flag store before it counts as dead.
            e.write(m, r, 2, "pack_sr()", "address");
            e.end_block();
            return true;
        case m68k_move_to_ccr:
            e.start(12 + ea_time(2, m));
            e.begin_block();
            e.read(m, r, 2, "value");
            e.line("set_ccr(value);");
            e.end_block();
            return true;
        case m68k_ori_ccr:
        case m68k_andi_ccr:
        case m68k_eori_ccr: {
            // The extension word is taken while translating and becomes a literal in the generated
            // code. Each call moves on to the next word, so it must be taken just once. ANDI with
            // 0x1E, for example, clears C (bit 0) and keeps the other four flags.
            const uint32_t imm = e.next_ext();
            const char* o = d.kind == m68k_ori_ccr ? " | " : d.kind == m68k_andi_ccr ? " & " : " ^ ";
            e.start(20);
            e.begin_block();
            e.line(std::string("set_ccr(pack_sr()") + o + hex(imm) + ");");
            e.end_block();
            return true;
        }
        case m68k_ori_sr:
        case m68k_andi_sr:
        case m68k_eori_sr: {
            const uint32_t imm = e.next_ext();
            const char* o = d.kind == m68k_ori_sr ? " | " : d.kind == m68k_andi_sr ? " & " : " ^ ";
            e.start(20);
            e.begin_block();
            // The check stands before the store, so that a violation in user mode leaves SR as it
            // was.
            e.privilege_check();
            e.line(std::string("set_sr(static_cast<uint16_t>(pack_sr()") + o + hex(imm) + "));");
            // The new SR can change the interrupt mask and the supervisor bit, so the routine is
            // left at the next address instead of running on.
            e.exit_to(next, 8);
            e.end_block();
            return false;
        }
        case m68k_move_to_sr:
            e.start(12 + ea_time(2, m));
            e.begin_block();
            // This must come before the operand read: a source such as (A0)+ steps A0, and a
            // privilege violation has to leave the registers unchanged.
            e.privilege_check();
            e.read(m, r, 2, "value");
            e.line("set_sr(static_cast<uint16_t>(value));");
            e.exit_to(next, 8);
            e.end_block();
            return false;
        case m68k_move_usp:
            e.start(4);
            e.begin_block();
            e.privilege_check();
            // Past the check the CPU is in supervisor mode, where a[7] is the supervisor stack
            // pointer and other_sp the user one.
            if (d.dst == m68k_opnd_usp)
                e.line("cpu_state.other_sp = " + areg(r) + ";");
            else
                e.line(areg(r) + " = cpu_state.other_sp;");
            e.end_block();
            return true;
        case m68k_trap:
            e.start(4);
            e.begin_block();
            // TRAP #2 gives vector 34. The address passed is that of the following instruction, so
            // that the handler's RTE resumes after the trap.
            e.line(format("raise_exception(%d, ", 32 + (op & 15)) + next + ");");
            e.line("return;");
            e.end_block();
            return false;
        case m68k_trapv:
            e.start(4);
            e.begin_block();
            // Only the overflow case leaves. With V clear the generated code runs on, hence the
            // true result.
            e.raise_if("cpu_state.v", 7, next);
            e.end_block();
            return true;
        case m68k_illegal:
        case m68k_line_a:
        case m68k_line_f: {
            const int vector = d.kind == m68k_illegal ? 4 : d.kind == m68k_line_a ? 10 : 11;
            e.start(d.kind == m68k_illegal ? 0 : 4);
            e.begin_block();
            // Unlike TRAP, these pass the address of the instruction itself, so a handler can find
            // the opcode that raised the exception.
            e.line(format("raise_exception(%d, ", vector) + address_text(in.address) + ");");
            e.line("return;");
            e.end_block();
            return false;
        }
        case m68k_rts:
            e.start(16);
            e.begin_block();
            // The target is known only at run time, so it is left in cpu_state.pc and the routine
            // returns; the caller has to go on from there.
            e.line("cpu_state.pc = pop32();");
            e.line("return;");
            e.end_block();
            return false;
        case m68k_rtr:
            e.start(20);
            e.begin_block();
            e.line("const uint32_t ccr = mem_read16(cpu_state.a[7]);");
            e.line("cpu_state.a[7] += 2;");
            e.line("const uint32_t pc = pop32();");
            // Only the condition codes are restored. The supervisor bit and interrupt mask stay,
            // which is why RTR has no privilege check and RTE has one.
            e.line("set_ccr(ccr);");
            e.exit_to("pc", 8);
            e.end_block();
            return false;
        case m68k_rte:
            e.start(20);
            e.begin_block();
            e.privilege_check();
            // SR is held in a local until the PC has been popped too. Going back to user mode
            // switches a[7] to the other stack, so a pop after set_sr would read from the wrong
            // one.
            e.line("const uint32_t sr = mem_read16(cpu_state.a[7]);");
            e.line("cpu_state.a[7] += 2;");
            e.line("cpu_state.pc = pop32();");
            e.line("set_sr(static_cast<uint16_t>(sr));");
            e.line("return;");
            e.end_block();
            return false;
        case m68k_jmp:
        case m68k_jsr: {
            const bool call = d.kind == m68k_jsr;
            e.start(call ? jsr_time[m] : jmp_time[m]);
            const flow f = flow_of(in);
            if (!call && f.followed) {
                // JMP d16(PC) goes as BRA does.
                e.transfer(f.target, in.address, true, 4);
                return false;
            }
            e.begin_block();
            if (f.has_target) {
                // The return address goes onto the emulated stack, where the matching RTS finds
                // it; no C++ call is made for the callee.
                if (call) e.line("push32(" + next + ");");
                e.exit_to(address_text(f.target), 8);
            } else {
                // The target is computed before the push, because JSR 4(A7) must use A7 as it was
                // before the push lowers it by 4.
                e.address_of(m, r, 4, "target");
                if (call) e.line("push32(" + next + ");");
                e.exit_to("target", 8);
            }
            e.end_block();
            return false;
        }
        case m68k_bsr: {
            const flow f = flow_of(in);
            e.start(18);
            e.begin_block();
            e.line("push32(" + next + ");");
            e.exit_to(address_text(f.target), 8);
            e.end_block();
            return false;
        }
        case m68k_bra: {
            const flow f = flow_of(in);
            e.start(10);
            e.transfer(f.target, in.address, true, 4);
            return false;
        }
        case m68k_bcc: {
            const flow f = flow_of(in);
            e.start(0);
            e.outer(std::string("if (") + cond_text((op >> 8) & 15) + ") {");
            // This is written straight into the taken arm, since only that path costs 10 cycles.
            e.out += "        cpu_clock.cycles += 10;\n";
            e.transfer(f.target, in.address, true, 8);
            e.outer("}");
            // This is the cost of not branching: 8 with a byte displacement, 12 with a word. It is
            // added after the taken arm is written, so that it goes with the fall-through path
            // alone.
            e.pending_cycles += d.size == 1 ? 8 : 12;
            return true;
        }
        case m68k_dbcc: {
            const flow f = flow_of(in);
            const unsigned c = (op >> 8) & 15;
            e.start(0);
            // With condition 0 (true) the instruction neither counts nor branches, so it comes
            // down to 12 cycles.
            if (c == 0) {
                e.pending_cycles += 12;
                return true;
            }
            const std::string counter = dreg(r);
            std::string pad = "        ";
            // Condition 1 (false) is the plain counting loop and needs no test. The bare block is
            // still opened, so that the closing brace below fits both forms.
            if (c != 1) {
                e.outer(std::string("if (") + cond_text(c) + ") {");
                e.outer("    cpu_clock.cycles += 12;");
                e.outer("} else {");
            } else {
                e.outer("{");
            }
            // Only the low word counts. 0x00050001 becomes 0x00050000 and still branches;
            // 0x00050000 becomes 0x0005FFFF and ends the loop. A counter of N thus gives N + 1
            // passes.
            e.out += pad + "const uint32_t low = (" + counter + " - 1) & 0xFFFFu;\n";
            e.out += pad + counter + " = (" + counter + " & 0xFFFF0000u) | low;\n";
            e.out += pad + "if (low != 0xFFFF) {\n";
            e.out += pad + "    cpu_clock.cycles += 10;\n";
            // The transfer leaves this block, so the 14 cycles after it are added only when the
            // counter has run out.
            e.transfer(f.target, in.address, true, static_cast<int>(pad.size()) + 4);
            e.out += pad + "}\n";
            e.out += pad + "cpu_clock.cycles += 14;\n";
            e.outer("}");
            return true;
        }
        default:
            // Kinds without a case above go to emit_data, whose result has the same meaning.
            return emit_data(e);
    }
}

namespace {

// Kinds that, with no memory operand, neither touch memory nor leave the routine. Divisions and
// CHK are absent because they can raise an exception, and MOVE USP because it checks privilege.
// The kind alone is not enough: emit_one also looks at the operands.
bool pure_kind(m68k_kind k) {
    switch (k) {
        case m68k_move:
        case m68k_movea:
        case m68k_moveq:
        case m68k_add:
        case m68k_sub:
        case m68k_and:
        case m68k_or:
        case m68k_eor:
        case m68k_cmp:
        case m68k_adda:
        case m68k_suba:
        case m68k_cmpa:
        case m68k_addq:
        case m68k_subq:
        case m68k_addi:
        case m68k_subi:
        case m68k_andi:
        case m68k_ori:
        case m68k_eori:
        case m68k_cmpi:
        case m68k_addx:
        case m68k_subx:
        case m68k_abcd:
        case m68k_sbcd:
        case m68k_negx:
        case m68k_clr:
        case m68k_neg:
        case m68k_not:
        case m68k_tst:
        case m68k_ext:
        case m68k_swap:
        case m68k_exg:
        case m68k_lea:
        case m68k_scc:
        case m68k_nbcd:
        case m68k_tas:
        case m68k_btst:
        case m68k_bchg:
        case m68k_bclr:
        case m68k_bset:
        case m68k_mulu:
        case m68k_muls:
        case m68k_move_from_sr:
        case m68k_move_to_ccr:
        case m68k_ori_ccr:
        case m68k_andi_ccr:
        case m68k_eori_ccr:
        case m68k_nop:
        case m68k_asl:
        case m68k_asr:
        case m68k_lsl:
        case m68k_lsr:
        case m68k_rol:
        case m68k_ror:
        case m68k_roxl:
        case m68k_roxr:
            return true;
        default:
            return false;
    }
}

// The flags an instruction reads (or hands on whole: exits, exceptions, SR reads) and the flags it
// always writes, for leaving out stores that nothing reads.
struct flag_effect {
    uint8_t uses;
    uint8_t defs;
};

// Errors are harmless in one direction only: uses may name too many flags and defs too few, which
// merely keeps extra stores. A flag missing from uses, or one in defs that is sometimes left
// alone, would let a needed store be dropped.
flag_effect effect_of(const instruction& in) {
    const m68k_decoded& d = in.d;
    const bool to_an = d.dst == m68k_ea_an;
    switch (d.kind) {
        case m68k_move:
        case m68k_moveq:
        case m68k_and:
        case m68k_andi:
        case m68k_or:
        case m68k_ori:
        case m68k_eor:
        case m68k_eori:
        case m68k_not:
        case m68k_ext:
        case m68k_swap:
        case m68k_mulu:
        case m68k_muls:
        case m68k_clr:
        case m68k_tas:
        case m68k_rol:
        case m68k_ror:
            return {0, flag_n | flag_z | flag_v | flag_c};
        case m68k_add:
        case m68k_addi:
        case m68k_sub:
        case m68k_subi:
        case m68k_neg:
            return {0, all_flags};
        case m68k_addq:
        case m68k_subq:
            // ADDQ and SUBQ to an address register leave the flags alone, so nothing may be taken
            // as overwritten.
            return {0, to_an ? uint8_t(0) : uint8_t(all_flags)};
        case m68k_addx:
        case m68k_subx:
        case m68k_negx:
        case m68k_abcd:
        case m68k_sbcd:
        case m68k_nbcd:
            // These clear Z on a nonzero result but leave it alone on zero. The old Z can
            // therefore survive, so it is listed as used and not as written.
            return {flag_x | flag_z, flag_x | flag_n | flag_v | flag_c};
        case m68k_asl:
        case m68k_asr:
        case m68k_lsl:
        case m68k_lsr:
            // A count of 0 from a register leaves X.
            return {0, static_cast<uint8_t>(flag_n | flag_z | flag_v | flag_c |
                                            (d.src == m68k_ea_dn ? 0 : flag_x))};
        case m68k_roxl:
        case m68k_roxr:
            // X is rotated through and so read. It is not listed as written, because a count of 0
            // leaves it unchanged.
            return {flag_x, flag_n | flag_z | flag_v | flag_c};
        case m68k_bchg:
        case m68k_bclr:
        case m68k_bset:
            return {0, flag_z};
        case m68k_move_to_ccr:
            return {0, all_flags};
        // Flags are all they give (keeps_whole).
        case m68k_tst:
        case m68k_cmp:
        case m68k_cmpi:
        case m68k_cmpa:
        case m68k_cmpm:
            return {0, flag_n | flag_z | flag_v | flag_c};
        case m68k_btst:
            return {0, flag_z};
        case m68k_movea:
        case m68k_adda:
        case m68k_suba:
        case m68k_lea:
        case m68k_pea:
        case m68k_exg:
        case m68k_link:
        case m68k_unlk:
        case m68k_movem:
        case m68k_movep:
        case m68k_nop:
            return {0, 0};
        case m68k_scc:
        case m68k_bcc:
        case m68k_dbcc:
            // All four testable flags count as read, whatever the condition; BEQ keeps N, V and C
            // alive as well as Z. No condition tests X.
            return {flag_n | flag_z | flag_v | flag_c, 0};
        case m68k_bra:
            return {0, 0};
        default:
            // Exits, exceptions, SR reads and writes, divisions and CHK: everything counts.
            return {all_flags, 0};
    }
}

// Instructions whose only effect besides their reads is flags: Z is always stored, so that their
// operand reads stay as they are even when nothing reads the flags.
bool keeps_whole(m68k_kind k) {
    return k == m68k_tst || k == m68k_cmp || k == m68k_cmpi || k == m68k_cmpa || k == m68k_cmpm ||
           k == m68k_btst;
}

// A range test, so the decoder's operand enum must keep its memory modes together between these
// two values.
bool memory_operand(uint8_t operand) { return operand >= m68k_ea_ind && operand <= m68k_ea_pcindex; }

void emit_one(emitter& e, const instruction& in) {
    // This must run before emit_body, which takes the instruction from e.in and its extension
    // words from e.ext, starting right after the opcode word.
    e.in = in;
    e.ext = in.address + 2;
    const m68k_decoded& d = in.d;
    e.pure = pure_kind(d.kind) && !memory_operand(d.src) && !memory_operand(d.dst);
    // LEA has a memory-style source but only computes its address, so the operand test above would
    // wrongly rule it out.
    if (d.kind == m68k_lea) e.pure = true;
    e.outer("// " + format("%06X  ", in.address) + disassemble(in.address));
}

// Long accesses and the stack through the unit's own one-lookup forms (unit_helpers).
std::string long_accesses(std::string text) {
    // The parenthesis is part of each name, so only calls match. None of the new names contains an
    // old one, so a replacement cannot match again.
    static const char* const names[4][2] = {{"mem_read32(", "read_long("},
                                            {"mem_write32(", "write_long("},
                                            {"push32(", "push_long("},
                                            {"pop32(", "pop_long("}};
    for (const auto& [from, to] : names) {
        const std::string f = from, t = to;
        for (size_t p = text.find(f); p != std::string::npos; p = text.find(f, p + t.size()))
            text.replace(p, f.size(), t);
    }
    return text;
}

}  // namespace
}  // namespace emit

using namespace emit;

// Works in passes over the same instruction order: find where paths join, compute live flags until
// they settle, emit each body, then put the text together. Bodies come before the heading and
// labels because emitting them is what shows which labels are used.
std::string emit_routine(const routine_plan& r, const code_plan& plan) {
    emitter e;
    e.r = &r;
    e.plan = &plan;
    std::vector<uint32_t> order(r.code.begin(), r.code.end());

    // Where another path arrives, the counts must have been added before.
    std::set<uint32_t> arrivals(r.entries.begin(), r.entries.end());
    for (size_t i = 0; i < order.size(); i++) {
        const instruction in = decode_at(order[i]);
        const flow f = flow_of(in);
        // A followed jump inside the routine makes its target a joining point. Counts still
        // pending from the instruction above the target must not be left to code that the jump
        // also reaches.
        if (f.has_target && f.followed && r.code.count(f.target)) arrivals.insert(f.target);
        const bool adjacent = i + 1 < order.size() && order[i + 1] == in.next;
        // Falling through to an instruction that is not next in the order becomes a transfer, so
        // it is an arrival too.
        if (f.falls_through && !adjacent && r.code.count(in.next)) arrivals.insert(in.next);
    }

    // Flags live after each instruction: everything at an exit or a time check, else what the
    // successors read before they write it.
    std::map<uint32_t, uint8_t> live_in, live_out;
    // The sets start empty and only gain flags, so the rounds end once one of them changes
    // nothing.
    for (bool changed = true; changed;) {
        changed = false;
        // Liveness runs from later code to earlier, so going backwards lets most results settle in
        // the first round.
        for (size_t i = order.size(); i-- > 0;) {
            const instruction in = decode_at(order[i]);
            const flow f = flow_of(in);
            const flag_effect fx = effect_of(in);
            uint8_t out = 0;
            const bool is_branch = in.d.kind == m68k_bcc || in.d.kind == m68k_dbcc || in.d.kind == m68k_bra ||
                                   (in.d.kind == m68k_jmp && f.followed);
            // Falling out of the routine's code counts as an exit, after which all flags may be
            // read.
            if (f.falls_through && fx.uses != all_flags)
                out |= r.code.count(in.next) ? live_in[in.next] : uint8_t(all_flags);
            if (is_branch) {
                const uint32_t t = f.target;
                // A jump within the routine to its own or a lower address has a time check, where
                // the routine may be left, so all flags must be stored by then. A forward jump
                // needs only what its target reads.
                const bool checked = e.own(t) ? t <= in.address : e.foreign(t);
                out |= (r.code.count(t) && !checked) ? live_in[t] : uint8_t(all_flags);
            }
            if (fx.uses == all_flags) out = all_flags;
            // For ADD followed by BEQ with X unused later, BEQ needs N, Z, V and C. That is the
            // ADD's live_out; since it writes all five flags, its live_in is empty.
            const uint8_t in_flags = static_cast<uint8_t>(fx.uses | (out & ~fx.defs));
            if (live_out[in.address] != out || live_in[in.address] != in_flags ||
                !live_in.count(in.address)) {
                changed = changed || live_out[in.address] != out || live_in[in.address] != in_flags;
                live_out[in.address] = out;
                live_in[in.address] = in_flags;
            }
        }
    }

    std::vector<std::pair<uint32_t, std::string>> chunks;
    for (size_t i = 0; i < order.size(); i++) {
        const instruction in = decode_at(order[i]);
        // Only the text starts afresh for each instruction. Pending counts and used labels stay in
        // the emitter and carry over to the next one.
        e.out.clear();
        const uint8_t defs = effect_of(in).defs;
        // Dead flags are those written here that no successor needs. In the ADD and BEQ case that
        // is X alone.
        e.dead = static_cast<uint8_t>(defs & ~live_out[in.address]);
        // When all the flags of a compare or test are dead, Z is taken out of the dead set. With
        // CMP that leaves N, V and C dead.
        if (keeps_whole(in.d.kind) && e.dead == defs) e.dead = static_cast<uint8_t>(defs & ~flag_z);
        emit_one(e, in);
        const bool falls = emit_body(e);
        const bool next_adjacent = i + 1 < order.size() && order[i + 1] == in.next;
        if (falls) {
            if (next_adjacent && r.code.count(in.next)) {
                // Without an arrival the counts stay pending and merge with those of the next
                // instruction.
                if (arrivals.count(in.next)) e.flush();
            } else {
                // The counts have to be written before the transfer, as code after it would not be
                // reached.
                e.flush();
                e.transfer(in.next, in.address, false, 4);
            }
        } else {
            e.flush();
        }
        chunks.emplace_back(in.address, e.out);
    }

    std::string text;
    text += "// Entry points:";
    for (uint32_t a : r.entries) text += format(" %06X", a);
    text += "\n";
    text += format("void r_%06X() {\n", r.first);
    if (r.entries.size() == 1) {
        text += format("    if (cpu_state.pc != %s) fatal_bad_entry(cpu_state.pc);\n",
                       address_text(r.first).c_str());
        // Generated code starts with the lowest position in the order, so a jump is needed when
        // the entry is not there.
        if (order.empty() || order.front() != r.first) {
            text += "    goto " + label(r.first) + ";\n";
        }
    } else {
        text += "    switch (cpu_state.pc) {\n";
        for (uint32_t a : r.entries) {
            text += "        case " + address_text(a) + ":\n";
            text += "            goto " + label(a) + ";\n";
        }
        text += "        default:\n";
        text += "            fatal_bad_entry(cpu_state.pc);\n";
        text += "    }\n";
    }
    std::set<uint32_t> labels = e.used_labels;
    // Entry labels are added only when the heading above has a goto to them; otherwise just the
    // labels noted while emitting are written.
    if (r.entries.size() > 1 || order.empty() || order.front() != r.first)
        labels.insert(r.entries.begin(), r.entries.end());
    for (const auto& [address, body] : chunks) {
        if (labels.count(address)) text += label(address) + ":\n";
        text += body;
    }
    text += "}\n";
    return long_accesses(text);
}

// One instruction as a function of its own. The plan's code set is empty, so nothing is reached by
// falling through: after the counts are written, the function leaves with the next address.
std::string emit_single(uint32_t address, const std::string& name) {
    routine_plan r;
    r.first = address;
    r.entries.push_back(address);
    code_plan plan;
    emitter e;
    e.r = &r;
    e.plan = &plan;
    const instruction in = decode_at(address);
    emit_one(e, in);
    const bool falls = emit_body(e);
    if (falls) {
        e.flush();
        e.exit_to(address_text(in.next), 4);
    } else {
        e.flush();
    }
    return long_accesses("void " + name + "() {\n" + e.out + "}\n");
}

// This text must stand before the routines in the generated unit, since long_accesses makes them
// call these functions. It must not go through long_accesses itself: the fallback in read_long
// would then call read_long again.
std::string unit_helpers() {
    // Pages are 64 KB, chosen by address bits 16 to 23. Bit 0 of the offset is dropped, so 0xFFFC
    // is the last offset whose four bytes fit, and 0xFFFE goes to the library call.
    return R"(// A long within one page needs one page lookup; across a page boundary or on a null page it is
// the two word accesses of the library.
inline uint32_t read_long(uint32_t address) {
    const uint8_t* page = page_table.read_pages[(address >> 16) & 0xFF];
    const uint32_t offset = address & 0xFFFE;
    if (page && offset <= 0xFFFC)
        return static_cast<uint32_t>(page[offset]) << 24 | static_cast<uint32_t>(page[offset + 1]) << 16 |
               static_cast<uint32_t>(page[offset + 2]) << 8 | page[offset + 3];
    return mem_read32(address);
}

inline void write_long(uint32_t address, uint32_t value) {
    uint8_t* page = page_table.write_pages[(address >> 16) & 0xFF];
    const uint32_t offset = address & 0xFFFE;
    if (page && offset <= 0xFFFC) {
        page[offset] = static_cast<uint8_t>(value >> 24);
        page[offset + 1] = static_cast<uint8_t>(value >> 16);
        page[offset + 2] = static_cast<uint8_t>(value >> 8);
        page[offset + 3] = static_cast<uint8_t>(value);
        return;
    }
    mem_write32(address, value);
}

inline void push_long(uint32_t value) {
    cpu_state.a[7] -= 4;
    write_long(cpu_state.a[7], value);
}

inline uint32_t pop_long() {
    const uint32_t value = read_long(cpu_state.a[7]);
    cpu_state.a[7] += 4;
    return value;
}
)";
}
