#include "services/device_bridge.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "data/const.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/core/screen.h"
#include "engine/io/log.h"
#include "services/web_services.h"
#ifndef __EMSCRIPTEN__
#include "services/desktop_gio.h"
#endif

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
        case BridgeValue::Kind::Bool: return "a bool";
    }
    return "?";
}

// Being [[noreturn]], this lets the As... readers below end without a return after their last
// check.
[[noreturn]] void WrongKind(const BridgeValue& v, const char* wanted) {
    throw DeviceBridgeError(std::string("bridge value is ") + KindName(v.kind) + ", expected " + wanted);
}

// The one slot that Current and SetCurrent share. As a function-local static it is built on first
// use, whatever the order in which other globals are set up.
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

// Whole numbers are accepted too and rounded to the nearest float, so those beyond 2^24 can lose
// their last digits: 16777217 becomes 16777216.
float BridgeValue::AsFloat() const {
    if (kind == Kind::Float) return f;
    if (kind == Kind::Int || kind == Kind::Long) return static_cast<float>(i);
    WrongKind(*this, "a number");
}

int64_t BridgeValue::AsLong() const {
    if (kind == Kind::Int || kind == Kind::Long) return i;
    WrongKind(*this, "a whole number");
}

// Stricter than AsLong: a Long is refused even when its value would fit, so the cast never has to
// shorten a value made by BridgeValue::Long.
int32_t BridgeValue::AsInt() const {
    if (kind == Kind::Int) return static_cast<int32_t>(i);
    WrongKind(*this, "an int");
}

PlatformHandle BridgeValue::AsObject() const {
    if (kind == Kind::Object) return object;
    WrongKind(*this, "an object");
}

// The desktop host is created lazily, so after SetCurrent(nullptr) the next call here builds a
// fresh one with no handles, no queued messages and the default API level. The reference is valid
// only until the bridge is replaced, unless someone else shares ownership of it.
DeviceBridge& DeviceBridge::Current() {
    auto& b = Installed();
    if (!b) b = std::make_shared<DesktopDeviceBridge>();
    return *b;
}

void DeviceBridge::SetCurrent(std::shared_ptr<DeviceBridge> bridge) { Installed() = std::move(bridge); }

namespace {
// Walks the tree depth first, parent before children. An inactive object gets no message, but its
// children are still visited.
void SendToObjectsNamed(engine::GameObject* go, const DeviceBridge::HostMessage& m) {
    engine::Ref<engine::GameObject> keep(go);
    if (go->name() == m.objectName && go->activeInHierarchy())
        go->SendMessage(m.method, engine::MethodArg::String(m.text));
    // SendMessage can run game code that changes the hierarchy, so `keep` and the child count are
    // tested again on every pass instead of being read once.
    for (size_t i = 0; keep && i < go->children().size(); ++i) SendToObjectsNamed(go->children()[i].get(), m);
}
}  // namespace

// The messages are taken out of the bridge before the first is sent. One that a receiver causes to
// be queued on the desktop host meanwhile therefore waits for the next call. The roots are listed
// anew for each message, since an earlier one may have changed the scene.
void DeviceBridge::DeliverHostMessages() {
    for (const HostMessage& m : Current().TakeHostMessages())
        for (engine::GameObject* root : engine::AllRootObjects()) SendToObjectsNamed(root, m);
}

// ---- Desktop host ---------------------------------------------------------------------------

struct DesktopDeviceBridge::Impl {
    enum class Kind { Class, Activity, Vibrator, Effect, HostWorker };
    // One entry serves all kinds: className is filled for Class and HostWorker, while ms and
    // strength have meaning only for Effect.
    struct Obj {
        Kind kind;
        std::string className;
        int64_t ms = 0;
        float strength = 0;
    };
    // A std::map keeps references to its entries valid while others are added, so a method may
    // hold an Obj& across a call to Add.
    std::map<PlatformHandle, Obj> objects;
    // Starts at 1 because 0 means no object, and only ever goes up, so a released handle's number
    // is not given to a later object.
    PlatformHandle next = 1;
    bool hapticTried = false;
    SDL_Haptic* haptic = nullptr;

    PlatformHandle Add(Obj o) {
        objects.emplace(next, std::move(o));
        return next++;
    }
    // Throws for 0, for a handle already released and for one this bridge never gave out. The
    // reference lasts until that handle is released.
    Obj& Get(PlatformHandle h) {
        auto it = objects.find(h);
        if (it == objects.end()) throw DeviceBridgeError("no platform object " + std::to_string(h));
        return it->second;
    }
};

DesktopDeviceBridge::DesktopDeviceBridge() : impl_(std::make_unique<Impl>()) {}

