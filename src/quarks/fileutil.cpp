// Whole-file byte reading and writing. Bytes pass unchanged (0D 0A and 1A too); reads go
// block by block to the real end of the data, and a write replaces a file only whole.
#include "fileutil.h"
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// ============================================================================
// Reading
// ============================================================================

std::vector<unsigned char> readFileBytes(const char* path, bool asText, size_t limit) {
    std::vector<unsigned char> bytes;
    if (asText) return bytes;
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) return bytes;
    // No seek for the size: a pipe or a /proc file cannot seek, and /dev/zero seeks to 0
    // but never ends. A regular file's size only sizes the buffer.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error) bytes.reserve((size_t)std::min<std::uintmax_t>(size, limit));
    }
    char block[65536];
    while (bytes.size() < limit) {
        file.read(block, (std::streamsize)std::min(sizeof block, limit - bytes.size()));
        if (file.gcount() == 0) break;
        bytes.insert(bytes.end(), block, block + file.gcount());
    }
    if (bytes.size() >= limit && file && file.peek() != std::ifstream::traits_type::eof())
        std::cout << "ERROR! Read only the first " << limit << " bytes of file \"" << path << "\"!" << std::endl;
    return bytes;
}

// ============================================================================
// Writing
// ============================================================================

// The write failed: the error line, with the call that failed and the system's reason.
static void reportWriteFailure(const char* path, const char* call, int error) {
    std::cout << "ERROR! Couldn't load file \"" << path << "\"! " << call << ": " << std::strerror(error) << std::endl;
}

// All size bytes to fd, on through short writes and signals; false with errno set.
static bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::min<size_t>(size, (size_t)1 << 30));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= (size_t)n;
    }
    return true;
}

// Closes fd, said as a failure of `call` when an earlier step failed (errno) or the close
// does; false then.
static bool finish(int fd, bool ok, const char* path, const char* call) {
    const int error = errno;
    if (::close(fd) != 0 && ok) {
        reportWriteFailure(path, "close", errno);
        return false;
    }
    if (!ok) reportWriteFailure(path, call, error);
    return ok;
}

// Writes the file where it stands, through a link to its target: a device, a pipe, a link,
// or a file that cannot be replaced without changing who shares or owns it.
static void writeInPlace(const char* path, const char* data, size_t size) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return reportWriteFailure(path, "open", errno);
    finish(fd, writeAll(fd, data, size), path, "write");
}

// A new file beside path, named after it, made afresh (never an existing one), with the
// permissions a new file gets; -1 with errno set when none can be made.
static int createBeside(const std::string& path, std::string& name) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = path.substr(folder.size()).substr(0, 200); // room in a file name
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; attempt++) {
        name = folder + "." + base + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

enum class Replaced { done, failed, cannot };

// Writes the bytes to a new file beside path and renames it over path once they are all on
// the disk, so that a failed write leaves the old file as it was. The old file's permissions,
// owner and group go with it; `old` is null for a path with no file yet. `cannot` when the
// folder takes no new file or the owner cannot be kept: the file is then written in place.
static Replaced replaceFile(const char* path, const char* data, size_t size, const struct stat* old) {
    std::string temporary;
    const int fd = createBeside(path, temporary);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS) return Replaced::cannot;
        reportWriteFailure(path, "open", errno);
        return Replaced::failed;
    }
    if (old) {
        struct stat made;
        const bool owned = fstat(fd, &made) == 0 && ((made.st_uid == old->st_uid && made.st_gid == old->st_gid) ||
                                                     fchown(fd, old->st_uid, old->st_gid) == 0);
        if (!owned || fchmod(fd, old->st_mode & 07777) != 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return Replaced::cannot;
        }
    }
    bool ok = writeAll(fd, data, size);
    const char* call = "write";
    if (ok && ::fsync(fd) != 0) ok = false, call = "fsync";
    ok = finish(fd, ok, path, call);
    if (ok && ::rename(temporary.c_str(), path) != 0) {
        reportWriteFailure(path, "rename", errno);
        ok = false;
    }
    if (!ok) ::unlink(temporary.c_str());
    return ok ? Replaced::done : Replaced::failed;
}

void writeFileBytes(const char* path, const char* data, long long size) {
    std::cout << "FILE: " << path << " Size: " << size << std::endl;
    const size_t bytes = size > 0 ? (size_t)size : 0;
    // Only a regular file with one name is replaced whole; a missing one is made the same way.
    struct stat old;
    const bool exists = ::lstat(path, &old) == 0;
    if ((exists && S_ISREG(old.st_mode) && old.st_nlink == 1) || (!exists && errno == ENOENT))
        if (replaceFile(path, data, bytes, exists ? &old : nullptr) != Replaced::cannot) return;
    writeInPlace(path, data, bytes);
}
