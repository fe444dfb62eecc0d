// The phone's own side: vibration patterns, screen metrics, forced orientation, the host clock.
//
// Every call goes through DeviceBridge::Current() and asks the device afresh; nothing is cached.
// NativeUtils never reads the vibration setting: its callers read "Vibration" (default true).
// A failure inside a bridged call is not caught here: the handles are released and the
// DeviceBridgeError reaches the caller.
#pragma once

#include <cstdint>
#include <string>

namespace zelvint {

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

    static int getHeight();
    static int getWidth();
    static int getPointHeight();
    static int getPointWidth();
    static void forceOrientationPortrait();
    static void forceOrientationLandscape();
    // Seconds since the device booted (the host's elapsed-time clock).
    static int64_t systemClockTime();

    // Kept so that callers stay the same on every platform; they do nothing on the phone.
    static bool enableReviewWindow() { return false; }
    static void reviewWindow(const std::string& appid) {}
    static void InitNotification() {}
    static void RegisterNotification() {}
    static void ScheduleNotification(int triggerInSeconds, const std::string& title, const std::string& message,
                                     int id) {}
    static void CancelAllNotifications() {}
    static void ShowAlert(const std::string& title, const std::string& message) {}

private:
    static void _VibrationAndroid(const std::string& effectType, int64_t msec = 100);
    static int androidOSVersion();
    static float CallHostFloat(const char* method);
};

}  // namespace zelvint
