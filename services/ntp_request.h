// One network time request: a worker thread asks a server over UDP and hands the received time to
// the main thread, which polls it once per frame.
//
// Each start of the worker (one per server asked) has its own attempt state shared with that
// worker only. The time is handed over through one atomic 64-bit value: the worker publishes with
// a compare-exchange from "nothing yet", stopping swaps in "stopped", so a stopped attempt never
// publishes, and a worker that ends late (still resolving the host name) can only write into its
// own, abandoned attempt. Stopping wakes the worker at once (it waits on its socket and a stop
// event together), and the worker closes its socket as it leaves.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace zelvint {

struct NtpServerAddress {
    std::string host;
    uint16_t port = 123;
    bool operator==(const NtpServerAddress&) const = default;
};

// "HOST:PORT", "HOST" (port 123) or "[IPv6]:PORT"; nothing for an empty host or a bad port.
std::optional<NtpServerAddress> ParseNtpServerAddress(const std::string& text);

class NtpRequest : public std::enable_shared_from_this<NtpRequest> {
public:
    // The servers asked, primary first. The game sets them at start (the build settings, or
    // --ntp-server); with none set a request asks nobody and times out.
    static const std::vector<NtpServerAddress>& NTP_SERVER();
    static void SetServers(std::vector<NtpServerAddress> servers);

    static constexpr int32_t DefaultTimeout = 3000;
    // ntpDateTime before a time was received: the minimum date.
    static constexpr int64_t MinimumDate = INT64_MIN;

    // Made with std::make_shared: its waiting routine keeps it alive while it runs.
    NtpRequest() = default;
    ~NtpRequest();
    NtpRequest(const NtpRequest&) = delete;
    NtpRequest& operator=(const NtpRequest&) = delete;

    // Starts asking the servers in turn, each for `timeout` ms, on a routine of `owner`; the
    // succeeded callback gets the time in milliseconds since 1900-01-01 UTC. Null (and nothing
    // done) while a request is running.
    engine::RoutineHandle GetNetworkTime(engine::Behaviour* owner, std::function<void(int64_t)> succeededCallback,
                                         std::function<void()> failedCallback, int32_t timeout = DefaultTimeout);
    // Stops the worker and closes its socket.
    void CloseRequest();

    // Milliseconds since 1900-01-01 UTC, or MinimumDate.
    int64_t ntpDateTime() const;
    bool threadRunning() const { return threadRunning_; }
    int32_t retryCount() const { return retryCount_; }
    int32_t timeout() const { return timeout_; }
    // After a failed request: every server failed as unreachable (no route, network down), at
    // once and without waiting out its timeout.
    bool unreachable() const { return unreachable_; }

    // Live worker threads of every request (for checks that nothing is left behind).
    static int RunningWorkers();

private:
    struct Attempt;
    void StartWorker();
    static void NetworkRequest(std::shared_ptr<Attempt> attempt, NtpServerAddress server);
    static engine::Routine WaitForRequest(std::shared_ptr<NtpRequest> self,
                                          std::function<void(int64_t)> succeededCallback,
                                          std::function<void()> failedCallback);

    std::shared_ptr<Attempt> attempt_;
    bool threadRunning_ = false;
    int32_t timeout_ = DefaultTimeout;
    int32_t retryCount_ = 0;
    bool unreachable_ = false;
    std::vector<NtpServerAddress> servers_;
};

}  // namespace zelvint
