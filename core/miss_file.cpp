// The miss-list file: one hexadecimal address per line. quarvex reads and replaces it, the translator
// reads it; both read it by the same rules.
#include "core/miss_file.h"
#include "bus/regular_file.h"
#include <fcntl.h>
#include <sys/file.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <string>

namespace {

int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

int cannot(const char* what, const char* path) {
    std::fprintf(stderr, "error: cannot %s %s\n", what, path);
    return -1;
}

int not_regular(const char* path) {
    std::fprintf(stderr, "error: %s is not a regular file\n", path);
    return -1;
}

// The file that path finally names, through any links; it need not exist yet. False for a loop of links.
bool link_target(const char* path, std::string* out) {
    std::string p = path;
    for (int depth = 0; depth < 40; depth++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = p;
            return true;
        }
        char text[PATH_MAX];
        const ssize_t n = readlink(p.c_str(), text, sizeof text);
        if (n <= 0 || static_cast<size_t>(n) == sizeof text) return false;
        std::string next(text, static_cast<size_t>(n));
        const size_t slash = p.rfind('/');
        if (next[0] != '/' && slash != std::string::npos) next = p.substr(0, slash + 1) + next;
        p = next;
    }
    return false;
}

}  // namespace

bool parse_miss_line(const char* p, uint32_t* out) {
    while (*p == ' ' || *p == '\t') p++;
    // "0x" without digits after it is the number 0, read as far as its digits go.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hex_digit(p[2]) >= 0) p += 2;
    if (hex_digit(*p) < 0) return false;
    uint32_t value = 0;
    for (int d; (d = hex_digit(*p)) >= 0; p++) value = value << 4 | static_cast<uint32_t>(d);
    *out = value;
    return true;
}

int read_miss_file(const char* path, bool (*add)(uint32_t address, void* context), void* context) {
    open_failure failure;
    std::FILE* f = open_regular_file(path, "r", &failure);
    if (!f) {
        if (failure == open_failure::cannot_open && errno == ENOENT) return 1;
        return failure == open_failure::not_regular ? not_regular(path) : cannot("read", path);
    }
    int result = 0;
    char line[64];
    uint32_t value;
    while (result == 0 && std::fgets(line, sizeof line, f))
        if (parse_miss_line(line, &value) && !add(value, context)) result = -1;
    if (result == 0 && std::ferror(f)) result = cannot("read", path);
    std::fclose(f);
    return result;
}

int lock_miss_file(const char* path) {
    std::string target;
    if (!link_target(path, &target)) return -1;
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int locked;
    do locked = flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void unlock_miss_file(int lock) {
    if (lock >= 0) close(lock);
}

int write_miss_file(const char* path, const uint32_t* values, size_t count) {
    std::string target;
    if (!link_target(path, &target)) return cannot("write", path);
    struct stat st;
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        // Replacing it through the directory would get round its mode.
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return cannot("write", path);
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // The new list replaces the old one only once it is whole, so a failed write never costs the
    // entries gathered by earlier runs.
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return cannot("write", path);
    std::FILE* out = fchmod(fd, mode) == 0 ? fdopen(fd, "w") : nullptr;
    if (!out) {
        close(fd);
        unlink(temp.c_str());
        return cannot("write", path);
    }
    bool ok = true;
    for (size_t i = 0; i < count; i++)
        if (std::fprintf(out, "%06X\n", values[i]) < 0) ok = false;
    if (std::ferror(out)) ok = false;
    if (std::fclose(out) != 0) ok = false;
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return cannot("write", path);
    }
    return 0;
}
