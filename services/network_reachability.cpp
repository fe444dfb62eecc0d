#include "services/network_reachability.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace zelvint {

namespace {

// Whether the kernel has a route to this address: connecting a datagram socket only picks the
// route and the source address, it sends nothing.
bool HasRoute(const sockaddr* address, socklen_t length) {
    const int fd = ::socket(address->sa_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool routed = ::connect(fd, address, length) == 0;
    ::close(fd);
    return routed;
}

bool HasRouteTo(const char* text, uint16_t port) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    if (::inet_pton(AF_INET, text, &v4.sin_addr) == 1) return HasRoute(reinterpret_cast<sockaddr*>(&v4), sizeof v4);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    if (::inet_pton(AF_INET6, text, &v6.sin6_addr) == 1) return HasRoute(reinterpret_cast<sockaddr*>(&v6), sizeof v6);
    return false;
}

bool IsAddress(const std::string& host) {
    in6_addr scratch{};
    return ::inet_pton(AF_INET, host.c_str(), &scratch) == 1 || ::inet_pton(AF_INET6, host.c_str(), &scratch) == 1;
}

}  // namespace

engine::NetworkReachability MachineReachability(const std::vector<NtpServerAddress>& servers) {
    bool anyName = false;
    for (const auto& server : servers) {
        if (!IsAddress(server.host)) {
            anyName = true;
            continue;
        }
        if (HasRouteTo(server.host.c_str(), server.port))
            return engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    // A name needs the internet: documentation addresses stand for any address out there.
    if (anyName && (HasRouteTo("192.0.2.1", 123) || HasRouteTo("2001:db8::1", 123)))
        return engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    return servers.empty() ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                           : engine::NetworkReachability::NotReachable;
}

}  // namespace zelvint
