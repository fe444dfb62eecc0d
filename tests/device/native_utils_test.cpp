/*
 * Drives the static NativeUtils calls through a bridge that records what reaches the device. A
 * test sets the bridge's inputs, such as the API level, host values or a call that should fail,
 * then makes the call and inspects the recorded vibrations, the call names and the count of open
 * handles. The current bridge is global, so it has to be installed before a call and cleared
 * afterwards. The last test uses the desktop bridge instead and also changes the global screen
 * state.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "engine/core/screen.h"
#include "engine/io/log.h"
#include "services/device_bridge.h"
#include "services/native_utils.h"
#include "tests/support/recording_device_bridge.h"

namespace zelvint {
namespace {

using V = RecordingDeviceBridge::Vibration;

class NativeUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture keeps its own reference, so a test can change the bridge after installing
        // it.
        bridge_ = std::make_shared<RecordingDeviceBridge>();
        DeviceBridge::SetCurrent(bridge_);
    }
    void TearDown() override { DeviceBridge::SetCurrent(nullptr); }
    std::shared_ptr<RecordingDeviceBridge> bridge_;
};

// These three helpers fill the record by position: kind, milliseconds, predefined effect,
// amplitude. A field that a kind does not use stays 0, so comparing whole records also catches a
// stray argument.
V Plain(int64_t ms) { return {V::Kind::Plain, ms, 0, 0}; }
V OneShot(int64_t ms) { return {V::Kind::OneShot, ms, 0, RecordingDeviceBridge::EffectConstant("DEFAULT_AMPLITUDE")}; }
V Predefined(const char* name) { return {V::Kind::Predefined, 0, RecordingDeviceBridge::EffectConstant(name), 0}; }

// The expected vibration from API level 29 up, from 26 to 28, and below 26.
struct Row {
    VibrationType type;
    V sdk29, sdk27, sdk25;
};

TEST_F(NativeUtilsTest, EveryPatternFollowsTheTableByApiLevel) {
    // DoubleWeak and Triple have no predefined effect here, so they remain one-shots even at level
    // 29.
    const Row table[] = {
        {VibrationType::Once, Predefined("EFFECT_CLICK"), OneShot(20), Plain(20)},
        {VibrationType::OnceStrong, Predefined("EFFECT_HEAVY_CLICK"), OneShot(50), Plain(50)},
        {VibrationType::OnceWeak, Predefined("EFFECT_TICK"), OneShot(10), Plain(10)},
        {VibrationType::DoubleStrong, Predefined("EFFECT_DOUBLE_CLICK"), OneShot(80), Plain(80)},
        {VibrationType::DoubleWeak, OneShot(100), OneShot(100), Plain(100)},
        {VibrationType::Triple, OneShot(200), OneShot(200), Plain(200)},
    };
    for (const Row& row : table) {
        // 25, 26, 28 and 29 sit on either side of the two limits, and 33 shows that later levels
        // keep the newest column. Naming std::pair in the first entry fixes the element type for
        // the plain braces after it.
        for (auto [level, expected] : {std::pair{29, row.sdk29},
                                       {33, row.sdk29},
                                       {27, row.sdk27},
                                       {26, row.sdk27},
                                       {28, row.sdk27},
                                       {25, row.sdk25}}) {
            SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(row.type) << " SDK " << level);
            bridge_->apiLevel = level;
            // The bridge is shared by all rows, so old records have to go before the count of one
            // is checked.
            bridge_->vibrations.clear();
            NativeUtils::PlayVibration(row.type);
            ASSERT_EQ(bridge_->vibrations.size(), 1u);
            EXPECT_EQ(bridge_->vibrations[0], expected);
            EXPECT_EQ(bridge_->openHandles(), 0u) << "every handle is released";
        }
    }
}

TEST_F(NativeUtilsTest, BelowApi26TheEffectClassIsNeverOpened) {
    bridge_->apiLevel = 25;
    NativeUtils::PlayVibrationOnceStrong();
    // Android has VibrationEffect only from API level 26, so merely looking the class up would
    // fail on an older device.
    for (const auto& c : bridge_->calls) EXPECT_EQ(c.find("VibrationEffect"), std::string::npos) << c;
}

TEST_F(NativeUtilsTest, NoneAndOutOfRangeValuesTouchNothing) {
    for (int v : {0, 7, -1, 1000}) {
        NativeUtils::PlayVibration(static_cast<VibrationType>(v));
        // Checks the recorded calls, not just the vibrations: an unknown value has to be turned
        // away before the bridge is used.
        EXPECT_TRUE(bridge_->calls.empty()) << v;
    }
}

// The bridge's edge: a failing call releases its handles, is logged the first time and goes no
// further; what it should have read is 0.
TEST_F(NativeUtilsTest, AFailingCallReleasesItsHandlesIsLoggedOnceAndGoesNoFurther) {
    // The failures strike at different depths, from reading the API level to the final vibrate
    // call, so the handles open at that moment differ each time.
    for (const char* failing : {"vibrate", "createPredefined", "EFFECT_CLICK", "SDK_INT"}) {
        SCOPED_TRACE(failing);
        SetUp();  // a fresh bridge, which has logged nothing yet
        bridge_->failOn = failing;
        engine::ScopedLogCapture log;
        EXPECT_NO_THROW(NativeUtils::PlayVibrationOnce());
        // The second call fails in the same way but must add no further warning.
        EXPECT_NO_THROW(NativeUtils::PlayVibrationOnce());
        EXPECT_EQ(bridge_->openHandles(), 0u);
        EXPECT_TRUE(bridge_->vibrations.empty());
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u) << "logged once";
        EXPECT_TRUE(log.Mentions(engine::LogLevel::Warning, std::string("Device: vibration failed (") + failing));
    }
    for (const char* failing : {"getWidthPixels", "elapsedRealtime", "SDK_INT", "forceOrientationPortrait"}) {
        SCOPED_TRACE(failing);
        SetUp();
        bridge_->failOn = failing;
        // The host has a real width even when its call fails, so a 0 can only come from the
        // failure handling.
        bridge_->hostFloats = {{"getWidthPixels", 600}};
        bridge_->elapsedRealtimeMs = 5000;
        engine::ScopedLogCapture log;
        const bool widthFails = std::string(failing) == "getWidthPixels";
        // Only the failing call falls back to 0; the others still return their real values, here
        // 600, 5000 ms as 5 s, and level 29.
        EXPECT_EQ(NativeUtils::getWidth(), widthFails ? 0 : 600);
        EXPECT_EQ(NativeUtils::systemClockTime(), std::string(failing) == "elapsedRealtime" ? 0 : 5);
        EXPECT_EQ(NativeUtils::getAndroidApiLevel(), std::string(failing) == "SDK_INT" ? 0 : 29);
        EXPECT_NO_THROW(NativeUtils::forceOrientationPortrait());
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
        EXPECT_EQ(bridge_->openHandles(), 0u);
    }
}

TEST_F(NativeUtilsTest, HostMetricsAreTruncatedTowardZero) {
    bridge_->hostFloats = {{"getWidthPixels", 599.9f},
                           {"getHeightPixels", 1333.99f},
                           {"getPointWidth", 374.5f},
                           {"getPointHeight", -0.5f}};
    EXPECT_EQ(NativeUtils::getWidth(), 599);
    EXPECT_EQ(NativeUtils::getHeight(), 1333);
    EXPECT_EQ(NativeUtils::getPointWidth(), 374);
    // -0.5 becomes 0; rounding down would give -1.
    EXPECT_EQ(NativeUtils::getPointHeight(), 0);
    EXPECT_EQ(bridge_->openHandles(), 0u);
}

TEST_F(NativeUtilsTest, HostMetricsOutOfRangeDoNotOverflow) {
    // Converting an out-of-range float or NaN to int is undefined in C++, so the range has to be
    // checked first. 1e20 is clamped to the largest int and NaN becomes 0.
    bridge_->hostFloats = {{"getWidthPixels", 1e20f}, {"getHeightPixels", std::numeric_limits<float>::quiet_NaN()}};
    EXPECT_EQ(NativeUtils::getWidth(), std::numeric_limits<int>::max());
    EXPECT_EQ(NativeUtils::getHeight(), 0);
}

TEST_F(NativeUtilsTest, SystemClockIsWholeSecondsOfTheHostsMilliseconds) {
    // Whole seconds are cut, not rounded: 999 ms is still 0, and 86,400,123 ms is 86,400 s.
    for (auto [ms, s] : {std::pair<int64_t, int64_t>{999, 0}, {1000, 1}, {0, 0}, {86'400'123, 86'400}}) {
        bridge_->elapsedRealtimeMs = ms;
        EXPECT_EQ(NativeUtils::systemClockTime(), s) << ms;
    }
}

TEST_F(NativeUtilsTest, ApiLevelIsReadAfreshAndLogged) {
    engine::ScopedLogCapture log;
    bridge_->apiLevel = 27;
    EXPECT_EQ(NativeUtils::getAndroidApiLevel(), 27);
    // A level remembered from the first read would still give 27 here.
    bridge_->apiLevel = 30;
    EXPECT_EQ(NativeUtils::getAndroidApiLevel(), 30);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Android API level 30"));
}

TEST(DesktopDeviceBridgeTest, VibratesAndMeasuresLikeAPhone) {
    auto desktop = std::make_shared<DesktopDeviceBridge>();
    DeviceBridge::SetCurrent(desktop);
    engine::ScopedLogCapture quiet;
    NativeUtils::PlayVibrationOnceStrong();
    NativeUtils::PlayVibrationTriple();
    desktop->SetApiLevel(25);
    NativeUtils::PlayVibrationOnceWeak();
    ASSERT_EQ(desktop->vibrations().size(), 3u);
    // The desktop bridge reports a duration for each vibration, matching the table above: 50 ms
    // for OnceStrong, 200 ms for Triple, and 10 ms for OnceWeak at level 25.
    EXPECT_EQ(desktop->vibrations()[0].milliseconds, 50);
    EXPECT_FLOAT_EQ(desktop->vibrations()[0].strength, 1.0f);
    EXPECT_EQ(desktop->vibrations()[1].milliseconds, 200);
    EXPECT_EQ(desktop->vibrations()[2].milliseconds, 10);

    engine::Screen::SetSize(720, 1280);
    EXPECT_EQ(NativeUtils::getWidth(), 720);
    EXPECT_EQ(NativeUtils::getHeight(), 1280);
    EXPECT_GT(NativeUtils::getPointWidth(), 0);
    int64_t t0 = NativeUtils::systemClockTime();
    EXPECT_GE(t0, 0);
    // Both readings usually fall within the same second, so equality has to pass; only a clock
    // running backwards fails.
    EXPECT_LE(t0, NativeUtils::systemClockTime());
    NativeUtils::forceOrientationLandscape();
    EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::LandscapeLeft);
    NativeUtils::forceOrientationPortrait();
    EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::Portrait);
    EXPECT_EQ(desktop->openHandles(), 0u);
    // Screen size is global, so the test does not leave its 720 by 1280 behind for later ones.
    engine::Screen::SetSize(750, 1334);
    DeviceBridge::SetCurrent(nullptr);
}

}  // namespace
}  // namespace zelvint
