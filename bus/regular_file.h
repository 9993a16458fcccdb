// Opening a file that must be a regular one: ROM files, the scripted input and the miss list.
#pragma once
#include <cstdio>

enum class open_failure { none, cannot_open, not_regular, cannot_read };

// Opens path for reading when it is a regular file (or a link to one), without blocking: a FIFO with
// no writer would otherwise hold the open, and a directory or device would read as empty or never end.
// Null on failure, with *failure saying which step failed (errno kept from the open for cannot_open).
std::FILE* open_regular_file(const char* path, const char* mode, open_failure* failure);
