// A network time reply from anyone on the network: the parser never reads past the datagram,
// never takes a reply that fails a check, and gives a time inside the two eras it reads: seconds
// with the top bit set count from 1900, the others from 2036 (2^32 seconds later).
// Byte 0 chooses what we "sent": 0 a fixed timestamp, otherwise the reply's own origin field, so
// the fuzzer also reaches replies that pass the origin check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "services/ntp_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool echo = data[0] != 0;
    // A copy of exactly the datagram's length, so reading past it is caught.
    std::vector<uint8_t> reply(data + 1, data + size);
    uint64_t sent = 0x0123456789ABCDEFull;
    if (echo && reply.size() >= 32) {
        sent = 0;
        for (int i = 24; i < 32; ++i) sent = sent << 8 | reply[static_cast<size_t>(i)];
    }
    const auto time = zelvint::ParseNtpReply(reply.data(), reply.size(), sent);
    if (!time) return 0;
    const uint8_t head = reply[0];
    const bool valid = reply.size() >= zelvint::NtpPacketSize && (head >> 6) != 3 && (head & 7) == 4 &&
                       ((head >> 3) & 7) >= 1 && ((head >> 3) & 7) <= 4 && reply[1] >= 1 && reply[1] <= 15;
    constexpr int64_t kEarliest = (int64_t{1} << 31) * 1000;
    constexpr int64_t kLatest = ((int64_t{1} << 32) + (int64_t{1} << 31)) * 1000;
    if (!valid || *time < kEarliest || *time >= kLatest) std::abort();
    return 0;
}
