/*
 * Stands in for the phone behind the device bridge, answering by apiLevel and keeping a log of
 * what was asked. Objects are labelled entries in open_, and callers hold only their number until
 * they release it. A vibration effect is built by CallStatic, passed by handle to the vibrator
 * through Call, and ends up in vibrations. Unknown names, wrong arguments and closed handles throw
 * DeviceBridgeError, as does whatever failOn names.
 */
#include "tests/support/recording_device_bridge.h"

namespace zelvint {

namespace {
// VibrationEffect's constants, as the phone defines them.
constexpr int32_t kDefaultAmplitude = -1;
constexpr int32_t kEffectClick = 0;
constexpr int32_t kEffectDoubleClick = 1;
constexpr int32_t kEffectTick = 2;
constexpr int32_t kEffectHeavyClick = 5;
}  // namespace

int32_t RecordingDeviceBridge::EffectConstant(const std::string& name) {
    if (name == "DEFAULT_AMPLITUDE") return kDefaultAmplitude;
    if (name == "EFFECT_CLICK") return kEffectClick;
    if (name == "EFFECT_DOUBLE_CLICK") return kEffectDoubleClick;
    if (name == "EFFECT_TICK") return kEffectTick;
    if (name == "EFFECT_HEAVY_CLICK") return kEffectHeavyClick;
    throw DeviceBridgeError("VibrationEffect has no field " + name);
}

// Handles count up from 100 and are not reused, so a released handle stays invalid instead of
// pointing at a newer object.
PlatformHandle RecordingDeviceBridge::Add(Obj o) {
    open_.emplace_back(next_, std::move(o));
    return next_++;
}

// The reference points into the open_ vector, so it must not be used after Add or Release, which
// can move the elements.
RecordingDeviceBridge::Obj& RecordingDeviceBridge::Get(PlatformHandle h) {
    for (auto& [handle, o] : open_)
        if (handle == h) return o;
    throw DeviceBridgeError("handle " + std::to_string(h) + " is not open");
}

// Callers log first and then call this, so a forced failure still appears in calls. The match is
// exact: a class name for FindClass, a field name for GetStaticIntField, otherwise the method
// name.
void RecordingDeviceBridge::MaybeFail(const std::string& name) {
    if (!failOn.empty() && name == failOn) throw DeviceBridgeError(name + " failed");
}

PlatformHandle RecordingDeviceBridge::FindClass(const std::string& className) {
    calls.push_back("FindClass " + className);
    MaybeFail(className);
    return Add({className, {}});
}

PlatformHandle RecordingDeviceBridge::CurrentActivity() {
    calls.push_back("CurrentActivity");
    MaybeFail("CurrentActivity");
    return Add({"activity", {}});
}

int32_t RecordingDeviceBridge::GetStaticIntField(PlatformHandle cls, const std::string& field) {
    const Obj& o = Get(cls);
    calls.push_back("GetStaticIntField " + o.what + "." + field);
    MaybeFail(field);
    if (o.what == "android.os.Build$VERSION" && field == "SDK_INT") return apiLevel;
    if (o.what == "android.os.VibrationEffect") {
        // The class (and its constants) only exists from API 26 on.
        if (apiLevel < 26) throw DeviceBridgeError("VibrationEffect does not exist below API 26");
        return EffectConstant(field);
    }
    throw DeviceBridgeError(o.what + " has no field " + field);
}

BridgeValue RecordingDeviceBridge::CallStatic(PlatformHandle cls, const std::string& method,
                                              const std::vector<BridgeValue>& args) {
    // The handle is resolved before logging because the log line needs its label, so a call on a
    // closed handle throws without being recorded.
    const Obj& o = Get(cls);
    calls.push_back("CallStatic " + o.what + "." + method);
    MaybeFail(method);
    if (o.what != "android.os.VibrationEffect") throw DeviceBridgeError(o.what + " has no method " + method);
    Vibration v;
    if (method == "createPredefined" && args.size() == 1) {
        // At apiLevel 28 this throws while createOneShot still works, which lets a test follow the
        // fallback between them.
        if (apiLevel < 29) throw DeviceBridgeError("createPredefined needs API 29");
        v.kind = Vibration::Kind::Predefined;
        v.effect = args[0].AsInt();
    } else if (method == "createOneShot" && args.size() == 2 && args[0].kind == BridgeValue::Kind::Long) {
        // The duration must arrive as a Long; an Int does not match the branch and ends in the
        // throw below.
        v.kind = Vibration::Kind::OneShot;
        v.milliseconds = args[0].AsLong();
        v.amplitude = args[1].AsInt();
    } else {
        throw DeviceBridgeError("VibrationEffect has no method " + method);
    }
    // The effect is a new open handle, which counts in openHandles until the caller releases it.
    return BridgeValue::Object(Add({"effect", v}));
}

BridgeValue RecordingDeviceBridge::Call(PlatformHandle object, const std::string& method,
                                        const std::vector<BridgeValue>& args) {
    Obj& o = Get(object);
    calls.push_back("Call " + o.what + "." + method);
    MaybeFail(method);
    if (o.what == "activity") {
        if (method == "getSystemService" && args.size() == 1 && args[0].s == "vibrator")
            return BridgeValue::Object(Add({"vibrator", {}}));
        if (method == "elapsedRealtime") return BridgeValue::Long(elapsedRealtimeMs);
        if (method == "forceOrientationPortrait" || method == "forceOrientationLandscape") return {};
        // The first entry with this name wins. A name that is not listed falls through to the
        // throw at the end.
        for (const auto& [name, value] : hostFloats)
            if (name == method) return BridgeValue::Float(value);
    }
    if (o.what == "vibrator" && method == "vibrate" && args.size() == 1) {
        // A Long is a plain duration, so 500 is recorded as Plain with 500 milliseconds. Any other
        // argument is taken as the handle of an effect that must still be open.
        if (args[0].kind == BridgeValue::Kind::Long) {
            vibrations.push_back({Vibration::Kind::Plain, args[0].i, 0, 0});
            return {};
        }
        const Obj& e = Get(args[0].AsObject());
        if (e.what != "effect") throw DeviceBridgeError("vibrate needs an effect");
        // Stored as a copy, so the record survives the release of the effect.
        vibrations.push_back(e.effect);
        return {};
    }
    throw DeviceBridgeError(o.what + " has no method " + method);
}

void RecordingDeviceBridge::Release(PlatformHandle handle) {
    calls.push_back("Release");
    // Releasing an unknown or already released handle removes nothing and does not throw, but is
    // still logged.
    std::erase_if(open_, [handle](const auto& p) { return p.first == handle; });
}

}  // namespace zelvint
