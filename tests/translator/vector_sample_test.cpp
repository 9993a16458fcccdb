// A sample of the recorded 68000 vectors run as routines the translator made from each vector's own
// memory, compared with the recorded final state (registers, SR, PC, RAM): an error the translator
// shares with the interpreter still shows here. Cycle counts are not compared.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include "bus/address_map.h"
#include "core/cpu.h"
#include "tests/translator/vector_file.h"
#include "tests/translator/vector_routines.h"

namespace {

// One byte per address of the 68000's 24-bit space, so an address masked with 0xFFFFFF is a valid
// index. Words lie high byte first.
uint8_t flat[0x1000000];

// Indexed like the reg array of a snapshot: 0-7 data registers, 8-14 A0-A6, then USP, SSP, SR and
// PC at 15 to 18.
const char* const names[19] = {"D0", "D1", "D2", "D3", "D4", "D5",  "D6",  "D7", "A0", "A1",
                               "A2", "A3", "A4", "A5", "A6", "USP", "SSP", "SR", "PC"};

TEST(translator_vectors, sampled_vectors_run_as_routines_give_the_recorded_state) {
    const std::string dir = vector_folder();
    ASSERT_GT(vector_routine_count, 0u) << "no routines were made from the vectors";
    // Each of the 256 pages of 64 KiB maps to its own slice of flat for reads and writes, so what
    // a routine stores can be read back from the array afterwards.
    for (int p = 0; p < 256; p++) page_table.read_pages[p] = page_table.write_pages[p] = flat + p * 0x10000;
    // Each vector file is read once and kept, since several routines name the same file.
    std::map<std::string, std::vector<recorded_vector>> files;
    int passed = 0, failed = 0;
    std::vector<uint32_t> dirty;
    for (size_t i = 0; i < vector_routine_count; i++) {
        const vector_routine& vr = vector_routines[i];
        auto it = files.find(vr.file);
        if (it == files.end()) {
            std::vector<recorded_vector> all;
            ASSERT_TRUE(read_vector_file(dir + "/" + vr.file + ".json.bin", all)) << vr.file;
            it = files.emplace(vr.file, std::move(all)).first;
        }
        // Routines made from the full sets, run against the sample: built before the sets went away.
        ASSERT_LT(vr.index, it->second.size())
            << vr.file << " in " << dir << ": re-run CMake and build again";
        const recorded_vector& rv = it->second[vr.index];
        const test_vector& v = rv.v;

        // Only what the previous vector listed can have changed.
        for (uint32_t a : dirty) flat[a & 0xFFFFFF] = flat[(a + 1) & 0xFFFFFF] = 0;
        dirty.clear();
        // The words of the final state are listed too, because the routine may write addresses
        // that the initial state does not name. Duplicates do no harm: clearing a byte twice gives
        // the same zero.
        for (const ram_word& w : v.initial.ram) dirty.push_back(w.address);
        for (const ram_word& w : v.final.ram) dirty.push_back(w.address);
        dirty.push_back(v.initial.reg[18] - 4);
        dirty.push_back(v.initial.reg[18] - 2);
        for (const ram_word& w : v.initial.ram) {
            flat[w.address & 0xFFFFFF] = static_cast<uint8_t>(w.value >> 8);
            flat[(w.address + 1) & 0xFFFFFF] = static_cast<uint8_t>(w.value);
        }
        // The recorded PC is 4 past the instruction, behind both prefetched words: a recorded
        // 0x1004 puts the opcode at 0x1000 and the second word at 0x1002.
        const uint32_t pc = v.initial.reg[18] - 4;
        // Stored after the RAM words so that the prefetched words win at the same address, the
        // order make_vector_routines uses when it translates.
        for (int k = 0; k < 2; k++) {
            flat[(pc + 2 * k) & 0xFFFFFF] = static_cast<uint8_t>(v.initial.prefetch[k] >> 8);
            flat[(pc + 2 * k + 1) & 0xFFFFFF] = static_cast<uint8_t>(v.initial.prefetch[k]);
        }
        const uint32_t sr = v.initial.reg[17];
        // Clears the fields not set below, so nothing carries over from the previous vector.
        cpu_state = {};
        for (int r = 0; r < 8; r++) cpu_state.d[r] = v.initial.reg[r];
        for (int r = 0; r < 7; r++) cpu_state.a[r] = v.initial.reg[8 + r];
        // S must be known before the stack pointers are placed. An SR of 0x2704, for example,
        // unpacks to S 1, mask 7, Z 1 and the other flags 0.
        cpu_state.s = (sr >> 13) & 1;
        // A7 holds the stack pointer of the current mode and other_sp the one of the other mode.
        cpu_state.a[7] = cpu_state.s ? v.initial.reg[16] : v.initial.reg[15];
        cpu_state.other_sp = cpu_state.s ? v.initial.reg[15] : v.initial.reg[16];
        cpu_state.t = (sr >> 15) & 1;
        cpu_state.imask = (sr >> 8) & 7;
        cpu_state.x = (sr >> 4) & 1;
        cpu_state.n = (sr >> 3) & 1;
        cpu_state.z = (sr >> 2) & 1;
        cpu_state.v = (sr >> 1) & 1;
        cpu_state.c = sr & 1;
        cpu_state.pc = pc;
        vr.routine();

        cpu_snapshot got;
        for (int r = 0; r < 8; r++) got.reg[r] = cpu_state.d[r];
        for (int r = 0; r < 7; r++) got.reg[8 + r] = cpu_state.a[r];
        // Uses S as the routine left it, since an instruction can change mode and so exchange the
        // two stack pointers.
        got.reg[15] = cpu_state.s ? cpu_state.other_sp : cpu_state.a[7];
        got.reg[16] = cpu_state.s ? cpu_state.a[7] : cpu_state.other_sp;
        got.reg[17] = cpu_packed_sr();
        // Back to the recorded convention, 4 past the next instruction.
        got.reg[18] = cpu_state.pc + 4;
        cpu_snapshot want = v.final;
        // The result names the bits left out of the comparison: in SR, in one register and in one
        // RAM word.
        const excuse_result ex = apply_excuses(vr.file, v, want, rv.bus);
        std::string diff;
        char line[96];
        for (int k = 0; k < 19; k++) {
            // Masked copies are compared, while the message prints the full values.
            uint32_t g = got.reg[k], w = want.reg[k];
            if (k == 17) {
                g &= ~ex.sr_ignore;
                w &= ~ex.sr_ignore;
            }
            if (k == ex.reg_ignore_index) {
                g &= ~ex.reg_ignore;
                w &= ~ex.reg_ignore;
            }
            if (g != w) {
                std::snprintf(line, sizeof line, " %s=%08X want %08X", names[k], got.reg[k], want.reg[k]);
                diff += line;
            }
        }
        for (const ram_word& w : want.ram) {
            const uint32_t a = w.address & 0xFFFFFF;
            const uint32_t g = uint32_t(flat[a]) << 8 | flat[(a + 1) & 0xFFFFFF];
            const uint32_t ignore = ex.ram_ignore_address == a ? ex.ram_ignore : 0;
            if ((g & ~ignore) != (w.value & ~ignore)) {
                std::snprintf(line, sizeof line, " [%06X]=%04X want %04X", a, g, w.value);
                diff += line;
            }
        }
        if (diff.empty()) {
            passed++;
        } else {
            failed++;
            // Details are given for the first ten failures only; the rest are still counted and
            // fail the test at the end.
            if (failed <= 10) ADD_FAILURE() << vr.file << " " << v.name << ":" << diff;
        }
    }
    std::printf("[vectors] %d sampled vectors as routines: %d passed, %d failed\n", passed + failed, passed,
                failed);
    EXPECT_EQ(failed, 0);
}

}  // namespace
