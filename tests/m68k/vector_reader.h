// Reading the recorded 68000 vectors (format in the README beside them): the registers, memory and
// cycle count of each, and its bus transactions as bus events for the excuses that look at them.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/m68k/vector_excuses.h"

// Every file of recorded vectors, by instruction.
inline const char* const vector_files[] = {
    "ABCD",      "ADD.b",    "ADD.l",     "ADD.w",   "ADDA.l",        "ADDA.w",        "ADDX.b",
    "ADDX.l",    "ADDX.w",   "AND.b",     "AND.l",   "AND.w",         "ANDItoCCR",     "ANDItoSR",
    "ASL.b",     "ASL.l",    "ASL.w",     "ASR.b",   "ASR.l",         "ASR.w",         "BCHG",
    "BCLR",      "BSET",     "BSR",       "BTST",    "Bcc",           "CHK",           "CLR.b",
    "CLR.l",     "CLR.w",    "CMP.b",     "CMP.l",   "CMP.w",         "CMPA.l",        "CMPA.w",
    "DBcc",      "DIVS",     "DIVU",      "EOR.b",   "EOR.l",         "EOR.w",         "EORItoCCR",
    "EORItoSR",  "EXG",      "EXT.l",     "EXT.w",   "ILLEGAL_LINEA", "ILLEGAL_LINEF", "JMP",
    "JSR",       "LEA",      "LINK",      "LSL.b",   "LSL.l",         "LSL.w",         "LSR.b",
    "LSR.l",     "LSR.w",    "MOVE.b",    "MOVE.l",  "MOVE.q",        "MOVE.w",        "MOVEA.l",
    "MOVEA.w",   "MOVEM.l",  "MOVEM.w",   "MOVEP.l", "MOVEP.w",       "MOVEfromSR",    "MOVEfromUSP",
    "MOVEtoCCR", "MOVEtoSR", "MOVEtoUSP", "MULS",    "MULU",          "NBCD",          "NEG.b",
    "NEG.l",     "NEG.w",    "NEGX.b",    "NEGX.l",  "NEGX.w",        "NOP",           "NOT.b",
    "NOT.l",     "NOT.w",    "OR.b",      "OR.l",    "OR.w",          "ORItoCCR",      "ORItoSR",
    "PEA",       "RESET",    "ROL.b",     "ROL.l",   "ROL.w",         "ROR.b",         "ROR.l",
    "ROR.w",     "ROXL.b",   "ROXL.l",    "ROXL.w",  "ROXR.b",        "ROXR.l",        "ROXR.w",
    "RTE",       "RTR",      "RTS",       "SBCD",    "STOP",          "SUB.b",         "SUB.l",
    "SUB.w",     "SUBA.l",   "SUBA.w",    "SUBX.b",  "SUBX.l",        "SUBX.w",        "SWAP",
    "Scc",       "TAS",      "TRAP",      "TRAPV",   "TST.b",         "TST.l",         "TST.w",
    "UNLINK",
};

struct recorded_vector {
    test_vector v;
    std::vector<bus_event> bus;  // the chip's reads and writes
};

// The full sets of the shared folder beside the source tree (or named by QUARVEX_SHARED) when it is
// there, else the sample the repository carries.
inline std::string vector_folder() {
    // When QUARVEX_SHARED is set it replaces the default place entirely: if it names a folder
    // without m68000-tests, the sample is used, and the shared folder beside the source tree is
    // not tried.
    const char* shared = std::getenv("QUARVEX_SHARED");
    const std::string full = shared ? std::string(shared) + "/m68000-tests"
                                    : std::string(QUARVEX_SOURCE_DIR "/../shared/m68000-tests");
    // This tests just that the folder exists, not what is in it. A file absent from a full set is
    // not looked up in the sample; read_vector_file then returns false and that file's test stops.
    if (std::filesystem::is_directory(full)) return full;
    return QUARVEX_SOURCE_DIR "/tests/data/m68000-tests";
}

