#include "bus/regular_file.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* open_regular_file(const char* path, const char* mode, open_failure* failure) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *failure = open_failure::cannot_open;
        return nullptr;
    }
    struct stat info;
    const bool known = fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        *failure = known ? open_failure::not_regular : open_failure::cannot_read;
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, mode);
    if (!file) {
        *failure = open_failure::cannot_read;
        close(fd);
        return nullptr;
    }
    *failure = open_failure::none;
    return file;
}
