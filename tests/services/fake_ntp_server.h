// A network time server on 127.0.0.1 for tests: answers each request as told (or not at all), on
// its own thread, until it is destroyed. It never sends anywhere but back to the asking socket.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/ntp_packet.h"

namespace servicestest {

class FakeNtpServer {
public:
    enum class Reply {
        Correct,         // a proper server reply
        Silent,          // reads the request, answers nothing
        WrongOrigin,     // origin timestamp differs from what was sent
        ClientMode,      // mode 3
        StratumZero,     // a "kiss of death"
        Unsynchronised,  // leap indicator 3
        Short,           // 47 bytes
        VersionZero,
        ZeroTransmit,  // transmit timestamp 0, as an unset or forged reply carries
    };

    FakeNtpServer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeNtpServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    FakeNtpServer(const FakeNtpServer&) = delete;
    FakeNtpServer& operator=(const FakeNtpServer&) = delete;

    uint16_t port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // The time answered, in milliseconds since 1900-01-01 UTC.
    void SetTime(int64_t ntpMilliseconds) { time_ = ntpMilliseconds; }
    // The datagrams every request gets, in this order: {WrongOrigin, Correct} sends a forged
    // reply and then the proper one. Forged replies carry a time an hour earlier than SetTime's,
    // so a client that took one would see a clock an hour ahead.
    void SetReplies(std::vector<Reply> replies) {
        std::lock_guard lock(mutex_);
        replies_ = std::move(replies);
    }
    int requests() const { return requests_; }
    // Requests as received.
    std::vector<zelvint::NtpPacket> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

    static zelvint::NtpPacket Answer(const zelvint::NtpPacket& request, int64_t ntpMilliseconds, Reply kind) {
        zelvint::NtpPacket p{};
        int leap = 0, version = 4, mode = 4, stratum = 2;
        if (kind == Reply::ClientMode) mode = 3;
        if (kind == Reply::StratumZero) stratum = 0;
        if (kind == Reply::Unsynchronised) leap = 3;
        if (kind == Reply::VersionZero) version = 0;
        p[0] = static_cast<uint8_t>(leap << 6 | version << 3 | mode);
        p[1] = static_cast<uint8_t>(stratum);
        std::memcpy(p.data() + 24, request.data() + 40, 8);  // origin = the client's transmit
        if (kind == Reply::WrongOrigin) p[31] ^= 0x01;
        const uint64_t seconds = static_cast<uint64_t>(ntpMilliseconds / 1000);
        const uint64_t fraction = (static_cast<uint64_t>(ntpMilliseconds % 1000) << 32) / 1000 + 1;
        for (int i = 0; i < 4; ++i) {
            p[40 + i] = static_cast<uint8_t>(seconds >> (24 - 8 * i));
            p[44 + i] = static_cast<uint8_t>(fraction >> (24 - 8 * i));
            p[32 + i] = p[40 + i];  // receive timestamp
            p[36 + i] = p[44 + i];
        }
        if (kind == Reply::ZeroTransmit) std::memset(p.data() + 40, 0, 8);
        return p;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd w{fd_, POLLIN, 0};
            if (::poll(&w, 1, 20) <= 0) continue;
            zelvint::NtpPacket request{};
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = ::recvfrom(fd_, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0) continue;
            std::vector<Reply> kinds;
            {
                std::lock_guard lock(mutex_);
                received_.push_back(request);
                kinds = replies_;
            }
            ++requests_;
            for (Reply kind : kinds) {
                if (kind == Reply::Silent) continue;
                const int64_t t = kind == Reply::Correct ? time_.load() : time_.load() - 3600000;
                zelvint::NtpPacket p = Answer(request, t, kind);
                const size_t size = kind == Reply::Short ? 47 : p.size();
                ::sendto(fd_, p.data(), size, 0, reinterpret_cast<sockaddr*>(&from), len);
            }
        }
    }

    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> time_{0};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::vector<Reply> replies_{Reply::Correct};
    std::vector<zelvint::NtpPacket> received_;
    std::thread thread_;
};

}  // namespace servicestest
