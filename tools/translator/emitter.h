// The emitter that the units writing routines share: text helpers, the 68000 timing tables, and the
// routine being written with its counts, exits and operand forms.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include "tools/translator/translator.h"

namespace emit {

inline std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* fmt, ...) {
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

inline std::string hex(uint32_t v) { return format("0x%Xu", v); }
inline std::string address_text(uint32_t v) {
    return v > 0xFFFFFF ? format("0x%08Xu", v) : format("0x%06Xu", v);
}
inline std::string label(uint32_t a) { return format("l_%06X", a); }

inline const char* mask_text(int size) { return size == 1 ? "0xFFu" : size == 2 ? "0xFFFFu" : "0xFFFFFFFFu"; }
inline int top_bit(int size) { return size * 8 - 1; }
inline const char* bits(int size) { return size == 1 ? "8" : size == 2 ? "16" : "32"; }
inline std::string dreg(int r) { return format("cpu_state.d[%d]", r); }
inline std::string areg(int r) { return format("cpu_state.a[%d]", r); }

// Execution-time part of an effective address by mode 0-11 (byte/word, long).
inline constexpr int ea_time_bw[12] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
inline constexpr int ea_time_l[12] = {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
inline int ea_time(int size, int mode) { return size == 4 ? ea_time_l[mode] : ea_time_bw[mode]; }
inline constexpr int lea_time[11] = {0, 0, 4, 0, 0, 8, 12, 8, 12, 8, 12};
inline constexpr int pea_time[11] = {0, 0, 12, 0, 0, 16, 20, 16, 20, 16, 20};
inline constexpr int jmp_time[11] = {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14};
inline constexpr int jsr_time[11] = {0, 0, 16, 0, 0, 18, 22, 18, 20, 18, 22};

inline const char* cond_text(unsigned c) {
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

inline int mode_of(uint16_t op) {
    const int m = (op >> 3) & 7;
    return m == 7 ? 7 + (op & 7) : m;
}
inline int dst_mode_of(uint16_t op) {
    const int m = (op >> 6) & 7;
    return m == 7 ? 7 + ((op >> 9) & 7) : m;
}

enum : uint8_t { flag_c = 1, flag_v = 2, flag_z = 4, flag_n = 8, flag_x = 16, all_flags = 31 };

inline uint8_t flag_bit(char f) {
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

struct emitter {
    const routine_plan* r = nullptr;  // null for a single-instruction routine
    const code_plan* plan = nullptr;
    std::string out;
    std::set<uint32_t> used_labels;
    int pending_cycles = 0;
    int pending_insns = 0;
    bool pure = false;  // no bus access, no call: the counts may wait
    instruction in;
    uint32_t ext = 0;  // address of the next extension word

    uint8_t dead = 0;  // flags this instruction defines that nothing reads before they are defined again

    void line(const std::string& s) {
        if (dead && dead_store(s)) return;
        out += "        " + s + "\n";
    }
    // A store of flags that are all dead: "cpu_state.n = ...;" or "cpu_state.c = cpu_state.x = ...;".
    bool dead_store(const std::string& text) const {
        size_t p = text.find_first_not_of(' ');
        uint8_t stored = 0;
        while (text.compare(p, 10, "cpu_state.") == 0 && p + 13 <= text.size() &&
               text.compare(p + 11, 3, " = ") == 0) {
            const uint8_t f = flag_bit(text[p + 10]);
            if (!f) return false;
            stored |= f;
            p += 14;
        }
        return stored && (stored & ~dead) == 0;
    }
    void outer(const std::string& s) { out += "    " + s + "\n"; }
    // Whether a flag this instruction defines is read before it is defined again.
    bool live(uint8_t flags) const { return (flags & ~dead) != 0; }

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

    uint16_t next_ext() {
        uint16_t w = 0;
        code_word(ext, &w);
        ext += 2;
        return w;
    }
    uint32_t next_ext32() {
        const uint32_t hi = next_ext();
        return hi << 16 | next_ext();
    }

    bool own(uint32_t t) const {
        auto it = plan->owner.find(t);
        return it != plan->owner.end() && it->second == r->first;
    }
    bool foreign(uint32_t t) const {
        auto it = plan->owner.find(t);
        return it != plan->owner.end() && it->second != r->first;
    }
    bool in_code(uint32_t t) const { return r && r->code.count(t); }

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
    std::string index_text(uint16_t w);
    // Statements computing a memory operand's address into `name` (modes 2-10); moves An for (An)+
    // and -(An) as the interpreter does.
    std::string address_of(int mode, int reg, int size, const std::string& name);
    uint32_t immediate(int size);
    // Reads an operand into a local named `name`.
    std::string read(int mode, int reg, int size, const std::string& name);
    void set_dn(int size, int reg, const std::string& value);
    void write(int mode, int reg, int size, const std::string& value, const std::string& name);
    void nz(int size, const std::string& v);
    void logic_flags(int size, const std::string& v);

    void begin_block() { outer("{"); }
    void end_block() { outer("}"); }

    // The exception taken when `condition` holds at run time; the routine returns after it.
    void raise_if(const std::string& condition, int vector, const std::string& return_pc) {
        line("if (" + condition + ") {");
        line(format("    raise_exception(%d, ", vector) + return_pc + ");");
        line("    return;");
        line("}");
    }
    // A privileged instruction in user mode: the interpreter raises the privilege violation.
    void privilege_check() { raise_if("!cpu_state.s", 8, address_text(in.address)); }
    // The first half of a read-modify-write: the operand's address into `address`, its value into `d`.
    void read_for_update(int mode, int reg, int size) {
        address_of(mode, reg, size, "address");
        line(std::string("const uint32_t d = mem_read") + bits(size) + "(address);");
    }
    // The second half: the result `r` written back.
    void write_back(int size) { line(std::string("mem_write") + bits(size) + "(address, r);"); }
};

// ---- arithmetic, logic, BCD and shifts (emit_arith.cpp) ----

// ADD, SUB, AND, OR, EOR, CMP of two values at a size into `r` (the result), with their flags.
enum alu_op { alu_add, alu_sub, alu_and, alu_or, alu_eor, alu_cmp };

alu_op alu_of(m68k_kind k);
void alu(emitter& e, alu_op k, int size, const std::string& s, const std::string& d);
void addx_subx(emitter& e, bool add, int size, const std::string& s, const std::string& d);
void bcd(emitter& e, bool add, const std::string& s, const std::string& d);
// Shifts and rotates of `value` (masked to the size) by `count` into `result`, flags included.
void shift(emitter& e, m68k_kind k, int size, const std::string& value, const std::string& count);

// ---- instructions ----

// The data instructions (emit_data.cpp); the rest goes through emit_body (emit_flow.cpp). Both return
// true when the next instruction follows.
bool emit_data(emitter& e);
bool emit_body(emitter& e);

}  // namespace emit
