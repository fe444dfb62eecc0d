// Whether this machine can reach the network time servers at all, asked of its routing table: a
// machine with no interface up, or with none that routes to the servers, cannot, and the clock
// check then reports OffLine at once instead of waiting out every timeout.
#pragma once

#include <vector>

#include "engine/core/application.h"
#include "services/ntp_request.h"

namespace zelvint {

// A server given as an address is looked up as it stands (127.0.0.1 needs the loopback up); a
// server given by name needs a route to the internet, IPv4 or IPv6. Nothing is sent and no name is
// resolved: a route lookup is a datagram socket connected to the address.
engine::NetworkReachability MachineReachability(const std::vector<NtpServerAddress>& servers);

}  // namespace zelvint
