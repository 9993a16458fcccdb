// The data instructions: results, flags, bus order and counts as the interpreter core has them.
#include "tools/translator/emitter.h"

namespace emit {

// Writes the C++ text for one decoded data instruction into the emitter and returns true, or ends
// the routine at that instruction and returns false. A typical case passes the cycle count to
// e.start, opens a block, reads the operands, computes through alu, addx_subx, bcd or shift,
// stores the result and closes the block. These steps meet through variable names in the generated
// text, such as s, d, r, value and address, so a name changed in one step has to change in the
// others.
bool emit_data(emitter& e) {
    const instruction& in = e.in;
    const uint16_t op = in.opcode;
    const m68k_decoded& d = in.d;
    const int size = d.size;
    // m is a single number for the addressing mode and also indexes the cycle tables: 0 is Dn, 1
    // An, 3 (An)+, 4 -(An) and 11 an immediate.
    const int m = mode_of(op);
    const int r = op & 7;
    const int rx = (op >> 9) & 7;
    const std::string next = address_text(in.next);
    switch (d.kind) {
        case m68k_move: {
            const int dm = dst_mode_of(op);
            // Cycles added by the destination mode, for bytes and words here and for longs in the
            // next table. MOVE.L to (d16,An) is charged 4 + 12 plus the time of the source.
            static constexpr int dst_bw[9] = {0, 0, 4, 4, 4, 8, 10, 8, 12};
            static constexpr int dst_l[9] = {0, 0, 8, 8, 8, 12, 14, 12, 16};
            e.start(4 + ea_time(size, m) + (size == 4 ? dst_l[dm] : dst_bw[dm]));
            e.begin_block();
            e.read(m, r, size, "value");
            e.logic_flags(size, "value");
            if (dm == 4 && size == 4) {
                // MOVE.L to -(An) writes the low word first.
                e.line(areg(rx) + " -= 4;");
                e.line("mem_write16(" + areg(rx) + " + 2, value);");
                e.line("mem_write16(" + areg(rx) + ", value >> 16);");
            } else {
                e.write(dm, rx, size, "value", "dst_address");
            }
            e.end_block();
            return true;
        }
        case m68k_movea:
            e.start(4 + ea_time(size, m));
            e.begin_block();
            e.read(m, r, size, "value");
            // An address register is written whole and MOVEA sets no flags. A word is
            // sign-extended, so 0x8000 becomes 0xFFFF8000.
            e.line(areg(rx) +
                   (size == 2 ? " = static_cast<uint32_t>(static_cast<int16_t>(value));" : " = value;"));
            e.end_block();
            return true;
        case m68k_moveq: {
            // The operand sits in the opcode, so the value and its flags are known during
            // translation and go out as constants. A low byte of 0xFF gives 0xFFFFFFFF with N 1
            // and Z 0.
            const uint32_t v = static_cast<uint32_t>(static_cast<int8_t>(op & 0xFF));
            e.start(4);
            e.begin_block();
            e.line(dreg(rx) + " = " + hex(v) + ";");
            e.line(format("cpu_state.n = %u;", v >> 31));
            e.line(format("cpu_state.z = %u;", v == 0 ? 1u : 0u));
            e.line("cpu_state.v = 0;");
            e.line("cpu_state.c = 0;");
            e.end_block();
            return true;
        }
        case m68k_add:
        case m68k_sub:
        case m68k_and:
        case m68k_or:
        case m68k_eor:
        case m68k_cmp: {
            const alu_op k = alu_of(d.kind);
            // The Dn field of EOR is its source even when the other operand is a data register
            // too, so EOR must not take the first path, which stores to rx.
            const bool to_register = d.dst == m68k_ea_dn && !(d.kind == m68k_eor);
            if (to_register) {
                if (size == 4)
                    e.start(6 + ea_time(size, m) + (m == 11 && k != alu_cmp ? 2 : 0));
                else
                    e.start(4 + ea_time(size, m));
                e.begin_block();
                e.read(m, r, size, "s");
                alu(e, k, size, "s", dreg(rx));
                // A compare declares no r, so storing it would make the generated code use an
                // undeclared name.
                if (k != alu_cmp) e.set_dn(size, rx, "r");
                e.end_block();
            } else if (m == 0) {
                e.start(size == 4 ? 8 : 4);
                e.begin_block();
                alu(e, k, size, dreg(rx), dreg(r));
                e.set_dn(size, r, "r");
                e.end_block();
            } else {
                e.start((size == 4 ? 12 : 8) + ea_time(size, m));
                e.begin_block();
                // These calls belong together: read_for_update provides the old operand as d, alu
                // turns it into r, and write_back stores r.
                e.read_for_update(m, r, size);
                alu(e, k, size, dreg(rx), "d");
                e.write_back(size);
                e.end_block();
            }
            return true;
        }
        case m68k_addi:
        case m68k_subi:
        case m68k_andi:
        case m68k_ori:
        case m68k_eori:
        case m68k_cmpi: {
            const alu_op k = alu_of(d.kind);
            // The immediate starts right after the opcode and comes ahead of the extension words
            // of the operand, so it has to be taken before the operand is addressed.
            e.ext = in.address + 2;
            const uint32_t imm = e.immediate(size);
            const std::string s = hex(imm);
            if (m == 0) {
                e.start(size == 4 ? (k == alu_cmp ? 14 : 16) : 8);
                e.begin_block();
                alu(e, k, size, s, dreg(r));
                if (k != alu_cmp) e.set_dn(size, r, "r");
                e.end_block();
                return true;
            }
            // CMPI writes nothing back, hence its lower cost: 8 or 12 against 12 or 20, plus the
            // time of the operand.
            e.start((k == alu_cmp ? (size == 4 ? 12 : 8) : (size == 4 ? 20 : 12)) + ea_time(size, m));
            e.begin_block();
            e.read_for_update(m, r, size);
            alu(e, k, size, s, "d");
            if (k != alu_cmp) e.write_back(size);
            e.end_block();
            return true;
        }
        case m68k_adda:
        case m68k_suba:
        case m68k_cmpa: {
            if (d.kind == m68k_cmpa)
                e.start(6 + ea_time(size, m));
            else if (size == 2)
                e.start(8 + ea_time(size, m));
            else
                e.start(6 + ea_time(size, m) + (m == 11 ? 2 : 0));
            e.begin_block();
            e.read(m, r, size, "value");
            // ADDA, SUBA and CMPA work on all 32 bits of An whatever the operand size, so a word
            // is widened with its sign. The compare is passed size 4 for the same reason: a word
            // of 0x8000 is compared as 0xFFFF8000.
            const std::string s = size == 2 ? "static_cast<uint32_t>(static_cast<int16_t>(value))" : "value";
            // These are plain statements instead of a call to alu, because ADDA and SUBA leave the
            // flags alone.
            if (d.kind == m68k_adda) e.line(areg(rx) + " += " + s + ";");
            if (d.kind == m68k_suba) e.line(areg(rx) + " -= " + s + ";");
            if (d.kind == m68k_cmpa) alu(e, alu_cmp, 4, s, areg(rx));
            e.end_block();
            return true;
        }
        case m68k_addq:
        case m68k_subq: {
            const alu_op k = alu_of(d.kind);
            const std::string s = format("%d", d.quick);
            if (m == 0) {
                e.start(size == 4 ? 8 : 4);
                e.begin_block();
                alu(e, k, size, s, dreg(r));
                e.set_dn(size, r, "r");
                e.end_block();
            } else if (m == 1) {
                e.start(size == 2 && k == alu_add ? 4 : 8);
                e.begin_block();
                // On an address register all 32 bits change and no flag does, even when the size
                // is a word.
                e.line(areg(r) + (k == alu_add ? " += " : " -= ") + s + ";");
                e.end_block();
            } else {
                e.start((size == 4 ? 12 : 8) + ea_time(size, m));
                e.begin_block();
                e.read_for_update(m, r, size);
                alu(e, k, size, s, "d");
                e.write_back(size);
                e.end_block();
            }
            return true;
        }
        case m68k_addx:
        case m68k_subx: {
            const bool add = d.kind == m68k_addx;
            // Bit 3 of the opcode selects the memory form with two predecremented addresses;
            // without it both operands are data registers.
            if (!(op & 8)) {
                e.start(size == 4 ? 8 : 4);
                e.begin_block();
                addx_subx(e, add, size, dreg(r), dreg(rx));
                e.set_dn(size, rx, "r");
                e.end_block();
                return true;
            }
            e.start(size == 4 ? 30 : 18);
            e.begin_block();
            // The source is fetched before the destination is addressed. If both name the same
            // register it is lowered twice, so for longs s comes from 4 below its starting value
            // and d from 8 below.
            e.address_of(4, r, size, "src_address");
            e.line(std::string("const uint32_t s = mem_read") + bits(size) + "(src_address);");
            // The destination takes the name address, which write_back relies on, so the source
            // address needs another name.
            e.address_of(4, rx, size, "address");
            e.line(std::string("const uint32_t d = mem_read") + bits(size) + "(address);");
            addx_subx(e, add, size, "s", "d");
            e.write_back(size);
            e.end_block();
            return true;
        }
        case m68k_abcd:
        case m68k_sbcd: {
            const bool add = d.kind == m68k_abcd;
            if (!(op & 8)) {
                e.start(6);
                e.begin_block();
                bcd(e, add, dreg(r), dreg(rx));
                e.set_dn(1, rx, "r");
                e.end_block();
                return true;
            }
            e.start(18);
            e.begin_block();
            e.address_of(4, r, 1, "src_address");
            e.line("const uint32_t s = mem_read8(src_address);");
            e.address_of(4, rx, 1, "address");
            e.line("const uint32_t d = mem_read8(address);");
            bcd(e, add, "s", "d");
            e.line("mem_write8(address, r);");
            e.end_block();
            return true;
        }
        case m68k_cmpm:
            e.start(size == 4 ? 20 : 12);
            e.begin_block();
            // Both registers step forward, source first. If they are the same register, a word
            // CMPM compares the word it points at with the one 2 bytes above.
            e.address_of(3, r, size, "src_address");
            e.line(std::string("const uint32_t s = mem_read") + bits(size) + "(src_address);");
            e.address_of(3, rx, size, "dst_address");
            e.line(std::string("const uint32_t d = mem_read") + bits(size) + "(dst_address);");
            alu(e, alu_cmp, size, "s", "d");
            e.end_block();
            return true;
        case m68k_clr:
            e.start(m == 0 ? (size == 4 ? 6 : 4) : (size == 4 ? 12 : 8) + ea_time(size, m));
            e.begin_block();
            // The result is known to be zero, so these flags are constants. X keeps its value.
            e.line("cpu_state.n = 0;");
            e.line("cpu_state.z = 1;");
            e.line("cpu_state.v = 0;");
            e.line("cpu_state.c = 0;");
            e.write(m, r, size, "0", "address");
            e.end_block();
            return true;
        case m68k_tst:
            e.start(4 + ea_time(size, m));
            e.begin_block();
            e.read(m, r, size, "value");
            e.logic_flags(size, "value");
            e.end_block();
            return true;
        case m68k_neg:
        case m68k_negx:
        case m68k_not: {
            // Emits r for one operand, so the register and memory paths can share it. NEG and NEGX
            // are subtractions from zero with the operand as source: NEGX.B of 0 with X set gives
            // 0xFF and a borrow.
            auto unary = [&](const std::string& v) {
                if (d.kind == m68k_neg) {
                    e.line(std::string("const uint32_t r = sub") + bits(size) + "(" + v + ", 0);");
                } else if (d.kind == m68k_negx) {
                    addx_subx(e, false, size, v, "0u");
                } else {
                    // The mask removes the ones that inversion puts above the operand: byte 0x0F
                    // gives 0xFFFFFFF0, then 0xF0.
                    e.line("const uint32_t r = ~" + v + " & " + mask_text(size) + ";");
                    e.logic_flags(size, "r");
                }
            };
            if (m == 0) {
                e.start(size == 4 ? 6 : 4);
                e.begin_block();
                unary(dreg(r));
                e.set_dn(size, r, "r");
                e.end_block();
                return true;
            }
            e.start((size == 4 ? 12 : 8) + ea_time(size, m));
            e.begin_block();
            e.read_for_update(m, r, size);
            unary("d");
            e.write_back(size);
            e.end_block();
            return true;
        }
        case m68k_nbcd:
            e.start(m == 0 ? 6 : 8 + ea_time(1, m));
            e.begin_block();
            if (m == 0)
                e.line("const uint32_t d = " + dreg(r) + " & 0xFFu;");
            else {
                e.address_of(m, r, 1, "address");
                e.line("const uint32_t d = mem_read8(address);");
            }
            // 0x9A is 99 plus one in the low digit, so valid decimal digits need no borrow between
            // them: 0x25 with X clear gives 0x75, which is 100 - 25.
            e.line("uint32_t r = (0x9Au - d - cpu_state.x) & 0xFFu;");
            // 0 - 0 - 0: nothing is written.
            e.line("if (r == 0x9A) {");
            e.line("    cpu_state.x = cpu_state.c = 0;");
            e.line("    cpu_state.v = 0;");
            e.line("    cpu_state.n = 1;");
            e.line("} else {");
            if (e.live(flag_v)) e.line("    const uint32_t pre = r;");
            // A low digit of A stands for ten, so it becomes 0 and carries into the high digit:
            // operand 0x20 gives 0x7A, then 0x80. V marks a bit 7 turned on by this step, which is
            // why pre is taken before it.
            e.line("    if ((r & 0x0Fu) == 0x0A) r = ((r & 0xF0u) + 0x10) & 0xFFu;");
            e.line("    cpu_state.x = cpu_state.c = 1;");
            e.line("    cpu_state.v = ((~pre & r) >> 7) & 1;");
            e.line("    cpu_state.n = (r >> 7) & 1;");
            // Z is cleared but not set, so it can gather over a chain of bytes.
            e.line("    if (r) cpu_state.z = 0;");
            if (m == 0)
                e.line("    " + dreg(r) + " = (" + dreg(r) + " & 0xFFFFFF00u) | r;");
            else
                e.line("    mem_write8(address, r);");
            e.line("}");
            e.end_block();
            return true;
        case m68k_tas:
            e.start(m == 0 ? 4 : 10 + ea_time(1, m));
            e.begin_block();
            if (m == 0) {
                // The flags describe the byte before bit 7 is set, so it is copied first. Here the
                // copy serves only N and Z; the memory form needs it for the write as well.
                if (e.live(flag_n | flag_z)) e.line("const uint32_t value = " + dreg(r) + " & 0xFFu;");
                e.logic_flags(1, "value");
                e.line(dreg(r) + " |= 0x80u;");
            } else {
                e.address_of(m, r, 1, "address");
                e.line("const uint32_t value = mem_read8(address);");
                e.logic_flags(1, "value");
                e.line("mem_write8(address, value | 0x80u);");
            }
            e.end_block();
            return true;
        case m68k_scc: {
            e.start(m == 0 ? 4 : 8 + ea_time(1, m));
            e.begin_block();
            // Conditions 0 and 1 are always true and always false, so they become a constant byte
            // instead of a test.
            const unsigned c = (op >> 8) & 15;
            const std::string v = c == 0   ? "0xFFu"
                                  : c == 1 ? "0u"
                                           : std::string("(") + cond_text(c) + ") ? 0xFFu : 0u";
            e.write(m, r, 1, v, "address");
            e.end_block();
            return true;
        }
        case m68k_swap:
            e.start(4);
            e.begin_block();
            // Shifts bind tighter than the or, so the halves change places: 0x12345678 becomes
            // 0x56781234. The flags then cover all 32 bits.
            e.line(dreg(r) + " = " + dreg(r) + " >> 16 | " + dreg(r) + " << 16;");
            e.logic_flags(4, dreg(r));
            e.end_block();
            return true;
        case m68k_ext:
            e.start(4);
            e.begin_block();
            // EXT.W keeps the upper half of the register: 0x12340080 becomes 0x1234FF80. EXT.L
            // replaces the whole register from its low word.
            if (size == 2) {
                e.line(dreg(r) + " = (" + dreg(r) +
                       " & 0xFFFF0000u) | (static_cast<uint32_t>(static_cast<int8_t>(" + dreg(r) +
                       ")) & 0xFFFFu);");
                e.logic_flags(2, dreg(r));
            } else {
                e.line(dreg(r) + " = static_cast<uint32_t>(static_cast<int16_t>(" + dreg(r) + "));");
                e.logic_flags(4, dreg(r));
            }
            e.end_block();
            return true;
        case m68k_exg: {
            // Bits 3 to 8 tell the forms apart: 0x140 swaps two data registers, 0x148 two address
            // registers, and the remaining form a data register with an address register.
            const unsigned form = op & 0x1F8;
            const std::string a = form == 0x148 ? areg(rx) : dreg(rx);
            const std::string b = form == 0x140 ? dreg(r) : areg(r);
            e.start(6);
            e.begin_block();
            e.line("const uint32_t t = " + a + ";");
            e.line(a + " = " + b + ";");
            e.line(b + " = t;");
            e.end_block();
            return true;
        }
        case m68k_lea:
            e.start(lea_time[m]);
            e.begin_block();
            // Only the address is wanted: no operand is loaded from it and the flags stay as they
            // are.
            e.address_of(m, r, 4, "address");
            e.line(areg(rx) + " = address;");
            e.end_block();
            return true;
        case m68k_pea:
            e.start(pea_time[m]);
            e.begin_block();
            // The address is fixed before push32 moves A7, so PEA (4,A7) pushes an address based
            // on the old stack pointer.
            e.address_of(m, r, 4, "address");
            e.line("push32(address);");
            e.end_block();
            return true;
        case m68k_link: {
            // The displacement is sign-extended during translation and added modulo 2^32: 0xFFF8
            // becomes 0xFFFFFFF8, which lowers A7 by 8.
            const uint32_t disp = static_cast<uint32_t>(static_cast<int16_t>(e.next_ext()));
            e.start(16);
            e.begin_block();
            // LINK A7 pushes the stack pointer as it was before the push.
            e.line("const uint32_t old = " + areg(r) + ";");
            e.line("push32(old);");
            // An takes A7 after the push and before the displacement, so it points at the saved
            // value. For LINK A7 this would assign the register to itself.
            if (r != 7) e.line(areg(r) + " = cpu_state.a[7];");
            e.line("cpu_state.a[7] += " + hex(disp) + ";");
            e.end_block();
            return true;
        }
        case m68k_unlk:
            e.start(12);
            e.begin_block();
            // The order matters for UNLK A7: the loaded value is stored after the step by 4, so it
            // is what remains in the register.
            e.line("cpu_state.a[7] = " + areg(r) + ";");
            e.line("const uint32_t value = mem_read32(cpu_state.a[7]);");
            e.line("cpu_state.a[7] += 4;");
            e.line(areg(r) + " = value;");
            e.end_block();
            return true;
        case m68k_movep: {
            const uint32_t disp = static_cast<uint32_t>(static_cast<int16_t>(e.next_ext()));
            e.start(size == 4 ? 24 : 16);
            e.begin_block();
            e.line("const uint32_t address = " + areg(r) + " + " + hex(disp) + ";");
            // Bit 7 of the opcode means register to memory. MOVEP uses every second byte, highest
            // first: the word form with 0x12345678 in Dn writes 0x56 at address and 0x78 at
            // address + 2.
            if (op & 0x80) {
                if (size == 4) {
                    e.line("mem_write8(address, " + dreg(rx) + " >> 24);");
                    e.line("mem_write8(address + 2, " + dreg(rx) + " >> 16);");
                    e.line("mem_write8(address + 4, " + dreg(rx) + " >> 8);");
                    e.line("mem_write8(address + 6, " + dreg(rx) + ");");
                } else {
                    e.line("mem_write8(address, " + dreg(rx) + " >> 8);");
                    e.line("mem_write8(address + 2, " + dreg(rx) + ");");
                }
            } else if (size == 4) {
                e.line("uint32_t value = mem_read8(address) << 24;");
                e.line("value |= mem_read8(address + 2) << 16;");
                e.line("value |= mem_read8(address + 4) << 8;");
                e.line("value |= mem_read8(address + 6);");
                e.line(dreg(rx) + " = value;");
            } else {
                e.line("uint32_t value = mem_read8(address) << 8;");
                e.line("value |= mem_read8(address + 2);");
                e.set_dn(2, rx, "value");
            }
            e.end_block();
            return true;
        }
        case m68k_movem: {
            // The register list is the first extension word, so it is taken before address_of
            // needs those of the operand.
            const uint16_t list = e.next_ext();
            int n = 0;
            for (int i = 0; i < 16; i++) n += (list >> i) & 1;
            // Cycles for each listed register: storing four longs to (An) costs 8 + 4 * 8 = 40.
            const int per = size == 4 ? 8 : 4;
            const char* sz = bits(size);
            if (d.src == m68k_opnd_reglist) {
                if (m == 4) {
                    e.start(8 + n * per);
                    e.begin_block();
                    // An keeps its starting value until the last line of the block, so if it is in
                    // the list itself, that old value is what gets stored.
                    e.line("const uint32_t address = " + areg(r) + ";");
                    int offset = 0;
                    for (int i = 0; i < 16; i++) {
                        if (!(list & (1u << i))) continue;
                        // For -(An) the list runs backwards: bit 0 is A7 and bit 15 is D0. The
                        // registers still end up in memory with D0 lowest, as in the other modes.
                        const int reg = 15 - i;
                        const std::string v = reg < 8 ? dreg(reg) : areg(reg - 8);
                        if (size == 4) {
                            // Long registers go low word first on the way down.
                            offset -= 4;
                            // offset is negative and is printed without its sign after a minus.
                            // The first long puts its low word at address - 2 and its high word at
                            // address - 4.
                            e.line(format("mem_write16(address - %d, ", -offset - 2) + v + ");");
                            e.line(format("mem_write16(address - %d, ", -offset) + v + " >> 16);");
                        } else {
                            offset -= 2;
                            e.line(format("mem_write16(address - %d, ", -offset) + v + ");");
                        }
                    }
                    e.line(areg(r) + format(" = address - %d;", -offset));
                    e.end_block();
                    return true;
                }
                // The entry for mode 4 stays 0 because -(An) has returned above.
                static constexpr int base[9] = {0, 0, 8, 0, 0, 12, 14, 12, 16};
                e.start(base[m] + n * per);
                e.begin_block();
                e.address_of(m, r, size, "address");
                int offset = 0;
                for (int i = 0; i < 16; i++) {
                    if (!(list & (1u << i))) continue;
                    const std::string v = i < 8 ? dreg(i) : areg(i - 8);
                    e.line(std::string("mem_write") + sz + format("(address + %d, ", offset) + v + ");");
                    offset += size;
                }
                e.end_block();
                return true;
            }
            // Loading costs 4 more than storing for the modes both tables serve, and the table is
            // longer because loads also accept the PC-relative modes 9 and 10.
            static constexpr int base[11] = {0, 0, 12, 12, 0, 16, 18, 16, 20, 16, 18};
            e.start(base[m] + n * per);
            e.begin_block();
            // (An)+ has to advance by the whole list and not by one operand, so the address is
            // taken plainly here and An is set after the loop.
            if (m == 3)
                e.line("const uint32_t address = " + areg(r) + ";");
            else
                e.address_of(m, r, size, "address");
            int offset = 0;
            for (int i = 0; i < 16; i++) {
                if (!(list & (1u << i))) continue;
                const std::string v = i < 8 ? dreg(i) : areg(i - 8);
                const std::string read = std::string("mem_read") + sz + format("(address + %d)", offset);
                // Words are sign-extended into data registers too, so the upper half of each
                // loaded register is overwritten.
                if (size == 2)
                    e.line(v + " = static_cast<uint32_t>(static_cast<int16_t>(" + read + "));");
                else
                    e.line(v + " = " + read + ";");
                offset += size;
            }
            // This comes after the loads, so if An is in the list, the stepped address replaces
            // the value read from memory.
            if (m == 3) e.line(areg(r) + format(" = address + %d;", offset));
            e.end_block();
            return true;
        }
        case m68k_mulu:
        case m68k_muls:
            e.start(38 + ea_time(2, m));
            e.begin_block();
            // The low word of Dn is multiplied into a 32-bit product, and the flags cover all of
            // it. A low word of 0xFFFF times 2 is 0x1FFFE for MULU and 0xFFFFFFFE for MULS. MULU
            // does not mask s, so s must hold no more than 16 bits.
            e.read(m, r, 2, "s");
            if (d.kind == m68k_mulu)
                e.line(dreg(rx) + " = (" + dreg(rx) + " & 0xFFFFu) * s;");
            else
                e.line(dreg(rx) + " = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(" +
                       dreg(rx) + ")) * static_cast<int16_t>(s));");
            e.logic_flags(4, dreg(rx));
            e.end_block();
            return true;
        case m68k_divu:
            e.start(140 + ea_time(2, m));
            e.begin_block();
            e.read(m, r, 2, "s");
            // divu16 receives the register by pointer and can update it in place; a false return
            // raises exception 5.
            e.raise_if("!divu16(s, &" + dreg(rx) + ")", 5, next);
            e.end_block();
            return true;
        case m68k_divs:
            e.start(158 + ea_time(2, m));
            e.begin_block();
            e.read(m, r, 2, "s");
            e.line("const int64_t divisor = static_cast<int16_t>(s);");
            // The test has to come before the division, since dividing by zero is undefined in
            // C++.
            e.raise_if("divisor == 0", 5, next);
            e.line("const int64_t dividend = static_cast<int32_t>(" + dreg(rx) + ");");
            // The quotient is cut toward zero and the remainder takes the sign of the dividend: 7
            // / -2 gives q -3 and rem 1, stored as 0x0001FFFD. The 64-bit types keep the division
            // itself from overflowing.
            e.line("const int64_t q = dividend / divisor;");
            e.line("const int64_t rem = dividend % divisor;");
            // 0x80000000 / -1 does not fit in 16 bits either: it overflows like every other such quotient.
            e.line("if (q < -32768 || q > 32767) {");
            // On overflow Dn keeps the dividend and V is the one flag written.
            e.line("    cpu_state.v = 1;");
            e.line("} else {");
            e.line("    " + dreg(rx) +
                   " = static_cast<uint32_t>(rem) << 16 | (static_cast<uint32_t>(q) & 0xFFFFu);");
            e.line("    cpu_state.n = (static_cast<uint32_t>(q) >> 15) & 1;");
            e.line("    cpu_state.z = q == 0;");
            e.line("    cpu_state.v = 0;");
            e.line("    cpu_state.c = 0;");
            e.line("}");
            e.end_block();
            return true;
        case m68k_chk:
            e.start(10 + ea_time(2, m));
            e.begin_block();
            e.read(m, r, 2, "s");
            e.line("const int32_t bound = static_cast<int16_t>(s);");
            e.line("const int32_t value = static_cast<int16_t>(" + dreg(rx) + ");");
            // Z, V and C are written whether or not the check traps. N is written only on a trap:
            // 1 for a negative value, 0 for one above the bound. A value equal to the bound
            // passes.
            e.line("cpu_state.z = value == 0;");
            e.line("cpu_state.v = 0;");
            e.line("cpu_state.c = 0;");
            e.line("if (value < 0 || value > bound) {");
            e.line("    cpu_state.n = value < 0;");
            e.line("    raise_exception(6, " + next + ");");
            e.line("    return;");
            e.line("}");
            e.end_block();
            return true;
        case m68k_btst:
        case m68k_bchg:
        case m68k_bclr:
        case m68k_bset: {
            const int k = d.kind == m68k_btst ? 0 : d.kind == m68k_bchg ? 1 : d.kind == m68k_bclr ? 2 : 3;
            const bool dynamic = d.src == m68k_ea_dn;
            // A static bit number is an extension word ahead of those of the operand, so it is
            // consumed before any addressing.
            const uint32_t bitno = dynamic ? 0 : e.next_ext();
            if (m == 0) {
                static constexpr int dyn[4] = {6, 8, 10, 8};
                static constexpr int stat[4] = {10, 12, 14, 12};
                e.start(dynamic ? dyn[k] : stat[k]);
                e.begin_block();
                // The bit number counts modulo 32 in a register and modulo 8 in memory: number 12
                // is bit 12 of Dn but bit 4 of a memory byte.
                e.line(dynamic ? "const uint32_t bit = 1u << (" + dreg(rx) + " & 31);"
                               : "const uint32_t bit = " + hex(1u << (bitno & 31)) + ";");
                // Z reports the bit as it was, so this line has to precede the update.
                e.line("cpu_state.z = (" + dreg(r) + " & bit) == 0;");
                if (k == 1) e.line(dreg(r) + " ^= bit;");
                if (k == 2) e.line(dreg(r) + " &= ~bit;");
                if (k == 3) e.line(dreg(r) + " |= bit;");
                e.end_block();
                return true;
            }
            // BTST Dn,#imm takes 10 on the chip, not 4 + 4.
            e.start((dynamic ? (k == 0 ? 4 : 8) : (k == 0 ? 8 : 12)) + ea_time(1, m) +
                    (k == 0 && m == 11 ? 2 : 0));
            e.begin_block();
            e.line(dynamic ? "const uint32_t bit = 1u << (" + dreg(rx) + " & 7);"
                           : "const uint32_t bit = " + hex(1u << (bitno & 7)) + ";");
            // BTST only reads, so a plain operand read will do, even of an immediate. The other
            // three use the address twice, for the read and for the write.
            if (k == 0) {
                e.read(m, r, 1, "value");
                e.line("cpu_state.z = (value & bit) == 0;");
            } else {
                e.address_of(m, r, 1, "address");
                e.line("const uint32_t value = mem_read8(address);");
                e.line("cpu_state.z = (value & bit) == 0;");
                const char* o = k == 1 ? "value ^ bit" : k == 2 ? "value & ~bit" : "value | bit";
                e.line(std::string("mem_write8(address, ") + o + ");");
            }
            e.end_block();
            return true;
        }
        case m68k_asl:
        case m68k_asr:
        case m68k_lsl:
        case m68k_lsr:
        case m68k_rol:
        case m68k_ror:
        case m68k_roxl:
        case m68k_roxr: {
            // Without a source operand this is the memory form: one word, shifted by one. count is
            // still declared because shift takes its count as text.
            if (d.src == m68k_opnd_none) {
                e.start(8 + ea_time(2, m));
                e.begin_block();
                e.address_of(m, r, 2, "address");
                e.line("const uint32_t value = mem_read16(address);");
                e.line("const uint32_t count = 1;");
                shift(e, d.kind, 2, "value", "count");
                e.line("mem_write16(address, result);");
                e.end_block();
                return true;
            }
            const int base = size == 4 ? 8 : 6;
            if (op & 0x20) {
                // The count register is read at run time; so is the count of cycles.
                e.pure = false;
                // Only the base is charged here; the generated code adds 2 cycles per position.
                // With 5 in the count register a word shift costs 6 + 10.
                e.start(base);
                e.begin_block();
                e.line("const uint32_t count = " + dreg(rx) + " & 63;");
                e.line("cpu_clock.cycles += 2 * count;");
            } else {
                e.start(base + 2 * d.quick);
                e.begin_block();
                e.line(format("const uint32_t count = %d;", d.quick));
            }
            // shift needs the bits above the operand cleared, so bytes and words are masked; a
            // long has none above it.
            e.line("const uint32_t value = " + dreg(r) +
                   (size == 4 ? "" : std::string(" & ") + mask_text(size)) + ";");
            shift(e, d.kind, size, "value", "count");
            e.set_dn(size, r, "result");
            e.end_block();
            return true;
        }
        case m68k_nop:
            // NOP has only its cycles to account for, so it opens no block.
            e.start(4);
            return true;
        default:
            // STOP and RESET are never translated; the routine ends before them.
            e.exit_to(address_text(in.address), 4);
            return false;
    }
}

}  // namespace emit
