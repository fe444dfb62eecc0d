/*
 * Takes, reports and gives up the folder lock, whose whole state is one process-wide descriptor,
 * -1 when not held. Acquire stores the descriptor only after flock succeeds, and then clears stale
 * temporaries.
 */
#include "data/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "data/tavlo_storage_manager.h"

namespace zelvint {
namespace {
int& LockFd() {
    static int fd = -1;
    return fd;
}
}  // namespace

DataFolderLock::Result DataFolderLock::Acquire(const std::string& folder, std::string& detail) {
    // flock belongs to the opened file, so a second open here would conflict with this process's
    // own lock.
    if (LockFd() >= 0) return Result::Acquired;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + "/" + FileName;
    // Opened without truncation, since the file may hold another holder's process id. O_CLOEXEC
    // keeps executed child programs from inheriting the lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        detail = path + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once because pread and close may overwrite errno.
        const int error = errno;
        char text[32] = {};
        ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        ::close(fd);
        if (error != EWOULDBLOCK) {
            detail = path + ": " + std::strerror(error);
            return Result::Unavailable;
        }
        std::string pid = n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
        while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
        detail = pid.empty() ? std::string() : "process " + pid;
        return Result::HeldByAnother;
    }
    // The holder's process id, for the message of a second game.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Truncating first prevents leftovers: "99\n" written over "12345\n" would leave "45\n" behind
    // it.
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The id is only for messages; the lock holds without it.
    }
    LockFd() = fd;
    TavloStorageManager::RemoveStaleTemporaries();
    return Result::Acquired;
}

void DataFolderLock::Release() {
    if (LockFd() < 0) return;
    ::close(LockFd());  // closing the descriptor releases the lock
    LockFd() = -1;
}

bool DataFolderLock::Held() { return LockFd() >= 0; }

}  // namespace zelvint
