/*
 * Opens and reads files by path while refusing whatever is not a regular file. OpenDataFile tries
 * OpenNoFollow, has MoveAsideUnusable rename an obstacle, then tries once more; ReadBoundedFile
 * stands apart, moves nothing and reports its outcome in a BoundedRead. Both judge the file by its
 * open descriptor, so the check and the later use concern the same file.
 */
#include "engine/io/data_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace engine {
namespace {

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

// O_NONBLOCK lets the open of a FIFO return at once (it would wait for the other end); the
// descriptor of a regular file is made blocking again.
int OpenNoFollow(const std::filesystem::path& file, int flags) {
    const int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // A successful fstat sets no errno, and close may change it, so the caller's error is set
        // here, last.
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

std::string MoveAsideUnusable(const std::filesystem::path& file) {
    const std::string aside = file.string() + ".unusable-" + UtcStamp();
    // rename acts on a link itself, not on its target, so what the link points to stays untouched.
    return ::rename(file.c_str(), aside.c_str()) == 0 ? aside : std::string();
}

int OpenDataFile(const std::filesystem::path& file, int flags, std::string* note) {
    int fd = OpenNoFollow(file, flags);
    if (fd >= 0) return fd;
    // Kept because lstat and rename below may overwrite errno, and the caller should see why the
    // open failed.
    const int error = errno;
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
        errno = error;  // nothing there, or a file that cannot be opened: nothing to move
        return -1;
    }
    const std::string aside = MoveAsideUnusable(file);
    if (aside.empty()) {
        errno = error;
        return -1;
    }
    if (note) *note = file.string() + " was not a file; it was moved aside to " + aside;
    return OpenNoFollow(file, flags);
}

BoundedRead ReadBoundedFile(const std::filesystem::path& file, size_t maxBytes) {
    BoundedRead out;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        // With O_NOFOLLOW, a link as the last part of the path fails with ELOOP.
        out.result = errno == ENOENT  ? BoundedRead::Result::Absent
                     : errno == ELOOP ? BoundedRead::Result::NotAFile
                                      : BoundedRead::Result::Failed;
        return out;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        out.result = BoundedRead::Result::NotAFile;
        return out;
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ::close(fd);
        out.result = BoundedRead::Result::TooLarge;
        return out;
    }
    out.bytes.resize(static_cast<size_t>(info.st_size));
    size_t used = 0;
    char probe[4096];
    for (;;) {
        // Once the expected size is filled, reads go to the probe, which finds either the end or
        // growth. With a size of 10 and a limit of 12, 2 more bytes are appended, but 5 more give
        // 15 and TooLarge.
        const bool full = used == out.bytes.size();
        const ssize_t n =
            full ? ::read(fd, probe, sizeof probe) : ::read(fd, out.bytes.data() + used, out.bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.error = errno;
            out.result = BoundedRead::Result::Failed;
            out.bytes.clear();
            ::close(fd);
            return out;
        }
        if (n == 0) break;
        if (full) {
            if (used + static_cast<size_t>(n) > maxBytes) {  // it grew past the limit meanwhile
                ::close(fd);
                out.bytes.clear();
                out.result = BoundedRead::Result::TooLarge;
                return out;
            }
            out.bytes.append(probe, static_cast<size_t>(n));
        }
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    // Drops the unfilled tail when the file shrank after fstat.
    out.bytes.resize(used);
    out.result = BoundedRead::Result::Read;
    return out;
}

}  // namespace engine
