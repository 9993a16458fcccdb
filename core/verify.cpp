// Verify mode: every recompiled block re-run in the interpreter with its bus accesses compared.
#include "core/verify.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "core/bridge.h"
#include "core/cpu.h"
#include "m68k/interp.h"

// Native accesses of the block being verified. The buffer grows by doubling and is reused from
// block to block, since begin_access_log resets the count and keeps the memory.
access_log_record access_log;
int access_logging;
page_table_record saved_page_table;
int32_t verify_mode;
int32_t replay_active;
uint64_t verify_blocks;
uint64_t verify_mismatches;
// Index of the next native record the interpreter has to match. It moves on a match only, so after
// a difference it stays on the record that was not met.
uint64_t replay_pos;
uint32_t replay_mismatch;
char replay_message[256];
access_record interp_log[interp_log_size];
// Counts past interp_log_size, so it is the number of accesses made and not of entries held.
// Readers of interp_log must cap it.
uint64_t interp_log_count;
int32_t replay_pc_ring[replay_ring_size];

namespace {

// Borrowed from access_log.records for the replay, so nothing may be appended to that log while it
// runs, as growing could move the buffer.
const access_record* replay_records;
uint64_t replay_count;
int log_overflow_reported;

void note_interp_access(uint8_t is_write, uint8_t size, uint32_t address, uint32_t value) {
    if (interp_log_count < interp_log_size) interp_log[interp_log_count] = {is_write, size, address, value};
    interp_log_count += 1;
}

const char* kind(const access_record& r) { return r.is_write ? "write" : "read"; }

// Gives the width in bits and the value in hex: a byte write of $12 to $FF0000 becomes "W8
// $FF0000=12".
void format_record(char* out, size_t size, const access_record& r) {
    std::snprintf(out, size, "%s%d $%06X=%X", r.is_write ? "W" : "R", 8 * r.size, r.address, r.value);
}

// Overwrites cpu_state to pack the two status registers, so the caller has to put the native state
// back afterwards.
void print_report(uint32_t pc, uint64_t k, const cpu_state_record& native, const cpu_state_record& interp,
                  uint64_t steps) {
    std::fprintf(stderr, "[verify] MISMATCH in block entered at $%06X (%llu instructions)\n", pc & 0xFFFFFF,
                 static_cast<unsigned long long>(k));
    if (replay_mismatch) {
        std::fprintf(stderr, "  bus: %s\n", replay_message);
        // Runs to the longer of the two logs, so that the shorter side shows blanks, but no
        // further than the 64 entries interp_log can hold.
        uint64_t lines = replay_count > interp_log_count ? replay_count : interp_log_count;
        if (lines > interp_log_size) lines = interp_log_size;
        for (uint64_t i = 0; i < lines; i++) {
            char left[64] = "", right[64] = "";
            if (i < replay_count) format_record(left, sizeof left, replay_records[i]);
            if (i < interp_log_count) format_record(right, sizeof right, interp_log[i]);
            std::fprintf(stderr, "    native %-24s interp %s\n", left, right);
        }
    }
    for (int r = 0; r < 8; r++) {
        if (native.d[r] != interp.d[r])
            std::fprintf(stderr, "  D%d native %08X interp %08X\n", r, native.d[r], interp.d[r]);
        if (native.a[r] != interp.a[r])
            std::fprintf(stderr, "  A%d native %08X interp %08X\n", r, native.a[r], interp.a[r]);
    }
    if ((native.pc ^ interp.pc) & 0xFFFFFF)
        std::fprintf(stderr, "  PC native %06X interp %06X\n", native.pc & 0xFFFFFF, interp.pc & 0xFFFFFF);
    if (native.other_sp != interp.other_sp)
        std::fprintf(stderr, "  other SP native %08X interp %08X\n", native.other_sp, interp.other_sp);
    // cpu_packed_sr takes no argument and works on cpu_state, so each side is loaded there in
    // turn.
    cpu_state = native;
    const uint16_t native_sr = cpu_packed_sr();
    cpu_state = interp;
    const uint16_t interp_sr = cpu_packed_sr();
    if (native_sr != interp_sr)
        std::fprintf(stderr, "  SR native %04X interp %04X (XNZVC)\n", native_sr, interp_sr);
    // The ring holds the last 48 program counters. After 100 steps this lists steps 52 to 99, and
    // step 52 is found in slot 52 % 48 = 4.
    const uint64_t first = steps > replay_ring_size ? steps - replay_ring_size : 0;
    for (uint64_t s = first; s < steps; s++) {
        const uint32_t at = static_cast<uint32_t>(replay_pc_ring[s % replay_ring_size]) & 0xFFFFFF;
        char text[256];
        interp_disassemble(text, at, interp_cpu_68000);
        std::fprintf(stderr, "    %06X  %s\n", at, text);
    }
}

// Compares the PC in its low 24 bits only, so $FF000200 and $00000200 count as equal. All other
// registers and flags must match exactly.
bool registers_differ(const cpu_state_record& a, const cpu_state_record& b) {
    for (int r = 0; r < 8; r++)
        if (a.d[r] != b.d[r] || a.a[r] != b.a[r]) return true;
    return a.other_sp != b.other_sp || ((a.pc ^ b.pc) & 0xFFFFFF) || a.x != b.x || a.n != b.n || a.z != b.z ||
           a.v != b.v || a.c != b.c || a.s != b.s || a.imask != b.imask;
}

}  // namespace

