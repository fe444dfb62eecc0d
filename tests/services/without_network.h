// Runs a piece of a test in a child process that has a network namespace of its own: a machine
// with only a loopback interface, and that one down. Needs the right to make the namespace (root,
// or unprivileged user namespaces); without it the caller skips.
#pragma once

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace servicestest {

// The child's exit code for "no namespace could be made here".
constexpr int kNoNetworkNamespace = 77;

inline bool LeaveTheNetwork() {
    if (::unshare(CLONE_NEWNET) == 0) return true;
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
}

// The body's return value (0 to 76), or kNoNetworkNamespace.
inline int WithoutNetwork(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return kNoNetworkNamespace;
    if (pid == 0) ::_exit(LeaveTheNetwork() ? body() : kNoNetworkNamespace);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace servicestest
