// Runs the recorded single-instruction vectors (vector_folder) through the interpreter and
// compares registers, SR, PC, RAM and cycle counts with the recorded real-chip results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "m68k/decode.h"
#include "m68k/interp.h"
#include "tests/m68k/flat_ram.h"
#include "tests/m68k/vector_excuses.h"
#include "tests/m68k/vector_reader.h"

namespace {

// The registers as the vector lists them: D0-D7, A0-A6, USP, SSP, SR, PC.
void load_state(const cpu_snapshot& s, std::vector<uint32_t>& dirty) {
    // Words are stored high byte first, as the 68000 sees them, and each address goes into dirty
    // so that the test can clear it afterwards.
    for (const ram_word& w : s.ram) {
        flat_ram[w.address & 0xFFFFFF] = uint8_t(w.value >> 8);
        flat_ram[(w.address + 1) & 0xFFFFFF] = uint8_t(w.value);
        dirty.push_back(w.address & 0xFFFFFF);
    }
    // The recorded PC is 4 past the instruction because the chip has already fetched two words.
    // The interpreter starts at the instruction itself, so those two words are put into memory at
    // pc and pc + 2.
    uint32_t pc = s.reg[18] - 4;
    ram_write16(pc, s.prefetch[0]);
    ram_write16(pc + 2, s.prefetch[1]);
    dirty.push_back(pc & 0xFFFFFF);
    dirty.push_back((pc + 2) & 0xFFFFFF);
    interp_set_reg(interp_reg_sr, s.reg[17]);
    // The loop ends at A6. A7 has no entry of its own in a vector; USP and SSP are set by name
    // instead.
    for (int i = 0; i < 15; ++i) interp_set_reg(i, s.reg[i]);
    interp_set_reg(interp_reg_usp, s.reg[15]);
    interp_set_reg(interp_reg_ssp, s.reg[16]);
    interp_set_reg(interp_reg_pc, pc);
    // The interpreter's state outlives a vector, so a stop or an interrupt level left by an
    // earlier one must not reach this one.
    interp_clear_stopped();
    interp_set_irq(0);
}

// The reverse of load_state: the 4 goes back onto the PC so that it compares directly with the
// recorded one.
void take_state(cpu_snapshot& s) {
    for (int i = 0; i < 15; ++i) s.reg[i] = interp_get_reg(i);
    s.reg[15] = interp_get_reg(interp_reg_usp);
    s.reg[16] = interp_get_reg(interp_reg_ssp);
    s.reg[17] = interp_get_reg(interp_reg_sr);
    s.reg[18] = interp_get_reg(interp_reg_pc) + 4;
}

// Instructions after which the PC tells nothing about their length.
bool moves_pc(const m68k_decoded& d, bool supervisor) {
    switch (d.kind) {
        case m68k_bra:
        case m68k_bsr:
        case m68k_bcc:
        case m68k_dbcc:
        case m68k_jmp:
        case m68k_jsr:
        case m68k_rts:
        case m68k_rte:
        case m68k_rtr:
        case m68k_trap:
        case m68k_trapv:
        // CHK and the divides may trap, depending on their operands, and then the PC is at a
        // handler. They are left out whether they trapped or not.
        case m68k_chk:
        case m68k_divu:
        case m68k_divs:
        case m68k_illegal:
        case m68k_line_a:
        case m68k_line_f:
        case m68k_stop:
            return true;
        // In user mode these privileged instructions raise an exception. In supervisor mode they
        // run on to the next instruction, so their length can be checked.
        case m68k_move_to_sr:
        case m68k_andi_sr:
        case m68k_ori_sr:
        case m68k_eori_sr:
        case m68k_move_usp:
        case m68k_reset:
            return !supervisor;
        default:
            return false;
    }
}

const char* const reg_names[19] = {"D0", "D1", "D2", "D3", "D4", "D5",  "D6",  "D7", "A0", "A1",
                                   "A2", "A3", "A4", "A5", "A6", "USP", "SSP", "SR", "PC"};

class vectors : public ::testing::TestWithParam<const char*> {};

// Each vector is loaded, run for one instruction and compared with a copy of its final state that
// apply_excuses has adjusted. Differences gather in diff, so one vector reports everything wrong
// with it at once. Memory is put back to zero before the next vector.
TEST_P(vectors, file) {
    std::string path = vector_folder() + "/" + GetParam() + ".json.bin";
    std::vector<recorded_vector> all;
    ASSERT_TRUE(read_vector_file(path, all)) << "cannot read " << path;
    interp_init();
    interp_set_cpu_type(interp_cpu_68000);
    int passed = 0, failed = 0, skipped = 0, cycles_same = 0, cycles_compared = 0, cycles_excused = 0;
    int reported = 0;
    std::vector<uint32_t> dirty;
    for (const recorded_vector& rv : all) {
        const test_vector& v = rv.v;
        if (v.address_error) {
            ++skipped;
            continue;
        }
        dirty.clear();
        bus_log.clear();
        bus_logging = true;
        load_state(v.initial, dirty);
        int used = interp_execute(1);
        bus_logging = false;
        cpu_snapshot got;
        take_state(got);

        // The excuses edit this copy. The recorded state stays as it was, and the length check
        // further down still uses it.
        cpu_snapshot want = v.final;
        excuse_result ex = apply_excuses(GetParam(), v, want, bus_log);

        std::string diff;
        char line[160];
        for (int k = 0; k < 19; ++k) {
            uint32_t g = got.reg[k], w = want.reg[k];
            // The ignored bits are cleared on both sides, so they compare equal whatever they
            // hold. The message prints the unmasked values.
            if (k == 17) {
                g &= ~ex.sr_ignore;
                w &= ~ex.sr_ignore;
            }
            if (k == ex.reg_ignore_index) {
                g &= ~ex.reg_ignore;
                w &= ~ex.reg_ignore;
            }
            if (g != w) {
                std::snprintf(line, sizeof line, " %s=%08X want %08X", reg_names[k], got.reg[k], want.reg[k]);
                diff += line;
            }
        }
        for (const ram_word& w : want.ram) {
            uint32_t a = w.address & 0xFFFFFF;
            uint32_t g = uint32_t(flat_ram[a]) << 8 | flat_ram[(a + 1) & 0xFFFFFF];
            // The mask covers one byte of a word: a byte written at 0x1001 gives the word address
            // 0x1000 and the mask 0x00FF. The default address 0xFFFFFFFF cannot equal a 24-bit
            // one, so without an excuse nothing is masked.
            uint32_t ignore = ex.ram_ignore_address == a ? ex.ram_ignore : 0;
            if ((g & ~ignore) != (w.value & ~ignore)) {
                std::snprintf(line, sizeof line, " [%06X]=%04X want %04X", a, g, w.value);
                diff += line;
            }
        }
        bool cycles_ok = true;
        if (ex.cycles_excused) {
            ++cycles_excused;
            // An excused count is still checked when our fixed count is known; -1 means that it is
            // not.
            if (ex.our_cycles >= 0 && used != ex.our_cycles) {
                std::snprintf(line, sizeof line, " cycles=%d, our fixed count %d", used, ex.our_cycles);
                diff += line;
            }
        } else {
            ++cycles_compared;
            if (used == int(v.cycles))
                ++cycles_same;
            else
                cycles_ok = false;
        }
        if (!cycles_ok) {
            std::snprintf(line, sizeof line, " cycles=%d want %u", used, v.cycles);
            diff += line;
        }
        // The decoder's length, which the translator relies on, against the chip's PC.
        m68k_decoded dec = m68k_decode(uint16_t(v.initial.prefetch[0]));
        // Both recorded PCs are 4 ahead, so their difference is the length in bytes: 4 for an
        // instruction with one extension word. Bit 0x2000 of the initial SR is the supervisor bit.
        if (!moves_pc(dec, (v.initial.reg[17] & 0x2000) != 0) &&
            v.final.reg[18] - v.initial.reg[18] != dec.length) {
            std::snprintf(line, sizeof line, " decoded length %u want %u", dec.length,
                          v.final.reg[18] - v.initial.reg[18]);
            diff += line;
        }
        if (diff.empty()) {
            ++passed;
        } else {
            ++failed;
            // At most 8 vectors of a file are reported in full. The rest still count in failed,
            // which the check at the end tests.
            if (reported++ < 8) ADD_FAILURE() << v.name << ":" << diff;
        }
        // What the core wrote may lie outside the words the vector lists, so the logged writes are
        // cleared too. Clearing just the touched addresses spares wiping the whole memory for each
        // vector.
        for (const bus_event& e : bus_log)
            if (e.is_write) dirty.push_back(e.address);
        for (uint32_t a : dirty) {
            flat_ram[a & 0xFFFFFF] = 0;
            flat_ram[(a + 1) & 0xFFFFFF] = 0;
        }
    }
    std::printf(
        "[vectors] %-16s %4d passed, %3d failed, %3d skipped (address error); cycles agree %d/%d (%d "
        "excused)\n",
        GetParam(), passed, failed, skipped, cycles_same, cycles_compared, cycles_excused);
    EXPECT_EQ(failed, 0);
}

std::string test_name(const ::testing::TestParamInfo<const char*>& info) {
    // GoogleTest takes only letters, digits and underscores in a parameter's name, so "ADD.b"
    // becomes "ADD_b".
    std::string s = info.param;
    for (char& c : s)
        if (c == '.') c = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(m68000, vectors, ::testing::ValuesIn(vector_files), test_name);

}  // namespace
