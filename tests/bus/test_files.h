// Temporary directories of made-up ROM files, and standard error caught in process.
#pragma once
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Gives tests throwaway directories, fills them with ROM files whose bytes follow from file name
// and offset, and collects what the process writes to descriptor 2. write_rom stores what
// pattern_byte returns, so a test can work out an expected byte without reading the file back.
// Directories and redirections end with the objects that own them.
struct temp_dir {
    std::string path;
    temp_dir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bus_test_XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // mkdtemp replaces the X's in place, hence the writable, terminated copy; if it fails,
        // path stays empty.
        if (mkdtemp(name.data())) path = name.data();
    }
    ~temp_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
};

// The byte a made-up ROM file holds at an offset: different in every file and at every nearby offset.
inline uint8_t name_seed(const std::string& name) {
    uint8_t seed = 0;
    for (char c : name) seed = static_cast<uint8_t>(seed * 31 + static_cast<uint8_t>(c));
    return seed;
}
inline uint8_t pattern_byte(uint8_t seed, uint64_t offset) {
    // The shifted terms keep the pattern from repeating every 256 bytes: at offset 256 the first
    // product is 0 modulo 256, but the second adds 13.
    return static_cast<uint8_t>(seed + offset * 7 + (offset >> 8) * 13 + (offset >> 16) * 29);
}
inline uint8_t pattern_byte(const std::string& name, uint64_t offset) {
    return pattern_byte(name_seed(name), offset);
}

inline void write_rom(const std::string& dir, const std::string& name, uint64_t size) {
    std::vector<uint8_t> bytes(size);
    uint8_t seed = name_seed(name);
    for (uint64_t i = 0; i < size; i++) bytes[i] = pattern_byte(seed, i);
    FILE* file = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!file) return;
    if (size) std::fwrite(bytes.data(), 1, size, file);
    std::fclose(file);
}

// Catches everything written to file descriptor 2 until take().
struct stderr_capture {
    FILE* file;
    int saved = -1;
    stderr_capture() {
        std::fflush(stderr);
        file = std::tmpfile();
        saved = dup(2);
        dup2(fileno(file), 2);
    }
    ~stderr_capture() {
        if (saved >= 0) take();
    }
    // Meant for one call: it closes the file and sets saved to -1, which tells the destructor that
    // nothing is left to restore.
    std::string take() {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
        std::string text;
        std::rewind(file);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
        return text;
    }
};