DesktopDeviceBridge::~DesktopDeviceBridge() {
    // The device is closed before the haptic subsystem it belongs to is shut down.
    if (impl_->haptic) SDL_HapticClose(impl_->haptic);
    if (impl_->hapticTried) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

size_t DesktopDeviceBridge::openHandles() const { return impl_->objects.size(); }

// Every successful call adds a new entry, even for a class already looked up, so each returned
// handle needs its own Release.
PlatformHandle DesktopDeviceBridge::FindClass(const std::string& className) {
    if (className != "android.os.Build$VERSION" && className != "android.os.VibrationEffect")
        throw DeviceBridgeError("the desktop host has no class " + className);
    return impl_->Add({Impl::Kind::Class, className});
}

PlatformHandle DesktopDeviceBridge::CurrentActivity() { return impl_->Add({Impl::Kind::Activity, {}}); }

int32_t DesktopDeviceBridge::GetStaticIntField(PlatformHandle cls, const std::string& field) {
    const Impl::Obj& o = impl_->Get(cls);
    if (o.kind == Impl::Kind::Class && o.className == "android.os.Build$VERSION" && field == "SDK_INT")
        return apiLevel_;
    if (o.kind == Impl::Kind::Class && o.className == "android.os.VibrationEffect") {
        static const std::map<std::string, int32_t> kFields = {{"DEFAULT_AMPLITUDE", kDefaultAmplitude},
                                                               {"EFFECT_CLICK", kEffectClick},
                                                               {"EFFECT_DOUBLE_CLICK", kEffectDoubleClick},
                                                               {"EFFECT_TICK", kEffectTick},
                                                               {"EFFECT_HEAVY_CLICK", kEffectHeavyClick}};
        // These are the same constants that CallStatic compares against, so a value read here can
        // be passed straight back to createPredefined or createOneShot.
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
        // The length may be an Int or a Long, but the amplitude below must be an Int.
        int64_t ms = args[0].AsLong();
        int32_t amplitude = args[1].AsInt();
        if (ms <= 0) throw DeviceBridgeError("a one-shot needs a positive length");
        // The default amplitude, -1, is tested first because the clamp would turn it into 0, which
        // is silence. Other values are scaled from 0..255 to 0..1: 51 gives 0.2, and 300 is held
        // at 1.
        float strength = amplitude == kDefaultAmplitude ? 0.7f : std::clamp(amplitude / 255.0f, 0.0f, 1.0f);
        return BridgeValue::Object(impl_->Add({Impl::Kind::Effect, {}, ms, strength}));
    }
    throw DeviceBridgeError("no static method " + method);
}

BridgeValue DesktopDeviceBridge::Call(PlatformHandle object, const std::string& method,
                                      const std::vector<BridgeValue>& args) {
    Impl::Obj& o = impl_->Get(object);
    // The activity's methods without arguments. A name not found in this block falls through to
    // the throw at the end, as does a known name called with arguments.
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
            // The boot clock also counts time the machine spent suspended. Seconds are widened
            // before the multiplication so it cannot overflow a 32-bit time_t, and the nanoseconds
            // are cut to whole milliseconds: 12 s and 345678901 ns give 12345.
            clock_gettime(CLOCK_BOOTTIME, &ts);
            return BridgeValue::Long(static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
        }
    }
    if (o.kind == Impl::Kind::HostWorker && method == "postTwitterOrFacebook") return Share(args);
    if (o.kind == Impl::Kind::Activity && method == "getSystemService" && args.size() == 1 && args[0].s == "vibrator")
        return BridgeValue::Object(impl_->Add({Impl::Kind::Vibrator, {}}));
    if (o.kind == Impl::Kind::Vibrator && method == "vibrate" && args.size() == 1) {
        // An object argument must be a live Effect handle; any other argument is read as a plain
        // length in milliseconds and played at the default strength. Length and strength are
        // passed on by value, so the effect may be released as soon as the call returns.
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

// Erasing a handle that is not in the table does nothing, so releasing twice raises no error.
void DesktopDeviceBridge::Release(PlatformHandle handle) { impl_->objects.erase(handle); }

PlatformHandle DesktopDeviceBridge::NewObject(const std::string& className, const std::vector<BridgeValue>& args) {
    if (className != HostActivityClass || !args.empty())
        throw DeviceBridgeError("the desktop host cannot construct " + className);
    return impl_->Add({Impl::Kind::HostWorker, className});
}

std::vector<DeviceBridge::HostMessage> DesktopDeviceBridge::TakeHostMessages() {
    std::vector<HostMessage> out;
    // The swap leaves the queue empty, so each message is handed over once.
    out.swap(hostMessages_);
    return out;
}

std::string DesktopDeviceBridge::PercentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned because the shift and mask below index `hex`: a signed byte
    // of 0x80 or more would give a negative index. A space (0x20) becomes %20, and the two UTF-8
    // bytes of é become %C3%A9.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

namespace {
// A variable that is set but empty counts as unset and gives the fallback.
std::string FromEnvironment(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

#ifdef __EMSCRIPTEN__
// The page opens the address as a page opens a link.
bool OpenInBrowser(const std::string& url) { return PageOpen(url); }
#else
// The desktop's default handler for the address, started by the desktop's own launcher (no shell
// and no command line built from the address).
bool OpenInBrowser(const std::string& url) {
    std::string why;
    const DesktopGio* gio = LoadDesktopGio(why);
    // A failure is said on screen as for any link (Application::ReportOpenURLFailure).
    if (!gio) {
        engine::Application::ReportOpenURLFailure(url, "no browser could open the page (" + why + ")");
        return false;
    }
    GError* error = nullptr;
    const gboolean ok = gio->launchDefaultForUri(url.c_str(), nullptr, &error);
    if (!ok) {
        engine::Application::ReportOpenURLFailure(
            url, std::string("no browser could open the page (") + (error ? error->message : "unknown") + ")");
        // Freed only after the report above has copied the message out of it.
        if (error) g_error_free(error);
    }
    return ok;
}
#endif
}  // namespace

std::string DesktopDeviceBridge::TwitterSharePage() {
    return FromEnvironment("ZELVINT_TWITTER_SHARE_URL", "https://twitter.com/intent/tweet?text=");
}

std::string DesktopDeviceBridge::FacebookSharePage() {
    return FromEnvironment("ZELVINT_FACEBOOK_SHARE_URL", "https://www.facebook.com/sharer/sharer.php?u=");
}

BridgeValue DesktopDeviceBridge::Share(const std::vector<BridgeValue>& args) {
    if (args.size() != 4 || args[0].kind != BridgeValue::Kind::Bool || args[1].kind != BridgeValue::Kind::String ||
        args[2].kind != BridgeValue::Kind::String || args[3].kind != BridgeValue::Kind::String)
        throw DeviceBridgeError("postTwitterOrFacebook takes a bool and three strings");
    const bool twitter = args[0].i != 0;
    const std::string& message = args[1].s;
    const std::string& image = args[3].s;
    const char* service = twitter ? "Twitter" : "Facebook";
    // The answer starts as "1" and turns to "0" only where a branch below succeeds, so the
    // headless branch, which opens nothing, keeps "1".
    std::string result = "1";
    if (engine::Application::platform() == engine::RuntimePlatform::Headless) {
        engine::Log::Info(std::string("Share: ") + service + " with the picture " + (image.empty() ? "(none)" : image) +
                          " and the message \"" + message + "\"; a headless run opens nothing");
    } else if (kInPage) {
        // The browser's own share sheet with the picture, or else the picture downloaded.
        const bool shared = PageShare(message, twitter ? "" : Const::FacebookURL(), image);
        engine::Log::Info(std::string("Share: ") + service +
                          (shared ? " handed to the browser" : " not possible here"));
        if (shared) result = "0";
    } else {
        // Encoding keeps the message inside its one query parameter: "Hi & bye" becomes
        // "Hi%20%26%20bye", where a bare & would start another parameter.
        const std::string page = twitter ? TwitterSharePage() + PercentEncode(message)
                                         : FacebookSharePage() + PercentEncode(Const::FacebookURL());
        // An opener set through SetUrlOpener takes the place of the desktop browser, and its
        // result decides the answer in the same way.
        const bool opened = urlOpener_ ? urlOpener_(page) : OpenInBrowser(page);
        engine::Log::Info(std::string("Share: ") + service + " page " + (opened ? "opened" : "not opened") +
                          (image.empty() ? "" : "; the picture is " + image));
        if (opened) result = "0";
    }
    // Queued on success and failure alike, so every request that passes the argument check gets
    // one answer. It is not sent from here, so the receiver does not run inside the share call.
    hostMessages_.push_back({ShareResultReceiver, "OnShareManagerResult", result});
    return {};
}

void DesktopDeviceBridge::Vibrate(int64_t ms, float strength) {
    // Recorded before anything is played, so the list also holds vibrations on machines without a
    // rumble device. It keeps the newest 64: the 65th pushes out the first.
    vibrations_.push_back({ms, strength});
    if (vibrations_.size() > 64) vibrations_.erase(vibrations_.begin());
    if (kInPage) {
        PageVibrate(ms);
        return;
    }
    if (!impl_->hapticTried) {
        // Set before the attempt, so a failed set-up is not repeated and the message about a
        // missing device is logged once per bridge.
        impl_->hapticTried = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
            impl_->haptic = SDL_HapticOpen(0);
            // A device that opens but cannot do a simple rumble is closed and treated as if there
            // were none.
            if (impl_->haptic && SDL_HapticRumbleInit(impl_->haptic) != 0) {
                SDL_HapticClose(impl_->haptic);
                impl_->haptic = nullptr;
            }
        }
        if (!impl_->haptic) engine::Log::Info("Vibration: no rumble device on this machine; vibrations are silent");
    }
    // The length is clamped while still 64 bits wide, so the cast to Uint32 cannot wrap. A request
    // for 60000 ms plays for 5000, though the recorded entry keeps 60000.
    if (impl_->haptic)
        SDL_HapticRumblePlay(impl_->haptic, strength, static_cast<Uint32>(std::clamp<int64_t>(ms, 1, 5000)));
}

}  // namespace zelvint
