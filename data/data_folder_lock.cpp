#include "data/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "data/tavlo_storage_manager.h"
#include "engine/io/data_files.h"

namespace zelvint {
namespace {

int& LockFd() {
    static int fd = -1;
    return fd;
}

int& NameFd() {
    static int fd = -1;
    return fd;
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The folder's name in the abstract socket namespace: the kernel frees it when the process ends,
// and it stands whatever becomes of the folder and its lock file (deleted, made a folder), so a
// second game is refused even then. The path's FNV-1a hash keeps it short.
std::string FolderName(const std::string& folder) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
    const std::string text = path.lexically_normal().string();
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "zelvint-data-folder-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

struct FolderAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

FolderAddress AddressOf(const std::string& folder) {
    const std::string name = FolderName(folder);
    FolderAddress a;
    a.address.sun_family = AF_UNIX;
    std::memcpy(a.address.sun_path + 1, name.data(), name.size());  // sun_path[0] stays 0: abstract
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return a;
}

// Binds the folder's name; 0, EADDRINUSE when another process holds it, or another errno when
// the machine has no such names (then the lock file alone holds the folder).
int BindFolderName(const FolderAddress& a) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    // Listening lets a second game ask who holds the name (it never gets an answer beyond that).
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length) != 0 || ::listen(fd, 8) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    NameFd() = fd;
    return 0;
}

// Who holds the name: a game of this user is another game on the folder; a name taken by another
// user proves nothing (anyone may bind any name) and is passed over. The process id, 0 when the
// holder cannot be asked (its queue is full: it is there), -1 for another user's.
long NameHolder(const FolderAddress& a) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return 0;
    long holder = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0) {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0)
            holder = peer.uid == ::getuid() ? static_cast<long>(peer.pid) : -1;
    }
    ::close(fd);
    return holder;
}

// The holder's process id as its lock file says, for the message of a second game.
std::string HolderDetail(const std::string& path) {
    const engine::BoundedRead read = engine::ReadBoundedFile(path, 32);
    std::string pid = read.result == engine::BoundedRead::Result::Read ? read.bytes : std::string();
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    return pid.empty() ? std::string() : "process " + pid;
}

}  // namespace

DataFolderLock::Result DataFolderLock::Acquire(const std::string& folder, std::string& detail) {
    if (LockFd() >= 0 || NameFd() >= 0) return Result::Acquired;
    detail.clear();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + "/" + FileName;
    const FolderAddress address = AddressOf(folder);
    if (BindFolderName(address) == EADDRINUSE) {
        const long holder = NameHolder(address);
        if (holder >= 0) {
            detail = holder > 0 ? "process " + std::to_string(holder) : HolderDetail(path);
            return Result::HeldByAnother;
        }
    }
    // A link, a FIFO or a folder in the lock file's place is moved aside and a file made.
    std::string note;
    int fd = engine::OpenDataFile(path, O_RDWR | O_CREAT, &note);
    if (fd < 0) {
        const std::string why = path + ": " + std::strerror(errno);
        if (NameFd() < 0) {
            detail = why;
            return Result::Unavailable;
        }
        // The folder's name holds it: saving goes on, and a second game is refused all the same.
        detail = "the lock file cannot be used (" + why + "); the folder is held without it";
        TavloStorageManager::RemoveStaleTemporaries();
        return Result::Acquired;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        CloseFd(NameFd());
        if (error != EWOULDBLOCK) {
            detail = path + ": " + std::strerror(error);
            return Result::Unavailable;
        }
        detail = HolderDetail(path);
        return Result::HeldByAnother;
    }
    // The holder's process id, for the message of a second game.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The id is only for messages; the lock holds without it.
    }
    LockFd() = fd;
    detail = note;
    TavloStorageManager::RemoveStaleTemporaries();
    return Result::Acquired;
}

void DataFolderLock::Release() {
    // Closing the descriptors releases the lock and the folder's name.
    CloseFd(LockFd());
    CloseFd(NameFd());
}

bool DataFolderLock::Held() { return LockFd() >= 0 || NameFd() >= 0; }

}  // namespace zelvint
