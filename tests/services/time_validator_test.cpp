/*
 * Checks the device clock against network time with fake NTP servers on real sockets and a fake
 * service clock. Adding a TimeValidator starts a check; its NtpRequest sends from a worker, and
 * engine frames pick up the result. Two kinds of time are at work: timeouts and request spacing
 * follow the fake clock's tick, which a test moves by hand, while packets need real milliseconds,
 * so tests run frames in a loop until something has happened. Servers, clock, reachability and
 * last result are global, so they must be set before a validator is created. The later tests feed
 * the packet and address parsers directly.
 */
#include "services/time_validator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "fake_ntp_server.h"
#include "fake_service_clock.h"
#include "services/network_reachability.h"
#include "services/ntp_packet.h"
#include "services/ntp_request.h"
#include "without_network.h"

namespace zelvint {
namespace {

using servicestest::FakeNtpServer;
using servicestest::FakeServiceClock;
using Reply = FakeNtpServer::Reply;

// 2026-12-24 12:00:00 UTC.
constexpr int64_t kDeviceNow = 1797854400000LL;
constexpr int64_t kMinute = 60000;

// Gives each test a primary and a fallback server that agree with the device clock, so a test
// changes only what it is about. The check begins inside Create, so servers, replies and clock
// have to be arranged before that call.
class TimeValidatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::ResetWorld();
        clock_->utc = kDeviceNow;
        // Validators created after this line measure their waits on the fake clock, which stands
        // still until a test moves it.
        ServiceClock::SetCurrent(clock_);
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        // The last result is static and survives ResetWorld. Without this, a result from an
        // earlier test could pass for one of this test.
        TimeValidator::ResetLastFinishedResult();
        // The servers count milliseconds from 1900, the NTP epoch, and the device from 1970. The
        // constant is the distance between the two.
        primary_.SetTime(kDeviceNow + NtpEpochToUnixMilliseconds);
        fallback_.SetTime(kDeviceNow + NtpEpochToUnixMilliseconds);
        // The order matters: the first address is the primary, the second is asked when the first
        // gives no usable answer in time.
        NtpRequest::SetServers(
            {*ParseNtpServerAddress(primary_.address()), *ParseNtpServerAddress(fallback_.address())});
    }
    void TearDown() override {
        // Destroying the world drops the validators and their requests, which is what lets the
        // workers counted below come to an end.
        engine::Engine::ResetWorld();
        NtpRequest::SetServers({});
        ServiceClock::SetCurrent(nullptr);
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        // Every worker ends once its request is gone (stopped at once, not at its deadline).
        for (int i = 0; i < 500 && NtpRequest::RunningWorkers() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The wait above lasts about one second at most. A worker still running then fails the
        // test here instead of disturbing the next one.
        EXPECT_EQ(NtpRequest::RunningWorkers(), 0);
    }

    TimeValidator* Create() {
        engine::GameObject* go = engine::GameObject::Create("TimeValidator");
        return go->AddComponent<TimeValidator>();
    }
    static void Frame() { engine::Engine::Frame(1.0f / 60.0f); }
    // Runs frames until done() (at most about two seconds of real time).
    template <class F>
    static bool FramesUntil(F done) {
        // The sleep gives workers and servers real time to exchange packets. It does not move the
        // fake tick, so no timeout can run out in this loop by itself.
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Looks once more, since the last Frame may have brought the result.
        return done();
    }
    // Returns at once when the state is already a final one. After a restart, a test must first be
    // sure that the new check has begun, or it would read the old result.
    static bool Finished(TimeValidator* v) {
        return FramesUntil([v] { return v->state() != TimeValidateState::Requesting; });
    }

    // Shared with ServiceClock, so a test can change utc and tick while a check is running.
    std::shared_ptr<FakeServiceClock> clock_ = std::make_shared<FakeServiceClock>();
    FakeNtpServer primary_;
    FakeNtpServer fallback_;
};

// The limit is inclusive on both sides: 300000 ms ahead or behind still succeeds, 301000 ms fails.
// The two directions have different results, so a sign error in the difference would show.
TEST_F(TimeValidatorTest, TheDeviceClockMayDifferByFiveMinutesEitherWay) {
    struct Case {
        int64_t deviceAheadMs;
        TimeValidationResult result;
    };
    const Case cases[] = {
        {0, TimeValidationResult::Success},
        {4 * kMinute + 59000, TimeValidationResult::Success},
        {5 * kMinute, TimeValidationResult::Success},
        {-5 * kMinute, TimeValidationResult::Success},
        {5 * kMinute + 1000, TimeValidationResult::HardwareTimeShiftLater},
        {-6 * kMinute, TimeValidationResult::HardwareTimeShiftFaster},
        {-5 * kMinute - 1000, TimeValidationResult::HardwareTimeShiftFaster},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceAheadMs);
        // Removes the validator of the previous pass, so that only one asks the servers.
        engine::Engine::ResetWorld();
        // The device clock stays put and the server moves the other way: for a device 301000 ms
        // ahead, the server reports kDeviceNow minus 301000 ms.
        primary_.SetTime(kDeviceNow - c.deviceAheadMs + NtpEpochToUnixMilliseconds);
        TimeValidator* v = Create();
        ASSERT_TRUE(Finished(v));
        EXPECT_EQ(v->result(), c.result);
        EXPECT_EQ(v->state(),
                  c.result == TimeValidationResult::Success ? TimeValidateState::Succeeded : TimeValidateState::Failed);
        EXPECT_EQ(TimeValidator::LastFinishedResult(), c.result);
    }
    // A wrong clock is still a valid answer, so none of the cases may lead on to the fallback.
    EXPECT_EQ(fallback_.requests(), 0);
}

