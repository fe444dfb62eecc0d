// The network time packet: the 48-byte client request and the checks a reply must pass.
//
// A request is byte 0 = 0x1B (leap indicator 0, version 3, mode 3: client) with a random transmit
// timestamp in bytes 40..47, which a server copies into the reply's origin timestamp (bytes
// 24..31). A reply is taken only when it is at least 48 bytes, mode 4 (server), version 1..4,
// stratum 1..15, leap indicator not 3 (clock not synchronised), its origin timestamp is the
// transmit timestamp we sent and its own transmit timestamp is not zero: anything else (a stray,
// forged or replayed packet, a "kiss of death" with stratum 0) counts as no answer. Seconds with
// the top bit clear are read in the second era (from 2036-02-07), as RFC 4330 says.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zelvint {

constexpr size_t NtpPacketSize = 48;
using NtpPacket = std::array<uint8_t, NtpPacketSize>;

// Milliseconds from 1900-01-01 (the network time epoch) to 1970-01-01.
constexpr int64_t NtpEpochToUnixMilliseconds = 2208988800LL * 1000;

// The request carrying `transmitTimestamp` (seconds in the high 32 bits, fraction in the low).
NtpPacket BuildNtpRequest(uint64_t transmitTimestamp);

// The reply's transmit time in milliseconds since 1900-01-01 UTC (seconds × 1000 + fraction ×
// 1000 / 2^32, truncated), or nothing when the reply does not pass the checks above.
std::optional<int64_t> ParseNtpReply(const uint8_t* data, size_t size, uint64_t sentTransmitTimestamp);

// A transmit timestamp from the system's strong random source; never 0.
uint64_t RandomNtpTransmitTimestamp();

}  // namespace zelvint
