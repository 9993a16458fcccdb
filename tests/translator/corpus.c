/* The C corpus: sorting, checksums and a small bytecode interpreter. Written in the common part of C
   and C++ so that the host test can compute the same results; the 68000 build calls corpus_run with the
   result block in work RAM. */
#include <stdint.h>

#ifdef __m68k__
/* Calls and switches the translator can follow: no function addresses in registers, no jump tables.
   (Code that has them is found by running it and translating again with the miss list.) */
#pragma GCC optimize("no-function-cse", "no-jump-tables")
#endif

static uint32_t lcg(uint32_t* state) {
    *state = *state * 1103515245u + 12345u;
    return *state >> 8;
}

static void insertion_sort(int16_t* a, int n) {
    for (int i = 1; i < n; i++) {
        int16_t v = a[i];
        int j = i - 1;
        while (j >= 0 && a[j] > v) {
            a[j + 1] = a[j];
            j--;
        }
        a[j + 1] = v;
    }
}

static void quick_sort(int32_t* a, int lo, int hi) {
    while (lo < hi) {
        int32_t pivot = a[(lo + hi) / 2];
        int i = lo, j = hi;
        while (i <= j) {
            while (a[i] < pivot) i++;
            while (a[j] > pivot) j--;
            if (i <= j) {
                int32_t t = a[i];
                a[i] = a[j];
                a[j] = t;
                i++;
                j--;
            }
        }
        if (j - lo < hi - i) {
            quick_sort(a, lo, j);
            lo = i;
        } else {
            quick_sort(a, i, hi);
            hi = j;
        }
    }
}

static uint32_t crc32(const uint8_t* p, int n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < n; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

static uint32_t adler32(const uint8_t* p, int n) {
    uint32_t a = 1, b = 0;
    for (int i = 0; i < n; i++) {
        a = (a + p[i]) % 65521u;
        b = (b + a) % 65521u;
    }
    return b << 16 | a;
}

static uint16_t fletcher16(const uint8_t* p, int n) {
    uint16_t s1 = 0, s2 = 0;
    for (int i = 0; i < n; i++) {
        s1 = (uint16_t)((s1 + p[i]) % 255);
        s2 = (uint16_t)((s2 + s1) % 255);
    }
    return (uint16_t)(s2 << 8 | s1);
}

/* A stack machine: push, arithmetic, comparisons and jumps, run on a few programs. */
enum { op_push, op_add, op_sub, op_mul, op_div, op_mod, op_dup, op_swap, op_over, op_jz, op_jmp, op_drop,
       op_lt, op_halt };

static int32_t run_vm(const int8_t* code, int length, int32_t arg) {
    int32_t stack[16];
    int sp = 0, pc = 0, steps = 0;
    stack[sp++] = 0;
    stack[sp++] = arg;
    while (steps++ < 10000) {
        if (pc < 0 || pc >= length - 1) return stack[sp - 1];
        int8_t op = code[pc++];
        switch (op) {
            case op_push: stack[sp++] = code[pc++]; break;
            case op_add: sp--; stack[sp - 1] = (int32_t)((uint32_t)stack[sp - 1] + (uint32_t)stack[sp]); break;
            case op_sub: sp--; stack[sp - 1] = (int32_t)((uint32_t)stack[sp - 1] - (uint32_t)stack[sp]); break;
            case op_mul: sp--; stack[sp - 1] = (int32_t)((uint32_t)stack[sp - 1] * (uint32_t)stack[sp]); break;
            case op_div: sp--; stack[sp - 1] = stack[sp] > 0 ? stack[sp - 1] / stack[sp] : 0; break;
            case op_mod: sp--; stack[sp - 1] = stack[sp] > 0 ? stack[sp - 1] % stack[sp] : 0; break;
            case op_dup: stack[sp] = stack[sp - 1]; sp++; break;
            case op_swap: { int32_t t = stack[sp - 1]; stack[sp - 1] = stack[sp - 2]; stack[sp - 2] = t; break; }
            case op_over: stack[sp] = stack[sp - 2]; sp++; break;
            case op_jz: { int8_t to = code[pc++]; if (stack[--sp] == 0) pc = to; break; }
            case op_jmp: pc = code[pc]; break;
            case op_drop: sp--; break;
            case op_lt: sp--; stack[sp - 1] = stack[sp - 1] < stack[sp]; break;
            default: return stack[sp - 1];
        }
        if (sp < 2) sp = 2;
        if (sp > 14) sp = 14;
    }
    return -1;
}

/* factorial by repeated multiply: n -> n! */
static const int8_t vm_fact[] = {op_push, 1, op_swap,                /* acc n */
                                 op_dup, op_jz, 12,                  /* 3: while n */
                                 op_dup, op_push, 1, op_sub, op_swap, /* acc n-1 n  (rough) */
                                 op_jmp, 13, op_halt, op_halt};
/* digits sum with div and mod: n -> sum of decimal digits * 7 / 3 */
static const int8_t vm_digits[] = {op_push, 0, op_swap,                                     /* s n */
                                   op_dup, op_jz, 20,                                       /* 3 */
                                   op_dup, op_push, 10, op_mod,                             /* s n d */
                                   op_swap, op_push, 10, op_div,                            /* s d n/10 */
                                   op_swap, op_drop, op_swap, op_jmp, 3, op_halt,           /* approx */
                                   op_push, 7, op_mul, op_push, 3, op_div, op_halt};

void corpus_run(volatile uint32_t* out) {
    uint32_t seed = 0x12345678u;
    int16_t small[48];
    int32_t big[64];
    uint8_t bytes[200];
    for (int i = 0; i < 48; i++) small[i] = (int16_t)lcg(&seed);
    for (int i = 0; i < 64; i++) big[i] = (int32_t)(lcg(&seed) * 2654435761u);
    for (int i = 0; i < 200; i++) bytes[i] = (uint8_t)lcg(&seed);
    insertion_sort(small, 48);
    quick_sort(big, 0, 63);
    uint32_t sorted = 1, h = 0;
    for (int i = 1; i < 48; i++) sorted &= small[i - 1] <= small[i];
    for (int i = 1; i < 64; i++) sorted &= big[i - 1] <= big[i];
    for (int i = 0; i < 48; i++) h = h * 31u + (uint16_t)small[i];
    for (int i = 0; i < 64; i++) h = (h ^ (uint32_t)big[i]) * 16777619u;
    out[0] = sorted;
    out[1] = h;
    out[2] = crc32(bytes, 200);
    out[3] = adler32(bytes, 200);
    out[4] = fletcher16(bytes, 200);
    uint32_t vm = 0;
    for (int32_t n = -7; n < 60; n += 9)
        vm = vm * 3u + (uint32_t)run_vm(vm_fact, (int)sizeof vm_fact, n) +
             (uint32_t)run_vm(vm_digits, (int)sizeof vm_digits, n * 1237);
    out[5] = vm;
    int32_t q = 0;
    for (int32_t a = -100000; a < 100000; a += 7919) q += a / 37 + a % 37 + (int32_t)((uint32_t)a / 1000u);
    out[6] = (uint32_t)q;
    out[7] = 0xC0FFEEu;
}
