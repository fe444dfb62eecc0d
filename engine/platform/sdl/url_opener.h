// Opens addresses on a Linux desktop with xdg-open (from xdg-utils), started without a shell: the
// address is one argument of its own. SDL_OpenURL starts it the same way but cannot tell when it
// is missing or finds no browser or mail client (its grandchild's failure is never seen), so a
// link then did nothing and said nothing. This opener checks that xdg-open is there, watches it,
// and reports a failure through Application::ReportOpenURLFailure.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace engine::platform {

class UrlOpener {
public:
    // The program that opens addresses; tests point it elsewhere.
    explicit UrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}

    // Starts the opener for the address; false (and the failure reported) when it is not
    // installed or cannot start.
    bool Open(const std::string& url);
    // Reaps openers that have finished; one that ended unsuccessfully within `watchSeconds` of its
    // start is reported (after that it is taken to be the browser itself, still running).
    void Poll(double now);
    // Openers still watched.
    size_t pending() const { return pending_.size(); }

    // The full path of `program` (a bare name is looked up on PATH), or "" when there is none.
    static std::string FindExecutable(const std::string& program);

    double watchSeconds = 10;

private:
    struct Pending {
        pid_t pid;
        std::string url;
        double started;
    };
    std::string program_;
    std::vector<Pending> pending_;
    double now_ = 0;
};

}  // namespace engine::platform
