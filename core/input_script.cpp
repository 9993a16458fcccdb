// Scripted input: button presses by frame number, read once and merged into every frame's input.
#include "core/input_script.h"
#include "bus/regular_file.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns a text script of button presses into an array of frame ranges and ORs the matching ones
// into a frame's input. read_input_script has parse_line split each line into a range and a word,
// cuts the word at each '+', finds the names in this table and lets apply_button set them in the
// entry. merge_input_script scans the whole array for every frame, so ranges may overlap and come
// in any order. The script must be read before the first merge to take effect from the start.
const button_entry button_table[button_count] = {
    {"up", 1, 0x01},     {"down", 1, 0x02},    {"left", 1, 0x04}, {"right", 1, 0x08}, {"a", 1, 0x10},
    {"b", 1, 0x20},      {"c", 1, 0x40},       {"d", 1, 0x80},    {"p2up", 2, 0x01},  {"p2down", 2, 0x02},
    {"p2left", 2, 0x04}, {"p2right", 2, 0x08}, {"p2a", 2, 0x10},  {"p2b", 2, 0x20},   {"p2c", 2, 0x40},
    {"p2d", 2, 0x80},    {"start", 3, 0},      {"start2", 4, 0},  {"select", 5, 0},   {"coin", 6, 0},
    {"coin2", 7, 0},     {"service", 8, 0},    {"test", 9, 0},
};

// Null until the first entry is read, then grown by one record at a time.
input_script_entry* input_script;
int32_t input_script_count;

namespace {

constexpr int max_word = 199;

// A decimal number as the C library's %ld reads it: white space, a sign, digits; saturated instead of
// overflowing.
bool read_number(const char*& p, int64_t* out) {
    // Works on a copy, so p and *out change only when a number was found.
    const char* q = p;
    while (std::isspace(static_cast<unsigned char>(*q))) q++;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
    int64_t value = 0;
    bool saturated = false;
    for (; std::isdigit(static_cast<unsigned char>(*q)); q++) {
        const int digit = *q - '0';
        // Tests before multiplying, so the sum cannot overflow. After 922337203685477580 a 7 still
        // fits and gives INT64_MAX, while an 8 saturates. The loop then still runs over the
        // remaining digits, so p ends up behind the whole number.
        if (value > (INT64_MAX - digit) / 10) saturated = true;
        if (!saturated) value = value * 10 + digit;
    }
    if (saturated)
        value = negative ? INT64_MIN : INT64_MAX;
    else if (negative)
        value = -value;
    *out = value;
    p = q;
    return true;
}

// A word as %199s reads it: white space skipped, then up to 199 characters up to the next white space.
bool read_word(const char*& p, char* out) {
    const char* q = p;
    while (std::isspace(static_cast<unsigned char>(*q))) q++;
    // Nothing but white space was left, so there is no word and p stays put.
    if (!*q) return false;
    int n = 0;
    while (*q && !std::isspace(static_cast<unsigned char>(*q)) && n < max_word) out[n++] = *q++;
    out[n] = 0;
    p = q;
    return true;
}

// "first-last buttons" or "frame buttons" (held for six frames); false when the line is neither.
bool parse_line(const char* line, int64_t* first, int64_t* last, char* word) {
    const char* p = line;
    // The range form needs the '-' directly after the first number: "10-20 a" gives 10 and 20.
    if (read_number(p, first) && *p == '-') {
        p++;
        if (read_number(p, last) && read_word(p, word)) return true;
    }
    // Starts over for the single-frame form: "10 a" gives 10 to 15. A broken range such as "10-a"
    // also gets here and yields the word "-a", which the caller rejects as an unknown button.
    p = line;
    if (read_number(p, first) && read_word(p, word)) {
        *last = *first > INT64_MAX - 5 ? INT64_MAX : *first + 5;
        return true;
    }
    return false;
}

// Kinds 1 and 2 OR their mask in, so several directions and buttons of one player combine. The
// other kinds set a whole byte and ignore the mask.
void apply_button(const button_entry& b, input_state* s) {
    switch (b.kind) {
        case 1:
            s->p1 |= b.mask;
            break;
        case 2:
            s->p2 |= b.mask;
            break;
        case 3:
            s->start1 = 1;
            break;
        case 4:
            s->start2 = 1;
            break;
        case 5:
            s->select1 = 1;
            break;
        case 6:
            s->coin1 = 1;
            break;
        case 7:
            s->coin2 = 1;
            break;
        case 8:
            s->service = 1;
            break;
        case 9:
            s->test = 1;
            break;
    }
}

}  // namespace

int read_input_script(const char* path) {
    open_failure failure;
    FILE* file = open_file_or_pipe(path, "r", &failure);
    if (!file) {
        std::fprintf(stderr, "error: cannot %s %s\n", failure == open_failure::cannot_open ? "open" : "read",
                     path);
        return 1;
    }
    char line[256];
    int number = 0;
    while (std::fgets(line, sizeof line, file)) {
        number++;
        // Cuts a comment off before parsing; a line that holds nothing else then fails parse_line
        // and is skipped.
        if (char* hash = std::strchr(line, '#')) *hash = 0;
        int64_t first, last;
        char word[max_word + 1];
        if (!parse_line(line, &first, &last, word)) continue;
        input_script_entry entry{first, last, {}};
        // Splits the word in place: "a+start" sets p1 to 0x10, then start1 to 1. Empty names, as
        // in "a++b" or after a trailing '+', are passed over.
        for (char* name = word; *name;) {
            char* end = std::strchr(name, '+');
            if (end) *end = 0;
            if (*name) {
                int i = 0;
                while (i < button_count && std::strcmp(button_table[i].name, name) != 0) i++;
                if (i == button_count) {
                    std::fprintf(stderr, "%s:%d: unknown button '%s'\n", path, number, name);
                    std::fclose(file);
                    return 1;
                }
                apply_button(button_table[i], &entry.buttons);
            }
            if (!end) break;
            name = end + 1;
        }
        auto* grown = static_cast<input_script_entry*>(std::realloc(
            input_script, (static_cast<size_t>(input_script_count) + 1) * sizeof(input_script_entry)));
        // input_script is replaced only after this check, so on failure the old array still
        // matches its count.
        if (!grown) {
            std::fprintf(stderr, "error: out of memory reading %s\n", path);
            std::fclose(file);
            return 1;
        }
        input_script = grown;
        input_script[input_script_count++] = entry;
    }
    // fgets ends on a read error as on the end of the file.
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "error: cannot read %s\n", path);
        return 1;
    }
    return 0;
}

// Only adds presses: a button already set in the input stays set whatever the script says.
void merge_input_script(int64_t j, input_state* input) {
    for (int32_t i = 0; i < input_script_count; i++) {
        const input_script_entry& e = input_script[i];
        // Both ends are inclusive; a reversed range such as 20-10 covers no frame.
        if (j < e.first_frame || j > e.last_frame) continue;
        input->p1 |= e.buttons.p1;
        input->p2 |= e.buttons.p2;
        input->start1 |= e.buttons.start1;
        input->start2 |= e.buttons.start2;
        input->select1 |= e.buttons.select1;
        input->coin1 |= e.buttons.coin1;
        input->coin2 |= e.buttons.coin2;
        input->service |= e.buttons.service;
        input->test |= e.buttons.test;
    }
}
