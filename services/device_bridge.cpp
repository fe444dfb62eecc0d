#include "services/device_bridge.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <map>

#include "engine/core/screen.h"
#include "engine/io/log.h"

namespace zelvint {

namespace {

const char* KindName(BridgeValue::Kind k) {
    switch (k) {
        case BridgeValue::Kind::None: return "nothing";
        case BridgeValue::Kind::Int: return "an int";
        case BridgeValue::Kind::Long: return "a long";
        case BridgeValue::Kind::Float: return "a float";
        case BridgeValue::Kind::String: return "a string";
        case BridgeValue::Kind::Object: return "an object";
    }
    return "?";
}

[[noreturn]] void WrongKind(const BridgeValue& v, const char* wanted) {
    throw DeviceBridgeError(std::string("bridge value is ") + KindName(v.kind) + ", expected " + wanted);
}

std::shared_ptr<DeviceBridge>& Installed() {
    static std::shared_ptr<DeviceBridge> bridge;
    return bridge;
}

// The values the phone's VibrationEffect class carries.
constexpr int32_t kDefaultAmplitude = -1;
constexpr int32_t kEffectClick = 0;
constexpr int32_t kEffectDoubleClick = 1;
constexpr int32_t kEffectTick = 2;
constexpr int32_t kEffectHeavyClick = 5;

}  // namespace

float BridgeValue::AsFloat() const {
    if (kind == Kind::Float) return f;
    if (kind == Kind::Int || kind == Kind::Long) return static_cast<float>(i);
    WrongKind(*this, "a number");
}

int64_t BridgeValue::AsLong() const {
    if (kind == Kind::Int || kind == Kind::Long) return i;
    WrongKind(*this, "a whole number");
}

int32_t BridgeValue::AsInt() const {
    if (kind == Kind::Int) return static_cast<int32_t>(i);
    WrongKind(*this, "an int");
}

PlatformHandle BridgeValue::AsObject() const {
    if (kind == Kind::Object) return object;
    WrongKind(*this, "an object");
}

DeviceBridge& DeviceBridge::Current() {
    auto& b = Installed();
    if (!b) b = std::make_shared<DesktopDeviceBridge>();
    return *b;
}

void DeviceBridge::SetCurrent(std::shared_ptr<DeviceBridge> bridge) { Installed() = std::move(bridge); }

// ---- Desktop host ---------------------------------------------------------------------------

struct DesktopDeviceBridge::Impl {
    enum class Kind { Class, Activity, Vibrator, Effect };
    struct Obj {
        Kind kind;
        std::string className;
        int64_t ms = 0;
        float strength = 0;
    };
    std::map<PlatformHandle, Obj> objects;
    PlatformHandle next = 1;
    bool hapticTried = false;
    SDL_Haptic* haptic = nullptr;

