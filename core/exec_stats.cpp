// Miss list, profile table, watch and PC traces, exit statistics.
#include "core/exec_stats.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "core/bridge.h"
#include "core/cpu.h"
#include "core/miss_file.h"
#include "core/verify.h"
#include "m68k/decode.h"
#include "m68k/interp.h"

// Gathers what a run shows about its executor and reports it on standard error. During the run,
// record_miss notes entry points that have a dispatch slot but went to the interpreter,
// profile_sample adds up interpreted steps by start address, and watch_check and pc_trace print as
// things happen. The two traces depend on read_trace_settings having run first. At the end
// print_exec_stats uses up the profile table, and dump_misses merges the miss list into the file
// under its lock.
uint32_t miss_list[miss_list_size];
size_t miss_count;
uint8_t* miss_bitmap;
profile_slot profile_table[profile_slots];
int32_t pc_trace_mode;
int64_t trace_from = -1;
int64_t trace_to = -1;
uint32_t watch_addr;
uint8_t watch_value;
int64_t last_trace_frame = -1;

namespace {

// Counts whole frames of clock time from cycle 0: 405504 cycles / 202752 gives frame 2.
int64_t current_frame() { return cpu_clock.cycles / frame_cycles; }

// Starts as {nullptr, 0, 0} and owns its block; dump_misses frees it on success and failure alike.
struct value_list {
    uint32_t* values;
    size_t count;
    size_t room;
};

bool append(value_list* list, uint32_t value) {
    if (list->count == list->room) {
        // The first block has room for this run's misses plus 4096 values from the file; later
        // ones double. When realloc fails the old block stays in list->values, so the caller can
        // still free it.
        const size_t room = list->room ? list->room * 2 : miss_count + 4096;
        uint32_t* grown = static_cast<uint32_t*>(std::realloc(list->values, room * sizeof(uint32_t)));
        if (!grown) return false;
        list->values = grown;
        list->room = room;
    }
    list->values[list->count++] = value;
    return true;
}

// The callback for read_miss_file, which prints nothing when add returns false, so the reason has
// to be printed here.
bool add_value(uint32_t value, void* list) {
    if (append(static_cast<value_list*>(list), value)) return true;
    std::fprintf(stderr, "error: out of memory for the miss list\n");
    return false;
}

// Sorts the values and drops repeats; returns how many are left.
size_t sort_distinct(uint32_t* values, size_t count) {
    if (count == 0) return 0;  // values may be null then
    std::qsort(values, count, sizeof(uint32_t), miss_compare);
    size_t n = 0;
    // Compacts in place: n never passes i, so no unread value is overwritten. {5, 5, 9} keeps the
    // first 5, skips the second, moves 9 to index 1 and returns 2.
    for (size_t i = 0; i < count; i++)
        if (n == 0 || values[i] != values[n - 1]) values[n++] = values[i];
    return n;
}

}  // namespace

void read_trace_settings() {
    if (const char* mode = std::getenv("VT_PC_TRACE")) {
        // Any value other than "all" or "hops", even an empty one, selects mode 1.
        pc_trace_mode = std::strcmp(mode, "all") == 0 ? 2 : std::strcmp(mode, "hops") == 0 ? 3 : 1;
    }
    if (const char* from = std::getenv("VT_PC_FROM")) trace_from = std::strtoll(from, nullptr, 10);
    if (const char* to = std::getenv("VT_PC_TO")) trace_to = std::strtoll(to, nullptr, 10);
    if (const char* watch = std::getenv("VT_WATCH")) {
        watch_addr = static_cast<uint32_t>(std::strtoull(watch, nullptr, 16));
        // Address 0 means no watch. The first value is read from the bus, so the bus must already
        // be set up; watch_check then reports only later changes.
        if (watch_addr) watch_value = static_cast<uint8_t>(bus_read8(watch_addr));
    }
}

void record_miss(uint32_t pc) {
    const int32_t index = dispatch_index(pc);
    if (index < 0) return;
    uint8_t& byte = miss_bitmap[index >> 3];
    // Eight slots share a byte: index 19 is byte 2, mask 0x08.
    const uint8_t bit = static_cast<uint8_t>(1u << (index & 7));
    if (byte & bit) return;
    // No routine will ever serve a STOP or a RESET: listed, they would keep the list from converging.
    if (left_to_interpreter(m68k_decode(fetch16_unlogged(pc)).kind)) return;
    // The bit is set even when the list is full, so a repeat still returns early; an address
    // beyond the 65536th is not listed in this run.
    byte |= bit;
    // Drops the same bits as dispatch_index, so PCs that share a bitmap bit share one list value:
    // $01001235 is stored as $001234.
    if (miss_count < miss_list_size) miss_list[miss_count++] = pc & 0xFFFFFE;
}

// Open addressing with linear probing; the mask works because profile_slots is a power of two.
// $1000 and $2000 both hash to slot 0, so in an empty table the second lands in slot 1. Once 4096
// addresses are held, a new one is dropped after a full turn.
void profile_sample(uint32_t address, uint64_t steps) {
    uint32_t slot = (address * 0x9E3779B1u) & (profile_slots - 1);
    for (int i = 0; i < profile_slots; i++) {
        profile_slot& s = profile_table[slot];
        if (s.count == 0) {
            s.address = address;
            s.count = steps;
            return;
        }
        if (s.address == address) {
            s.count += steps;
            return;
        }
        slot = (slot + 1) & (profile_slots - 1);
    }
}

