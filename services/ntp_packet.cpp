#include "services/ntp_packet.h"

#include <openssl/rand.h>

#include <chrono>
#include <random>

#include "engine/io/crypto_setup.h"

namespace zelvint {

namespace {
uint32_t ReadBigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint64_t ReadBigEndian64(const uint8_t* p) { return (uint64_t{ReadBigEndian32(p)} << 32) | ReadBigEndian32(p + 4); }
}  // namespace

NtpPacket BuildNtpRequest(uint64_t transmitTimestamp) {
    NtpPacket packet{};
    packet[0] = 0x1B;
    // Highest byte first: i = 0 shifts by 56 into byte 40, i = 7 shifts by 0 into byte 47.
    for (int i = 0; i < 8; ++i) packet[40 + i] = static_cast<uint8_t>(transmitTimestamp >> (56 - 8 * i));
    return packet;
}

std::optional<int64_t> ParseNtpReply(const uint8_t* data, size_t size, uint64_t sentTransmitTimestamp) {
    if (data == nullptr || size < NtpPacketSize) return std::nullopt;
    const int leap = data[0] >> 6;
    const int version = (data[0] >> 3) & 0x7;
    const int mode = data[0] & 0x7;
    const int stratum = data[1];
    if (leap == 3 || version < 1 || version > 4 || mode != 4 || stratum < 1 || stratum > 15) return std::nullopt;
    if (ReadBigEndian64(data + 24) != sentTransmitTimestamp) return std::nullopt;
    uint64_t seconds = ReadBigEndian32(data + 40);
    const uint64_t fraction = ReadBigEndian32(data + 44);
    // A server that has no time to give sends zero; taken as a time it would read as 1900.
    if (seconds == 0 && fraction == 0) return std::nullopt;
    // The seconds wrap in 2036: with the top bit clear they count from 2036-02-07 06:28:16 UTC
    // (RFC 4330), so replies read right from 1968 to 2104.
    if ((seconds & 0x80000000u) == 0) seconds += uint64_t{1} << 32;
    return static_cast<int64_t>(seconds * 1000 + (fraction * 1000) / (uint64_t{1} << 32));
}

uint64_t RandomNtpTransmitTimestamp() {
    engine::CryptoSetup::Ready();
    uint64_t value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) {
        // The strong source failed (it should not): an unpredictable enough fallback still keeps
        // replies to an earlier request from matching.
        std::random_device device;
        value = (uint64_t{device()} << 32) ^ device() ^
                static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    // Zero becomes 1, because a reply whose origin field was left at zero would otherwise match.
    return value == 0 ? 1 : value;
}

}  // namespace zelvint
