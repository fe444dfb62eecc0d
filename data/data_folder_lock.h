// One game per data folder: an exclusive lock (flock) on "zelvint.lock" in the folder, and the
// folder's own name in the abstract socket namespace, both held for the life of the process. The
// name stands when the folder is deleted under the game or its lock file is unusable, so a second
// game is refused even then; a name held by another user is passed over (anyone may bind any
// name). Two games on one folder would overwrite each other's progress, and only the holder may
// clear what interrupted saves left behind.
#pragma once

#include <string>

namespace zelvint {

class DataFolderLock {
public:
    static constexpr const char* FileName = "zelvint.lock";

    enum class Result {
        Acquired,       // this process holds the folder; stale temporary files were removed
        HeldByAnother,  // another process holds it (detail names its process id when known)
        Unavailable,    // no lock file can be made (a read-only folder): nothing can be written anyway
    };

    // Takes the lock of the folder (created when absent). Taking it again while held does nothing.
    // Acquired with a detail: held, and the detail says what was in the way (to be logged).
    static Result Acquire(const std::string& folder, std::string& detail);
    static void Release();
    static bool Held();
};

}  // namespace zelvint
