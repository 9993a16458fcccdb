// The miss-list file: one hexadecimal address per line. quarvex reads and replaces it, the translator
// reads it; both read it by the same rules.
#pragma once
#include <cstddef>
#include <cstdint>

// A line counts when, after blanks, it begins with hexadecimal digits, with or without a 0x before them;
// the number keeps its low 32 bits and the rest of the line is ignored. Anything else is skipped.
bool parse_miss_line(const char* line, uint32_t* out);
// Hands every address of the file to add, in file order. 0 when read, 1 when there is no such file
// (an empty list), -1 when the file cannot be read, is not a regular file (or a link to one), or add
// returned false; add says why in that case, the reader otherwise.
int read_miss_file(const char* path, bool (*add)(uint32_t address, void* context), void* context);
// Takes an exclusive lock that runs merging into the same list share, for as long as the merge lasts:
// on the directory of the file path finally names, since the file itself is replaced. The descriptor to
// hand to unlock_miss_file, or -1 when no lock can be had (the merge then goes on without one).
int lock_miss_file(const char* path);
void unlock_miss_file(int lock);
// Replaces the file with the values, one "%06X" line each. A link is written through to its target, which
// keeps its mode; the new list goes to a file beside the target first. A target the user may not write
// is left alone. 0, or -1 with an "error:" line and the old file untouched.
int write_miss_file(const char* path, const uint32_t* values, size_t count);
