/*
 * Asks a list of time servers one after another over UDP without blocking the main thread.
 * GetNetworkTime copies the server list, starts a detached worker for the first entry and launches
 * the WaitForRequest routine, which looks at the result once per frame. Worker and routine meet
 * only in a shared Attempt, whose atomic slot moves from kNothingYet to a time, kUnreachable or
 * kStopped. On a timeout or failure the routine stops that attempt and starts a new one for the
 * next server, until one answers or the list ends. The other members of NtpRequest carry no lock,
 * and the worker never touches them.
 */
#include "services/ntp_request.h"

#include <netdb.h>
#include <poll.h>
#ifndef __EMSCRIPTEN__
#include <sys/eventfd.h>
#endif
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "services/ntp_packet.h"
#include "services/service_clock.h"

namespace zelvint {

namespace {

// The attempt's hand-over slot holds a time (>= 0) or one of these.
constexpr int64_t kNothingYet = NtpRequest::MinimumDate;
// The markers sit at the very bottom of the int64 range, so a plain `>= 0` test tells a received
// time from all of them.
constexpr int64_t kStopped = NtpRequest::MinimumDate + 1;
// The machine has no way to the server (no route, the network down): no use waiting for it.
constexpr int64_t kUnreachable = NtpRequest::MinimumDate + 2;

bool IsUnreachable(int error) {
    return error == ENETUNREACH || error == EHOSTUNREACH || error == ENETDOWN || error == EADDRNOTAVAIL;
}

// Built on first use and not locked; workers get their own copy of an entry instead of reading
// this list.
std::vector<NtpServerAddress>& Servers() {
    static std::vector<NtpServerAddress> servers;
    return servers;
}

// Atomic because the main thread counts up while each worker counts itself down on its own thread.
std::atomic<int>& Workers() {
    static std::atomic<int> count{0};
    return count;
}

// Closes a descriptor when the worker leaves, whichever way.
struct ScopedFd {
    int fd = -1;
    ~ScopedFd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// Owned jointly by the request and its worker, so the slot and the stop event stay valid until the
// later of the two lets go.
struct NtpRequest::Attempt {
    std::atomic<int64_t> time{kNothingYet};
    int stopEvent = -1;
    int32_t timeout = DefaultTimeout;

#ifdef __EMSCRIPTEN__
    Attempt() = default;  // the page starts no worker to wake
#else
    // If eventfd fails, stopEvent is -1 and the worker then learns of a stop only from the slot,
    // between waits.
    Attempt() : stopEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
#endif
    ~Attempt() {
        if (stopEvent >= 0) ::close(stopEvent);
    }
    bool Stopped() const { return time.load() == kStopped; }
    bool Unreachable() const { return time.load() == kUnreachable; }
    // Returns what the slot held: a time that came in before the stop, or kNothingYet.
    int64_t Stop() {
        // The slot changes before the event is written, so a woken worker already finds kStopped.
        // The exchange also settles the race with Publish: a value is either returned here or
        // never stored.
        int64_t previous = time.exchange(kStopped);
        if (stopEvent >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(stopEvent, &one, sizeof one);
        }
        // A second Stop reports kNothingYet, so repeating it is harmless; kUnreachable passes
        // through for the routine to judge.
        return previous == kStopped ? kNothingYet : previous;
    }
    void Publish(int64_t value) {
        int64_t expected = kNothingYet;
        time.compare_exchange_strong(expected, value);  // fails once stopped: nothing is published
    }
};

std::optional<NtpServerAddress> ParseNtpServerAddress(const std::string& text) {
    NtpServerAddress address;
    std::string portText;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) return std::nullopt;
        // For "[::1]:123" the bracket closes at index 4: the host is the 3 characters "::1" and
        // the port text starts at index 6.
        address.host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') return std::nullopt;
            portText = text.substr(close + 2);
            if (portText.empty()) return std::nullopt;
        }
    } else {
        const size_t colon = text.rfind(':');
        if (colon != std::string::npos && text.find(':') != colon) return std::nullopt;  // bare IPv6: needs brackets
        // Without a colon this is substr(0, npos), the whole text, and the port keeps its default.
        address.host = text.substr(0, colon);
        if (colon != std::string::npos) {
            portText = text.substr(colon + 1);
            if (portText.empty()) return std::nullopt;
        }
    }
    if (address.host.empty()) return std::nullopt;
    // The cast to unsigned keeps bytes from 0x80 up from counting as negative, and so as control
    // characters.
    for (char c : address.host)
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '[' || c == ']') return std::nullopt;
    if (!portText.empty()) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        // The end check refuses trailing characters: "12x" parses as 12 but stops one short of the
        // end.
        if (ec != std::errc() || end != portText.data() + portText.size() || value < 1 || value > 65535)
            return std::nullopt;
        address.port = static_cast<uint16_t>(value);
    }
    return address;
}