TEST_F(TimeValidatorTest, ASilentPrimaryIsLeftAfterItsTimeoutForTheFallback) {
    primary_.SetReplies({Reply::Silent});
    TimeValidator* v = Create();
    // The tick may move only after the request has really gone out; otherwise the test could pass
    // without the primary having been asked.
    ASSERT_TRUE(FramesUntil([&] { return primary_.requests() == 1; }));
    for (int i = 0; i < 20; ++i) Frame();
    // The wait ends only when more than 3000 ms have passed. At exactly 3000 the request still
    // belongs to the primary, and one more tick sends it to the fallback.
    clock_->tick += 3000;  // not yet more than the timeout
    Frame();
    EXPECT_EQ(v->state(), TimeValidateState::Requesting);
    EXPECT_EQ(fallback_.requests(), 0);

    clock_->tick += 1;
    ASSERT_TRUE(Finished(v));
    EXPECT_EQ(v->result(), TimeValidationResult::Success);
    EXPECT_EQ(primary_.requests(), 1);
    EXPECT_EQ(fallback_.requests(), 1);
}

TEST_F(TimeValidatorTest, ForgedRepliesAreIgnoredAndTheRealOneCounts) {
    // A forged reply comes first and says the device is an hour ahead; only the real one counts.
    for (Reply forged : {Reply::WrongOrigin, Reply::ClientMode, Reply::StratumZero, Reply::Unsynchronised, Reply::Short,
                         Reply::VersionZero, Reply::ZeroTransmit}) {
        SCOPED_TRACE(static_cast<int>(forged));
        engine::Engine::ResetWorld();
        // Both replies answer the same request. The tick never moves here, so Success cannot come
        // from a timeout and the fallback: the worker has to drop the first packet and go on
        // listening for the second.
        primary_.SetReplies({forged, Reply::Correct});
        TimeValidator* v = Create();
        ASSERT_TRUE(Finished(v));
        EXPECT_EQ(v->result(), TimeValidationResult::Success);
    }
}

