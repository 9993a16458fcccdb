// Emitting routines: one block of C++ per 68000 instruction, with results, flags, bus order and counts
// as the interpreter core has them.
#include <cstdarg>
#include <cstdio>
#include <map>
#include "tools/translator/translator.h"

namespace {

// Turns decoded 68000 instructions into the text of C++ functions. emit_routine walks a routine's
// instructions and works out which flags are still read after each one. For each it calls
// emit_one, which loads the emitter, and then emit_body, which writes the statements. The emitter
// carries the shared state: the text so far, the extension-word cursor, the dead-flag mask, and
// the cycle and instruction counts not yet written out. Those counts must be in the text before a
// bus access and before a point that another path can reach. emit_single gives one instruction a
// function of its own, with its flag stores kept.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 511 characters is cut off by vsnprintf without an error, so this suits single
// statements; longer pieces are joined as std::string by the callers.
std::string format(const char* fmt, ...) {
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

std::string hex(uint32_t v) { return format("0x%Xu", v); }
// Values that fit in 24 bits print with six digits and wider ones with eight. A sign-extended
// short address such as 0xFFFF8000 therefore keeps its upper byte in the generated text; nothing
// is masked here.
std::string address_text(uint32_t v) { return v > 0xFFFFFF ? format("0x%08Xu", v) : format("0x%06Xu", v); }
std::string label(uint32_t a) { return format("l_%06X", a); }

// The size is 1, 2 or 4 bytes throughout; in this and the neighbouring helpers whatever is not 1
// or 2 is taken as 4.
const char* mask_text(int size) { return size == 1 ? "0xFFu" : size == 2 ? "0xFFFFu" : "0xFFFFFFFFu"; }
int top_bit(int size) { return size * 8 - 1; }
const char* bits(int size) { return size == 1 ? "8" : size == 2 ? "16" : "32"; }
std::string dreg(int r) { return format("cpu_state.d[%d]", r); }
std::string areg(int r) { return format("cpu_state.a[%d]", r); }

// Execution-time part of an effective address by mode 0-11 (byte/word, long).
constexpr int ea_time_bw[12] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
// Indexed by the mode number mode_of returns: 7 and 8 are the absolute short and long forms, 9 and
// 10 the PC-relative ones, 11 the immediate. A long abs.L operand, mode 8, adds 16 cycles where a
// word one adds 12.
constexpr int ea_time_l[12] = {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
int ea_time(int size, int mode) { return size == 4 ? ea_time_l[mode] : ea_time_bw[mode]; }
// LEA, PEA, JMP and JSR have whole-instruction times rather than an added operand time. The zeros
// stand at modes these instructions cannot encode, so a zero is never a real count.
constexpr int lea_time[11] = {0, 0, 4, 0, 0, 8, 12, 8, 12, 8, 12};
constexpr int pea_time[11] = {0, 0, 12, 0, 0, 16, 20, 16, 20, 16, 20};
constexpr int jmp_time[11] = {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14};
constexpr int jsr_time[11] = {0, 0, 16, 0, 0, 18, 22, 18, 20, 18, 22};

// The index is the 4-bit condition field of Bcc, DBcc and Scc. The texts have no outer
// parentheses, and some contain || at the top level, so a caller must wrap them before joining
// them to another operator. They compare n with v directly, which works because the stores below
// leave 0 or 1 in both.
const char* cond_text(unsigned c) {
    static const char* const text[16] = {"true",
                                         "false",
                                         "!cpu_state.c && !cpu_state.z",
                                         "cpu_state.c || cpu_state.z",
                                         "!cpu_state.c",
                                         "cpu_state.c",
                                         "!cpu_state.z",
                                         "cpu_state.z",
                                         "!cpu_state.v",
                                         "cpu_state.v",
                                         "!cpu_state.n",
                                         "cpu_state.n",
                                         "cpu_state.n == cpu_state.v",
                                         "cpu_state.n != cpu_state.v",
                                         "!cpu_state.z && cpu_state.n == cpu_state.v",
                                         "cpu_state.z || cpu_state.n != cpu_state.v"};
    return text[c & 15];
}

// Folds the mode and register fields into one number, so that mode 7 with register 0 to 4 becomes
// 7 to 11. For opcode 0x3039 the mode field is 7 and the register field 1, giving 8, absolute
// long. Register values 5 to 7 would give numbers past the end of the time tables, so the opcode
// must already be known to be valid.
int mode_of(uint16_t op) {
    const int m = (op >> 3) & 7;
    return m == 7 ? 7 + (op & 7) : m;
}
// MOVE holds its destination with the two fields swapped: the mode is in bits 6 to 8 and the
// register in bits 9 to 11. The numbering of the result is that of mode_of.
int dst_mode_of(uint16_t op) {
    const int m = (op >> 6) & 7;
    return m == 7 ? 7 + ((op >> 9) & 7) : m;
}

// One bit per flag, in the order the condition code register has them, so that sets of flags
// combine with | and can be removed with & ~.
enum : uint8_t { flag_c = 1, flag_v = 2, flag_z = 4, flag_n = 8, flag_x = 16, all_flags = 31 };

// Maps the member letter used in the generated text to its bit. The 0 for other letters lets
// dead_store refuse a store to a one-letter member that is not a condition flag, such as
// cpu_state.s.
uint8_t flag_bit(char f) {
    switch (f) {
        case 'x':
            return flag_x;
        case 'n':
            return flag_n;
        case 'z':
            return flag_z;
        case 'v':
            return flag_v;
        case 'c':
            return flag_c;
        default:
            return 0;
    }
}

// Holds one routine's output and the state shared between its instructions. emit_one sets in, ext
// and pure for each instruction, and emit_routine sets dead and empties out before that. The
// pending counts are deliberately left alone between instructions, since they may belong to
// several earlier ones.
struct emitter {
    const routine_plan* r = nullptr;  // null for a single-instruction routine
    const code_plan* plan = nullptr;
    std::string out;
    // Targets for which transfer has written a goto. The labels are printed from this set at the
    // end, because a backward branch is met after the text of its target has been produced.
    std::set<uint32_t> used_labels;
    // Cycles and instructions already accounted for at translation time but not yet in the text. A
    // run of register-only instructions can so share one addition: MOVEQ, NOP and SWAP in a row
    // end up as a single 12-cycle, 3-instruction update.
    int pending_cycles = 0;
    int pending_insns = 0;
    bool pure = false;  // no bus access, no call: the counts may wait
    instruction in;
    uint32_t ext = 0;  // address of the next extension word

    uint8_t dead = 0;  // flags this instruction defines that nothing reads before they are defined again

    // Writes one statement inside an instruction's block, unless it is a store of dead flags.
    // Because a line can vanish, a flag store has to be a line of its own, its right side must
    // have no side effect, and it must not be the unbraced body of an if on the line before.
    void line(const std::string& s) {
        if (dead && dead_store(s)) return;
        out += "        " + s + "\n";
    }
    // A store of flags that are all dead: "cpu_state.n = ...;" or "cpu_state.c = cpu_state.x = ...;".
    bool dead_store(const std::string& text) const {
        size_t p = text.find_first_not_of(' ');
        uint8_t stored = 0;
        // Ten characters for the prefix, one for the flag letter and three for the assignment.
        // Longer member names such as pc fail the second compare, because the character after
        // their first letter is not a space.
        while (text.compare(p, 10, "cpu_state.") == 0 && p + 13 <= text.size() &&
               text.compare(p + 11, 3, " = ") == 0) {
            const uint8_t f = flag_bit(text[p + 10]);
            if (!f) return false;
            stored |= f;
            p += 14;
        }
        return stored && (stored & ~dead) == 0;
    }
    // Bypasses the dead-store test and indents one level less than line, for braces, counts and
    // branch code that must stay in the text whatever the flags do.
    void outer(const std::string& s) { out += "    " + s + "\n"; }
    // Whether a flag this instruction defines is read before it is defined again.
    bool live(uint8_t flags) const { return (flags & ~dead) != 0; }

    // Zero counts produce no text, so calling this twice in a row is harmless. It has to come
    // before any emitted return or goto, or the counts would land in text that is not reached.
    void flush() {
        if (pending_cycles) outer(format("cpu_clock.cycles += %d;", pending_cycles));
        if (pending_insns) outer(format("cpu_clock.instructions += %d;", pending_insns));
        pending_cycles = pending_insns = 0;
    }
    // The instruction's count, at its start.
    void start(int cycles) {
        pending_cycles += cycles;
        pending_insns += 1;
        if (!pure) flush();
    }

    // Extension words are read at translation time and become constants in the text. The cursor
    // moves by 2 per call, so words must be taken once each and in encoding order: an immediate,
    // bit number or register list first, then the source operand's words, then the destination's.
    uint16_t next_ext() {
        uint16_t w = 0;
        code_word(ext, &w);
        ext += 2;
        return w;
    }
    uint32_t next_ext32() {
        // The high word comes first in memory. It is fetched in its own statement because C++ does
        // not fix the order in which the two operands of | are evaluated, and each fetch moves the
        // cursor.
        const uint32_t hi = next_ext();
        return hi << 16 | next_ext();
    }

    // An address with no entry in plan->owner makes both this and foreign false, so the two are
    // not opposites of each other.
    bool own(uint32_t t) const {
        auto it = plan->owner.find(t);
        return it != plan->owner.end() && it->second == r->first;
    }
    // True for code that the plan assigns to another routine; such code can still be in this
    // routine's own code set, as a second copy.
    bool foreign(uint32_t t) const {
        auto it = plan->owner.find(t);
        return it != plan->owner.end() && it->second != r->first;
    }
    bool in_code(uint32_t t) const { return r && r->code.count(t); }

    // Ends the generated function with the next address left in cpu_state.pc. The address is given
    // as text, so it may be a constant or the name of a generated local. The output skips line, so
    // it is not subject to flag dropping.
    void exit_to(const std::string& pc, int indent) {
        const std::string pad(static_cast<size_t>(indent), ' ');
        out += pad + "cpu_state.pc = " + pc + ";\n";
        out += pad + "return;\n";
    }
    // Control goes on at t: inside the routine when its code is here, with the time check the
    // placement rule wants for a branch taken at `from`; else the routine ends there.
    void transfer(uint32_t t, uint32_t from, bool branch, int indent) {
        const std::string pad(static_cast<size_t>(indent), ' ');
        if (!in_code(t)) {
            exit_to(address_text(t), indent);
            return;
        }
        // A branch forward in owned code gets no check, and neither does plain fall-through, for
        // which the callers pass branch as false.
        if (branch && ((own(t) && t <= from) || foreign(t))) {
            out += pad + "if (cpu_clock.cycles >= cpu_clock.run_target) {\n";
            out += pad + "    cpu_state.pc = " + address_text(t) + ";\n";
            out += pad + "    return;\n";
            out += pad + "}\n";
        }
        out += pad + "goto " + label(t) + ";\n";
        used_labels.insert(t);
    }

    // ---- operands ----

    std::string index_text(uint16_t w) {
        const int x = w >> 12;
        const std::string reg = x < 8 ? dreg(x) : areg(x - 8);
        const std::string idx =
            (w & 0x800) ? reg : "static_cast<uint32_t>(static_cast<int16_t>(" + reg + "))";
        // A negative displacement becomes its 32-bit two's complement, 0xFE turning into
        // 0xFFFFFFFE, so that the generated unsigned addition wraps round and subtracts 2.
        const uint32_t disp = static_cast<uint32_t>(static_cast<int8_t>(w & 0xFF));
        return hex(disp) + " + " + idx;
    }

    // Statements computing a memory operand's address into `name` (modes 2-10); moves An for (An)+
    // and -(An) as the interpreter does.
    std::string address_of(int mode, int reg, int size, const std::string& name) {
        // Byte pushes and pops through A7 move it by 2, which keeps the stack pointer even; other
        // registers move by 1.
        const uint32_t step = (size == 1 && reg == 7) ? 2 : static_cast<uint32_t>(size);
        switch (mode) {
            case 2:
                line("const uint32_t " + name + " = " + areg(reg) + ";");
                break;
            case 3:
                line("const uint32_t " + name + " = " + areg(reg) + ";");
                // The register moves before the memory access that the caller writes next, and the
                // access uses the saved address. An access through the register itself would be
                // one step too far.
                line(areg(reg) + format(" += %u;", step));
                break;
            case 4:
                line(areg(reg) + format(" -= %u;", step));
                line("const uint32_t " + name + " = " + areg(reg) + ";");
                break;
            case 5: {
                const uint32_t disp = static_cast<uint32_t>(static_cast<int16_t>(next_ext()));
                line("const uint32_t " + name + " = " + areg(reg) + " + " + hex(disp) + ";");
                break;
            }
            case 6: {
                const uint16_t w = next_ext();
                line("const uint32_t " + name + " = " + areg(reg) + " + " + index_text(w) + ";");
                break;
            }
            case 7:
                line("const uint32_t " + name + " = " +
                     address_text(static_cast<uint32_t>(static_cast<int16_t>(next_ext()))) + ";");
                break;
            case 8:
                line("const uint32_t " + name + " = " + address_text(next_ext32()) + ";");
                break;
            case 9: {
                // PC-relative addresses count from the extension word, not from the opcode or the
                // next instruction, so the cursor is saved before the fetch moves it. With the
                // word at 0x1002 and a displacement of 0x10, the constant is 0x001012.
                const uint32_t base = ext;
                const uint32_t disp = static_cast<uint32_t>(static_cast<int16_t>(next_ext()));
                line("const uint32_t " + name + " = " + address_text(base + disp) + ";");
                break;
            }
            default: {
                const uint32_t base = ext;
                const uint16_t w = next_ext();
                line("const uint32_t " + name + " = " + address_text(base) + " + " + index_text(w) + ";");
                break;
            }
        }
        return name;
    }

    // A byte immediate still takes up a whole extension word, with the value in its low half;
    // reading it as a word keeps the cursor right for the operand that follows.
    uint32_t immediate(int size) {
        if (size == 1) return next_ext() & 0xFF;
        if (size == 2) return next_ext();
        return next_ext32();
    }

    // Reads an operand into a local named `name`.
    std::string read(int mode, int reg, int size, const std::string& name) {
        if (mode == 0) {
            line("const uint32_t " + name + " = " + dreg(reg) +
                 (size == 4 ? "" : std::string(" & ") + mask_text(size)) + ";");
        } else if (mode == 1) {
            line("const uint32_t " + name + " = " + areg(reg) +
                 (size == 4 ? "" : std::string(" & ") + mask_text(size)) + ";");
        } else if (mode == 11) {
            line("const uint32_t " + name + " = " + hex(immediate(size)) + ";");
        } else {
            const std::string a = address_of(mode, reg, size, name + "_address");
            line("const uint32_t " + name + " = mem_read" + bits(size) + "(" + a + ");");
        }
        return name;
    }

    // Byte and word results replace just the low part of the register; the upper bits are kept, as
    // the 68000 does for data registers. The value is put in parentheses because it may be a
    // conditional expression, as Scc passes.
    void set_dn(int size, int reg, const std::string& value) {
        if (size == 4)
            line(dreg(reg) + " = " + value + ";");
        else
            line(dreg(reg) + " = (" + dreg(reg) +
                 (size == 1 ? " & 0xFFFFFF00u) | ((" : " & 0xFFFF0000u) | ((") + value + ") & " +
                 mask_text(size) + ");");
    }

    // Covers modes 0 and 2 to 8. An address register is no valid destination here: it takes no
    // partial write and sets no flags, so the instructions that write An do it themselves. The
    // value text is evaluated after An has moved, so it must not depend on that register's old
    // value unless that was saved in a local.
    void write(int mode, int reg, int size, const std::string& value, const std::string& name) {
        if (mode == 0) {
            set_dn(size, reg, value);
            return;
        }
        const std::string a = address_of(mode, reg, size, name);
        line(std::string("mem_write") + bits(size) + "(" + a + ", " + value + ");");
    }

    // The text in v is pasted without parentheses and so must be a plain name or register, not an
    // expression with operators. Upper bits may be set: N takes the one bit and Z masks first,
    // which is why EXT.W can pass the whole register.
    void nz(int size, const std::string& v) {
        line(format("cpu_state.n = (%s >> %d) & 1;", v.c_str(), top_bit(size)));
        if (size == 4)
            line("cpu_state.z = " + v + " == 0;");
        else
            line("cpu_state.z = (" + v + " & " + mask_text(size) + ") == 0;");
    }
    void logic_flags(int size, const std::string& v) {
        nz(size, v);
        line("cpu_state.v = 0;");
        line("cpu_state.c = 0;");
    }

    // The braces give each instruction its own scope, so names such as r, s and address can be
    // used again. They also keep initialised locals out of the function's scope, where C++ would
    // reject a goto that jumps over them.
    void begin_block() { outer("{"); }
    void end_block() { outer("}"); }

    // A privileged instruction in user mode: the interpreter raises the privilege violation.
    void privilege_check() {
        line("if (!cpu_state.s) {");
        line("    raise_exception(8, " + address_text(in.address) + ");");
        line("    return;");
        line("}");
    }
};

// ADD, SUB, AND, OR, EOR, CMP of two values at a size into `r` (the result), with their flags.
enum alu_op { alu_add, alu_sub, alu_and, alu_or, alu_eor, alu_cmp };

// Each ADD, SUB or logic kind has its case, and everything else becomes a comparison. Passing an
// unrelated kind would therefore give a compare without any complaint.
alu_op alu_of(m68k_kind k) {
    switch (k) {
        case m68k_add:
        case m68k_addi:
        case m68k_addq:
            return alu_add;
        case m68k_sub:
        case m68k_subi:
        case m68k_subq:
            return alu_sub;
        case m68k_and:
        case m68k_andi:
            return alu_and;
        case m68k_or:
        case m68k_ori:
            return alu_or;
        case m68k_eor:
        case m68k_eori:
            return alu_eor;
        default:
            return alu_cmp;
    }
}

// ADD, SUB, CMP computed inline with only the flags something reads.
void alu_inline(emitter& e, alu_op k, int size, const std::string& s, const std::string& d) {
    // The complement also sets bits above the five flags; they do no harm because each use below
    // picks out the flags it wants.
    const uint8_t live = static_cast<uint8_t>(~e.dead);
    const char* m = mask_text(size);
    const int top = top_bit(size);
    // ADD needs the 64-bit sum just when C or X is wanted. For bytes 0xF0 and 0x20 the sum is
    // 0x110: r is 0x10, and the carry is bit 8, which is 1. Comparison does not touch X, so a live
    // X is no reason to compute anything for it.
    const bool carry = live & (flag_c | (k == alu_cmp ? 0 : flag_x));
    const bool any = live & (k == alu_cmp ? flag_n | flag_z | flag_v | flag_c : all_flags);
    if (k == alu_cmp && !any) return;
    const std::string r = k == alu_cmp ? "diff" : "r";
    const std::string sm = size == 4 ? s : "(" + s + " & " + m + ")";
    const std::string dm = size == 4 ? d : "(" + d + " & " + m + ")";
    if (k == alu_add) {
        if (carry) {
            e.line("const uint64_t wide = static_cast<uint64_t>(" + sm + ") + " + dm + ";");
            e.line("const uint32_t r = static_cast<uint32_t>(wide) & " + std::string(m) + ";");
        } else {
            e.line("const uint32_t r = (" + s + " + " + d + ") & " + m + ";");
        }
    } else if (k != alu_cmp || (live & (flag_n | flag_z | flag_v))) {
        e.line("const uint32_t " + r + " = (" + d + " - " + s + ") & " + m + ";");
    }
    // For subtraction the carry is a borrow: destination below source, compared without sign after
    // both are cut to the size.
    const std::string c = k == alu_add ? format("(wide >> %d) & 1", size * 8) : dm + " < " + sm;
    if ((live & flag_c) && (live & flag_x) && k != alu_cmp)
        e.line("cpu_state.c = cpu_state.x = " + c + ";");
    else if (live & flag_c)
        e.line("cpu_state.c = " + c + ";");
    else if ((live & flag_x) && k != alu_cmp)
        e.line("cpu_state.x = " + c + ";");
    if (live & flag_v) {
        if (k == alu_add)
            e.line(format("cpu_state.v = (((%s ^ r) & (%s ^ r)) >> %d) & 1;", s.c_str(), d.c_str(), top));
        else
            e.line(format("cpu_state.v = (((%s ^ %s) & (%s ^ %s)) >> %d) & 1;", s.c_str(), d.c_str(),
                          d.c_str(), r.c_str(), top));
    }
    if (live & flag_n) e.line(format("cpu_state.n = (%s >> %d) & 1;", r.c_str(), top));
    if (live & flag_z) e.line("cpu_state.z = " + r + " == 0;");
}

// Leaves the result in a local r, except for a comparison, which has none. If no flag is dead,
// ADD, SUB and CMP go through the runtime helpers, which set all their flags; as soon as one is
// dead, alu_inline takes over. The logic operations need no such split, because line drops their
// dead stores one by one.
void alu(emitter& e, alu_op k, int size, const std::string& s, const std::string& d) {
    const uint8_t defined = k == alu_cmp ? flag_n | flag_z | flag_v | flag_c : all_flags;
    if ((k == alu_add || k == alu_sub || k == alu_cmp) && (e.dead & defined)) {
        alu_inline(e, k, size, s, d);
        return;
    }
    switch (k) {
        case alu_add:
            e.line(std::string("const uint32_t r = add") + bits(size) + "(" + s + ", " + d + ");");
            return;
        case alu_sub:
            e.line(std::string("const uint32_t r = sub") + bits(size) + "(" + s + ", " + d + ");");
            return;
        case alu_cmp:
            e.line(std::string("cmp") + bits(size) + "(" + s + ", " + d + ");");
            return;
        default: {
            const char* o = k == alu_and ? " & " : k == alu_or ? " | " : " ^ ";
            e.line("const uint32_t r = (" + s + o + d + ") & " + mask_text(size) + ";");
            e.logic_flags(size, "r");
            return;
        }
    }
}

// ADDX, SUBX and NEGX leave their result in r. Some sizes have a runtime helper and the others are
// written out here. In the written-out forms r must be computed before the line that assigns X,
// since it uses the incoming X.
void addx_subx(emitter& e, bool add, int size, const std::string& s, const std::string& d) {
    if (size == 2 || (add && size == 4)) {
        e.line(std::string("const uint32_t r = ") + (add ? "addx" : "subx") + bits(size) + "(" + s + ", " +
               d + ");");
        return;
    }
    const char* m = mask_text(size);
    const int top = top_bit(size);
    if (add) {
        e.line("const uint64_t wide = static_cast<uint64_t>(" + s + " & " + m + ") + (" + d + " & " + m +
               ") + cpu_state.x;");
        e.line(std::string("const uint32_t r = static_cast<uint32_t>(wide) & ") + m + ";");
        e.line(format("cpu_state.c = cpu_state.x = (wide >> %d) & 1;", size * 8));
        e.line(format("cpu_state.v = (((%s ^ r) & (%s ^ r)) >> %d) & 1;", s.c_str(), d.c_str(), top));
    } else {
        e.line("const uint32_t sm = " + s + " & " + m + ";");
        e.line("const uint32_t dm = " + d + " & " + m + ";");
        e.line(std::string("const uint32_t r = (dm - sm - cpu_state.x) & ") + m + ";");
        // The borrow sum is 64 bits wide so that it cannot wrap. For longs with a source of
        // 0xFFFFFFFF and X set, a 32-bit sum would be 0 and the borrow would be lost.
        e.line("cpu_state.c = cpu_state.x = static_cast<uint64_t>(sm) + cpu_state.x > dm;");
        e.line(format("cpu_state.v = (((sm ^ dm) & (dm ^ r)) >> %d) & 1;", top));
    }
    e.line(format("cpu_state.n = (r >> %d) & 1;", top));
    // Z is cleared by a nonzero part and otherwise left alone, so after a chain of ADDX or SUBX it
    // tells whether the whole multi-word result was zero. The store stands behind an if, so
    // dead_store leaves it in place.
    e.line("if (r != 0) cpu_state.z = 0;");
}

// Adds or subtracts two packed decimal bytes and X, leaving the result in r. Bits above the low
// eight may remain in r; the flag lines mask or pick what they need, and a register destination is
// masked by set_dn.
void bcd(emitter& e, bool add, const std::string& s, const std::string& d) {
    if (add) {
        e.line("uint32_t lo = (" + d + " & 0x0Fu) + (" + s + " & 0x0Fu) + cpu_state.x;");
        // The condition has to match that of the V store further down: when V is dead, line drops
        // that store and pre would have no reader.
        if (e.live(flag_v)) e.line("const uint32_t pre = lo;");
        // The low digits are corrected first and their carry runs into the high digits. For 0x58 +
        // 0x67, lo is 15, corrected to 0x15; r is then 0xC5, above 0x99, so 0xA0 is taken off. The
        // result is 0x25 with X and C set, standing for 125.
        e.line("if (lo > 9) lo += 6;");
        e.line("uint32_t r = (" + d + " & 0xF0u) + (" + s + " & 0xF0u) + lo;");
        e.line("if (r > 0x99) {");
        e.line("    cpu_state.x = cpu_state.c = 1;");
        e.line("    r -= 0xA0;");
        e.line("} else {");
        e.line("    cpu_state.x = cpu_state.c = 0;");
        e.line("}");
        e.line("cpu_state.v = ((~pre & r) >> 7) & 1;");
    } else {
        e.line("uint32_t lo = (" + d + " & 0x0Fu) - (" + s + " & 0x0Fu) - cpu_state.x;");
        if (e.live(flag_v)) e.line("const uint32_t pre = lo;");
        // A borrow makes the unsigned lo wrap to a huge value, so one test finds it. For 0x42 -
        // 0x15, lo is -3 and becomes -9, and r is 0x30 - 9 = 0x27. For 0x10 - 0x20, r itself wraps
        // above 0x99, adding 0xA0 brings its low byte to 0x90, and X and C record the borrow.
        e.line("if (lo > 9) lo -= 6;");
        e.line("uint32_t r = (" + d + " & 0xF0u) - (" + s + " & 0xF0u) + lo;");
        e.line("if (r > 0x99) {");
        e.line("    cpu_state.x = cpu_state.c = 1;");
        e.line("    r += 0xA0;");
        e.line("} else {");
        e.line("    cpu_state.x = cpu_state.c = 0;");
        e.line("}");
        e.line("cpu_state.v = ((~pre & (r & 0xFFu)) >> 7) & 1;");
    }
    e.line("cpu_state.n = (r >> 7) & 1;");
    e.line("if (r & 0xFFu) cpu_state.z = 0;");
}

// Shifts and rotates of `value` (masked to the size) by `count` into `result`, flags included.
void shift(emitter& e, m68k_kind k, int size, const std::string& value, const std::string& count) {
    const int w = size * 8;
    const char* m = mask_text(size);
    const int top = top_bit(size);
    const uint8_t nzvc = flag_n | flag_z | flag_v | flag_c;
    if ((k == m68k_lsl || k == m68k_lsr || k == m68k_asr) && size != 1 && (e.dead & nzvc) == nzvc) {
        // Only the result and X are read afterwards: the shift without its flags.
        e.line("uint32_t result = " + value + ";");
        // A count of 0 changes neither the result nor X, so X keeps its earlier value. The same
        // case is why effect_of does not list X as written when the count comes from a register.
        e.line("if (" + count + " != 0) {");
        if (k == m68k_lsl) {
            // Counts from the width upward get their own branch, because C++ does not define a
            // 32-bit shift by 32 or more.
            e.line(format("    if (%s < %d) {", count.c_str(), w));
            e.line("        result = (" + value + " << " + count + ") & " + m + ";");
            // X gets the last bit pushed out on the left. For a word 0x8001 shifted by 1 that is
            // bit 15, which is 1, and the result is 0x0002.
            e.line(format("        cpu_state.x = (%s >> (%d - %s)) & 1;", value.c_str(), w, count.c_str()));
            e.line("    } else {");
            e.line("        result = 0;");
            // At exactly the full width the last bit out is bit 0 of the value; beyond it, zeros
            // are being shifted out, so X is 0.
            e.line(format("        cpu_state.x = %s == %d ? %s & 1 : 0;", count.c_str(), w, value.c_str()));
            e.line("    }");
        } else if (k == m68k_lsr) {
            e.line(format("    if (%s < %d) {", count.c_str(), w));
            e.line("        result = " + value + " >> " + count + ";");
            e.line("        cpu_state.x = (" + value + " >> (" + count + " - 1)) & 1;");
            e.line("    } else {");
            e.line("        result = 0;");
            e.line(format("        cpu_state.x = %s == %d ? (%s >> %d) & 1 : 0;", count.c_str(), w,
                          value.c_str(), top));
            e.line("    }");
        } else {
            const char* cast = size == 2 ? "int16_t" : "int32_t";
            e.line(std::string("    const int64_t sv = static_cast<") + cast + ">(" + value + ");");
            e.line(format("    if (%s < %d) {", count.c_str(), w));
            e.line("        result = static_cast<uint32_t>(sv >> " + count + ") & " + m + ";");
            e.line("        cpu_state.x = (" + value + " >> (" + count + " - 1)) & 1;");
            e.line("    } else {");
            // Once the count reaches the width, the sign has filled the whole operand, so the
            // result is all ones or zero and X equals the sign.
            e.line(std::string("        result = sv < 0 ? ") + m + " : 0;");
            e.line("        cpu_state.x = sv < 0;");
            e.line("    }");
        }
        e.line("}");
        return;
    }
    if ((k == m68k_lsl || k == m68k_lsr || k == m68k_asr) && size != 1) {
        const char* name = k == m68k_lsl ? "lsl" : k == m68k_lsr ? "lsr" : "asr";
        e.line(std::string("const uint32_t result = ") + name + bits(size) + "(" + value + ", " + count +
               ");");
        return;
    }
    e.line("uint32_t result = " + value + ";");
    // Covers the operations that never set V. ASL overwrites it further down when something reads
    // it.
    e.line("cpu_state.v = 0;");
    const bool rox = k == m68k_roxl || k == m68k_roxr;
    e.line("if (" + count + " == 0) {");
    // With a count of 0 the rotates through X copy X into C, while the other operations clear C. X
    // itself is untouched in both cases.
    e.line(rox ? "    cpu_state.c = cpu_state.x;" : "    cpu_state.c = 0;");
    e.line("} else {");
    switch (k) {
        case m68k_asl:
        case m68k_lsl:
            // The value is widened to 64 bits, so a count equal to the width is still a valid
            // shift and bit w of t is the last bit pushed out. For byte 0xC1 and a count of 1, t
            // is 0x182: the result is 0x82 and C and X are 1.
            e.line(format("    if (%s <= %d) {", count.c_str(), w));
            e.line("        const uint64_t t = static_cast<uint64_t>(" + value + ") << " + count + ";");
            e.line(std::string("        result = static_cast<uint32_t>(t) & ") + m + ";");
            e.line(format("        cpu_state.c = cpu_state.x = (t >> %d) & 1;", w));
            e.line("    } else {");
            e.line("        result = 0;");
            e.line("        cpu_state.c = cpu_state.x = 0;");
            e.line("    }");
            if (k == m68k_asl && e.live(flag_v)) {
                // V: the top bit changed at some point of the shift.
                e.line(format("    if (%s < %d) {", count.c_str(), w));
                // The mask selects the count + 1 upper bits, which are those that pass through the
                // top position. V is set if they are not all equal. With a byte and a count of 1
                // the mask is 0xC0: 0xC1 gives 0xC0, all ones, so V is 0, while 0x41 gives 0x40,
                // mixed, so V is 1.
                e.line(format(
                    "        const uint32_t top = static_cast<uint32_t>(~(uint64_t{%s} >> (%s + 1))) & %s;",
                    m, count.c_str(), m));
                e.line("        const uint32_t bits = " + value + " & top;");
                e.line("        cpu_state.v = bits != 0 && bits != top;");
                e.line("    } else {");
                // From the full width on, each bit of the value and then zeros pass through the
                // top, so the sign changes at some point unless the value was zero.
                e.line("        cpu_state.v = " + value + " != 0;");
                e.line("    }");
            }
            break;
        case m68k_lsr:
            e.line(format("    if (%s <= %d) {", count.c_str(), w));
            e.line("        cpu_state.c = cpu_state.x = (" + value + " >> (" + count + " - 1)) & 1;");
            e.line("        result = static_cast<uint32_t>(static_cast<uint64_t>(" + value + ") >> " + count +
                   ");");
            e.line("    } else {");
            e.line("        result = 0;");
            e.line("        cpu_state.c = cpu_state.x = 0;");
            e.line("    }");
            break;
        case m68k_asr: {
            const char* cast = size == 1 ? "int8_t" : size == 2 ? "int16_t" : "int32_t";
            e.line(std::string("    const int64_t sv = static_cast<") + cast + ">(" + value + ");");
            e.line(format("    if (%s < %d) {", count.c_str(), w));
            e.line("        cpu_state.c = cpu_state.x = (" + value + " >> (" + count + " - 1)) & 1;");
            e.line("        result = static_cast<uint32_t>(sv >> " + count + ") & " + m + ";");
            e.line("    } else {");
            e.line(std::string("        result = sv < 0 ? ") + m + " : 0;");
            e.line("        cpu_state.c = cpu_state.x = sv < 0;");
            e.line("    }");
            break;
        }
        case m68k_rol:
            e.line(format("    const uint32_t k = %s %% %d;", count.c_str(), w));
            // The test on k avoids a shift by the whole width, which C++ does not define for
            // 32-bit values. A nonzero count that is a multiple of the width leaves the value
            // alone, yet C is still taken from the result. X takes no part in this rotate.
            e.line(format("    if (k) result = ((%s << k) | (%s >> (%d - k))) & %s;", value.c_str(),
                          value.c_str(), w, m));
            e.line("    cpu_state.c = result & 1;");
            break;
        case m68k_ror:
            e.line(format("    const uint32_t k = %s %% %d;", count.c_str(), w));
            e.line(format("    if (k) result = ((%s >> k) | (%s << (%d - k))) & %s;", value.c_str(),
                          value.c_str(), w, m));
            e.line(format("    cpu_state.c = (result >> %d) & 1;", top));
            break;
        default: {
            const bool left = k == m68k_roxl;
            // X takes part as one extra bit, so the rotation repeats after 9, 17 or 33 steps, not
            // after 8, 16 or 32.
            e.line(format("    const uint32_t k = %s %% %d;", count.c_str(), w + 1));
            e.line("    if (k) {");
            // X is placed just above the operand. For byte 0x80 with X clear, ROXL by 1 makes t
            // 0x100: the result is 0 and bit 8 becomes the new X. The long form needs 33 bits,
            // hence the 64-bit local.
            e.line(format("        uint64_t t = static_cast<uint64_t>(cpu_state.x) << %d | %s;", w,
                          value.c_str()));
            if (left)
                e.line(format("        t = ((t << k) | (t >> (%d - k))) & 0x%llXull;", w + 1,
                              static_cast<unsigned long long>((uint64_t{1} << (w + 1)) - 1)));
            else
                e.line(format("        t = ((t >> k) | (t << (%d - k))) & 0x%llXull;", w + 1,
                              static_cast<unsigned long long>((uint64_t{1} << (w + 1)) - 1)));
            e.line(std::string("        result = static_cast<uint32_t>(t) & ") + m + ";");
            e.line(format("        cpu_state.x = (t >> %d) & 1;", w));
            e.line("    }");
            // Stands outside the test on k, so that a full turn, which leaves X as it was, still
            // copies it into C.
            e.line("    cpu_state.c = cpu_state.x;");
            break;
        }
    }
    e.line("}");
    e.nz(size, "result");
}

// Kinds whose work stays in the registers when no operand is in memory. Instructions that use the
// stack or memory by themselves, such as PEA, LINK and MOVEM, are missing on purpose, as are those
// that can raise an exception or leave the routine. Adding such a kind would let its calls run
// before the pending counts are in the clock.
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

// The result feeds the live-flag calculation in emit_routine, and defs also limits which stores
// may be dropped. An entry has to agree with what emit_body writes for that kind, so change the
// two together.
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
            // To an address register, ADDQ and SUBQ leave the flags alone, so the earlier values
            // stay live across them.
            return {0, to_an ? uint8_t(0) : uint8_t(all_flags)};
        case m68k_addx:
        case m68k_subx:
        case m68k_negx:
        case m68k_abcd:
        case m68k_sbcd:
        case m68k_nbcd:
            // X is an input. Z counts as read and not as written because these instructions can
            // clear it but never set it, so the value from before may survive.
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
            // A rotation by 0 or by a full turn leaves X as it was, so X is read and is not
            // promised as written.
            return {flag_x, flag_n | flag_z | flag_v | flag_c};
        case m68k_bchg:
        case m68k_bclr:
        case m68k_bset:
            return {0, flag_z};
        case m68k_move_to_ccr:
            return {0, all_flags};
        // Only their flags use what they read: kept whole, so that the reads stay as they are.
        case m68k_tst:
        case m68k_cmp:
        case m68k_cmpi:
        case m68k_cmpa:
        case m68k_cmpm:
        case m68k_btst:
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
            // With no defs their dead mask is always 0, so their flag code stays complete. Flags
            // live after them also count as live before them: an ADD ahead of a CMP keeps flags
            // that the CMP will overwrite, which is more than needed but correct.
            return {0, 0};
        case m68k_scc:
        case m68k_bcc:
        case m68k_dbcc:
            return {flag_n | flag_z | flag_v | flag_c, 0};
        case m68k_bra:
            return {0, 0};
        default:
            // Exits, exceptions, SR reads and writes, divisions and CHK: everything counts.
            return {all_flags, 0};
    }
}

// Depends on the operand codes for the memory modes standing together, from m68k_ea_ind to
// m68k_ea_pcindex, in the enumeration.
bool memory_operand(uint8_t operand) { return operand >= m68k_ea_ind && operand <= m68k_ea_pcindex; }

// The body of one instruction. Returns true when the next instruction follows.
bool emit_body(emitter& e) {
    const instruction& in = e.in;
    const uint16_t op = in.opcode;
    const m68k_decoded& d = in.d;
    const int size = d.size;
    // m and r describe the ordinary operand field in the low six bits; rx is the second register
    // field in bits 9 to 11.
    const int m = mode_of(op);
    const int r = op & 7;
    const int rx = (op >> 9) & 7;
    const std::string next = address_text(in.next);
    switch (d.kind) {
        case m68k_move: {
            const int dm = dst_mode_of(op);
            // As a MOVE destination, -(An) costs no more than (An), unlike in the operand table,
            // so the destinations have tables of their own. MOVE.L (A0)+,-(A1) takes 4 + 8 + 8 =
            // 20 cycles.
            static constexpr int dst_bw[9] = {0, 0, 4, 4, 4, 8, 10, 8, 12};
            static constexpr int dst_l[9] = {0, 0, 8, 8, 8, 12, 14, 12, 16};
            e.start(4 + ea_time(size, m) + (size == 4 ? dst_l[dm] : dst_bw[dm]));
            e.begin_block();
            // The source comes first, both because its extension words precede the destination's
            // and because its value must be saved before a destination such as (An)+ moves the
            // same register.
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
            // Sets no flags and always fills the whole register: a word source is sign-extended,
            // so 0x8000 becomes 0xFFFF8000.
            e.start(4 + ea_time(size, m));
            e.begin_block();
            e.read(m, r, size, "value");
            e.line(areg(rx) +
                   (size == 2 ? " = static_cast<uint32_t>(static_cast<int16_t>(value));" : " = value;"));
            e.end_block();
            return true;
        case m68k_moveq: {
            // The operand is part of the opcode, so value and flags are worked out here and
            // written as constants. For 0x70FF, v is 0xFFFFFFFF, N is 1 and Z is 0.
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
            // EOR always goes from Dn to the operand in the low bits, so it is kept out of the
            // register form even when its destination is a data register.
            const bool to_register = d.dst == m68k_ea_dn && !(d.kind == m68k_eor);
            if (to_register) {
                if (size == 4)
                    e.start(6 + ea_time(size, m) + (m == 11 && k != alu_cmp ? 2 : 0));
                else
                    e.start(4 + ea_time(size, m));
                e.begin_block();
                e.read(m, r, size, "s");
                alu(e, k, size, "s", dreg(rx));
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
                // The address is computed once and used for both the read and the write, so (An)+
                // and -(An) move the register a single time.
                e.address_of(m, r, size, "address");
                e.line(std::string("const uint32_t d = mem_read") + bits(size) + "(address);");
                alu(e, k, size, dreg(rx), "d");
                e.line(std::string("mem_write") + bits(size) + "(address, r);");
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
            e.ext = in.address + 2;
            // The immediate precedes the operand's own extension words, so it must be taken before
            // address_of is called.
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
            e.start((k == alu_cmp ? (size == 4 ? 12 : 8) : (size == 4 ? 20 : 12)) + ea_time(size, m));
            e.begin_block();
            e.address_of(m, r, size, "address");
            e.line(std::string("const uint32_t d = mem_read") + bits(size) + "(address);");
            alu(e, k, size, s, "d");
            // A comparison ends after the read; a write here would be an extra bus access.
            if (k != alu_cmp) e.line(std::string("mem_write") + bits(size) + "(address, r);");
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
            // The word operand is widened with its sign and the whole address register takes part,
            // even in CMPA.W, which is why the comparison is the 32-bit one.
            const std::string s = size == 2 ? "static_cast<uint32_t>(static_cast<int16_t>(value))" : "value";
            if (d.kind == m68k_adda) e.line(areg(rx) + " += " + s + ";");
            if (d.kind == m68k_suba) e.line(areg(rx) + " -= " + s + ";");
            if (d.kind == m68k_cmpa) e.line("cmp32(" + s + ", " + areg(rx) + ");");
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
                // The full 32 bits change whatever the size says, and no flag is touched.
                e.line(areg(r) + (k == alu_add ? " += " : " -= ") + s + ";");
                e.end_block();
            } else {
                e.start((size == 4 ? 12 : 8) + ea_time(size, m));
                e.begin_block();
                e.address_of(m, r, size, "address");
                e.line(std::string("const uint32_t d = mem_read") + bits(size) + "(address);");
                alu(e, k, size, s, "d");
                e.line(std::string("mem_write") + bits(size) + "(address, r);");
                e.end_block();
            }
            return true;
        }
        case m68k_addx:
        case m68k_subx: {
            const bool add = d.kind == m68k_addx;
            // Bit 3 of the opcode separates the two forms: clear means data registers, set means
            // -(An) for both operands.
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
            // The source is decremented and read before the destination register moves. With the
            // same register twice, the two operands are therefore neighbouring memory cells.
            e.address_of(4, r, size, "src_address");
            e.line(std::string("const uint32_t s = mem_read") + bits(size) + "(src_address);");
            e.address_of(4, rx, size, "address");
            e.line(std::string("const uint32_t d = mem_read") + bits(size) + "(address);");
            addx_subx(e, add, size, "s", "d");
            e.line(std::string("mem_write") + bits(size) + "(address, r);");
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
            // Both registers step upwards, the source first. If they are the same register, the
            // destination is the element after the source.
            e.address_of(3, r, size, "src_address");
            e.line(std::string("const uint32_t s = mem_read") + bits(size) + "(src_address);");
            e.address_of(3, rx, size, "dst_address");
            e.line(std::string("const uint32_t d = mem_read") + bits(size) + "(dst_address);");
            e.line(std::string("cmp") + bits(size) + "(s, d);");
            e.end_block();
            return true;
        case m68k_clr:
            e.start(m == 0 ? (size == 4 ? 6 : 4) : (size == 4 ? 12 : 8) + ea_time(size, m));
            e.begin_block();
            // The flags are constants because the result is always zero. In memory modes a single
            // write is emitted, with no read before it.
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
            auto unary = [&](const std::string& v) {
                if (d.kind == m68k_neg) {
                    // With the helper's order of source, then destination, this computes 0 - v, so
                    // the flags are those of a subtraction from zero.
                    e.line(std::string("const uint32_t r = sub") + bits(size) + "(" + v + ", 0);");
                } else if (d.kind == m68k_negx) {
                    addx_subx(e, false, size, v, "0u");
                } else {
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
            e.address_of(m, r, size, "address");
            e.line(std::string("const uint32_t d = mem_read") + bits(size) + "(address);");
            unary("d");
            e.line(std::string("mem_write") + bits(size) + "(address, r);");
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
            // Subtracts from 0x9A, which is 100 in packed decimal before the low digit is carried
            // over. For 0x25 with X clear, r is 0x75, the decimal complement. For 0x20 it is 0x7A,
            // and the next correction turns the low digit 0xA into a carry, giving 0x80.
            e.line("uint32_t r = (0x9Au - d - cpu_state.x) & 0xFFu;");
            // 0 - 0 - 0: nothing is written.
            e.line("if (r == 0x9A) {");
            e.line("    cpu_state.x = cpu_state.c = 0;");
            e.line("    cpu_state.v = 0;");
            e.line("    cpu_state.n = 1;");
            e.line("} else {");
            if (e.live(flag_v)) e.line("    const uint32_t pre = r;");
            e.line("    if ((r & 0x0Fu) == 0x0A) r = ((r & 0xF0u) + 0x10) & 0xFFu;");
            e.line("    cpu_state.x = cpu_state.c = 1;");
            e.line("    cpu_state.v = ((~pre & r) >> 7) & 1;");
            e.line("    cpu_state.n = (r >> 7) & 1;");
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
                // N and Z are the two flags taken from the old value. When both are dead, their
                // stores are dropped and the local would have no reader, so it is left out too.
                if (e.live(flag_n | flag_z)) e.line("const uint32_t value = " + dreg(r) + " & 0xFFu;");
                // The flags describe the byte as it was before bit 7 is set.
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
            const unsigned c = (op >> 8) & 15;
            // Conditions 0 and 1 are fixed, so plain constants replace the test.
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
            e.line(dreg(r) + " = " + dreg(r) + " >> 16 | " + dreg(r) + " << 16;");
            e.logic_flags(4, dreg(r));
            e.end_block();
            return true;
        case m68k_ext:
            e.start(4);
            e.begin_block();
            if (size == 2) {
                // The byte's sign fills bits 8 to 15 and the upper word is kept. The flags then
                // come from the changed register at word size, with nz masking off that upper
                // half.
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
            // The form bits tell two data registers (0x140), two address registers (0x148) and the
            // mixed pair apart. In the mixed form the data register is the one in bits 9 to 11 and
            // the address register the one in the low bits.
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
            e.address_of(m, r, 4, "address");
            e.line(areg(rx) + " = address;");
            e.end_block();
            return true;
        case m68k_pea:
            e.start(pea_time[m]);
            e.begin_block();
            // The address is saved before the push, so an operand based on A7 uses the stack
            // pointer's earlier value.
            e.address_of(m, r, 4, "address");
            e.line("push32(address);");
            e.end_block();
            return true;
        case m68k_link: {
            const uint32_t disp = static_cast<uint32_t>(static_cast<int16_t>(e.next_ext()));
            e.start(16);
            e.begin_block();
            // LINK A7 pushes the stack pointer as it was before the push.
            e.line("const uint32_t old = " + areg(r) + ";");
            e.line("push32(old);");
            // The frame pointer gets the stack pointer as it is after the push and before the
            // displacement makes room. For A7 itself there is nothing to copy, and the
            // displacement is simply added.
            if (r != 7) e.line(areg(r) + " = cpu_state.a[7];");
            e.line("cpu_state.a[7] += " + hex(disp) + ";");
            e.end_block();
            return true;
        }
        case m68k_unlk:
            e.start(12);
            e.begin_block();
            // The value goes into An last, after A7 has been raised, so that for UNLK A7 the
            // loaded value stays and not the incremented pointer.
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
            // Bytes go to or come from every second address, the most significant first. A long
            // therefore uses address, +2, +4 and +6 and leaves the bytes in between alone.
            e.line("const uint32_t address = " + areg(r) + " + " + hex(disp) + ";");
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
            const uint16_t list = e.next_ext();
            int n = 0;
            // The time depends on how many registers are listed, and the list is known at
            // translation time, so the full count can be written as a constant.
            for (int i = 0; i < 16; i++) n += (list >> i) & 1;
            const int per = size == 4 ? 8 : 4;
            const char* sz = bits(size);
            if (d.src == m68k_opnd_reglist) {
                if (m == 4) {
                    e.start(8 + n * per);
                    e.begin_block();
                    // An stays unchanged until all the writes are done. If An is itself in the
                    // list, its original value is therefore the one stored.
                    e.line("const uint32_t address = " + areg(r) + ";");
                    int offset = 0;
                    for (int i = 0; i < 16; i++) {
                        if (!(list & (1u << i))) continue;
                        // For -(An) the list is reversed, bit 0 standing for A7 and bit 15 for D0.
                        // With the list 0xC000 and longs, D1 goes to address - 4 and then D0 to
                        // address - 8, so memory ends up in ascending register order.
                        const int reg = 15 - i;
                        const std::string v = reg < 8 ? dreg(reg) : areg(reg - 8);
                        if (size == 4) {
                            // Long registers go low word first on the way down.
                            offset -= 4;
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
            static constexpr int base[11] = {0, 0, 12, 12, 0, 16, 18, 16, 20, 16, 18};
            e.start(base[m] + n * per);
            e.begin_block();
            if (m == 3)
                e.line("const uint32_t address = " + areg(r) + ";");
            else
                e.address_of(m, r, size, "address");
            int offset = 0;
            for (int i = 0; i < 16; i++) {
                if (!(list & (1u << i))) continue;
                const std::string v = i < 8 ? dreg(i) : areg(i - 8);
                const std::string read = std::string("mem_read") + sz + format("(address + %d)", offset);
                if (size == 2)
                    e.line(v + " = static_cast<uint32_t>(static_cast<int16_t>(" + read + "));");
                else
                    e.line(v + " = " + read + ";");
                offset += size;
            }
            // Comes after the loads, so that if An is also in the list, the final address replaces
            // the value loaded into it.
            if (m == 3) e.line(areg(r) + format(" = address + %d;", offset));
            e.end_block();
            return true;
        }
        case m68k_mulu:
        case m68k_muls:
            e.start(38 + ea_time(2, m));
            e.begin_block();
            e.read(m, r, 2, "s");
            if (d.kind == m68k_mulu)
                e.line(dreg(rx) + " = (" + dreg(rx) + " & 0xFFFFu) * s;");
            else
                e.line(dreg(rx) + " = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(" +
                       dreg(rx) + ")) * static_cast<int16_t>(s));");
            // N and Z cover the full 32-bit product; V and C are cleared.
            e.logic_flags(4, dreg(rx));
            e.end_block();
            return true;
        case m68k_divu:
            e.start(140 + ea_time(2, m));
            e.begin_block();
            e.read(m, r, 2, "s");
            // divu16 works on the register in place. When it returns false, the zero-divide
            // exception, vector 5, is raised with the address of the following instruction, and
            // the rest of the routine is skipped.
            e.line("if (!divu16(s, &" + dreg(rx) + ")) {");
            e.line("    raise_exception(5, " + next + ");");
            e.line("    return;");
            e.line("}");
            e.end_block();
            return true;
        case m68k_divs:
            e.start(158 + ea_time(2, m));
            e.begin_block();
            e.read(m, r, 2, "s");
            e.line("const int64_t divisor = static_cast<int16_t>(s);");
            // The test must precede the division, which C++ does not define for a zero divisor.
            e.line("if (divisor == 0) {");
            e.line("    raise_exception(5, " + next + ");");
            e.line("    return;");
            e.line("}");
            e.line("const int64_t dividend = static_cast<int32_t>(" + dreg(rx) + ");");
            // The 64-bit operands let 0x80000000 / -1 be computed without overflowing in the
            // generated code.
            e.line("const int64_t q = dividend / divisor;");
            e.line("const int64_t rem = dividend % divisor;");
            // 0x80000000 / -1 does not fit in 16 bits either: it overflows like every other such quotient.
            e.line("if (q < -32768 || q > 32767) {");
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
            e.line("cpu_state.z = value == 0;");
            e.line("cpu_state.v = 0;");
            e.line("cpu_state.c = 0;");
            // Both values are signed words, and a value equal to the bound passes. N is written
            // just when the trap is taken, and tells a negative value from one that is too large.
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
            // The bit number's word comes before the operand's extension words, so it is taken
            // here, ahead of either operand path.
            const uint32_t bitno = dynamic ? 0 : e.next_ext();
            if (m == 0) {
                static constexpr int dyn[4] = {6, 8, 10, 8};
                static constexpr int stat[4] = {10, 12, 14, 12};
                e.start(dynamic ? dyn[k] : stat[k]);
                e.begin_block();
                // On a register the bit number counts modulo 32; in memory the operand is a byte
                // and it counts modulo 8. Bit number 9 thus means bit 9 of a register but bit 1 of
                // a byte.
                e.line(dynamic ? "const uint32_t bit = 1u << (" + dreg(rx) + " & 31);"
                               : "const uint32_t bit = " + hex(1u << (bitno & 31)) + ";");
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
            if (k == 0) {
                e.read(m, r, 1, "value");
                e.line("cpu_state.z = (value & bit) == 0;");
            } else {
                e.address_of(m, r, 1, "address");
                e.line("const uint32_t value = mem_read8(address);");
                // Z reports the bit as it was before the change.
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
            // The memory form has no source operand: it works on a word and shifts by exactly one.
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
                e.start(base);
                e.begin_block();
                e.line("const uint32_t count = " + dreg(rx) + " & 63;");
                // Two cycles per step are added at run time. A word shift with 5 in the count
                // register takes 6 + 10 = 16 cycles, the same total the immediate form gets as a
                // constant.
                e.line("cpu_clock.cycles += 2 * count;");
            } else {
                e.start(base + 2 * d.quick);
                e.begin_block();
                e.line(format("const uint32_t count = %d;", d.quick));
            }
            e.line("const uint32_t value = " + dreg(r) +
                   (size == 4 ? "" : std::string(" & ") + mask_text(size)) + ";");
            shift(e, d.kind, size, "value", "count");
            e.set_dn(size, r, "result");
            e.end_block();
            return true;
        }
        case m68k_move_from_sr:
            e.start(m == 0 ? 6 : 8 + ea_time(2, m));
            e.begin_block();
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
            // Comes before pack_sr is read or set_sr is called, so user mode leaves the status
            // register as it was.
            e.privilege_check();
            e.line(std::string("set_sr(static_cast<uint16_t>(pack_sr()") + o + hex(imm) + "));");
            // Writing SR can change the processor mode and the interrupt mask, so the routine ends
            // here and control resumes from pc.
            e.exit_to(next, 8);
            e.end_block();
            return false;
        }
        case m68k_move_to_sr:
            e.start(12 + ea_time(2, m));
            e.begin_block();
            // Precedes the operand read, so in user mode no bus access takes place and (An)+ does
            // not move.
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
            // Past the check the processor is in supervisor mode, so the other stack pointer is
            // the user's.
            if (d.dst == m68k_opnd_usp)
                e.line("cpu_state.other_sp = " + areg(r) + ";");
            else
                e.line(areg(r) + " = cpu_state.other_sp;");
            e.end_block();
            return true;
        case m68k_nop:
            e.start(4);
            return true;
        case m68k_trap:
            e.start(4);
            e.begin_block();
            // TRAP #n uses vector 32 + n, so TRAP #3 raises 35, and execution is to go on after
            // the instruction.
            e.line(format("raise_exception(%d, ", 32 + (op & 15)) + next + ");");
            e.line("return;");
            e.end_block();
            return false;
        case m68k_trapv:
            e.start(4);
            e.begin_block();
            e.line("if (cpu_state.v) {");
            e.line("    raise_exception(7, " + next + ");");
            e.line("    return;");
            e.line("}");
            e.end_block();
            return true;
        case m68k_illegal:
        case m68k_line_a:
        case m68k_line_f: {
            const int vector = d.kind == m68k_illegal ? 4 : d.kind == m68k_line_a ? 10 : 11;
            e.start(d.kind == m68k_illegal ? 0 : 4);
            e.begin_block();
            // These get the address of the instruction itself and not of the next, so a handler
            // can look at the opcode that caused the exception.
            e.line(format("raise_exception(%d, ", vector) + address_text(in.address) + ");");
            e.line("return;");
            e.end_block();
            return false;
        }
        case m68k_rts:
            e.start(16);
            e.begin_block();
            e.line("cpu_state.pc = pop32();");
            e.line("return;");
            e.end_block();
            return false;
        case m68k_rtr:
            e.start(20);
            e.begin_block();
            // Takes the condition codes from the stacked word first, then the return address, so
            // A7 rises by 6 in total.
            e.line("const uint32_t ccr = mem_read16(cpu_state.a[7]);");
            e.line("cpu_state.a[7] += 2;");
            e.line("const uint32_t pc = pop32();");
            e.line("set_ccr(ccr);");
            e.exit_to("pc", 8);
            e.end_block();
            return false;
        case m68k_rte:
            e.start(20);
            e.begin_block();
            e.privilege_check();
            e.line("const uint32_t sr = mem_read16(cpu_state.a[7]);");
            e.line("cpu_state.a[7] += 2;");
            e.line("cpu_state.pc = pop32();");
            // SR must be restored after both values have been popped: returning to user mode
            // changes which stack A7 stands for, and pc has to come from the supervisor stack.
            e.line("set_sr(static_cast<uint16_t>(sr));");
            e.line("return;");
            e.end_block();
            return false;
        case m68k_jmp:
        case m68k_jsr: {
            const bool call = d.kind == m68k_jsr;
            e.start(call ? jsr_time[m] : jmp_time[m]);
            const flow f = flow_of(in);
            // A followed jump stays inside the routine when its target is there. A call always
            // leaves the function, with the return address on the emulated stack.
            if (!call && f.followed) {
                // JMP d16(PC) goes as BRA does.
                e.transfer(f.target, in.address, true, 4);
                return false;
            }
            e.begin_block();
            if (f.has_target) {
                if (call) e.line("push32(" + next + ");");
                e.exit_to(address_text(f.target), 8);
            } else {
                // Computed before the return address is pushed, so a JSR through A7 uses the stack
                // pointer from before the push.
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
            // Counts the instruction and writes out everything pending before the if, leaving the
            // cycles open because they depend on the outcome.
            e.start(0);
            e.outer(std::string("if (") + cond_text((op >> 8) & 15) + ") {");
            // Must stand ahead of transfer, whose time check compares the clock and has to include
            // this branch.
            e.out += "        cpu_clock.cycles += 10;\n";
            e.transfer(f.target, in.address, true, 8);
            e.outer("}");
            // The untaken cost, 8 for the short form and 12 for the word form, stays pending. The
            // taken path has already left by then, so it is never charged both.
            e.pending_cycles += d.size == 1 ? 8 : 12;
            return true;
        }
        case m68k_dbcc: {
            const flow f = flow_of(in);
            const unsigned c = (op >> 8) & 15;
            e.start(0);
            // With the condition always true, the loop ends at once: the counter is not touched
            // and the fixed cost can wait with the pending counts.
            if (c == 0) {
                e.pending_cycles += 12;
                return true;
            }
            const std::string counter = dreg(r);
            std::string pad = "        ";
            // Condition 1 is always false, so that form needs no test and goes straight to the
            // counter.
            if (c != 1) {
                e.outer(std::string("if (") + cond_text(c) + ") {");
                e.outer("    cpu_clock.cycles += 12;");
                e.outer("} else {");
            } else {
                e.outer("{");
            }
            // Only the low word counts down, and the upper half of the register is kept. A counter
            // of 0 becomes 0xFFFF, which ends the loop, so a start value of 4 passes the loop body
            // five times.
            e.out += pad + "const uint32_t low = (" + counter + " - 1) & 0xFFFFu;\n";
            e.out += pad + counter + " = (" + counter + " & 0xFFFF0000u) | low;\n";
            e.out += pad + "if (low != 0xFFFF) {\n";
            e.out += pad + "    cpu_clock.cycles += 10;\n";
            e.transfer(f.target, in.address, true, static_cast<int>(pad.size()) + 4);
            e.out += pad + "}\n";
            // Reached when the counter has run out, since the looping path has left above. The
            // three outcomes cost 12, 10 and 14 cycles.
            e.out += pad + "cpu_clock.cycles += 14;\n";
            e.outer("}");
            return true;
        }
        default:
            // STOP and RESET are never translated; the routine ends before them.
            e.exit_to(address_text(in.address), 4);
            return false;
    }
}

// Must run before emit_body: it points the extension cursor at the word after the opcode and
// decides whether the counts may wait. It leaves dead alone, which the caller has to set.
void emit_one(emitter& e, const instruction& in) {
    e.in = in;
    e.ext = in.address + 2;
    const m68k_decoded& d = in.d;
    e.pure = pure_kind(d.kind) && !memory_operand(d.src) && !memory_operand(d.dst);
    // LEA names a memory operand but just computes its address, so the operand test is overruled.
    if (d.kind == m68k_lea) e.pure = true;
    e.outer("// " + format("%06X  ", in.address) + disassemble(in.address));
}

}  // namespace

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
        if (f.has_target && f.followed && r.code.count(f.target)) arrivals.insert(f.target);
        const bool adjacent = i + 1 < order.size() && order[i + 1] == in.next;
        if (f.falls_through && !adjacent && r.code.count(in.next)) arrivals.insert(in.next);
    }

    // Flags live after each instruction: everything at an exit or a time check, else what the
    // successors read before they write it.
    std::map<uint32_t, uint8_t> live_in, live_out;
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = order.size(); i-- > 0;) {
            const instruction in = decode_at(order[i]);
            const flow f = flow_of(in);
            const flag_effect fx = effect_of(in);
            uint8_t out = 0;
            const bool is_branch = in.d.kind == m68k_bcc || in.d.kind == m68k_dbcc || in.d.kind == m68k_bra ||
                                   (in.d.kind == m68k_jmp && f.followed);
            if (f.falls_through && fx.uses != all_flags)
                out |= r.code.count(in.next) ? live_in[in.next] : uint8_t(all_flags);
            if (is_branch) {
                const uint32_t t = f.target;
                // Repeats the condition for the time check in transfer. A checked branch may leave
                // the routine with the flags visible to others, so they must all be right; if the
                // two conditions drifted apart, needed stores would be dropped.
                const bool checked = e.own(t) ? t <= in.address : e.foreign(t);
                out |= (r.code.count(t) && !checked) ? live_in[t] : uint8_t(all_flags);
            }
            if (fx.uses == all_flags) out = all_flags;
            // An ADD followed by MOVEQ and RTS shows the effect: RTS needs all flags, MOVEQ writes
            // N, Z, V and C, so just X is live before it, and the ADD stores X alone.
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
        e.out.clear();
        // A store may go if the instruction always writes the flag and nothing reads that value.
        // Must be set before emit_body, which drops lines as it writes them.
        e.dead = static_cast<uint8_t>(effect_of(in).defs & ~live_out[in.address]);
        emit_one(e, in);
        const bool falls = emit_body(e);
        const bool next_adjacent = i + 1 < order.size() && order[i + 1] == in.next;
        if (falls) {
            if (next_adjacent && r.code.count(in.next)) {
                // Plain neighbours let the counts run on into the next instruction; a place where
                // another path arrives needs them settled first.
                if (arrivals.count(in.next)) e.flush();
            } else {
                e.flush();
                // The next instruction is not the next one printed, so a goto or an exit is
                // needed. The counts come first, as nothing after that jump is run, and
                // fall-through gets no time check.
                e.transfer(in.next, in.address, false, 4);
            }
        } else {
            e.flush();
        }
        // Kept in pieces because the set of labels is complete only when all instructions have
        // been emitted.
        chunks.emplace_back(in.address, e.out);
    }

    std::string text;
    text += "// Entry points:";
    for (uint32_t a : r.entries) text += format(" %06X", a);
    text += "\n";
    text += format("void r_%06X() {\n", r.first);
    // With one entry the function just checks pc and runs into the code, with a goto when the
    // first printed instruction is not the entry. With several, a switch on pc picks the label.
    if (r.entries.size() == 1) {
        text += format("    if (cpu_state.pc != %s) fatal_bad_entry(cpu_state.pc);\n",
                       address_text(r.first).c_str());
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
    // When the text can run straight into its single entry, no label is forced for it; it still
    // gets one if some branch goes there.
    if (r.entries.size() > 1 || order.empty() || order.front() != r.first)
        labels.insert(r.entries.begin(), r.entries.end());
    for (const auto& [address, body] : chunks) {
        if (labels.count(address)) text += label(address) + ":\n";
        text += body;
    }
    text += "}\n";
    return text;
}

// Builds a function for one instruction with an empty code set and an empty plan, so a branch
// always ends in an exit that sets pc. With no code around it to analyse, dead stays 0 and each
// flag store is kept. The generated function does not check pc on entry.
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
        // Must come before exit_to, or the additions would follow the return and never run.
        e.flush();
        e.exit_to(address_text(in.next), 4);
    } else {
        e.flush();
    }
    return "void " + name + "() {\n" + e.out + "}\n";
}
