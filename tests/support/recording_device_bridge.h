// A device bridge for the tests: it plays a phone of a chosen API level and records every call.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "services/device_bridge.h"

namespace zelvint {

// A bridge that plays a phone of a chosen API level and records every call (tests).
class RecordingDeviceBridge final : public DeviceBridge {
public:
    // What reached the vibrator.
    struct Vibration {
        enum class Kind { Plain, Predefined, OneShot };
        Kind kind = Kind::Plain;
        int64_t milliseconds = 0;  // Plain and OneShot
        int32_t effect = 0;        // Predefined: the effect constant's value
        int32_t amplitude = 0;     // OneShot
        bool operator==(const Vibration&) const = default;
    };

    int apiLevel = 29;
    // Results of the host activity's methods without arguments ("getWidthPixels" → 599.9).
    std::vector<std::pair<std::string, float>> hostFloats;
    int64_t elapsedRealtimeMs = 0;
    // A method (or field) of this name fails with DeviceBridgeError.
    std::string failOn;

    // Every call, as "FindClass android.os.VibrationEffect", "Call getSystemService", "Release 3"…
    std::vector<std::string> calls;
    std::vector<Vibration> vibrations;
    // Handles handed out and not yet released.
    size_t openHandles() const { return open_.size(); }

    PlatformHandle FindClass(const std::string& className) override;
    PlatformHandle CurrentActivity() override;
    int32_t GetStaticIntField(PlatformHandle cls, const std::string& field) override;
    BridgeValue CallStatic(PlatformHandle cls, const std::string& method,
                           const std::vector<BridgeValue>& args) override;
    BridgeValue Call(PlatformHandle object, const std::string& method, const std::vector<BridgeValue>& args) override;
    void Release(PlatformHandle handle) override;

    // The values of VibrationEffect's constants this double answers with (the phone's own).
    static int32_t EffectConstant(const std::string& name);

private:
    struct Obj {
        std::string what;  // class name, "activity", "vibrator", "effect"
        Vibration effect;
    };
    PlatformHandle Add(Obj o);
    Obj& Get(PlatformHandle h);
    void MaybeFail(const std::string& name);
    std::vector<std::pair<PlatformHandle, Obj>> open_;
    PlatformHandle next_ = 100;
};

}  // namespace zelvint