TEST_F(TimeValidatorTest, OnlyForgedRepliesAreNoAnswerAndEndInTimeOut) {
    primary_.SetReplies({Reply::WrongOrigin});
    fallback_.SetReplies({Reply::StratumZero, Reply::ClientMode});
    TimeValidator* v = Create();
    std::vector<TimeValidationResult> got;
    // Registered while the check is running, so the callback waits for the end. It must be called
    // once for the whole check, not once for each of the six requests.
    v->TimeValidation([&got](TimeValidationResult r) { got.push_back(r); });
    // Three rounds, each asking the primary and then the fallback, waiting 3, 15 and 75 s each.
    int32_t timeout = 3000;
    // The factor 5 has to match the growth of the validator's own timeouts: 3000, 15000, then
    // 75000 ms. Both servers get the full wait of a round, so the three rounds take 186006 ticks
    // here.
    for (int round = 1; round <= 3; ++round, timeout *= 5) {
        ASSERT_TRUE(FramesUntil([&] { return primary_.requests() == round; })) << "round " << round;
        for (int i = 0; i < 20; ++i) Frame();  // the forged replies arrive and are dropped
        // A refused reply must not end the attempt early: the state stays Requesting until the
        // wait itself has run out.
        EXPECT_EQ(v->state(), TimeValidateState::Requesting);
        clock_->tick += timeout + 1;
        ASSERT_TRUE(FramesUntil([&] { return fallback_.requests() == round; })) << "round " << round;
        for (int i = 0; i < 20; ++i) Frame();
        EXPECT_EQ(v->state(), TimeValidateState::Requesting);
        // Ends the fallback's wait. The next round then starts without a further pause, and after
        // the third the check gives up.
        clock_->tick += timeout + 1;
    }
    ASSERT_TRUE(Finished(v));
    EXPECT_EQ(v->result(), TimeValidationResult::TimeOut);
    EXPECT_EQ(got, std::vector<TimeValidationResult>{TimeValidationResult::TimeOut});
    EXPECT_EQ(primary_.requests(), 3);
    EXPECT_EQ(fallback_.requests(), 3);
}

TEST_F(TimeValidatorTest, EachRequestCarriesAFreshRandomTransmitTimestamp) {
    TimeValidator* v = Create();
    ASSERT_TRUE(Finished(v));
    // A direct call asks again at once, although the tick has not moved since the first request.
    // The one-minute spacing tested further down concerns returns from the background.
    v->BeginTimeValidation();
    ASSERT_TRUE(Finished(v));
    auto packets = primary_.received();
    ASSERT_EQ(packets.size(), 2u);
    for (const NtpPacket& p : packets) {
        // 0x1B is 00 011 011 in bits: leap indicator 0, version 3, mode 3 for a client. Bytes 1 to
        // 39 stay zero, and only the transmit timestamp in bytes 40 to 47 is filled.
        EXPECT_EQ(p[0], 0x1B);
        for (int i = 1; i < 40; ++i) EXPECT_EQ(p[i], 0) << "byte " << i;
    }
    // The server copies this value into its reply, where it ties the answer to the request. A
    // constant or repeated value would let an old or guessed reply pass as the current one.
    EXPECT_NE(std::vector<uint8_t>(packets[0].begin() + 40, packets[0].end()),
              std::vector<uint8_t>(packets[1].begin() + 40, packets[1].end()));
}

TEST_F(TimeValidatorTest, WithoutNetworkTheResultIsOffLineAtOnceAndNothingIsSent) {
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    TimeValidator* v = Create();
    // Read before any Frame has run, so the result is already settled when Create returns.
    EXPECT_EQ(v->state(), TimeValidateState::Failed);
    EXPECT_EQ(v->result(), TimeValidationResult::OffLine);
    std::vector<TimeValidationResult> got;
    // With a final result there is nothing to wait for: the callback runs inside the call, and the
    // null return means that there is no handle to stop.
    EXPECT_EQ(v->TimeValidation([&got](TimeValidationResult r) { got.push_back(r); }), nullptr);
    EXPECT_EQ(got, std::vector<TimeValidationResult>{TimeValidationResult::OffLine});
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(primary_.requests() + fallback_.requests(), 0);
    EXPECT_EQ(NtpRequest::RunningWorkers(), 0);
}

TEST_F(TimeValidatorTest, WaitingCallersAreCalledOnceUnlessTheyRemovedThemselves) {
    primary_.SetReplies({Reply::Silent});
    TimeValidator* v = Create();
    std::vector<std::string> calls;
    // While the check is running, the call returns a handle instead of calling back. The handle is
    // what a caller later passes to StopValidation.
    auto a = v->TimeValidation([&](TimeValidationResult r) { calls.push_back("a " + std::string(ToString(r))); });
    auto b = v->TimeValidation([&](TimeValidationResult r) { calls.push_back("b " + std::string(ToString(r))); });
    ASSERT_TRUE(a && b);
    // Only a is removed. The single "b Success" below shows that stopping one caller leaves the
    // others waiting.
    TimeValidateHandleExtensions::StopValidation(a);
    TimeValidateHandleExtensions::StopValidation(a);  // a second removal does nothing
    TimeValidateHandleExtensions::StopValidation(nullptr);
    primary_.SetReplies({Reply::Correct});
    // Runs out the silent primary's wait, so that an answering server can end the check. Which
    // server does so is not checked, only who is called.
    clock_->tick += 3001;
    ASSERT_TRUE(Finished(v));
    EXPECT_EQ(calls, std::vector<std::string>{"b Success"});

    // A caller after the check gets the stored result at once.
    EXPECT_EQ(v->TimeValidation([&](TimeValidationResult r) { calls.push_back("c " + std::string(ToString(r))); }),
              nullptr);
    // The new entry is there without another Frame, taken from the stored result.
    EXPECT_EQ(calls.back(), "c Success");
}

