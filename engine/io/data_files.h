// Files the game keeps in its data folder, opened the safe way: never through a symbolic link
// (one planted there must not send a write elsewhere), never anything but a regular file (a FIFO
// would block the start, a folder or a device is not ours), and never read past a limit.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

// Opens a data-folder file for writing or locking (flags as for open(2); O_CREAT makes it 0644).
// What stands at the path and is not a regular file (a link, a FIFO, a folder) is moved aside
// first, as "<name>.unusable-<UTC time>", and a new file is made. Returns the descriptor, or -1
// with errno set. `note`, when given, receives what was moved aside, for the caller's log.
int OpenDataFile(const std::filesystem::path& file, int flags, std::string* note = nullptr);

// Moves what stands at the path aside ("<name>.unusable-<UTC time>"); the new path, or "" when it
// could not be moved.
std::string MoveAsideUnusable(const std::filesystem::path& file);

struct BoundedRead {
    enum class Result { Read, Absent, NotAFile, TooLarge, Failed };
    Result result = Result::Absent;
    std::string bytes;  // the whole file when Read
    int error = 0;      // errno of a failure
};

// Reads a whole regular file of at most maxBytes, without following a link: the size is checked
// before a byte is read (and again while reading, for a file that grows).
BoundedRead ReadBoundedFile(const std::filesystem::path& file, size_t maxBytes);

}  // namespace engine