const std::vector<NtpServerAddress>& NtpRequest::NTP_SERVER() { return Servers(); }
void NtpRequest::SetServers(std::vector<NtpServerAddress> servers) { Servers() = std::move(servers); }
int NtpRequest::RunningWorkers() { return Workers().load(); }

NtpRequest::~NtpRequest() { CloseRequest(); }

// Gives a time only between the worker's Publish and the routine's Stop; afterwards the slot holds
// kStopped and the time lives on in the succeeded callback's argument.
int64_t NtpRequest::ntpDateTime() const {
    if (!attempt_) return MinimumDate;
    const int64_t t = attempt_->time.load();
    return t >= 0 ? t : MinimumDate;
}

engine::RoutineHandle NtpRequest::GetNetworkTime(engine::Behaviour* owner,
                                                 std::function<void(int64_t)> succeededCallback,
                                                 std::function<void()> failedCallback, int32_t timeout) {
    if (threadRunning_ || owner == nullptr) return nullptr;
    timeout_ = timeout;
    retryCount_ = 0;
    unreachable_ = false;
    // A copy, so SetServers during a request cannot shift the entries retryCount_ points at.
    servers_ = Servers();
    StartWorker();
    // Must be true before the routine first tests it, or its wait loop would end at once.
    threadRunning_ = true;
    return owner->StartCoroutine(
        WaitForRequest(shared_from_this(), std::move(succeededCallback), std::move(failedCallback)));
}

void NtpRequest::CloseRequest() {
    if (attempt_) attempt_->Stop();
}

// Abandons the previous attempt and gives the server at retryCount_ a fresh one. With no server,
// or no thread, the new slot simply stays at kNothingYet and the routine runs into its timeout.
void NtpRequest::StartWorker() {
    CloseRequest();
    attempt_ = std::make_shared<Attempt>();
    attempt_->timeout = timeout_;
    if (retryCount_ < 0 || static_cast<size_t>(retryCount_) >= servers_.size()) return;  // nobody to ask
    // Counted before the thread exists, so a worker that ends quickly cannot take the count below
    // zero.
    Workers().fetch_add(1);
    try {
        std::thread(&NtpRequest::NetworkRequest, attempt_, servers_[static_cast<size_t>(retryCount_)]).detach();
    } catch (const std::system_error&) {
        Workers().fetch_sub(1);  // no thread: this server counts as silent
    }
}