TEST_F(TimeValidatorTest, GoingToTheBackgroundStopsTheCheckAndReturningStartsANewOne) {
    primary_.SetReplies({Reply::Silent});
    fallback_.SetReplies({Reply::Silent});
    TimeValidator* v = Create();
    ASSERT_TRUE(FramesUntil([&] { return primary_.requests() == 1; }));
    engine::Engine::NotifyApplicationPause(true);  // delivered with the next frame
    Frame();
    // Going away does not count as a failure: the state stays Requesting and no finished result is
    // recorded, so nobody reads a result from a check that was cut short.
    EXPECT_EQ(v->state(), TimeValidateState::Requesting);
    EXPECT_EQ(TimeValidator::LastFinishedResult(), std::nullopt);
    // The attempt already waiting goes on by itself and reaches the fallback.
    clock_->tick += 3001;
    ASSERT_TRUE(FramesUntil([&] { return fallback_.requests() == 1; }));

    // Back within a minute of the check that was cut short: the new one waits for the minute.
    primary_.SetReplies({Reply::Correct});
    // Only 3001 ticks have passed since the first request, far less than a minute, so the return
    // alone sends nothing and the primary's count stays at 1.
    engine::Engine::NotifyApplicationPause(false);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(v->state(), TimeValidateState::Requesting);
    EXPECT_EQ(primary_.requests(), 1);
    // A full spacing on top of the 3001 ticks takes the wait past its end, and the next frames
    // send the delayed request.
    clock_->tick += TimeValidator::MinimumRequestSpacing;
    ASSERT_TRUE(Finished(v));
    EXPECT_EQ(v->result(), TimeValidationResult::Success);
    EXPECT_EQ(primary_.requests(), 2);
}

TEST_F(TimeValidatorTest, QuickReturnsFromTheBackgroundSendOneRequestAMinute) {
    TimeValidator* v = Create();
    ASSERT_TRUE(Finished(v));
    ASSERT_EQ(primary_.requests(), 1);
    std::vector<TimeValidationResult> got;
    // The 25 short trips take 25000 ticks in all, less than the minute between requests, so the
    // one request sent at the start has to serve them all.
    for (int i = 0; i < 25; ++i) {
        engine::Engine::NotifyApplicationPause(true);
        Frame();
        v->TimeValidation([&got](TimeValidationResult r) { got.push_back(r); });  // waits while away
        engine::Engine::NotifyApplicationPause(false);
        Frame();
        clock_->tick += 1000;
    }
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(primary_.requests(), 1);
    EXPECT_EQ(v->state(), TimeValidateState::Succeeded);
    // Each caller registered while away was called exactly once, with the result already known,
    // although no new request went out.
    EXPECT_EQ(got, std::vector<TimeValidationResult>(25, TimeValidationResult::Success));

    // A minute after the last request, a return asks again.
    clock_->tick += TimeValidator::MinimumRequestSpacing;
    engine::Engine::NotifyApplicationPause(true);
    Frame();
    engine::Engine::NotifyApplicationPause(false);
    Frame();
    // Waits for the second request first. Finished alone could return on the Succeeded state left
    // from the first check.
    ASSERT_TRUE(FramesUntil([&] { return primary_.requests() == 2; }));
    ASSERT_TRUE(Finished(v));
    EXPECT_EQ(v->result(), TimeValidationResult::Success);
}

