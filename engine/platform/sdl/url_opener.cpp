/*
 * Starts a helper program as a child process for each address and judges from its exit status
 * whether it worked. Open finds the executable, spawns it and queues the child, stamped with the
 * time the last Poll was given, as Open reads no clock of its own. Poll has to keep being called:
 * it collects finished children without blocking, and a child's failure is reported only there.
 */
#include "engine/platform/sdl/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/core/application.h"

extern char** environ;

namespace engine::platform {

std::string UrlOpener::FindExecutable(const std::string& program) {
    if (program.empty()) return "";
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The <= lets an empty last entry be tried, as an empty entry means the current directory:
    // with PATH "/bin:" start reaches 5, the string's size, and "./" plus the name is the last
    // candidate.
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

bool UrlOpener::Open(const std::string& url) {
    const std::string exe = FindExecutable(program_);
    if (exe.empty()) {
        Application::ReportOpenURLFailure(url, program_ + " is not installed (scripts/bootstrap installs xdg-utils)");
        return false;
    }
    std::string arg0 = program_;
    std::string arg1 = url;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so errno is not read; argv takes writable
    // strings, hence the two copies above.
    const int err = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) {
        Application::ReportOpenURLFailure(url, exe + " could not start: " + std::strerror(err));
        return false;
    }
    pending_.push_back({pid, url, now_});
    return true;
}

void UrlOpener::Poll(double now) {
    now_ = now;
    // i moves on only past a child still running; after an erase the next entry already sits at i.
    for (size_t i = 0; i < pending_.size();) {
        int status = 0;
        const pid_t done = waitpid(pending_[i].pid, &status, WNOHANG);
        if (done == 0) {
            ++i;
            continue;
        }
        const Pending p = pending_[i];
        pending_.erase(pending_.begin() + static_cast<long>(i));
        if (done < 0) continue;  // already reaped elsewhere: nothing to tell
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ok && now - p.started <= watchSeconds) {
            const std::string why = WIFEXITED(status) ? program_ + " found nothing to open it with (exit code " +
                                                            std::to_string(WEXITSTATUS(status)) + ")"
                                                      : program_ + " was stopped";
            Application::ReportOpenURLFailure(p.url, why);
        }
    }
}

}  // namespace engine::platform
