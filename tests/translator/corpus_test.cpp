// The corpus through verify mode: the C programs run to their end, and every instruction form once, with
// no difference between the routines and the interpreter.
#include <cstdint>
#include <cstdio>
#include "tests/translator/corpus_fixture.h"

namespace host {
#include "tests/translator/corpus.c"
}

namespace {

TEST_F(corpus_test, c_programs_run_as_routines_with_no_verify_mismatch) {
    set_verify(1);
    cpu_state.pc = 0x3000;
    for (int slice = 0; slice < 2000 && ram_long(0x10001C) != 0xC0FFEEu; slice++)
        execute(cpu_clock.cycles + 200000);
    ASSERT_EQ(ram_long(0x10001C), 0xC0FFEEu) << "the corpus did not finish";
    EXPECT_EQ(verify_mismatches, 0u);
    EXPECT_GT(verify_blocks, 1000u);
    // Nearly everything ran as routines: the interpreter only ran what the translator could not find.
    EXPECT_GT(native_instructions, 100 * (interpreted_instructions + 1));

    uint32_t want[8];
    host::corpus_run(want);
    for (int i = 0; i < 8; i++) EXPECT_EQ(ram_long(0x100000 + 4 * i), want[i]) << "result " << i;
}

TEST_F(corpus_test, every_instruction_form_matches_the_interpreter) {
    std::vector<uint32_t> forms;
    std::FILE* f = std::fopen(FORMS_LIST, "r");
    ASSERT_NE(f, nullptr) << FORMS_LIST;
    unsigned address;
    while (std::fscanf(f, "%x", &address) == 1) forms.push_back(address);
    std::fclose(f);
    ASSERT_GT(forms.size(), 1000u);
    for (uint8_t& b : work_ram) b = static_cast<uint8_t>(corpus_random());
    set_verify(1);
    for (uint32_t at : forms) {
        routine_fn routine = lookup_routine(at);
        ASSERT_NE(routine, nullptr) << std::hex << at;
        for (int r = 0; r < 8; r++) cpu_state.d[r] = corpus_random();
        // Address registers stay in work RAM and even, so that every access is one the interpreter
        // makes alike (an odd word access is logged at another address by design).
        for (int r = 0; r < 7; r++) cpu_state.a[r] = 0x108000 + (corpus_random() & 0xFFE);
        cpu_state.a[7] = 0x10E000 - (corpus_random() & 0x7E);
        cpu_state.other_sp = 0x10D000 - (corpus_random() & 0x7E);
        const uint32_t sr = corpus_random();
        cpu_state.s = sr >> 31;
        cpu_state.imask = (sr >> 8) & 7;
        cpu_state.x = (sr >> 4) & 1;
        cpu_state.n = (sr >> 3) & 1;
        cpu_state.z = (sr >> 2) & 1;
        cpu_state.v = (sr >> 1) & 1;
        cpu_state.c = sr & 1;
        cpu_state.pc = at;
        verify_block(routine, at);
    }
    EXPECT_EQ(verify_blocks, forms.size());
    EXPECT_EQ(verify_mismatches, 0u);
}

}  // namespace