void set_verify(int32_t on) { verify_mode = on; }

// Empties the page table so that accesses find no direct page and take the slow paths, which log
// them. Calls must not nest: a second one before end_access_log would save the emptied table and
// lose the real one.
void begin_access_log() {
    access_log.count = 0;
    access_logging = 1;
    saved_page_table = page_table;
    std::memset(&page_table, 0, sizeof page_table);
}

// The records stay owned by access_log and hold until the next block is logged.
access_record* end_access_log(uint64_t* count_out) {
    access_logging = 0;
    page_table = saved_page_table;
    *count_out = access_log.count;
    return access_log.records;
}

void log_access(uint8_t is_write, uint8_t size, uint32_t address, uint32_t value) {
    if (access_log.count == access_log.capacity) {
        const uint64_t capacity = access_log.capacity ? access_log.capacity * 2 : 4096;
        // The result goes to a separate pointer because a failed realloc leaves the old buffer
        // valid, and its records are still needed.
        access_record* grown =
            static_cast<access_record*>(std::realloc(access_log.records, capacity * sizeof(access_record)));
        if (!grown) {
            // The block then shows as a bus difference; the run goes on.
            if (!log_overflow_reported) std::fprintf(stderr, "warning: verify access log is full\n");
            log_overflow_reported = 1;
            return;
        }
        access_log.records = grown;
        access_log.capacity = capacity;
    }
    access_log.records[access_log.count++] = {is_write, size, address, value};
}

// Reads a big-endian word without leaving a record. While logging is on, the live table is empty,
// so the saved one is used. For $FF0103 the odd bit is dropped: page $FF, bytes $0102 and $0103.
// An unmapped page gives $FFFF.
uint16_t fetch16_unlogged(uint32_t address) {
    const uint32_t p = address & 0xFFFFFE;
    const page_table_record& map = access_logging ? saved_page_table : page_table;
    const uint8_t* page = map.read_pages[p >> 16];
    if (!page) return 0xFFFF;
    return static_cast<uint16_t>(page[address & 0xFFFE] << 8 | page[(address & 0xFFFE) + 1]);
}

// The value has to come from the log because the native run has already changed memory; a fresh
// read could see what the block itself wrote later.
uint32_t replay_read16(uint32_t address, uint8_t size) {
    const uint32_t a = address & 0xFFFFFF;
    // Noted before any value is known, so the report shows interpreter reads with the value 0.
    note_interp_access(0, size, a, 0);
    if (replay_pos == replay_count) {
        // Only the first difference is worded; later ones usually follow from it and would hide
        // the cause.
        if (!replay_mismatch) {
            replay_mismatch = 1;
            std::snprintf(replay_message, sizeof replay_message,
                          "interpreter read%d $%06X after native's last access", 8 * size, a);
        }
        return 0;
    }
    const access_record& r = replay_records[replay_pos];
    if (!r.is_write && r.address == a && r.size == size) {
        replay_pos += 1;
        return r.value;
    }
    if (!replay_mismatch) {
        replay_mismatch = 1;
        std::snprintf(replay_message, sizeof replay_message,
                      "interpreter read%d $%06X where native did %s%d $%06X", 8 * size, a, kind(r),
                      8 * r.size, r.address);
    }
    return 0;
}

