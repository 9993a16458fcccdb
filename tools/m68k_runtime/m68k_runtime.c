/* What gcc calls for 32-bit multiply and divide on the 68000, and for block copies, shared by our 68000
   programs written in C: shifts and adds, since the cross compiler's own library is not built for it. */
typedef unsigned long u32;
typedef long s32;
typedef unsigned long size_t;

u32 __mulsi3(u32 a, u32 b) {
    u32 r = 0;
    while (b) {
        if (b & 1) r += a;
        a <<= 1;
        b >>= 1;
    }
    return r;
}

static u32 udivmod(u32 n, u32 d, u32* rem) {
    u32 q = 0, r = 0;
    int i;
    if (d == 0) {
        *rem = n;
        return 0xFFFFFFFF;
    }
    for (i = 31; i >= 0; i--) {
        r = (r << 1) | ((n >> i) & 1);
        if (r >= d) {
            r -= d;
            q |= 1UL << i;
        }
    }
    *rem = r;
    return q;
}

u32 __udivsi3(u32 n, u32 d) {
    u32 r;
    return udivmod(n, d, &r);
}

u32 __umodsi3(u32 n, u32 d) {
    u32 r;
    udivmod(n, d, &r);
    return r;
}

s32 __divsi3(s32 n, s32 d) {
    u32 r;
    int negative = (n < 0) != (d < 0);
    u32 q = udivmod(n < 0 ? -(u32)n : (u32)n, d < 0 ? -(u32)d : (u32)d, &r);
    return negative ? -(s32)q : (s32)q;
}

s32 __modsi3(s32 n, s32 d) {
    u32 r;
    udivmod(n < 0 ? -(u32)n : (u32)n, d < 0 ? -(u32)d : (u32)d, &r);
    return n < 0 ? -(s32)r : (s32)r;
}

void* memset(void* s, int c, size_t n) {
    unsigned char* p = s;
    while (n--) *p++ = (unsigned char)c;
    return s;
}

void* memcpy(void* dst, const void* src, size_t n) {
    unsigned char* d = dst;
    const unsigned char* s = src;
    while (n--) *d++ = *s++;
    return dst;
}
