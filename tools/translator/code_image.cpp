// The 68000 code as the system maps it at reset: P-ROM, the bank window showing bank 0, system ROM.
#include <cstdio>
#include <cstdlib>
#include "bus/rom_set.h"
#include "m68k/interp.h"
#include "recompiled/routine.h"
#include "tools/translator/translator.h"

namespace {

// Serves 68000 code word by word from the ROM images, and decodes instructions and their control
// flow from it. load_code_image must succeed before image_word, vector_long or
// code_image_checksums, which read through the three variables here. decode_at, flow_of and the
// disassembler callbacks fetch through the code_word pointer, which starts as image_word, so
// setting it to another function redirects them all. flow_of ignores failed fetches and so expects
// an instruction that decode_at marked valid.
const uint8_t* prom;
uint64_t prom_size;
const uint8_t* system_rom;

uint16_t big_endian(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

code_word_fn code_word = image_word;

int code_range(uint32_t address) {
    // Addresses above 24 bits are refused, not masked: a short absolute 0x8000 sign-extends to
    // 0xFFFF8000 and gets -1.
    if (address & 0xFF000000u) return -1;
    // The first 256 bytes are vectors: with the system vectors selected the 68000 sees other bytes there.
    if (address >= 0x100 && address <= 0x0FFFFF) return 0;
    if (address >= 0x200000 && address <= 0x2FFFFF) return 1;
    if (address >= 0xC00000 && address <= 0xC1FFFF) return 2;
    return -1;
}

int load_code_image(const char* rom_path, const char* bios_path, const char* bios_file,
                    const game_descriptor& game) {
    uint8_t* p = load_prom(rom_path, game);
    uint64_t size = 0;
    uint8_t* s = read_rom_file(bios_path, bios_file, &size);
    if (!p || !s) {
        std::fprintf(stderr, "error: missing ROM files; see docs/running.md for the expected set\n");
        return 1;
    }
    if (size < system_rom_bytes) {
        std::fprintf(stderr, "error: %s is not a 128 KB system ROM\n", bios_file);
        return 1;
    }
    // Puts the high byte of each word first, the order big_endian reads; bytes past 128 KB are
    // left alone.
    swap_bytes16(s, system_rom_bytes);
    prom = p;
    prom_size = game.prom_size;
    system_rom = s;
    return 0;
}

rom_checksums code_image_checksums() { return checksum_code_roms(prom, prom_size, system_rom); }

bool image_word(uint32_t address, uint16_t* word) {
    if (address & 1) return false;
    const uint32_t offset = address & 0xFFFF;
    const uint64_t k = (address >> 16) & 0xF;
    switch (code_range(address)) {
        case 0: {
            // A P-ROM under 1 MB repeats: with 0x80000 bytes, 0x090000 has k = 9 and reads from
            // 0x90000 % 0x80000 = 0x10000. Of a larger one only the first 1 MB shows here.
            const uint64_t span = prom_size < 0x100000 ? prom_size : 0x100000;
            *word = big_endian(prom + (k * 0x10000) % span + offset);
            return true;
        }
        // With a 2 MB P-ROM, 0x230000 has k = 3 and reads from 0x130000; with 1 MB or less the
        // window shows the P-ROM from its start.
        case 1: {
            // Bank 0 of the window, as map_bank_window derives it.
            const uint64_t base = prom_size > 0x100000 ? 0x100000 + (k * 0x10000) % (prom_size - 0x100000)
                                                       : (k * 0x10000) % prom_size;
            *word = big_endian(prom + base + offset);
            return true;
        }
        case 2:
            *word = big_endian(system_rom + (address & 0x1FFFF));
            return true;
        default:
            return false;
    }
}

instruction decode_at(uint32_t address) {
    instruction in;
    in.address = address;
    uint16_t op;
    if (!code_word(address, &op)) return in;
    in.opcode = op;
    in.d = m68k_decode(op);
    in.next = address + in.d.length;
    const int range = code_range(address);
    // Each extension word must be readable and lie in the range of the opcode. The range test is
    // dropped when the opcode is in no known range, which can happen only when code_word is not
    // image_word.
    for (uint32_t a = address + 2; a < in.next; a += 2) {
        uint16_t w;
        if (!code_word(a, &w) || (range >= 0 && code_range(a) != range)) return in;
    }
    in.valid = true;
    return in;
}

flow flow_of(const instruction& in) {
    flow f;
    const m68k_decoded& d = in.d;
    const uint16_t op = in.opcode;
    uint16_t ext = 0;
    // This comes before the switch, so even a branch of such a kind reports no target; the address
    // after it becomes an entry.
    if (left_to_interpreter(d.kind)) {
        f.translated = false;
        f.next_is_entry = true;
        return f;
    }
    switch (d.kind) {
        case m68k_bcc:
        case m68k_bra:
        case m68k_bsr: {
            int32_t disp = static_cast<int8_t>(op & 0xFF);
            // A zero byte means the displacement is in the next word. Both forms count from
            // address + 2: 0x60FE at 0x1000 has -2 and branches to itself.
            if (disp == 0) {
                code_word(in.address + 2, &ext);
                disp = static_cast<int16_t>(ext);
            }
            f.has_target = true;
            f.target = in.address + 2 + static_cast<uint32_t>(disp);
            f.falls_through = d.kind == m68k_bcc;
            f.followed = d.kind != m68k_bsr;
            // The callee returns to the address after the call, so that is an entry and not a
            // fall-through.
            f.next_is_entry = d.kind == m68k_bsr;
            return f;
        }
        case m68k_dbcc:
            code_word(in.address + 2, &ext);
            f.has_target = true;
            f.target = in.address + 2 + static_cast<uint32_t>(static_cast<int16_t>(ext));
            f.falls_through = true;
            f.followed = true;
            return f;
        case m68k_jmp:
        case m68k_jsr: {
            // Modes not listed below, such as a jump through an address register, leave has_target
            // unset, as the destination is known only at run time.
            const unsigned mode = d.src;
            if (mode == m68k_ea_absw) {
                code_word(in.address + 2, &ext);
                f.has_target = true;
                f.target = static_cast<uint32_t>(static_cast<int16_t>(ext));
            } else if (mode == m68k_ea_absl) {
                uint16_t lo = 0;
                code_word(in.address + 2, &ext);
                code_word(in.address + 4, &lo);
                f.has_target = true;
                f.target = static_cast<uint32_t>(ext) << 16 | lo;
            } else if (mode == m68k_ea_pcdisp) {
                code_word(in.address + 2, &ext);
                f.has_target = true;
                f.target = in.address + 2 + static_cast<uint32_t>(static_cast<int16_t>(ext));
                f.followed = d.kind == m68k_jmp;
            }
            f.next_is_entry = d.kind == m68k_jsr;
            return f;
        }
        // Nothing follows these in line: the returns take their address from the stack, the others
        // go through an exception vector.
        case m68k_rts:
        case m68k_rte:
        case m68k_rtr:
        case m68k_illegal:
        case m68k_line_a:
        case m68k_line_f:
            return f;
        case m68k_trap:
        case m68k_move_to_sr:
        case m68k_andi_sr:
        case m68k_ori_sr:
        case m68k_eori_sr:
            f.next_is_entry = true;
            return f;
        // These trap only on overflow, a failed bounds check or a zero divisor. Otherwise they run
        // on, and a handler's RTE comes back to the same next address, hence both flags.
        case m68k_trapv:
        case m68k_chk:
        case m68k_divu:
        case m68k_divs:
            f.falls_through = true;
            f.next_is_entry = true;
            return f;
        default:
            f.falls_through = true;
            return f;
    }
}

std::string disassemble(uint32_t address) {
    char text[interp_disasm_max];
    interp_disassemble(text, address, interp_cpu_68000);
    return text;
}

uint32_t cb_read_disasm16(uint32_t address) {
    uint16_t w = 0xFFFF;
    // The mask makes the address even and 24 bits wide; where image_word has no code, w keeps
    // 0xFFFF.
    code_word(address & 0xFFFFFE, &w);
    return w;
}

uint32_t cb_read_disasm32(uint32_t address) {
    return cb_read_disasm16(address) << 16 | cb_read_disasm16(address + 2);
}

uint32_t vector_long(bool system, int index) {
    // Read straight from the ROM, since code_range refuses the first 256 bytes. Index 1, the reset
    // program counter, is at byte 4.
    const uint8_t* base = system ? system_rom : prom;
    const uint8_t* p = base + 4 * index;
    return static_cast<uint32_t>(big_endian(p)) << 16 | big_endian(p + 2);
}