TEST_F(TimeValidatorTest, AStoppedRequestNeverPublishesItsTime) {
    TimeValidator* owner = Create();
    // The owner's own check must be over before the count is taken, or its request could be
    // mistaken for the one made below.
    ASSERT_TRUE(Finished(owner));
    const int before = primary_.requests();

    auto request = std::make_shared<NtpRequest>();
    int succeeded = 0, failed = 0;
    // The owner runs the routine, and 500 is the timeout in ticks for each server. The returned
    // handle tells whether the routine is still going.
    RoutineHandle h = request->GetNetworkTime(
        owner, [&](int64_t) { ++succeeded; }, [&] { ++failed; }, 500);
    ASSERT_TRUE(h);
    // A second call while the first is running gives an empty handle and starts nothing.
    EXPECT_FALSE(request->GetNetworkTime(
        owner, [](int64_t) {}, [] {}))
        << "one request at a time";
    request->CloseRequest();
    // The server answers; the stopped request takes nothing, and its worker ends at once.
    ASSERT_TRUE(FramesUntil([&] { return primary_.requests() > before || NtpRequest::RunningWorkers() == 0; }));
    ASSERT_TRUE(FramesUntil([&] { return NtpRequest::RunningWorkers() == 0; }));
    for (int i = 0; i < 10; ++i) Frame();
    // The date still has its initial value, so the answer of a stopped worker was not stored.
    // Closing stops the worker but does not end the routine, which goes on counting its timeout.
    EXPECT_EQ(request->ntpDateTime(), NtpRequest::MinimumDate);
    EXPECT_EQ(succeeded, 0);
    // It waits out its timeout (then the fallback's), and fails.
    clock_->tick += 501;
    Frame();
    ASSERT_TRUE(FramesUntil([&] { return fallback_.requests() >= 1; }));
    // Closes the fallback's attempt as well, so that neither server can supply a time. After
    // another 501 ticks the routine ends with a single failure for both.
    request->CloseRequest();
    clock_->tick += 501;
    ASSERT_TRUE(FramesUntil([&] { return !h.IsRunning(); }));
    EXPECT_EQ(succeeded, 0);
    EXPECT_EQ(failed, 1);
}

TEST_F(TimeValidatorTest, ARefusedPortCountsAsASilentServer) {
    // Nobody listens on the first address: the fallback is asked after the timeout.
    FakeNtpServer* closed = new FakeNtpServer();
    // The address is read while the server still holds its port. Deleting the server then leaves
    // an address on which nobody listens.
    const std::string gone = closed->address();
    delete closed;
    NtpRequest::SetServers({*ParseNtpServerAddress(gone), *ParseNtpServerAddress(fallback_.address())});
    TimeValidator* v = Create();
    for (int i = 0; i < 30; ++i) Frame();
    // The system may report a refused port at once, but the check treats it like silence and goes
    // on waiting. Only the 3001 ticks below lead to the fallback.
    EXPECT_EQ(v->state(), TimeValidateState::Requesting);
    clock_->tick += 3001;
    ASSERT_TRUE(Finished(v));
    EXPECT_EQ(v->result(), TimeValidationResult::Success);
}

// ---- A machine without network ---------------------------------------------------------------

TEST(MachineReachabilityTest, OnlyAMachineThatRoutesToAServerReachesIt) {
    using engine::NetworkReachability;
    // Nothing needs to listen on the port: the question is whether the system has a route to the
    // address, and loopback has one.
    EXPECT_EQ(MachineReachability({{"127.0.0.1", 9}}), NetworkReachability::ReachableViaLocalAreaNetwork);
    const int code = servicestest::WithoutNetwork([] {
        const bool none =
            MachineReachability({{"127.0.0.1", 9}}) == NetworkReachability::NotReachable &&
            MachineReachability({{"time.example.net", 123}, {"::1", 9}}) == NetworkReachability::NotReachable;
        return none ? 0 : 1;
    });
    if (code == servicestest::kNoNetworkNamespace) GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(code, 0);
}