    PlatformHandle Add(Obj o) {
        objects.emplace(next, std::move(o));
        return next++;
    }
    Obj& Get(PlatformHandle h) {
        auto it = objects.find(h);
        if (it == objects.end()) throw DeviceBridgeError("no platform object " + std::to_string(h));
        return it->second;
    }
};

DesktopDeviceBridge::DesktopDeviceBridge() : impl_(std::make_unique<Impl>()) {}

DesktopDeviceBridge::~DesktopDeviceBridge() {
    if (impl_->haptic) SDL_HapticClose(impl_->haptic);
    if (impl_->hapticTried) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

size_t DesktopDeviceBridge::openHandles() const { return impl_->objects.size(); }

PlatformHandle DesktopDeviceBridge::FindClass(const std::string& className) {
    if (className != "android.os.Build$VERSION" && className != "android.os.VibrationEffect")
        throw DeviceBridgeError("the desktop host has no class " + className);
    return impl_->Add({Impl::Kind::Class, className});
}

PlatformHandle DesktopDeviceBridge::CurrentActivity() { return impl_->Add({Impl::Kind::Activity, {}}); }

int32_t DesktopDeviceBridge::GetStaticIntField(PlatformHandle cls, const std::string& field) {
    const Impl::Obj& o = impl_->Get(cls);
    if (o.kind == Impl::Kind::Class && o.className == "android.os.Build$VERSION" && field == "SDK_INT") return apiLevel_;
    if (o.kind == Impl::Kind::Class && o.className == "android.os.VibrationEffect") {
        static const std::map<std::string, int32_t> kFields = {{"DEFAULT_AMPLITUDE", kDefaultAmplitude},
                                                               {"EFFECT_CLICK", kEffectClick},
                                                               {"EFFECT_DOUBLE_CLICK", kEffectDoubleClick},
                                                               {"EFFECT_TICK", kEffectTick},
                                                               {"EFFECT_HEAVY_CLICK", kEffectHeavyClick}};
        if (auto it = kFields.find(field); it != kFields.end()) return it->second;
    }
    throw DeviceBridgeError("no static int field " + field);
}

BridgeValue DesktopDeviceBridge::CallStatic(PlatformHandle cls, const std::string& method,
                                            const std::vector<BridgeValue>& args) {
    const Impl::Obj& o = impl_->Get(cls);
    if (o.kind != Impl::Kind::Class || o.className != "android.os.VibrationEffect")
        throw DeviceBridgeError("no static method " + method);
    if (method == "createPredefined" && args.size() == 1) {
        // How each predefined effect feels on a rumble motor: length and strength.
        switch (args[0].AsInt()) {
            case kEffectClick: return BridgeValue::Object(impl_->Add({Impl::Kind::Effect, {}, 20, 0.6f}));
            case kEffectDoubleClick: return BridgeValue::Object(impl_->Add({Impl::Kind::Effect, {}, 80, 0.8f}));
            case kEffectTick: return BridgeValue::Object(impl_->Add({Impl::Kind::Effect, {}, 10, 0.35f}));
            case kEffectHeavyClick: return BridgeValue::Object(impl_->Add({Impl::Kind::Effect, {}, 50, 1.0f}));
            default: throw DeviceBridgeError("unknown predefined effect " + std::to_string(args[0].AsInt()));
        }
    }
    if (method == "createOneShot" && args.size() == 2) {
        int64_t ms = args[0].AsLong();
        int32_t amplitude = args[1].AsInt();
        if (ms <= 0) throw DeviceBridgeError("a one-shot needs a positive length");
        float strength = amplitude == kDefaultAmplitude ? 0.7f : std::clamp(amplitude / 255.0f, 0.0f, 1.0f);
        return BridgeValue::Object(impl_->Add({Impl::Kind::Effect, {}, ms, strength}));
    }
    throw DeviceBridgeError("no static method " + method);
}

BridgeValue DesktopDeviceBridge::Call(PlatformHandle object, const std::string& method,
                                      const std::vector<BridgeValue>& args) {
    Impl::Obj& o = impl_->Get(object);
    if (o.kind == Impl::Kind::Activity && args.empty()) {
        const float w = static_cast<float>(engine::Screen::width());
        const float h = static_cast<float>(engine::Screen::height());
        // Points are density-independent pixels (160 per inch).
        const float perPoint = engine::Screen::dpi() > 0 ? engine::Screen::dpi() / 160.0f : 1.0f;
        if (method == "getHeightPixels") return BridgeValue::Float(h);
        if (method == "getWidthPixels") return BridgeValue::Float(w);
        if (method == "getPointHeight") return BridgeValue::Float(h / perPoint);
        if (method == "getPointWidth") return BridgeValue::Float(w / perPoint);
        if (method == "forceOrientationPortrait") {
            engine::Screen::SetOrientation(engine::ScreenOrientation::Portrait);
            return {};
        }
        if (method == "forceOrientationLandscape") {
            engine::Screen::SetOrientation(engine::ScreenOrientation::LandscapeLeft);
            return {};
        }
        if (method == "elapsedRealtime") {
            timespec ts{};
            clock_gettime(CLOCK_BOOTTIME, &ts);
            return BridgeValue::Long(static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
        }
    }
    if (o.kind == Impl::Kind::Activity && method == "getSystemService" && args.size() == 1 && args[0].s == "vibrator")
        return BridgeValue::Object(impl_->Add({Impl::Kind::Vibrator, {}}));
    if (o.kind == Impl::Kind::Vibrator && method == "vibrate" && args.size() == 1) {
        if (args[0].kind == BridgeValue::Kind::Object) {
            const Impl::Obj& effect = impl_->Get(args[0].object);
            if (effect.kind != Impl::Kind::Effect) throw DeviceBridgeError("vibrate needs an effect");
            Vibrate(effect.ms, effect.strength);
        } else {
            Vibrate(args[0].AsLong(), 0.7f);
        }
        return {};
    }
    throw DeviceBridgeError("no method " + method);
}

void DesktopDeviceBridge::Release(PlatformHandle handle) { impl_->objects.erase(handle); }

void DesktopDeviceBridge::Vibrate(int64_t ms, float strength) {
    vibrations_.push_back({ms, strength});
    if (vibrations_.size() > 64) vibrations_.erase(vibrations_.begin());
    if (!impl_->hapticTried) {
        impl_->hapticTried = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
            impl_->haptic = SDL_HapticOpen(0);
            if (impl_->haptic && SDL_HapticRumbleInit(impl_->haptic) != 0) {
                SDL_HapticClose(impl_->haptic);
                impl_->haptic = nullptr;
            }
        }
        if (!impl_->haptic) engine::Log::Info("Vibration: no rumble device on this machine; vibrations are silent");
    }
    if (impl_->haptic) SDL_HapticRumblePlay(impl_->haptic, strength, static_cast<Uint32>(std::clamp<int64_t>(ms, 1, 5000)));
}

}  // namespace zelvint