// Compares with the value at the last check, so a byte that changed and changed back in between
// goes unreported, and the PC printed is the one at the check.
void watch_check() {
    const uint8_t b = static_cast<uint8_t>(bus_read8(watch_addr));
    if (b == watch_value) return;
    std::fprintf(stderr, "[watch] f=%lld pc=$%06X $%06X: %02X -> %02X\n",
                 static_cast<long long>(current_frame()), cpu_state.pc, watch_addr, watch_value, b);
    watch_value = b;
}

void pc_trace() {
    const int64_t f = current_frame();
    if (pc_trace_mode == 3) {
        // Hop lines need VT_PC_FROM, since trace_from starts at -1; a negative trace_to leaves the
        // window open at the end.
        if (trace_from < 0 || f < trace_from || (trace_to >= 0 && f > trace_to)) return;
        if (watch_addr)
            std::fprintf(stderr, "[hop] f=%lld pc=$%06X sr=$%04X watch=%02X\n", static_cast<long long>(f),
                         cpu_state.pc, cpu_packed_sr(), bus_read8(watch_addr));
        else
            std::fprintf(stderr, "[hop] f=%lld pc=$%06X sr=$%04X\n", static_cast<long long>(f), cpu_state.pc,
                         cpu_packed_sr());
        return;
    }
    // Modes 1 and 2 print at the first call in a frame and stay quiet for the rest of it; mode 1
    // also skips frames that are not multiples of 60.
    if (f == last_trace_frame) return;
    if (pc_trace_mode == 1 && f % 60 != 0) return;
    last_trace_frame = f;
    std::fprintf(stderr, "[pc] f=%lld pc=$%06X sr=$%04X resets=%lld\n", static_cast<long long>(f),
                 cpu_state.pc, cpu_packed_sr(), static_cast<long long>(reset_count));
}

void print_exec_stats() {
    if (verify_mode) print_verify_stats();
    if (std::getenv("VT_PROFILE")) {
        for (int line = 0; line < 20; line++) {
            int best = -1;
            // Finds the largest remaining count on each pass; on a tie the lower slot wins.
            for (int i = 0; i < profile_slots; i++)
                if (profile_table[i].count &&
                    (best < 0 || profile_table[i].count > profile_table[best].count))
                    best = i;
            if (best < 0) break;
            char text[256];
            interp_disassemble(text, profile_table[best].address, interp_cpu_68000);
            std::fprintf(stderr, "[profile] %10llu interpreted from $%06X  %s\n",
                         static_cast<unsigned long long>(profile_table[best].count),
                         profile_table[best].address, text);
            // Zeroing the printed slot lets the next pass find the runner-up. This empties the
            // table as it prints, so a second call would not repeat these lines.
            profile_table[best].count = 0;
        }
    }
    const uint64_t total = native_instructions + interpreted_instructions;
    const double share =
        total ? 100.0 * static_cast<double>(native_instructions) / static_cast<double>(total) : 0.0;
    std::fprintf(
        stderr,
        "[exec] native blocks %llu, native instructions %llu, interpreted instructions %llu (%.2f%% native), "
        "%zu uncovered entry points\n",
        static_cast<unsigned long long>(native_blocks), static_cast<unsigned long long>(native_instructions),
        static_cast<unsigned long long>(interpreted_instructions), share, miss_count);
}

int miss_compare(const void* a, const void* b) {
    // Compared rather than subtracted, because the difference of two 32-bit unsigned values may
    // not fit an int: 0xFFFFFFFF minus 0 would come out as -1 and sort first.
    const uint32_t x = *static_cast<const uint32_t*>(a);
    const uint32_t y = *static_cast<const uint32_t*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

int dump_misses(const char* path) {
    value_list list{nullptr, 0, 0};
    // Held from the read through the replacement, so that a run ending beside this one merges into
    // our result instead of overwriting it.
    const int lock = lock_miss_file(path);
    // A list that cannot be read is left as it is: rewriting it would lose what it held.
    bool ok = read_miss_file(path, add_value, &list) >= 0;
    // The file's own repeats go first, so that the final subtraction counts only new addresses.
    // With {A, A, B} in the file and {B, C} from this run, listed is 2, the merged list has 3, and
    // 1 is reported as new.
    const size_t listed = sort_distinct(list.values, list.count);
    list.count = listed;
    for (size_t i = 0; ok && i < miss_count; i++) ok = add_value(miss_list[i], &list);
    if (ok) {
        list.count = sort_distinct(list.values, list.count);
        ok = write_miss_file(path, list.values, list.count) == 0;
    }
    // Released only after the file has been replaced. The lock may be -1, which unlock_miss_file
    // ignores.
    unlock_miss_file(lock);
    std::free(list.values);
    if (!ok) return -1;
    std::fprintf(stderr, "[exec] %zu new entry points; %s now lists %zu\n", list.count - listed, path,
                 list.count);
    return 0;
}
