#include "services/native_utils.h"

#include <string>

#include "engine/io/log.h"
#include "services/device_bridge.h"

namespace zelvint {

namespace {
constexpr const char* kVersionClass = "android.os.Build$VERSION";
constexpr const char* kVibrationEffectClass = "android.os.VibrationEffect";
// Toward zero, like a cast, but a value out of range (or NaN) from the host cannot misbehave.
int TruncateToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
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

void NativeUtils::PlayVibrationOnce() { _VibrationAndroid(vEffectClick, 20); }
void NativeUtils::PlayVibrationOnceStrong() { _VibrationAndroid(vEffectHClick, 50); }
void NativeUtils::PlayVibrationOnceWeak() { _VibrationAndroid(vEffectTick, 10); }
void NativeUtils::PlayVibrationDoubleStrong() { _VibrationAndroid(vEffectDClick, 80); }
void NativeUtils::PlayVibrationDoubleWeak() { _VibrationAndroid(vEffectOneShot, 100); }
void NativeUtils::PlayVibrationTriple() { _VibrationAndroid(vEffectOneShot, 200); }

int NativeUtils::androidOSVersion() {
    DeviceBridge& bridge = DeviceBridge::Current();
    ScopedHandle cls(bridge, bridge.FindClass(kVersionClass));
    return bridge.GetStaticIntField(cls.get(), "SDK_INT");
}

int NativeUtils::getAndroidApiLevel() {
    int level = androidOSVersion();
    engine::Log::Info("Android API level " + std::to_string(level));
    return level;
}

void NativeUtils::_VibrationAndroid(const std::string& effectType, int64_t msec) {
    DeviceBridge& bridge = DeviceBridge::Current();
    ScopedHandle activity(bridge, bridge.CurrentActivity());
    ScopedHandle vibrator(
        bridge, bridge.Call(activity.get(), "getSystemService", {BridgeValue::String("vibrator")}).AsObject());
    const int sdk = androidOSVersion();
    if (sdk < 26) {
        bridge.Call(vibrator.get(), "vibrate", {BridgeValue::Long(msec)});
        return;
    }
    ScopedHandle effectClass(bridge, bridge.FindClass(kVibrationEffectClass));
    BridgeValue effect;
    if (effectType != vEffectOneShot && sdk > 28) {
        int32_t id = bridge.GetStaticIntField(effectClass.get(), effectType);
        effect = bridge.CallStatic(effectClass.get(), "createPredefined", {BridgeValue::Int(id)});
    } else {
        int32_t amplitude = bridge.GetStaticIntField(effectClass.get(), "DEFAULT_AMPLITUDE");
        effect = bridge.CallStatic(effectClass.get(), "createOneShot",
                                   {BridgeValue::Long(msec), BridgeValue::Int(amplitude)});
    }
    ScopedHandle effectHandle(bridge, effect.AsObject());
    bridge.Call(vibrator.get(), "vibrate", {BridgeValue::Object(effectHandle.get())});
}

float NativeUtils::CallHostFloat(const char* method) {
    DeviceBridge& bridge = DeviceBridge::Current();
    ScopedHandle activity(bridge, bridge.CurrentActivity());
    return bridge.Call(activity.get(), method, {}).AsFloat();
}

// The host's float, truncated toward zero.
int NativeUtils::getHeight() { return TruncateToInt(CallHostFloat("getHeightPixels")); }
int NativeUtils::getWidth() { return TruncateToInt(CallHostFloat("getWidthPixels")); }
int NativeUtils::getPointHeight() { return TruncateToInt(CallHostFloat("getPointHeight")); }
int NativeUtils::getPointWidth() { return TruncateToInt(CallHostFloat("getPointWidth")); }

void NativeUtils::forceOrientationPortrait() {
    DeviceBridge& bridge = DeviceBridge::Current();
    ScopedHandle activity(bridge, bridge.CurrentActivity());
    bridge.Call(activity.get(), "forceOrientationPortrait", {});
}

void NativeUtils::forceOrientationLandscape() {
    DeviceBridge& bridge = DeviceBridge::Current();
    ScopedHandle activity(bridge, bridge.CurrentActivity());
    bridge.Call(activity.get(), "forceOrientationLandscape", {});
}

int64_t NativeUtils::systemClockTime() {
    DeviceBridge& bridge = DeviceBridge::Current();
    ScopedHandle activity(bridge, bridge.CurrentActivity());
    return bridge.Call(activity.get(), "elapsedRealtime", {}).AsLong() / 1000;
}

}  // namespace zelvint
