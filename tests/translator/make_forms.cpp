// Writes the "every form" program: one block per instruction form (kind, size and both operand modes,
// in two register choices), each followed by a JMP out, and a miss list naming every block, which the
// translator takes in as entry points. Usage: make_forms OUT_BIN OUT_LIST BASE
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>
#include "m68k/decode.h"

namespace {

uint32_t seed = 0x2545F491u;
uint32_t next_random() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

bool skipped(m68k_kind k) {
    switch (k) {
        case m68k_bcc:
        case m68k_bra:
        case m68k_bsr:
        case m68k_dbcc:
        case m68k_jmp:
        case m68k_jsr:
        case m68k_rts:
        case m68k_rte:
        case m68k_rtr:
        case m68k_stop:
        case m68k_reset:
            return true;
        default:
            return false;
    }
}

// Index words use an address register (even, so word accesses stay even) in the word form.
uint16_t index_word() {
    return static_cast<uint16_t>(0x8000 | (next_random() % 7) << 12 | (next_random() & 0x3E));
}

void operand_words(uint8_t operand, uint8_t size, std::vector<uint16_t>& out) {
    switch (operand) {
        case m68k_ea_disp:
        case m68k_ea_pcdisp:
            out.push_back(static_cast<uint16_t>((next_random() & 0x7E) - 0x40));
            break;
        case m68k_ea_index:
        case m68k_ea_pcindex:
            out.push_back(index_word());
            break;
        case m68k_ea_absw:
            out.push_back(
                static_cast<uint16_t>(next_random() & 1 ? 0x1000 + (next_random() & 0xFFE) : 0xFF00));
            break;
        case m68k_ea_absl:
            out.push_back(0x0010);
            out.push_back(static_cast<uint16_t>(0x8000 + (next_random() & 0xFFE)));
            break;
        case m68k_ea_imm: {
            const uint32_t v = next_random();
            if (size == 4) {
                out.push_back(static_cast<uint16_t>(v >> 16));
                out.push_back(static_cast<uint16_t>(v));
            } else {
                out.push_back(static_cast<uint16_t>(size == 1 ? v & 0xFF : v & 0xFFFF));
            }
            break;
        }
        case m68k_opnd_reglist:
            out.push_back(static_cast<uint16_t>(next_random() | 1));
            break;
        case m68k_opnd_bitno:
            out.push_back(static_cast<uint16_t>(next_random() & 63));
            break;
        default:
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_forms OUT_BIN OUT_LIST BASE\n");
        return 2;
    }
    const uint32_t base = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
    // The first and the last opcode of every form: different registers, same shape.
    std::map<std::tuple<int, int, int, int>, std::vector<uint16_t>> forms;
    for (uint32_t op = 0; op < 0x10000; op++) {
        const m68k_decoded d = m68k_decode(static_cast<uint16_t>(op));
        if (skipped(d.kind)) continue;
        auto& list = forms[{d.kind, d.size, d.src, d.dst}];
        if (list.size() < 2)
            list.push_back(static_cast<uint16_t>(op));
        else
            list[1] = static_cast<uint16_t>(op);
    }
    std::vector<uint16_t> image;
    std::FILE* list_file = std::fopen(argv[2], "w");
    if (!list_file) return 1;
    // Each form followed by the JMP alone (every flag read), then its first opcode again followed by
    // TST.L D0 (only X read) and by MOVE #$1F,CCR (no flag read), so that the code left without its
    // flag stores runs too.
    static const std::vector<uint16_t> tails[3] = {{}, {0x4A80}, {0x44FC, 0x001F}};
    for (const std::vector<uint16_t>& tail : tails)
        for (const auto& [key, ops] : forms) {
            for (uint16_t op : ops) {
                // The code without flag stores needs one register choice only.
                if (!tail.empty() && op != ops.front()) continue;
                const m68k_decoded d = m68k_decode(op);
                std::fprintf(list_file, "%06X\n", base + static_cast<uint32_t>(image.size() * 2));
                image.push_back(op);
                std::vector<uint16_t> words;
                if (d.kind == m68k_movem) {
                    operand_words(m68k_opnd_reglist, d.size, words);
                    operand_words(d.src == m68k_opnd_reglist ? d.dst : d.src, d.size, words);
                } else if (d.kind == m68k_illegal || d.kind == m68k_line_a || d.kind == m68k_line_f) {
                } else {
                    operand_words(d.src, d.size, words);
                    operand_words(d.dst, d.size, words);
                }
                for (uint16_t w : words) image.push_back(w);
                for (uint16_t w : tail) image.push_back(w);
                // jmp $000100.l
                image.push_back(0x4EF9);
                image.push_back(0x0000);
                image.push_back(0x0100);
            }
        }
    std::fclose(list_file);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    for (uint16_t w : image) {
        std::fputc(w >> 8, f);
        std::fputc(w & 0xFF, f);
    }
    std::fclose(f);
    return 0;
}