// A little-endian cursor over a whole file held in memory. The position p is open to the callers,
// which save it at the start of a block and later set it from the block's length.
struct vector_stream {
    std::vector<uint8_t> d;
    size_t p = 0;
    uint32_t u32() {
        // The bytes 71 5D 3F 1A give 0x1A3F5D71. Each byte is widened to unsigned before its
        // shift, since a top byte of 0x80 or more shifted by 24 would not fit a signed int.
        const uint32_t v =
            uint32_t(d[p]) | uint32_t(d[p + 1]) << 8 | uint32_t(d[p + 2]) << 16 | uint32_t(d[p + 3]) << 24;
        p += 4;
        return v;
    }
    uint16_t u16() {
        const uint16_t v = uint16_t(d[p] | d[p + 1] << 8);
        p += 2;
        return v;
    }
    uint8_t u8() { return d[p++]; }
};

// The block starts with its own length, counted from that length field, and one word that is
// skipped. Then come the 19 registers in the order of cpu_snapshot::reg, two prefetch words and
// the RAM list with 6 bytes an entry.
inline void read_snapshot(vector_stream& r, cpu_snapshot& s) {
    const size_t start = r.p;
    const uint32_t len = r.u32();
    r.u32();
    for (uint32_t& x : s.reg) x = r.u32();
    s.prefetch[0] = r.u32();
    s.prefetch[1] = r.u32();
    const uint32_t n = r.u32();
    s.ram.clear();
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t a = r.u32();
        const uint16_t w = r.u16();
        s.ram.push_back({a, w});
    }
    // The next block is found from the stored length, not from where the RAM list ended, so extra
    // bytes at the end of a block do no harm.
    r.p = start + len;
}

// Every vector of one file; false when it cannot be read.
inline bool read_vector_file(const std::string& path, std::vector<recorded_vector>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    vector_stream r;
    std::fseek(f, 0, SEEK_END);
    r.d.resize(static_cast<size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const bool ok = std::fread(r.d.data(), 1, r.d.size(), f) == r.d.size();
    std::fclose(f);
    // The size test stands before the first u32() so that the 8 header bytes, the mark and the
    // vector count, exist when they are read.
    if (!ok || r.d.size() < 8 || r.u32() != 0x1A3F5D71u) return false;
    const uint32_t count = r.u32();
    for (uint32_t i = 0; i < count; i++) {
        recorded_vector rv;
        test_vector& v = rv.v;
        const size_t start = r.p;
        const uint32_t len = r.u32();
        // A wrong mark means the position is no longer at the start of a vector. The vectors read
        // before it stay in out, so the caller must go by the return value.
        if (r.u32() != 0xABC12367) return false;
        const size_t name_start = r.p;
        const uint32_t name_len = r.u32();
        r.u32();
        const uint32_t l = r.u32();
        v.name.assign(reinterpret_cast<const char*>(&r.d[r.p]), l);
        r.p = name_start + name_len;
        read_snapshot(r, v.initial);
        read_snapshot(r, v.final);
        r.u32();
        r.u32();
        v.cycles = r.u32();
        const uint32_t nt = r.u32();
        v.address_error = false;
        for (uint32_t t = 0; t < nt; ++t) {
            const uint8_t kind = r.u8();
            r.u32();
            // A transaction of kind 0 has just the kind byte and one word. The five further words
            // follow for other kinds, so reading them here would shift everything after it.
            if (kind == 0) continue;
            uint32_t w[5];
            for (uint32_t& x : w) x = r.u32();
            // One transaction of kind 4 or 5 marks the whole vector, and the test then skips it.
            if (kind == 4 || kind == 5) v.address_error = true;
            // w[3] and w[4] tell which half of the data bus took part. Both make a word; the upper
            // half alone is the byte at the even address, the lower half alone the one at the odd
            // address. With w[1] = 0x1000 and w[2] = 0xAB12, upper alone gives 0xAB at 0x1000 and
            // lower alone 0x12 at 0x1001.
            const bool upper = w[3] != 0, lower = w[4] != 0;
            const uint8_t size = upper && lower ? 2 : 1;
            const uint32_t address = (w[1] & 0xFFFFFE) + (upper ? 0 : 1);
            const uint32_t value = size == 2 ? w[2] & 0xFFFF : upper ? (w[2] >> 8) & 0xFF : w[2] & 0xFF;
            rv.bus.push_back({static_cast<uint8_t>(kind == 1 || kind == 5), size, address, value});
        }
        r.p = start + len;
        out.push_back(std::move(rv));
    }
    return true;
}
