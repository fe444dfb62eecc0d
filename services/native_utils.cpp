/*
 * Turns vibration patterns into calls on Android's vibrator and reads screen metrics, uptime and
 * the API level from the host, naming Java classes, fields and methods by string through
 * DeviceBridge. The public calls reach the device through AtTheEdge, which runs a body on the
 * current bridge and replaces a DeviceBridgeError with a fallback value. Vibrate and
 * androidOSVersion take a bridge and let that error escape, so they must be called from inside
 * such a body.
 */
#include "services/native_utils.h"

#include <string>

#include "engine/io/log.h"
#include "services/device_bridge.h"

namespace zelvint {

namespace {
// The dollar sign is Java's binary name for a nested class; a dot in its place would not find
// VERSION.
constexpr const char* kVersionClass = "android.os.Build$VERSION";
constexpr const char* kVibrationEffectClass = "android.os.VibrationEffect";
// Toward zero, like a cast, but a value out of range (or NaN) from the host cannot misbehave.
int TruncateToInt(float v) {
    // Only NaN differs from itself. It is caught first because it would fail both range tests and
    // reach the cast, which is undefined for it.
    if (!(v == v)) return 0;
    // This is the largest float below 2^31, where neighbouring floats lie 128 apart. Inside the
    // limits the cast just drops the fraction: 1079.9 gives 1079 and -3.7 gives -3.
    if (v >= 2147483520.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
}

// The bridge's edge: a failed call is logged the first time this call fails on the current
// bridge and gives the fallback.
template <typename R, typename F>
R AtTheEdge(const char* call, R fallback, F&& body) {
    // Fetched once, so the body and the failure record use the same bridge. R comes from the
    // fallback's type, and exceptions other than DeviceBridgeError pass through.
    DeviceBridge& bridge = DeviceBridge::Current();
    try {
        return body(bridge);
    } catch (const DeviceBridgeError& e) {
        if (bridge.FirstFailureOf(call))
            engine::Log::Warning(std::string("Device: ") + call + " failed (" + e.what() +
                                 "); the game goes on without it, and later failures of it are not logged");
        return fallback;
    }
}
}  // namespace

void NativeUtils::PlayVibration(VibrationType type) {
    switch (type) {
        case VibrationType::Once: PlayVibrationOnce(); break;
        case VibrationType::OnceStrong: PlayVibrationOnceStrong(); break;
        case VibrationType::OnceWeak: PlayVibrationOnceWeak(); break;
        case VibrationType::DoubleStrong: PlayVibrationDoubleStrong(); break;
        case VibrationType::DoubleWeak: PlayVibrationDoubleWeak(); break;
        case VibrationType::Triple: PlayVibrationTriple(); break;
        default: break;  // None, and anything out of range
    }
}

// The number is a length in milliseconds and counts only where Vibrate builds a one-shot. Here API
// 27 gets a 20 ms pulse, while API 30 plays EFFECT_CLICK and ignores the 20.
void NativeUtils::PlayVibrationOnce() { VibrationAndroid(vEffectClick, 20); }
void NativeUtils::PlayVibrationOnceStrong() { VibrationAndroid(vEffectHClick, 50); }
void NativeUtils::PlayVibrationOnceWeak() { VibrationAndroid(vEffectTick, 10); }
void NativeUtils::PlayVibrationDoubleStrong() { VibrationAndroid(vEffectDClick, 80); }
// With the one-shot marker this is a single 100 ms pulse at every API level; the triple below is
// likewise one pulse of 200 ms.
void NativeUtils::PlayVibrationDoubleWeak() { VibrationAndroid(vEffectOneShot, 100); }
void NativeUtils::PlayVibrationTriple() { VibrationAndroid(vEffectOneShot, 200); }

int NativeUtils::androidOSVersion(DeviceBridge& bridge) {
    ScopedHandle cls(bridge, bridge.FindClass(kVersionClass));
    return bridge.GetStaticIntField(cls.get(), "SDK_INT");
}

int NativeUtils::getAndroidApiLevel() {
    const int level = AtTheEdge("API level", 0, [](DeviceBridge& bridge) { return androidOSVersion(bridge); });
    engine::Log::Info("Android API level " + std::to_string(level));
    return level;
}

void NativeUtils::VibrationAndroid(const std::string& effectType, int64_t msec) {
    // The zeros serve only to give AtTheEdge a result type; a failed vibration is simply skipped.
    AtTheEdge("vibration", 0, [&](DeviceBridge& bridge) {
        Vibrate(bridge, effectType, msec);
        return 0;
    });
}

void NativeUtils::Vibrate(DeviceBridge& bridge, const std::string& effectType, int64_t msec) {
    ScopedHandle activity(bridge, bridge.CurrentActivity());
    ScopedHandle vibrator(
        bridge, bridge.Call(activity.get(), "getSystemService", {BridgeValue::String("vibrator")}).AsObject());
    const int sdk = androidOSVersion(bridge);
    // VibrationEffect exists from API 26 on; older systems take the bare length.
    if (sdk < 26) {
        bridge.Call(vibrator.get(), "vibrate", {BridgeValue::Long(msec)});
        return;
    }
    ScopedHandle effectClass(bridge, bridge.FindClass(kVibrationEffectClass));
    BridgeValue effect;
    // createPredefined arrived with API 29. The effect's name is itself the constant to look up,
    // so a misspelt one fails in the bridge and not at compile time.
    if (effectType != vEffectOneShot && sdk > 28) {
        int32_t id = bridge.GetStaticIntField(effectClass.get(), effectType);
        effect = bridge.CallStatic(effectClass.get(), "createPredefined", {BridgeValue::Int(id)});
    } else {
        // DEFAULT_AMPLITUDE leaves the strength to the device.
        int32_t amplitude = bridge.GetStaticIntField(effectClass.get(), "DEFAULT_AMPLITUDE");
        effect = bridge.CallStatic(effectClass.get(), "createOneShot",
                                   {BridgeValue::Long(msec), BridgeValue::Int(amplitude)});
    }
    ScopedHandle effectHandle(bridge, effect.AsObject());
    bridge.Call(vibrator.get(), "vibrate", {BridgeValue::Object(effectHandle.get())});
}

float NativeUtils::CallHostFloat(const char* method) {
    // The method name also serves as the label under which a failure is logged, so each host
    // method gets its own first warning.
    return AtTheEdge(method, 0.0f, [method](DeviceBridge& bridge) {
        ScopedHandle activity(bridge, bridge.CurrentActivity());
        return bridge.Call(activity.get(), method, {}).AsFloat();
    });
}

void NativeUtils::CallHost(const char* method) {
    AtTheEdge(method, 0, [method](DeviceBridge& bridge) {
        ScopedHandle activity(bridge, bridge.CurrentActivity());
        bridge.Call(activity.get(), method, {});
        return 0;
    });
}

// The host's float, truncated toward zero.
int NativeUtils::getHeight() { return TruncateToInt(CallHostFloat("getHeightPixels")); }
int NativeUtils::getWidth() { return TruncateToInt(CallHostFloat("getWidthPixels")); }
int NativeUtils::getPointHeight() { return TruncateToInt(CallHostFloat("getPointHeight")); }
int NativeUtils::getPointWidth() { return TruncateToInt(CallHostFloat("getPointWidth")); }

void NativeUtils::forceOrientationPortrait() { CallHost("forceOrientationPortrait"); }
void NativeUtils::forceOrientationLandscape() { CallHost("forceOrientationLandscape"); }

int64_t NativeUtils::systemClockTime() {
    // The int64_t fallback keeps the result 64 bits wide. The division drops the part second:
    // 12999 gives 12.
    return AtTheEdge("elapsedRealtime", int64_t{0}, [](DeviceBridge& bridge) {
        ScopedHandle activity(bridge, bridge.CurrentActivity());
        return bridge.Call(activity.get(), "elapsedRealtime", {}).AsLong() / 1000;
    });
}

}  // namespace zelvint
