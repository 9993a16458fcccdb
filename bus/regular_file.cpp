#include "bus/regular_file.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::FILE* open_checked(const char* path, const char* mode, bool pipes_too, open_failure* failure) {
    // Only a FIFO is opened blocking, so that it waits for its writer; anything else must not block
    // the open.
    struct stat named;
    const bool fifo = pipes_too && stat(path, &named) == 0 && S_ISFIFO(named.st_mode);
    const int fd = open(path, O_RDONLY | O_CLOEXEC | (fifo ? 0 : O_NONBLOCK));
    if (fd < 0) {
        *failure = open_failure::cannot_open;
        return nullptr;
    }
    struct stat info;
    const bool known = fstat(fd, &info) == 0;
    if (!known || !(S_ISREG(info.st_mode) || (pipes_too && S_ISFIFO(info.st_mode)))) {
        *failure = known ? open_failure::not_regular : open_failure::cannot_read;
        close(fd);
        return nullptr;
    }
    // Reads of a pipe must wait for its writer rather than fail with EAGAIN.
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* file = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, mode) : nullptr;
    if (!file) {
        *failure = open_failure::cannot_read;
        close(fd);
        return nullptr;
    }
    *failure = open_failure::none;
    return file;
}

}  // namespace

std::FILE* open_regular_file(const char* path, const char* mode, open_failure* failure) {
    return open_checked(path, mode, false, failure);
}

std::FILE* open_file_or_pipe(const char* path, const char* mode, open_failure* failure) {
    return open_checked(path, mode, true, failure);
}
