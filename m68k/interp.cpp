// The 68000 interpreter: one handler per opcode word, chosen once from the decoder's answer.
#include "m68k/interp.h"

#include "m68k/decode.h"

namespace {

using handler = void (*)(uint32_t op);

// R[0-7] D0-D7, R[8-15] A0-A7; R[15] is the active stack pointer.
uint32_t R[16];
uint32_t other_sp;  // USP while S is 1, SSP while S is 0
uint32_t pc;        // address of the next word to fetch
uint32_t ppc;       // address of the instruction being executed
uint32_t fx, fn, fz, fv, fc, fs, ft, fmask;
int irq_level;
int stopped;
int end_flag;
int cyc;
bool table_built;
handler table[65536];

// ---- bus ----

inline uint32_t fetch16() {
    uint32_t v = cb_fetch16(pc & 0xFFFFFF) & 0xFFFF;
    pc += 2;
    return v;
}
inline uint32_t fetch32() {
    uint32_t v = cb_fetch32(pc & 0xFFFFFF);
    pc += 4;
    return v;
}

template <int S>
inline uint32_t rd(uint32_t a) {
    a &= 0xFFFFFF;
    if constexpr (S == 1) return cb_read8(a) & 0xFF;
    if constexpr (S == 2) return cb_read16(a) & 0xFFFF;
    if constexpr (S == 4) return cb_read32(a);
}
template <int S>
inline uint32_t rd_pcrel(uint32_t a) {
    a &= 0xFFFFFF;
    if constexpr (S == 1) return cb_read_pcrel8(a) & 0xFF;
    if constexpr (S == 2) return cb_read_pcrel16(a) & 0xFFFF;
    if constexpr (S == 4) return cb_read_pcrel32(a);
}
template <int S>
inline void wr(uint32_t a, uint32_t v) {
    a &= 0xFFFFFF;
    if constexpr (S == 1) cb_write8(a, v & 0xFF);
    if constexpr (S == 2) cb_write16(a, v & 0xFFFF);
    if constexpr (S == 4) cb_write32(a, v);
}

// ---- sizes and flags ----

template <int S>
constexpr uint32_t mask_of = S == 1   ? 0xFFu
                             : S == 2 ? 0xFFFFu
                                      : 0xFFFFFFFFu;
template <int S>
constexpr int top_bit = S * 8 - 1;

template <int S>
inline uint32_t msb(uint32_t v) {
    return (v >> top_bit<S>)&1;
}
template <int S>
inline void set_nz(uint32_t r) {
    fn = msb<S>(r);
    fz = (r & mask_of<S>) == 0;
}
template <int S>
inline void set_logic(uint32_t r) {
    set_nz<S>(r);
    fv = 0;
    fc = 0;
}
template <int S>
inline int32_t sext(uint32_t v) {
    if constexpr (S == 1) return int8_t(v);
    if constexpr (S == 2) return int16_t(v);
    return int32_t(v);
}
template <int S>
inline void set_dn(int r, uint32_t v) {
    R[r] = (R[r] & ~mask_of<S>) | (v & mask_of<S>);
}

uint32_t get_sr() {
    return (ft << 15) | (fs << 13) | (fmask << 8) | (fx << 4) | (fn << 3) | (fz << 2) | (fv << 1) | fc;
}
void set_ccr(uint32_t v) {
    fx = (v >> 4) & 1;
    fn = (v >> 3) & 1;
    fz = (v >> 2) & 1;
    fv = (v >> 1) & 1;
    fc = v & 1;
}
// A whole-SR write by an instruction: exchanges the stack pointers when S changes.
void set_sr(uint32_t v) {
    uint32_t s = (v >> 13) & 1;
    if (s != fs) {
        uint32_t t = R[15];
        R[15] = other_sp;
        other_sp = t;
        fs = s;
    }
    ft = (v >> 15) & 1;
    fmask = (v >> 8) & 7;
    set_ccr(v);
}

bool cond(unsigned c) {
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

// ---- exceptions and interrupts ----

void exception(unsigned vector, uint32_t return_pc) {
    uint32_t old = get_sr();
    if (!fs) {
        uint32_t t = R[15];
        R[15] = other_sp;
        other_sp = t;
        fs = 1;
    }
    ft = 0;
    R[15] -= 4;
    wr<4>(R[15], return_pc);
    R[15] -= 2;
    wr<2>(R[15], old);
    pc = rd<4>(vector * 4);
}

void check_irq() {
    if (irq_level > int(fmask)) {
        int level = irq_level;
        exception(24 + level, pc);
        fmask = level;
        stopped = 0;
        irq_level = 0;
        cyc += 44;
    }
}

// ---- effective addresses ----

// Execution-time part of an effective address, by mode 0-11, for byte/word and for long.
constexpr int ea_time_bw[12] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
constexpr int ea_time_l[12] = {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
template <int S>
inline int ea_time(int m) {
    return S == 4 ? ea_time_l[m] : ea_time_bw[m];
}

inline int mode_of(uint32_t op) {
    int m = (op >> 3) & 7;
    return m == 7 ? 7 + (op & 7) : m;
}
inline int dst_mode_of(uint32_t op) {
    int m = (op >> 6) & 7;
    return m == 7 ? 7 + ((op >> 9) & 7) : m;
}

inline uint32_t index_ea(uint32_t base) {
    uint32_t ext = fetch16();
    uint32_t x = R[ext >> 12];
    if (!(ext & 0x800)) x = uint32_t(int32_t(int16_t(x)));
    return base + uint32_t(int32_t(int8_t(ext))) + x;
}

// Address of a memory operand (modes 2-10); moves An for (An)+ and -(An).
template <int S>
uint32_t ea_addr(int m, int r) {
    constexpr uint32_t step = S;
    switch (m) {
        case 2:
            return R[8 + r];
        case 3: {
            uint32_t a = R[8 + r];
            R[8 + r] += (S == 1 && r == 7) ? 2 : step;
            return a;
        }
        case 4:
            R[8 + r] -= (S == 1 && r == 7) ? 2 : step;
            return R[8 + r];
        case 5:
            return R[8 + r] + uint32_t(int32_t(int16_t(fetch16())));
        case 6:
            return index_ea(R[8 + r]);
        case 7:
            return uint32_t(int32_t(int16_t(fetch16())));
        case 8:
            return fetch32();
        case 9: {
            uint32_t base = pc;
            return base + uint32_t(int32_t(int16_t(fetch16())));
        }
        default:
            return index_ea(pc);
    }
}

template <int S>
uint32_t read_imm() {
    if constexpr (S == 1) return fetch16() & 0xFF;
    if constexpr (S == 2) return fetch16();
    return fetch32();
}

template <int S>
uint32_t read_ea(int m, int r) {
    switch (m) {
        case 0:
            return R[r] & mask_of<S>;
        case 1:
            return R[8 + r] & mask_of<S>;
        case 9:
        case 10:
            return rd_pcrel<S>(ea_addr<S>(m, r));
        case 11:
            return read_imm<S>();
        default:
            return rd<S>(ea_addr<S>(m, r));
    }
}

template <int S>
void write_ea(int m, int r, uint32_t v) {
    if (m == 0)
        set_dn<S>(r, v);
    else
        wr<S>(ea_addr<S>(m, r), v);
}

// ---- arithmetic with flags ----

template <int S>
uint32_t do_add(uint32_t s, uint32_t d) {
    uint64_t r64 = uint64_t(s & mask_of<S>) + (d & mask_of<S>);
    uint32_t r = uint32_t(r64) & mask_of<S>;
    fc = fx = uint32_t(r64 >> (S * 8)) & 1;
    fv = msb<S>((s ^ r) & (d ^ r));
    set_nz<S>(r);
    return r;
}
template <int S>
uint32_t do_sub(uint32_t s, uint32_t d) {
    s &= mask_of<S>;
    d &= mask_of<S>;
    uint32_t r = (d - s) & mask_of<S>;
    fc = fx = s > d;
    fv = msb<S>((s ^ d) & (d ^ r));
    set_nz<S>(r);
    return r;
}
template <int S>
void do_cmp(uint32_t s, uint32_t d) {
    s &= mask_of<S>;
    d &= mask_of<S>;
    uint32_t r = (d - s) & mask_of<S>;
    fc = s > d;
    fv = msb<S>((s ^ d) & (d ^ r));
    set_nz<S>(r);
}
template <int S>
uint32_t do_addx(uint32_t s, uint32_t d) {
    uint64_t r64 = uint64_t(s & mask_of<S>) + (d & mask_of<S>)+fx;
    uint32_t r = uint32_t(r64) & mask_of<S>;
    fc = fx = uint32_t(r64 >> (S * 8)) & 1;
    fv = msb<S>((s ^ r) & (d ^ r));
    fn = msb<S>(r);
    if (r) fz = 0;
    return r;
}
template <int S>
uint32_t do_subx(uint32_t s, uint32_t d) {
    s &= mask_of<S>;
    d &= mask_of<S>;
    uint32_t r = (d - s - fx) & mask_of<S>;
    fc = fx = uint64_t(s) + fx > d;
    fv = msb<S>((s ^ d) & (d ^ r));
    fn = msb<S>(r);
    if (r) fz = 0;
    return r;
}

uint32_t do_abcd(uint32_t s, uint32_t d) {
    uint32_t lo = (d & 0x0F) + (s & 0x0F) + fx;
    uint32_t pre = lo;
    if (lo > 9) lo += 6;
    uint32_t r = (d & 0xF0) + (s & 0xF0) + lo;
    if (r > 0x99) {
        fx = fc = 1;
        r -= 0xA0;
    } else {
        fx = fc = 0;
    }
    fv = ((~pre & r) >> 7) & 1;
    fn = (r >> 7) & 1;
    if (r & 0xFF) fz = 0;
    return r & 0xFF;
}
uint32_t do_sbcd(uint32_t s, uint32_t d) {
    uint32_t lo = (d & 0x0F) - (s & 0x0F) - fx;
    uint32_t pre = lo;
    if (lo > 9) lo -= 6;
    uint32_t r = (d & 0xF0) - (s & 0xF0) + lo;
    if (r > 0x99) {
        fx = fc = 1;
        r += 0xA0;
    } else {
        fx = fc = 0;
    }
    fv = ((~pre & (r & 0xFF)) >> 7) & 1;
    fn = (r >> 7) & 1;
    if (r & 0xFF) fz = 0;
    return r & 0xFF;
}

// ---- handlers ----

void op_illegal(uint32_t) {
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
    if (fs) return true;
    exception(8, ppc);
    cyc += 34;
    return false;
}

template <int S>
void op_move(uint32_t op) {
    int sm = mode_of(op), sr = op & 7;
    int dm = dst_mode_of(op), dr = (op >> 9) & 7;
    uint32_t v = read_ea<S>(sm, sr);
    set_logic<S>(v);
    static constexpr int dst_bw[9] = {0, 0, 4, 4, 4, 8, 10, 8, 12};
    static constexpr int dst_l[9] = {0, 0, 8, 8, 8, 12, 14, 12, 16};
    cyc += 4 + ea_time<S>(sm) + (S == 4 ? dst_l[dm] : dst_bw[dm]);
    if (dm == 0) {
        set_dn<S>(dr, v);
    } else if (S == 4 && dm == 4) {
        // MOVE.L to -(An) writes the low word first.
        R[8 + dr] -= 4;
        uint32_t a = R[8 + dr];
        wr<2>(a + 2, v);
        wr<2>(a, v >> 16);
    } else {
        wr<S>(ea_addr<S>(dm, dr), v);
    }
}

template <int S>
void op_movea(uint32_t op) {
    int sm = mode_of(op);
    uint32_t v = read_ea<S>(sm, op & 7);
    R[8 + ((op >> 9) & 7)] = S == 2 ? uint32_t(int32_t(int16_t(v))) : v;
    cyc += 4 + ea_time<S>(sm);
}

void op_moveq(uint32_t op) {
    uint32_t v = uint32_t(int32_t(int8_t(op)));
    R[(op >> 9) & 7] = v;
    set_logic<4>(v);
    cyc += 4;
}

// ADD, SUB, AND, OR, EOR, CMP in their register and memory forms; K selects the operation.
enum alu_kind { alu_add, alu_sub, alu_and, alu_or, alu_eor, alu_cmp };

template <int K, int S>
inline uint32_t alu(uint32_t s, uint32_t d) {
    if constexpr (K == alu_add) return do_add<S>(s, d);
    if constexpr (K == alu_sub) return do_sub<S>(s, d);
    if constexpr (K == alu_cmp) {
        do_cmp<S>(s, d);
        return d;
    }
    uint32_t r = K == alu_and ? (s & d) : K == alu_or ? (s | d) : (s ^ d);
    set_logic<S>(r);
    return r;
}

// <ea>,Dn
template <int K, int S>
void op_alu_er(uint32_t op) {
    int m = mode_of(op);
    uint32_t s = read_ea<S>(m, op & 7);
    int dn = (op >> 9) & 7;
    uint32_t r = alu<K, S>(s, R[dn]);
    if (K != alu_cmp) set_dn<S>(dn, r);
    if (S == 4)
        // A register source counts 6 here; the immediate keeps its extra 2.
        cyc += 6 + ea_time<S>(m) + (m == 11 && K != alu_cmp ? 2 : 0);
    else
        cyc += 4 + ea_time<S>(m);
}

// Dn,<ea>: read-modify-write of memory (EOR also to Dn)
template <int K, int S>
void op_alu_re(uint32_t op) {
    int m = mode_of(op), r = op & 7;
    uint32_t s = R[(op >> 9) & 7];
    if (m == 0) {
        set_dn<S>(r, alu<K, S>(s, R[r]));
        cyc += S == 4 ? 8 : 4;
        return;
    }
    uint32_t a = ea_addr<S>(m, r);
    uint32_t d = rd<S>(a);
    wr<S>(a, alu<K, S>(s, d));
    cyc += (S == 4 ? 12 : 8) + ea_time<S>(m);
}

// #imm,<ea>
template <int K, int S>
void op_alu_imm(uint32_t op) {
    uint32_t s = read_imm<S>();
    int m = mode_of(op), r = op & 7;
    if (m == 0) {
        uint32_t res = alu<K, S>(s, R[r]);
        if (K != alu_cmp) set_dn<S>(r, res);
        cyc += S == 4 ? (K == alu_cmp ? 14 : 16) : 8;
        return;
    }
    uint32_t a = ea_addr<S>(m, r);
    uint32_t d = rd<S>(a);
    if (K == alu_cmp) {
        do_cmp<S>(s, d);
        cyc += (S == 4 ? 12 : 8) + ea_time<S>(m);
        return;
    }
    wr<S>(a, alu<K, S>(s, d));
    cyc += (S == 4 ? 20 : 12) + ea_time<S>(m);
}

// ADDA, SUBA, CMPA
template <int K, int S>
void op_alu_a(uint32_t op) {
    int m = mode_of(op);
    uint32_t s = read_ea<S>(m, op & 7);
    if (S == 2) s = uint32_t(int32_t(int16_t(s)));
    uint32_t& an = R[8 + ((op >> 9) & 7)];
    if (K == alu_add) an += s;
    if (K == alu_sub) an -= s;
    if (K == alu_cmp) do_cmp<4>(s, an);
    if (K == alu_cmp)
        cyc += 6 + ea_time<S>(m);
    else if (S == 2)
        cyc += 8 + ea_time<S>(m);
    else
        cyc += 6 + ea_time<S>(m) + (m == 11 ? 2 : 0);
}

template <int K, int S>
void op_quick(uint32_t op) {
    uint32_t s = (op >> 9) & 7;
    if (!s) s = 8;
    int m = mode_of(op), r = op & 7;
    if (m == 0) {
        set_dn<S>(r, alu<K, S>(s, R[r]));
        cyc += S == 4 ? 8 : 4;
    } else if (m == 1) {
        // Address registers: whole register, no flags.
        if (K == alu_add)
            R[8 + r] += s;
        else
            R[8 + r] -= s;
        cyc += (S == 2 && K == alu_add) ? 4 : 8;
    } else {
        uint32_t a = ea_addr<S>(m, r);
        uint32_t d = rd<S>(a);
        wr<S>(a, alu<K, S>(s, d));
        cyc += (S == 4 ? 12 : 8) + ea_time<S>(m);
    }
}

// ADDX, SUBX
template <int K, int S>
void op_x(uint32_t op) {
    int ry = op & 7, rx = (op >> 9) & 7;
    if (!(op & 8)) {
        uint32_t r = K == alu_add ? do_addx<S>(R[ry], R[rx]) : do_subx<S>(R[ry], R[rx]);
        set_dn<S>(rx, r);
        cyc += S == 4 ? 8 : 4;
        return;
    }
    uint32_t s = rd<S>(ea_addr<S>(4, ry));
    uint32_t a = ea_addr<S>(4, rx);
    uint32_t d = rd<S>(a);
    wr<S>(a, K == alu_add ? do_addx<S>(s, d) : do_subx<S>(s, d));
    cyc += S == 4 ? 30 : 18;
}

template <int K>
void op_bcd(uint32_t op) {
    int ry = op & 7, rx = (op >> 9) & 7;
    if (!(op & 8)) {
        set_dn<1>(rx, K == alu_add ? do_abcd(R[ry], R[rx]) : do_sbcd(R[ry], R[rx]));
        cyc += 6;
        return;
    }
    uint32_t s = rd<1>(ea_addr<1>(4, ry));
    uint32_t a = ea_addr<1>(4, rx);
    uint32_t d = rd<1>(a);
    wr<1>(a, K == alu_add ? do_abcd(s, d) : do_sbcd(s, d));
    cyc += 18;
}

template <int S>
void op_cmpm(uint32_t op) {
    uint32_t s = rd<S>(ea_addr<S>(3, op & 7));
    uint32_t d = rd<S>(ea_addr<S>(3, (op >> 9) & 7));
    do_cmp<S>(s, d);
    cyc += S == 4 ? 20 : 12;
}

// NEG, NEGX, NOT, CLR, TST
enum unary_kind { un_neg, un_negx, un_not, un_clr, un_tst };

template <int K, int S>
inline uint32_t unary(uint32_t d) {
    if constexpr (K == un_neg) return do_sub<S>(d, 0);
    if constexpr (K == un_negx) return do_subx<S>(d, 0);
    if constexpr (K == un_not) {
        uint32_t r = ~d & mask_of<S>;
        set_logic<S>(r);
        return r;
    }
    set_logic<S>(d);
    return d;
}

template <int K, int S>
void op_unary(uint32_t op) {
    int m = mode_of(op), r = op & 7;
    if (K == un_clr) {
        fn = fv = fc = 0;
        fz = 1;
        write_ea<S>(m, r, 0);
        cyc += m == 0 ? (S == 4 ? 6 : 4) : (S == 4 ? 12 : 8) + ea_time<S>(m);
        return;
    }
    if (K == un_tst) {
        set_logic<S>(read_ea<S>(m, r));
        cyc += 4 + ea_time<S>(m);
        return;
    }
    if (m == 0) {
        set_dn<S>(r, unary<K, S>(R[r]));
        cyc += S == 4 ? 6 : 4;
        return;
    }
    uint32_t a = ea_addr<S>(m, r);
    uint32_t d = rd<S>(a);
    wr<S>(a, unary<K, S>(d));
    cyc += (S == 4 ? 12 : 8) + ea_time<S>(m);
}

void op_nbcd(uint32_t op) {
    int m = mode_of(op), r = op & 7;
    uint32_t a = 0, d;
    if (m == 0) {
        d = R[r] & 0xFF;
        cyc += 6;
    } else {
        a = ea_addr<1>(m, r);
        d = rd<1>(a);
        cyc += 8 + ea_time<1>(m);
    }
    uint32_t res = (0x9A - d - fx) & 0xFF;
    if (res == 0x9A) {
        fx = fc = 0;
        fv = 0;
        fn = 1;
        return;
    }
    uint32_t pre = res;
    if ((res & 0x0F) == 0x0A) res = ((res & 0xF0) + 0x10) & 0xFF;
    fx = fc = 1;
    fv = ((~pre & res) >> 7) & 1;
    fn = (res >> 7) & 1;
    if (res) fz = 0;
    if (m == 0)
        set_dn<1>(r, res);
    else
        wr<1>(a, res);
}

void op_tas(uint32_t op) {
    int m = mode_of(op), r = op & 7;
    if (m == 0) {
        set_logic<1>(R[r]);
        R[r] |= 0x80;
        cyc += 4;
        return;
    }
    uint32_t a = ea_addr<1>(m, r);
    uint32_t d = rd<1>(a);
    set_logic<1>(d);
    wr<1>(a, d | 0x80);
    cyc += 10 + ea_time<1>(m);
}

void op_scc(uint32_t op) {
    int m = mode_of(op);
    uint32_t v = cond(op >> 8) ? 0xFF : 0;
    write_ea<1>(m, op & 7, v);
    cyc += m == 0 ? 4 : 8 + ea_time<1>(m);
}

void op_swap(uint32_t op) {
    uint32_t& d = R[op & 7];
    d = (d >> 16) | (d << 16);
    set_logic<4>(d);
    cyc += 4;
}

void op_ext_w(uint32_t op) {
    uint32_t& d = R[op & 7];
    d = (d & 0xFFFF0000) | (uint32_t(int32_t(int8_t(d))) & 0xFFFF);
    set_logic<2>(d);
    cyc += 4;
}
void op_ext_l(uint32_t op) {
    uint32_t& d = R[op & 7];
    d = uint32_t(int32_t(int16_t(d)));
    set_logic<4>(d);
    cyc += 4;
}

void op_exg(uint32_t op) {
    int rx = (op >> 9) & 7, ry = op & 7;
    unsigned mode = op & 0x1F8;
    int a = mode == 0x148 ? 8 + rx : rx;
    int b = mode == 0x140 ? ry : 8 + ry;
    uint32_t t = R[a];
    R[a] = R[b];
    R[b] = t;
    cyc += 6;
}

// Control-mode address timing for LEA, PEA, JMP, JSR by mode 2-10 (index 2..10).
constexpr int lea_time[11] = {0, 0, 4, 0, 0, 8, 12, 8, 12, 8, 12};
constexpr int pea_time[11] = {0, 0, 12, 0, 0, 16, 20, 16, 20, 16, 20};
constexpr int jmp_time[11] = {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14};
constexpr int jsr_time[11] = {0, 0, 16, 0, 0, 18, 22, 18, 20, 18, 22};

void op_lea(uint32_t op) {
    int m = mode_of(op);
    R[8 + ((op >> 9) & 7)] = ea_addr<4>(m, op & 7);
    cyc += lea_time[m];
}
void op_pea(uint32_t op) {
    int m = mode_of(op);
    uint32_t a = ea_addr<4>(m, op & 7);
    R[15] -= 4;
    wr<4>(R[15], a);
    cyc += pea_time[m];
}
void op_jmp(uint32_t op) {
    int m = mode_of(op);
    pc = ea_addr<4>(m, op & 7);
    cyc += jmp_time[m];
}
void op_jsr(uint32_t op) {
    int m = mode_of(op);
    uint32_t a = ea_addr<4>(m, op & 7);
    R[15] -= 4;
    wr<4>(R[15], pc);
    pc = a;
    cyc += jsr_time[m];
}

void op_bcc(uint32_t op) {
    uint32_t base = pc;
    int32_t disp = int8_t(op);
    bool word = disp == 0;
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
    R[15] -= 4;
    wr<4>(R[15], pc);
    pc = base + uint32_t(disp);
    cyc += 18;
}
void op_dbcc(uint32_t op) {
    uint32_t base = pc;
    int32_t disp = int16_t(fetch16());
    if (cond(op >> 8)) {
        cyc += 12;
        return;
    }
    uint32_t& d = R[op & 7];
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
    pc = rd<4>(R[15]);
    R[15] += 4;
    cyc += 16;
}
void op_rtr(uint32_t) {
    uint32_t ccr = rd<2>(R[15]);
    R[15] += 2;
    pc = rd<4>(R[15]);
    R[15] += 4;
    set_ccr(ccr);
    cyc += 20;
}
void op_rte(uint32_t) {
    if (!privileged()) return;
    uint32_t sr = rd<2>(R[15]);
    R[15] += 2;
    pc = rd<4>(R[15]);
    R[15] += 4;
    set_sr(sr);
    cyc += 20;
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
    stopped = 1;
    cyc += 4;
    check_irq();
}
void op_trap(uint32_t op) {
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
    uint32_t old = R[8 + r];
    R[15] -= 4;
    wr<4>(R[15], old);
    R[8 + r] = R[15];
    R[15] += uint32_t(disp);
    cyc += 16;
}
void op_unlk(uint32_t op) {
    int r = op & 7;
    R[15] = R[8 + r];
    uint32_t v = rd<4>(R[15]);
    R[15] += 4;
    R[8 + r] = v;
    cyc += 12;
}

void op_move_to_usp(uint32_t op) {
    if (!privileged()) return;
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
    set_sr(read_ea<2>(m, op & 7));
    cyc += 12 + ea_time<2>(m);
    check_irq();
}

template <int K>
void op_ccr_imm(uint32_t) {
    uint32_t v = fetch16();
    uint32_t sr = get_sr();
    set_ccr(K == alu_and ? sr & v : K == alu_or ? sr | v : sr ^ v);
    cyc += 20;
}
template <int K>
void op_sr_imm(uint32_t) {
    if (!privileged()) return;
    uint32_t v = fetch16();
    uint32_t sr = get_sr();
    set_sr(K == alu_and ? sr & v : K == alu_or ? sr | v : sr ^ v);
    cyc += 20;
    check_irq();
}

void op_mulu(uint32_t op) {
    int m = mode_of(op);
    uint32_t s = read_ea<2>(m, op & 7);
    uint32_t& d = R[(op >> 9) & 7];
    d = (d & 0xFFFF) * s;
    set_logic<4>(d);
    cyc += 38 + ea_time<2>(m);
}
void op_muls(uint32_t op) {
    int m = mode_of(op);
    uint32_t s = read_ea<2>(m, op & 7);
    uint32_t& d = R[(op >> 9) & 7];
    d = uint32_t(int32_t(int16_t(d)) * int32_t(int16_t(s)));
    set_logic<4>(d);
    cyc += 38 + ea_time<2>(m);
}
void op_divu(uint32_t op) {
    int m = mode_of(op);
    uint32_t s = read_ea<2>(m, op & 7);
    if (s == 0) {
        cyc += 38 + ea_time<2>(m);
        exception(5, pc);
        return;
    }
    cyc += 140 + ea_time<2>(m);
    uint32_t& d = R[(op >> 9) & 7];
    uint32_t q = d / s, rem = d % s;
    if (q > 0xFFFF) {
        fv = 1;
        return;
    }
    d = (rem << 16) | q;
    fn = (q >> 15) & 1;
    fz = q == 0;
    fv = fc = 0;
}
void op_divs(uint32_t op) {
    int m = mode_of(op);
    int32_t s = int16_t(read_ea<2>(m, op & 7));
    if (s == 0) {
        cyc += 38 + ea_time<2>(m);
        exception(5, pc);
        return;
    }
    cyc += 158 + ea_time<2>(m);
    uint32_t& d = R[(op >> 9) & 7];
    int64_t dividend = int32_t(d);
    int64_t q = dividend / s, rem = dividend % s;
    // 0x80000000 / -1 does not fit either: it overflows like every other such quotient.
    if (q < -32768 || q > 32767) {
        fv = 1;
        return;
    }
    d = (uint32_t(rem) << 16) | (uint32_t(q) & 0xFFFF);
    fn = (uint32_t(q) >> 15) & 1;
    fz = q == 0;
    fv = fc = 0;
}

void op_chk(uint32_t op) {
    int m = mode_of(op);
    int32_t bound = int16_t(read_ea<2>(m, op & 7));
    int32_t v = int16_t(R[(op >> 9) & 7]);
    fz = v == 0;
    fv = fc = 0;
    if (v < 0 || v > bound) {
        fn = v < 0;
        // The chip compares with the bound first, then with 0; the second test costs 2 more.
        uint32_t diff = uint32_t(v - bound) & 0xFFFF;
        bool above = diff != 0 && diff < 0x8000;
        cyc += (v < 0 && !above ? 40 : 38) + ea_time<2>(m);
        exception(6, pc);
        return;
    }
    cyc += 10 + ea_time<2>(m);
}

// Bit operations. K: 0 btst, 1 bchg, 2 bclr, 3 bset. Dynamic: bit number in Dn.
template <int K, bool dynamic>
void op_bit(uint32_t op) {
    uint32_t bitno = dynamic ? R[(op >> 9) & 7] : fetch16();
    int m = mode_of(op), r = op & 7;
    if (m == 0) {
        uint32_t b = 1u << (bitno & 31);
        fz = (R[r] & b) == 0;
        if (K == 1) R[r] ^= b;
        if (K == 2) R[r] &= ~b;
        if (K == 3) R[r] |= b;
        static constexpr int dyn[4] = {6, 8, 10, 8};
        static constexpr int stat[4] = {10, 12, 14, 12};
        cyc += dynamic ? dyn[K] : stat[K];
        return;
    }
    uint32_t b = 1u << (bitno & 7);
    cyc += (dynamic ? (K == 0 ? 4 : 8) : (K == 0 ? 8 : 12)) + ea_time<1>(m);
    // BTST Dn,#imm takes 10 on the chip, not 4 + 4.
    if (K == 0 && m == 11) cyc += 2;
    if (K == 0) {
        fz = (read_ea<1>(m, r) & b) == 0;
        return;
    }
    uint32_t a = ea_addr<1>(m, r);
    uint32_t d = rd<1>(a);
    fz = (d & b) == 0;
    if (K == 1) d ^= b;
    if (K == 2) d &= ~b;
    if (K == 3) d |= b;
    wr<1>(a, d);
}

template <int S>
void op_movep(uint32_t op) {
    uint32_t a = R[8 + (op & 7)] + uint32_t(int32_t(int16_t(fetch16())));
    int dn = (op >> 9) & 7;
    if (op & 0x80) {
        uint32_t v = R[dn];
        if (S == 4) {
            wr<1>(a, v >> 24);
            wr<1>(a + 2, v >> 16);
            wr<1>(a + 4, v >> 8);
            wr<1>(a + 6, v);
        } else {
            wr<1>(a, v >> 8);
            wr<1>(a + 2, v);
        }
    } else if (S == 4) {
        uint32_t v = rd<1>(a) << 24;
        v |= rd<1>(a + 2) << 16;
        v |= rd<1>(a + 4) << 8;
        v |= rd<1>(a + 6);
        R[dn] = v;
    } else {
        uint32_t v = rd<1>(a) << 8;
        v |= rd<1>(a + 2);
        set_dn<2>(dn, v);
    }
    cyc += S == 4 ? 24 : 16;
}

// MOVEM registers to memory.
template <int S>
void op_movem_rm(uint32_t op) {
    uint32_t list = fetch16();
    int m = mode_of(op), r = op & 7;
    int n = 0;
    if (m == 4) {
        uint32_t a = R[8 + r];
        for (int i = 0; i < 16; ++i) {
            if (!(list & (1u << i))) continue;
            uint32_t v = R[15 - i];
            if (S == 4) {
                // Long registers go low word first on the way down.
                a -= 4;
                wr<2>(a + 2, v);
                wr<2>(a, v >> 16);
            } else {
                a -= 2;
                wr<2>(a, v);
            }
            ++n;
        }
        R[8 + r] = a;
        cyc += 8 + n * (S == 4 ? 8 : 4);
        return;
    }
    uint32_t a = ea_addr<S>(m, r);
    for (int i = 0; i < 16; ++i) {
        if (!(list & (1u << i))) continue;
        wr<S>(a, R[i]);
        a += S;
        ++n;
    }
    static constexpr int base[9] = {0, 0, 8, 0, 0, 12, 14, 12, 16};
    cyc += base[m] + n * (S == 4 ? 8 : 4);
}

// MOVEM memory to registers.
template <int S>
void op_movem_mr(uint32_t op) {
    uint32_t list = fetch16();
    int m = mode_of(op), r = op & 7;
    uint32_t a = m == 3 ? R[8 + r] : ea_addr<S>(m, r);
    bool pcrel = m == 9 || m == 10;
    int n = 0;
    for (int i = 0; i < 16; ++i) {
        if (!(list & (1u << i))) continue;
        uint32_t v = pcrel ? rd_pcrel<S>(a) : rd<S>(a);
        R[i] = S == 2 ? uint32_t(int32_t(int16_t(v))) : v;
        a += S;
        ++n;
    }
    if (m == 3) R[8 + r] = a;
    static constexpr int base[11] = {0, 0, 12, 12, 0, 16, 18, 16, 20, 16, 18};
    cyc += base[m] + n * (S == 4 ? 8 : 4);
}

// ---- shifts and rotates ----

enum shift_kind { sh_asl, sh_asr, sh_lsl, sh_lsr, sh_roxl, sh_roxr, sh_rol, sh_ror };

template <int K, int S>
uint32_t shift(uint32_t v, unsigned n) {
    constexpr unsigned w = S * 8;
    constexpr uint32_t mask = mask_of<S>;
    v &= mask;
    uint32_t r = v;
    fv = 0;
    if (n == 0) {
        fc = (K == sh_roxl || K == sh_roxr) ? fx : 0;
        set_nz<S>(v);
        return v;
    }
    if constexpr (K == sh_lsl || K == sh_asl) {
        if (n <= w) {
            uint64_t t = uint64_t(v) << n;
            r = uint32_t(t) & mask;
            fc = fx = uint32_t(t >> w) & 1;
        } else {
            r = 0;
            fc = fx = 0;
        }
        if (K == sh_asl) {
            if (n < w) {
                uint32_t top = ((uint32_t(uint64_t(1) << (n + 1)) - 1) << (w - 1 - n)) & mask;
                uint32_t bits = v & top;
                fv = bits != 0 && bits != top;
            } else {
                fv = v != 0;
            }
        }
    } else if constexpr (K == sh_lsr) {
        if (n <= w) {
            fc = fx = (v >> (n - 1)) & 1;
            r = uint32_t(uint64_t(v) >> n);
        } else {
            r = 0;
            fc = fx = 0;
        }
    } else if constexpr (K == sh_asr) {
        int64_t sv = sext<S>(v);
        if (n < w) {
            fc = fx = (v >> (n - 1)) & 1;
            r = uint32_t(sv >> n) & mask;
        } else {
            r = sv < 0 ? mask : 0;
            fc = fx = sv < 0;
        }
    } else if constexpr (K == sh_rol) {
        unsigned k = n % w;
        if (k) r = ((v << k) | (v >> (w - k))) & mask;
        fc = r & 1;
    } else if constexpr (K == sh_ror) {
        unsigned k = n % w;
        if (k) r = ((v >> k) | (v << (w - k))) & mask;
        fc = msb<S>(r);
    } else if constexpr (K == sh_roxl) {
        unsigned k = n % (w + 1);
        if (k) {
            uint64_t t = (uint64_t(fx) << w) | v;
            t = ((t << k) | (t >> (w + 1 - k))) & ((uint64_t(1) << (w + 1)) - 1);
            r = uint32_t(t) & mask;
            fx = uint32_t(t >> w) & 1;
        }
        fc = fx;
    } else {
        unsigned k = n % (w + 1);
        if (k) {
            uint64_t t = (uint64_t(fx) << w) | v;
            t = ((t >> k) | (t << (w + 1 - k))) & ((uint64_t(1) << (w + 1)) - 1);
            r = uint32_t(t) & mask;
            fx = uint32_t(t >> w) & 1;
        }
        fc = fx;
    }
    set_nz<S>(r);
    return r;
}

template <int K, int S>
void op_shift_reg(uint32_t op) {
    unsigned n;
    if (op & 0x20) {
        n = R[(op >> 9) & 7] & 63;
    } else {
        n = (op >> 9) & 7;
        if (!n) n = 8;
    }
    int r = op & 7;
    set_dn<S>(r, shift<K, S>(R[r], n));
    cyc += (S == 4 ? 8 : 6) + 2 * int(n);
}

template <int K>
void op_shift_mem(uint32_t op) {
    int m = mode_of(op);
    uint32_t a = ea_addr<2>(m, op & 7);
    uint32_t d = rd<2>(a);
    wr<2>(a, shift<K, 2>(d, 1));
    cyc += 8 + ea_time<2>(m);
}

// ---- table ----

template <int K>
handler alu_er(unsigned size) {
    return size == 1 ? op_alu_er<K, 1> : size == 2 ? op_alu_er<K, 2> : op_alu_er<K, 4>;
}
template <int K>
handler alu_re(unsigned size) {
    return size == 1 ? op_alu_re<K, 1> : size == 2 ? op_alu_re<K, 2> : op_alu_re<K, 4>;
}
template <int K>
handler alu_imm(unsigned size) {
    return size == 1 ? op_alu_imm<K, 1> : size == 2 ? op_alu_imm<K, 2> : op_alu_imm<K, 4>;
}
template <int K>
handler alu_dual(const m68k_decoded& d) {
    return d.dst == m68k_ea_dn && d.src != m68k_ea_dn   ? alu_er<K>(d.size)
           : d.src == m68k_ea_dn && d.dst != m68k_ea_dn ? alu_re<K>(d.size)
           // Dn,Dn: OR/AND/ADD/SUB encode it as <ea>,Dn, EOR as Dn,<ea>
           : K == alu_eor ? alu_re<K>(d.size)
                          : alu_er<K>(d.size);
}
template <int K>
handler quick(unsigned size) {
    return size == 1 ? op_quick<K, 1> : size == 2 ? op_quick<K, 2> : op_quick<K, 4>;
}
template <int K>
handler xop(unsigned size) {
    return size == 1 ? op_x<K, 1> : size == 2 ? op_x<K, 2> : op_x<K, 4>;
}
template <int K>
handler unop(unsigned size) {
    return size == 1 ? op_unary<K, 1> : size == 2 ? op_unary<K, 2> : op_unary<K, 4>;
}
template <int K>
handler shifter(const m68k_decoded& d) {
    if (d.src == m68k_opnd_none) return op_shift_mem<K>;
    return d.size == 1 ? op_shift_reg<K, 1> : d.size == 2 ? op_shift_reg<K, 2> : op_shift_reg<K, 4>;
}
template <int K>
handler bitop(const m68k_decoded& d) {
    return d.src == m68k_ea_dn ? op_bit<K, true> : op_bit<K, false>;
}

handler pick(uint16_t opcode) {
    m68k_decoded d = m68k_decode(opcode);
    switch (d.kind) {
        case m68k_illegal:
            return op_illegal;
        case m68k_line_a:
            return op_line_a;
        case m68k_line_f:
            return op_line_f;
        case m68k_ori:
            return alu_imm<alu_or>(d.size);
        case m68k_andi:
            return alu_imm<alu_and>(d.size);
        case m68k_subi:
            return alu_imm<alu_sub>(d.size);
        case m68k_addi:
            return alu_imm<alu_add>(d.size);
        case m68k_eori:
            return alu_imm<alu_eor>(d.size);
        case m68k_cmpi:
            return alu_imm<alu_cmp>(d.size);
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
        case m68k_btst:
            return bitop<0>(d);
        case m68k_bchg:
            return bitop<1>(d);
        case m68k_bclr:
            return bitop<2>(d);
        case m68k_bset:
            return bitop<3>(d);
        case m68k_movep:
            return d.size == 4 ? op_movep<4> : op_movep<2>;
        case m68k_move:
            return d.size == 1 ? op_move<1> : d.size == 2 ? op_move<2> : op_move<4>;
        case m68k_movea:
            return d.size == 4 ? op_movea<4> : op_movea<2>;
        case m68k_move_from_sr:
            return op_move_from_sr;
        case m68k_move_to_ccr:
            return op_move_to_ccr;
        case m68k_move_to_sr:
            return op_move_to_sr;
        case m68k_negx:
            return unop<un_negx>(d.size);
        case m68k_clr:
            return unop<un_clr>(d.size);
        case m68k_neg:
            return unop<un_neg>(d.size);
        case m68k_not:
            return unop<un_not>(d.size);
        case m68k_tst:
            return unop<un_tst>(d.size);
        case m68k_nbcd:
            return op_nbcd;
        case m68k_tas:
            return op_tas;
        case m68k_swap:
            return op_swap;
        case m68k_ext:
            return d.size == 4 ? op_ext_l : op_ext_w;
        case m68k_pea:
            return op_pea;
        case m68k_lea:
            return op_lea;
        case m68k_movem:
            if (d.src == m68k_opnd_reglist) return d.size == 4 ? op_movem_rm<4> : op_movem_rm<2>;
            return d.size == 4 ? op_movem_mr<4> : op_movem_mr<2>;
        case m68k_chk:
            return op_chk;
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
        case m68k_addq:
            return quick<alu_add>(d.size);
        case m68k_subq:
            return quick<alu_sub>(d.size);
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
        case m68k_moveq:
            return op_moveq;
        case m68k_divu:
            return op_divu;
        case m68k_divs:
            return op_divs;
        case m68k_mulu:
            return op_mulu;
        case m68k_muls:
            return op_muls;
        case m68k_sbcd:
            return op_bcd<alu_sub>;
        case m68k_abcd:
            return op_bcd<alu_add>;
        case m68k_or:
            return alu_dual<alu_or>(d);
        case m68k_and:
            return alu_dual<alu_and>(d);
        case m68k_eor:
            return alu_re<alu_eor>(d.size);
        case m68k_sub:
            return alu_dual<alu_sub>(d);
        case m68k_add:
            return alu_dual<alu_add>(d);
        case m68k_cmp:
            return alu_er<alu_cmp>(d.size);
        case m68k_suba:
            return d.size == 4 ? op_alu_a<alu_sub, 4> : op_alu_a<alu_sub, 2>;
        case m68k_adda:
            return d.size == 4 ? op_alu_a<alu_add, 4> : op_alu_a<alu_add, 2>;
        case m68k_cmpa:
            return d.size == 4 ? op_alu_a<alu_cmp, 4> : op_alu_a<alu_cmp, 2>;
        case m68k_subx:
            return xop<alu_sub>(d.size);
        case m68k_addx:
            return xop<alu_add>(d.size);
        case m68k_cmpm:
            return d.size == 1 ? op_cmpm<1> : d.size == 2 ? op_cmpm<2> : op_cmpm<4>;
        case m68k_exg:
            return op_exg;
        case m68k_asl:
            return shifter<sh_asl>(d);
        case m68k_asr:
            return shifter<sh_asr>(d);
        case m68k_lsl:
            return shifter<sh_lsl>(d);
        case m68k_lsr:
            return shifter<sh_lsr>(d);
        case m68k_roxl:
            return shifter<sh_roxl>(d);
        case m68k_roxr:
            return shifter<sh_roxr>(d);
        case m68k_rol:
            return shifter<sh_rol>(d);
        case m68k_ror:
            return shifter<sh_ror>(d);
        default:
            return op_illegal;
    }
}

void build_table() {
    for (uint32_t op = 0; op < 65536; ++op) table[op] = pick(uint16_t(op));
    table_built = true;
}

}  // namespace

uint64_t interp_instruction_count;

void interp_init() {
    if (!table_built) build_table();
    for (uint32_t& r : R) r = 0;
    other_sp = 0;
    pc = ppc = 0;
    fx = fn = fz = fv = fc = ft = 0;
    fs = 1;
    fmask = 7;
    irq_level = 0;
    stopped = 0;
    end_flag = 0;
}

void interp_set_cpu_type(int) {}

uint32_t interp_get_reg(int reg) {
    if (reg >= 0 && reg < 16) return R[reg];
    switch (reg) {
        case interp_reg_pc:
            return pc;
        case interp_reg_sr:
            return get_sr();
        case interp_reg_usp:
            return fs ? other_sp : R[15];
        case interp_reg_ssp:
            return fs ? R[15] : other_sp;
        default:
            return 0;
    }
}

void interp_set_reg(int reg, uint32_t value) {
    if (reg >= 0 && reg < 16) {
        R[reg] = value;
        return;
    }
    switch (reg) {
        case interp_reg_pc:
            pc = value;
            break;
        case interp_reg_sr:
            // The mask is applied and S taken as given: no stack exchange, no interrupt check.
            value &= 0xA71F;
            fs = (value >> 13) & 1;
            ft = (value >> 15) & 1;
            fmask = (value >> 8) & 7;
            set_ccr(value);
            break;
        case interp_reg_usp:
            if (fs)
                other_sp = value;
            else
                R[15] = value;
            break;
        case interp_reg_ssp:
            if (fs)
                R[15] = value;
            else
                other_sp = value;
            break;
        default:
            break;
    }
}

int interp_execute(int cycles) {
    if (!table_built) build_table();
    cyc = 0;
    end_flag = 0;
    check_irq();
    if (stopped) return cycles > cyc ? cycles : cyc;
    uint64_t count = 0;
    do {
        ppc = pc;
        uint32_t op = fetch16();
        table[op](op);
        ++count;
    } while (cyc < cycles && !end_flag && !stopped);
    interp_instruction_count += count;
    return cyc;
}

void interp_end_slice() { end_flag = 1; }
void interp_set_irq(int level) { irq_level = level & 7; }
int interp_is_stopped() { return stopped; }
void interp_set_stopped() { stopped = 1; }
void interp_clear_stopped() { stopped = 0; }
