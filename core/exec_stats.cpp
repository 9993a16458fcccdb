// Miss list, profile table, watch and PC traces, exit statistics.
#include "core/exec_stats.h"
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "core/bridge.h"
#include "core/cpu.h"
#include "core/verify.h"
#include "m68k/decode.h"
#include "m68k/interp.h"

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

int64_t current_frame() { return cpu_clock.cycles / frame_cycles; }

int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// A miss-list line: blanks, an optional 0x, then hexadecimal digits kept to their low 32 bits.
bool parse_miss_line(const char* p, uint32_t* out) {
    while (*p == ' ' || *p == '\t') p++;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hex_digit(p[2]) >= 0) p += 2;
    if (hex_digit(*p) < 0) return false;
    uint32_t value = 0;
    for (int d; (d = hex_digit(*p)) >= 0; p++) value = value << 4 | static_cast<uint32_t>(d);
    *out = value;
    return true;
}

struct value_list {
    uint32_t* values;
    size_t count;
    size_t room;
};

bool append(value_list* list, uint32_t value) {
    if (list->count == list->room) {
        const size_t room = list->room * 2;
        uint32_t* grown = static_cast<uint32_t*>(std::realloc(list->values, room * sizeof(uint32_t)));
        if (!grown) return false;
        list->values = grown;
        list->room = room;
    }
    list->values[list->count++] = value;
    return true;
}

}  // namespace

void read_trace_settings() {
    if (const char* mode = std::getenv("VT_PC_TRACE")) {
        pc_trace_mode = std::strcmp(mode, "all") == 0 ? 2 : std::strcmp(mode, "hops") == 0 ? 3 : 1;
    }
    if (const char* from = std::getenv("VT_PC_FROM")) trace_from = std::strtoll(from, nullptr, 10);
    if (const char* to = std::getenv("VT_PC_TO")) trace_to = std::strtoll(to, nullptr, 10);
    if (const char* watch = std::getenv("VT_WATCH")) {
        watch_addr = static_cast<uint32_t>(std::strtoull(watch, nullptr, 16));
        if (watch_addr) watch_value = static_cast<uint8_t>(bus_read8(watch_addr));
    }
}

void record_miss(uint32_t pc) {
    const int32_t index = dispatch_index(pc);
    if (index < 0) return;
    uint8_t& byte = miss_bitmap[index >> 3];
    const uint8_t bit = static_cast<uint8_t>(1u << (index & 7));
    if (byte & bit) return;
    // No routine will ever serve a STOP or a RESET: listed, they would keep the list from converging.
    if (left_to_interpreter(m68k_decode(fetch16_unlogged(pc)).kind)) return;
    byte |= bit;
    if (miss_count < miss_list_size) miss_list[miss_count++] = pc & 0xFFFFFE;
}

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
        if (trace_from < 0 || f < trace_from || (trace_to >= 0 && f > trace_to)) return;
        if (watch_addr)
            std::fprintf(stderr, "[hop] f=%lld pc=$%06X sr=$%04X watch=%02X\n", static_cast<long long>(f),
                         cpu_state.pc, cpu_packed_sr(), bus_read8(watch_addr));
        else
            std::fprintf(stderr, "[hop] f=%lld pc=$%06X sr=$%04X\n", static_cast<long long>(f), cpu_state.pc,
                         cpu_packed_sr());
        return;
    }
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
    const uint32_t x = *static_cast<const uint32_t*>(a);
    const uint32_t y = *static_cast<const uint32_t*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

int dump_misses(const char* path) {
    value_list list{static_cast<uint32_t*>(std::malloc((miss_count + 4096) * sizeof(uint32_t))), 0,
                    miss_count + 4096};
    if (!list.values) {
        std::fprintf(stderr, "error: out of memory for the miss list\n");
        return -1;
    }
    bool ok = true;
    if (FILE* old = std::fopen(path, "r")) {
        char line[64];
        uint32_t value;
        while (ok && std::fgets(line, sizeof line, old))
            if (parse_miss_line(line, &value)) ok = append(&list, value);
        std::fclose(old);
    }
    for (size_t i = 0; ok && i < miss_count; i++) ok = append(&list, miss_list[i]);
    if (!ok) {
        std::fprintf(stderr, "error: out of memory for the miss list\n");
        std::free(list.values);
        return -1;
    }
    std::qsort(list.values, list.count, sizeof(uint32_t), miss_compare);

    // The new list goes to a file beside the old one and replaces it only once it is whole, so a
    // failed write never costs the entries gathered by earlier runs.
    std::string temp = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        std::free(list.values);
        return -1;
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE* out = fdopen(fd, "w");
    if (!out) {
        close(fd);
        unlink(temp.c_str());
        std::free(list.values);
        return -1;
    }
    size_t lines = 0;
    for (size_t i = 0; i < list.count; i++) {
        if (i > 0 && list.values[i] == list.values[i - 1]) continue;
        if (std::fprintf(out, "%06X\n", list.values[i]) < 0) ok = false;
        lines++;
    }
    std::free(list.values);
    if (std::ferror(out)) ok = false;
    if (std::fclose(out) != 0) ok = false;
    if (!ok || std::rename(temp.c_str(), path) != 0) {
        unlink(temp.c_str());
        return -1;
    }
    std::fprintf(stderr, "[exec] %zu new entry points; %s now lists %zu\n", miss_count, path, lines);
    return 0;
}