// Runs on the detached thread and takes its arguments by value, since the request may be gone
// before it ends. Leaving without publishing reads as silence to the routine.
void NtpRequest::NetworkRequest(std::shared_ptr<Attempt> attempt, NtpServerAddress server) {
    // Declared first and so destroyed last: the count drops only after the socket is closed.
    struct CountDown {
        ~CountDown() { Workers().fetch_sub(1); }
    } countDown;
    // A worker the main thread forgot (the game quit mid-request) still ends on its own.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(attempt->timeout) + std::chrono::seconds(1);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;  // the first address, IPv4 or IPv6 ("[::1]:PORT")
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(server.port);
    if (::getaddrinfo(server.host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) return;
    sockaddr_storage address{};
    const socklen_t addressLength = found->ai_addrlen;
    const int family = found->ai_family;
    std::memcpy(&address, found->ai_addr, std::min<size_t>(found->ai_addrlen, sizeof address));
    ::freeaddrinfo(found);
    // The name lookup cannot be woken by the stop event, so a stop during it is noticed here,
    // before a socket is opened.
    if (attempt->Stopped()) return;

    // Non-blocking, so a recv that finds nothing after poll returns to the loop instead of hanging
    // past a stop or the deadline.
    ScopedFd socketFd{::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (socketFd.fd < 0) return;
    // Connected: the kernel drops datagrams from any other address and port.
    if (::connect(socketFd.fd, reinterpret_cast<const sockaddr*>(&address), addressLength) != 0) {
        if (IsUnreachable(errno)) attempt->Publish(kUnreachable);
        return;
    }
    const uint64_t transmit = RandomNtpTransmitTimestamp();
    const NtpPacket request = BuildNtpRequest(transmit);
    if (::send(socketFd.fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        if (IsUnreachable(errno)) attempt->Publish(kUnreachable);
        return;
    }

    uint8_t buffer[512];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || attempt->Stopped()) return;
        // The stop event goes last so that it can be left out by passing a count of 1; its revents
        // then stays 0.
        pollfd waits[2] = {{socketFd.fd, POLLIN, 0}, {attempt->stopEvent, POLLIN, 0}};
        const int ready =
            ::poll(waits, attempt->stopEvent >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left.count(), 100000)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waits[1].revents != 0 || attempt->Stopped()) return;
        // POLLERR goes on to recv as well, which returns the pending socket error in errno.
        if ((waits[0].revents & (POLLIN | POLLERR)) == 0) continue;
        const ssize_t n = ::recv(socketFd.fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            // A refused port is silent, like a server that does not answer; a network that says
            // it cannot reach the server ends the wait for it at once.
            if (IsUnreachable(errno)) attempt->Publish(kUnreachable);
            return;
        }
        // A reply that fails the checks is ignored and the worker keeps listening for the real one.
        if (auto time = ParseNtpReply(buffer, static_cast<size_t>(n), transmit)) {
            attempt->Publish(*time);
            return;
        }
    }
}

// Holds `self` by value, which keeps the request alive across the frames it waits.
engine::Routine NtpRequest::WaitForRequest(std::shared_ptr<NtpRequest> self,
                                           std::function<void(int64_t)> succeededCallback,
                                           std::function<void()> failedCallback) {
    // Whether every server asked so far could not be reached at all.
    bool allUnreachable = !self->servers_.empty();
    for (;;) {
        const int64_t start = ServiceClock::Current().TickMilliseconds();
        bool timedOut = false;
        while (self->threadRunning_ && self->ntpDateTime() == MinimumDate &&
               !(self->attempt_ && self->attempt_->Unreachable())) {
            // Each server gets the full timeout, as `start` is taken anew per round; at 3000 ms,
            // 3000 elapsed still waits and 3001 gives up.
            if (ServiceClock::Current().TickMilliseconds() - start > self->timeout_) {
                timedOut = true;
                break;
            }
            co_await engine::WaitForNextFrame();
        }
        // Takes the final value and shuts the slot in one step. A time that slips in after the
        // timeout was noted is dropped, and the next server is asked.
        const int64_t time = self->attempt_ ? self->attempt_->Stop() : kNothingYet;
        // Cleared before the callbacks, so either of them may call GetNetworkTime again.
        self->threadRunning_ = false;
        if (!timedOut && time >= 0) {
            succeededCallback(time);
            co_return;
        }
        if (time != kUnreachable) allUnreachable = false;
        // With 2 servers, retryCount_ 0 gives 1 < 2 and moves on; retryCount_ 1 gives 2 < 2 and
        // fails the request.
        if (static_cast<size_t>(self->retryCount_) + 1 < self->servers_.size()) {
            self->retryCount_ += 1;
            self->StartWorker();
            self->threadRunning_ = true;
            continue;
        }
        // Set before the callback so that it can read unreachable().
        self->unreachable_ = allUnreachable;
        failedCallback();
        co_return;
    }
}

}  // namespace zelvint