void replay_write(uint32_t address, uint8_t size, uint32_t value) {
    const uint32_t a = address & 0xFFFFFF;
    // Cut to the access size before comparing, so upper register bits do not count: $1234 written
    // as a byte is compared as $34.
    const uint32_t v = value & (size == 1 ? 0xFFu : 0xFFFFu);
    note_interp_access(1, size, a, v);
    if (replay_pos == replay_count) {
        if (!replay_mismatch) {
            replay_mismatch = 1;
            std::snprintf(replay_message, sizeof replay_message,
                          "interpreter write%d $%06X=%X after native's last access", 8 * size, a, v);
        }
        return;
    }
    const access_record& r = replay_records[replay_pos];
    if (r.is_write && r.address == a && r.size == size && r.value == v) {
        replay_pos += 1;
        return;
    }
    if (!replay_mismatch) {
        replay_mismatch = 1;
        std::snprintf(replay_message, sizeof replay_message,
                      "interpreter write%d $%06X=%X where native did %s%d $%06X=%X", 8 * size, a, v, kind(r),
                      8 * r.size, r.address, r.value);
    }
}

// The native run goes first, for real, and yields the access log and the instruction count k. The
// interpreter then starts from the same saved registers and makes up to k steps against that log.
void verify_block(routine_fn routine, uint32_t pc) {
    cpu_state_record saved = cpu_state;
    saved.stopped = 0;
    const uint64_t i0 = cpu_clock.instructions;
    begin_access_log();
    routine();
    uint64_t n;
    const access_record* log = end_access_log(&n);
    const cpu_state_record native = cpu_state;
    const uint64_t k = cpu_clock.instructions - i0;

    cpu_state = saved;
    cpu_to_interpreter();
    // Clears the interrupt request, so that the replay follows the block's own instructions and
    // not an interrupt handler.
    interp_set_irq(0);
    replay_pos = 0;
    replay_records = log;
    replay_count = n;
    replay_mismatch = 0;
    replay_message[0] = 0;
    interp_log_count = 0;
    replay_active = 1;
    uint64_t steps = 0;
    // A stopped interpreter ends the loop early, since further steps would not advance the block.
    while (steps < k && !interp_is_stopped()) {
        // Taken before the step, so the ring holds the address of the instruction about to run.
        replay_pc_ring[steps % replay_ring_size] = static_cast<int32_t>(interp_get_reg(interp_reg_pc));
        interp_execute(1);
        steps += 1;
    }
    replay_active = 0;
    cpu_from_interpreter();
    const cpu_state_record interp = cpu_state;

    // Each access made so far matched, but native records are left over: the interpreter made
    // fewer accesses.
    if (!replay_mismatch && replay_pos != n) {
        std::snprintf(replay_message, sizeof replay_message, "interpreter made %zu accesses, native %zu",
                      static_cast<size_t>(replay_pos), static_cast<size_t>(n));
        replay_mismatch = 1;
    }
    if (replay_mismatch || registers_differ(native, interp)) {
        verify_mismatches += 1;
        // Reports end after 20 mismatches, while the count goes on for the final statistics.
        if (verify_mismatches <= verify_report_limit) print_report(pc, k, native, interp, steps);
    }
    // Drops the interpreter's registers and whatever print_report left in cpu_state, so the run
    // continues from the native result.
    cpu_state = native;
    verify_blocks += 1;
}

void print_verify_stats() {
    std::fprintf(stderr, "[verify] %llu blocks checked, %llu mismatches\n",
                 static_cast<unsigned long long>(verify_blocks),
                 static_cast<unsigned long long>(verify_mismatches));
}
