// The phone's own side: vibration patterns, screen metrics, forced orientation, the host clock.
//
// Every call goes through DeviceBridge::Current() and asks the device afresh; nothing is cached.
// NativeUtils never reads the vibration setting: its callers read "Vibration" (default true).
// This is the bridge's edge: a DeviceBridgeError inside a call releases the call's handles, is
// logged (once per call for each bridge, so a broken vibrator does not fill the log) and goes no
// further. The call then does nothing, and a metric, the clock or the API level reads 0.
#pragma once

#include <cstdint>
#include <string>

namespace zelvint {

class DeviceBridge;

enum class VibrationType : int32_t {
    None = 0,
    Once = 1,
    OnceStrong = 2,
    OnceWeak = 3,
    DoubleStrong = 4,
    DoubleWeak = 5,
    Triple = 6,
};

class NativeUtils {
public:
    // Names of the static int constants of the platform's VibrationEffect class; the first only
    // marks a one-shot of the given length.
    static inline const std::string vEffectOneShot = "EFFECT_DEFAULT_AMPLITUDE";
    static inline const std::string vEffectClick = "EFFECT_CLICK";
    static inline const std::string vEffectDClick = "EFFECT_DOUBLE_CLICK";
    static inline const std::string vEffectHClick = "EFFECT_HEAVY_CLICK";
    static inline const std::string vEffectTick = "EFFECT_TICK";

    static void PlayVibration(VibrationType type);
    static void PlayVibrationOnce();
    static void PlayVibrationOnceStrong();
    static void PlayVibrationOnceWeak();
    static void PlayVibrationDoubleStrong();
    static void PlayVibrationDoubleWeak();
    static void PlayVibrationTriple();

    // The platform's API level; also written to the log.
    static int getAndroidApiLevel();

    // The host's size in pixels (0 when it cannot be read).
    static int getHeight();
    static int getWidth();
    static int getPointHeight();
    static int getPointWidth();
    static void forceOrientationPortrait();
    static void forceOrientationLandscape();
    // Seconds since the device booted (the host's elapsed-time clock).
    static int64_t systemClockTime();

private:
    static void VibrationAndroid(const std::string& effectType, int64_t msec = 100);
    static void Vibrate(DeviceBridge& bridge, const std::string& effectType, int64_t msec);
    static int androidOSVersion(DeviceBridge& bridge);
    static float CallHostFloat(const char* method);
    static void CallHost(const char* method);
};

}  // namespace zelvint
