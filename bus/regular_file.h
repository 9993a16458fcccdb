// Opening the files the run reads: ROM files and the miss list must be regular files, the scripted
// input may also come through a pipe.
#pragma once
#include <cstdio>

enum class open_failure { none, cannot_open, not_regular, cannot_read };

// Opens path for reading when it is a regular file (or a link to one), without blocking: a FIFO with
// no writer would otherwise hold the open, and a directory or device would read as empty or never end.
// Null on failure, with *failure saying which step failed (errno kept from the open for cannot_open).
std::FILE* open_regular_file(const char* path, const char* mode, open_failure* failure);
// As open_regular_file, but a pipe or FIFO is taken too and read to its end; a FIFO with no writer
// waits for one, as cat does. Directories and devices are still refused (not_regular).
std::FILE* open_file_or_pipe(const char* path, const char* mode, open_failure* failure);