// The platform says there is a network, but nothing can be sent: OffLine at once, without waiting
// for a timeout (the clock's tick never moves here).
TEST(TimeValidatorWithoutNetworkTest, ASendThatCannotLeaveIsOffLineAtOnce) {
    const int code = servicestest::WithoutNetwork([] {
        engine::Engine::ResetWorld();
        auto clock = std::make_shared<FakeServiceClock>();
        ServiceClock::SetCurrent(clock);
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        NtpRequest::SetServers({{"127.0.0.1", 9}, {"127.0.0.1", 10}});
        auto* v = engine::GameObject::Create("TimeValidator")->AddComponent<TimeValidator>();
        // Waits about one second of real time at most. As the tick stands still, a check that
        // waited for a timeout would stay in Requesting and give code 2.
        for (int i = 0; i < 500 && v->state() == TimeValidateState::Requesting; ++i) {
            engine::Engine::Frame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (v->state() == TimeValidateState::Requesting) return 2;
        // The 10 keeps the code of a wrong result apart from 0 and 2, so the failing number tells
        // which result came instead.
        return v->result() == TimeValidationResult::OffLine ? 0 : 10 + static_cast<int>(v->result());
    });
    if (code == servicestest::kNoNetworkNamespace) GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(code, 0);
}

// ---- The packet ------------------------------------------------------------------------------

TEST(NtpPacketTest, RepliesPassOnlyWithEveryCheck) {
    // Eight different bytes make the byte order visible: the highest, 0x01, has to be at byte 40
    // and the lowest, 0xEF, at byte 47.
    const uint64_t sent = 0x0123456789ABCDEFull;
    const NtpPacket request = BuildNtpRequest(sent);
    EXPECT_EQ(request[0], 0x1B);
    EXPECT_EQ(request[40], 0x01);
    EXPECT_EQ(request[47], 0xEF);

    // 3 900 000 000 s and half a second.
    NtpPacket good = FakeNtpServer::Answer(request, 3900000000LL * 1000 + 500, Reply::Correct);
    auto parsed = ParseNtpReply(good.data(), good.size(), sent);
    ASSERT_TRUE(parsed);
    // Half a second travels as the fraction 0x80000000 and comes back as 500 ms, which proves
    // seconds and fraction together.
    EXPECT_EQ(*parsed, 3900000000LL * 1000 + 500);

    struct Case {
        const char* what;
        int byte;
        uint8_t value;
        bool accepted;
    };
    // Each case changes one byte of a good reply. Byte 0 packs leap, version and mode: 0x23 is 00
    // 100 011, version 4 with mode 3, while a server's reply has mode 4. Byte 1 is the stratum,
    // accepted from 1 to 15. Bytes 24 to 31 must repeat the request's timestamp; changing the
    // first or the last shows that all eight count.
    const Case cases[] = {
        {"mode 3", 0, 0x23, false},          {"mode 5", 0, 0x25, false},
        {"version 0", 0, 0x04, false},       {"version 5", 0, 0x2C, false},
        {"version 1", 0, 0x0C, true},        {"version 3", 0, 0x1C, true},
        {"leap 3", 0, 0xE4, false},          {"leap 1", 0, 0x64, true},
        {"stratum 0", 1, 0, false},          {"stratum 16", 1, 16, false},
        {"stratum 15", 1, 15, true},         {"stratum 1", 1, 1, true},
        {"origin differs", 24, 0x02, false}, {"origin low byte", 31, 0xEE, false},
    };
    for (const Case& c : cases) {
        NtpPacket p = good;
        p[static_cast<size_t>(c.byte)] = c.value;
        EXPECT_EQ(ParseNtpReply(p.data(), p.size(), sent).has_value(), c.accepted) << c.what;
    }
    // One byte less than the 48 of the header is refused, and so is a null pointer even with the
    // right length.
    EXPECT_FALSE(ParseNtpReply(good.data(), 47, sent));
    EXPECT_FALSE(ParseNtpReply(nullptr, 48, sent));
    std::vector<uint8_t> longer(good.begin(), good.end());
    longer.resize(68, 0);  // an authenticator after the header is fine
    EXPECT_TRUE(ParseNtpReply(longer.data(), longer.size(), sent));
}

// The transmit time as the reply's eight bytes give it; nothing when the reply is refused.
std::optional<int64_t> TransmitTime(uint32_t seconds, uint32_t fraction) {
    // Starts from an acceptable reply to the timestamp 7, so that only the transmit time written
    // below can decide the outcome.
    NtpPacket p = FakeNtpServer::Answer(BuildNtpRequest(7), 0, Reply::Correct);
    // Writes both numbers with the highest byte first, as NTP sends them: for i = 0 the shift is
    // 24, for i = 3 it is 0.
    for (int i = 0; i < 4; ++i) {
        p[40 + i] = static_cast<uint8_t>(seconds >> (24 - 8 * i));
        p[44 + i] = static_cast<uint8_t>(fraction >> (24 - 8 * i));
    }
    return ParseNtpReply(p.data(), p.size(), 7);
}

TEST(NtpPacketTest, TheFractionIsTruncatedToWholeMilliseconds) {
    struct Case {
        uint32_t fraction;
        int64_t milliseconds;
    };
    // The fraction counts in steps of 1/2^32 s. 4294967 times 1000 is 4294967000, just under 2^32,
    // and gives 0 ms; 4294968 gives 4294968000, just over, and 1 ms. The largest fraction stays at
    // 999 and must not round up into the next second, and its product needs more than 32 bits.
    const Case cases[] = {{0, 0}, {0xFFFFFFFFu, 999}, {0x80000000u, 500}, {4294967u, 0}, {4294968u, 1}};
    for (const Case& c : cases) EXPECT_EQ(TransmitTime(3900000000u, c.fraction), 3900000000LL * 1000 + c.milliseconds);
}

TEST(NtpPacketTest, SecondsWithTheTopBitClearCountFromTheSecondEra) {
    constexpr int64_t kEra = int64_t{1} << 32;  // seconds from 1900 to 2036-02-07 06:28:16 UTC
    // 2036-03-10 12:00:00 UTC, as a server sends it: its seconds since 1900, modulo 2^32.
    constexpr int64_t kMarch2036 = 2088763200LL * 1000 + NtpEpochToUnixMilliseconds;
    struct Case {
        uint32_t seconds;
        uint32_t fraction;
        std::optional<int64_t> milliseconds;
    };
    // A set top bit means the era that began in 1900; a clear one adds 2^32 seconds. For March
    // 2036 the full count is 4297752000, so the server sends 4297752000 - 4294967296 = 2784704,
    // and the parser has to add the era back. Zero seconds with fraction 1 is a real time; only
    // all eight bytes zero mean none.
    const Case cases[] = {
        {0, 0, std::nullopt},  // no transmit time at all: refused like a forged reply
        {0, 1, kEra * 1000},
        {0x80000000u, 0, int64_t{0x80000000u} * 1000},  // 1968-01-20: the first of era 0 we accept
        {0xFFFFFFFFu, 0, int64_t{0xFFFFFFFFu} * 1000},  // the last second of era 0
        {1, 0, (kEra + 1) * 1000},
        {static_cast<uint32_t>(kMarch2036 / 1000 - kEra), 0, kMarch2036},
        {0x7FFFFFFFu, 0, (kEra + 0x7FFFFFFF) * 1000},  // 2104-02-26, the end of what can be told
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(TransmitTime(c.seconds, c.fraction), c.milliseconds);
    }
}

TEST_F(TimeValidatorTest, ACorrectServerAfterTheEraRollsOverAgreesWithTheDevice) {
    clock_->utc = 2088763200000LL;  // 2036-03-10 12:00:00 UTC
    // The time given to the server is beyond 2^32 seconds, so its packet carries the wrapped
    // count. Without the era rule the reply would look about 136 years old and the check would
    // fail.
    primary_.SetTime(clock_->utc + NtpEpochToUnixMilliseconds);
    TimeValidator* v = Create();
    ASSERT_TRUE(Finished(v));
    EXPECT_EQ(v->result(), TimeValidationResult::Success);
}

TEST(NtpServerAddressTest, HostAndPortAreReadStrictly) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    };
    // Without a port, 123 is used, the standard one for NTP. A port must be all digits and from 1
    // to 65535. An IPv6 address needs brackets, since in a bare ::1 the colons cannot be told from
    // the one before a port. Spaces, an empty host and text after the bracket are refused.
    const Case cases[] = {
        {"127.0.0.1:1234", true, "127.0.0.1", 1234},
        {"time.example.net", true, "time.example.net", 123},
        {"[::1]:5000", true, "::1", 5000},
        {"[::1]", true, "::1", 123},
        {"host:65535", true, "host", 65535},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:", false, "", 0},
        {":123", false, "", 0},
        {"", false, "", 0},
        {"host:12x", false, "", 0},
        {"::1", false, "", 0},
        {"a b:1", false, "", 0},
        {"[::1]x", false, "", 0},
    };
    for (const Case& c : cases) {
        auto a = ParseNtpServerAddress(c.text);
        // Stops the test on a mismatch, because the lines below read the parsed address. For
        // refused texts, the host and port in the table are only fillers and are not compared.
        ASSERT_EQ(a.has_value(), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
    }
}

}  // namespace
}  // namespace zelvint
