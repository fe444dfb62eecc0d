// The bridge to the phone's platform classes and to the app's host activity.
//
// NativeUtils reaches the device through this small interface: look up a platform class, get the
// current host activity, read a static int field, call a static or an instance method, release
// every handle obtained. A failed call throws DeviceBridgeError; the caller releases its handles
// (ScopedHandle does it). The bridge's callers (NativeUtils, ShareManager) are its edge: they
// catch the error, log it and carry on, so no DeviceBridgeError reaches the game.
//
// Implementations:
//   - DesktopDeviceBridge: the desktop host. It answers the few platform classes the game uses as
//     a phone would (API level 29 by default), vibrates through SDL haptics where a rumble device
//     exists, measures the screen from the window and reads the monotonic boot clock.
//   - RecordingDeviceBridge (tests/support, for the tests only): records every call, with a
//     settable API level.
//
// The Android implementation (not built here) is a thin JNI layer in the platform folder:
//   - FindClass: JNIEnv::FindClass on the class name with '.' replaced by '/', kept as a global
//     reference (NewGlobalRef) so the handle outlives the local frame; CurrentActivity reads the
//     static field "mSingleton" of the host's SDL activity class the same way.
//   - GetStaticIntField: GetStaticFieldID(cls, name, "I") + GetStaticIntField.
//   - CallStatic / Call: the JNI signature is built from the BridgeValue kinds of the arguments
//     (Int "I", Long "J", Float "F", String "Ljava/lang/String;", Object "Ljava/lang/Object;"
//     narrowed by a small table for the calls we make: vibrate(VibrationEffect),
//     getSystemService(String) → Object) and the expected result kind; results that are objects
//     become new global references.
//   - After every call, ExceptionCheck: a pending Java exception is described, cleared and
//     thrown as DeviceBridgeError. Release calls DeleteGlobalRef.
//   - The env comes from SDL_AndroidGetJNIEnv() on the main thread; no state beyond the handles.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zelvint {

// A platform object obtained through the bridge: a class, the activity, a service, an effect.
// 0 is no object.
using PlatformHandle = int64_t;

class DeviceBridgeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One argument or result of a bridged call.
struct BridgeValue {
    enum class Kind { None, Int, Long, Float, String, Object, Bool };
    Kind kind = Kind::None;
    int64_t i = 0;  // Int and Long
    float f = 0;
    std::string s;
    PlatformHandle object = 0;

    static BridgeValue None() { return {}; }
    static BridgeValue Int(int32_t v) {
        BridgeValue b;
        b.kind = Kind::Int;
        b.i = v;
        return b;
    }
    static BridgeValue Long(int64_t v) {
        BridgeValue b;
        b.kind = Kind::Long;
        b.i = v;
        return b;
    }
    static BridgeValue Float(float v) {
        BridgeValue b;
        b.kind = Kind::Float;
        b.f = v;
        return b;
    }
    static BridgeValue String(std::string v) {
        BridgeValue b;
        b.kind = Kind::String;
        b.s = std::move(v);
        return b;
    }
    static BridgeValue Object(PlatformHandle h) {
        BridgeValue b;
        b.kind = Kind::Object;
        b.object = h;
        return b;
    }
    static BridgeValue Bool(bool v) {
        BridgeValue b;
        b.kind = Kind::Bool;
        b.i = v ? 1 : 0;
        return b;
    }

    // The value as a number of the given kind; a wrong kind is a bridge failure.
    float AsFloat() const;
    int64_t AsLong() const;
    int32_t AsInt() const;
    PlatformHandle AsObject() const;
};

class DeviceBridge {
public:
    virtual ~DeviceBridge() = default;

    // "android.os.VibrationEffect", "android.os.Build$VERSION".
    virtual PlatformHandle FindClass(const std::string& className) = 0;
    // The host activity the game runs in.
    virtual PlatformHandle CurrentActivity() = 0;
    virtual int32_t GetStaticIntField(PlatformHandle cls, const std::string& field) = 0;
    virtual BridgeValue CallStatic(PlatformHandle cls, const std::string& method,
                                   const std::vector<BridgeValue>& args) = 0;
    virtual BridgeValue Call(PlatformHandle object, const std::string& method,
                             const std::vector<BridgeValue>& args) = 0;
    virtual void Release(PlatformHandle handle) = 0;
    // A new object of a class of the app's native part, built with these arguments.
    virtual PlatformHandle NewObject(const std::string& className, const std::vector<BridgeValue>& args) {
        throw DeviceBridgeError("this host cannot construct " + className);
    }

    // A message the host sends to the game: `method` of the scene object named `objectName`,
    // with one text. The host's answers arrive this way, on the main thread, between frames.
    struct HostMessage {
        std::string objectName;
        std::string method;
        std::string text;
        bool operator==(const HostMessage&) const = default;
    };
    // Hands over (and forgets) the messages the host has queued.
    virtual std::vector<HostMessage> TakeHostMessages() { return {}; }
    // Delivers the current bridge's queued messages to every active object of that name.
    static void DeliverHostMessages();

    // The bridge in use: the desktop host unless one was installed.
    static DeviceBridge& Current();
    // Installs a bridge (tests); null goes back to the desktop host.
    static void SetCurrent(std::shared_ptr<DeviceBridge> bridge);

    // True the first time a call of this name is reported as failed on this bridge, so the edge
    // logs each broken call once.
    bool FirstFailureOf(const std::string& call) { return failedCalls_.insert(call).second; }

private:
    std::set<std::string> failedCalls_;
};

// Releases a handle when it goes out of scope, also when a call in between throws.
class ScopedHandle {
public:
    ScopedHandle(DeviceBridge& bridge, PlatformHandle handle) : bridge_(&bridge), handle_(handle) {}
    ~ScopedHandle() {
        if (handle_ != 0) bridge_->Release(handle_);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    PlatformHandle get() const { return handle_; }

private:
    DeviceBridge* bridge_;
    PlatformHandle handle_;
};

// The desktop host.
class DesktopDeviceBridge final : public DeviceBridge {
public:
    DesktopDeviceBridge();
    ~DesktopDeviceBridge() override;

    PlatformHandle FindClass(const std::string& className) override;
    PlatformHandle CurrentActivity() override;
    int32_t GetStaticIntField(PlatformHandle cls, const std::string& field) override;
    BridgeValue CallStatic(PlatformHandle cls, const std::string& method,
                           const std::vector<BridgeValue>& args) override;
    BridgeValue Call(PlatformHandle object, const std::string& method, const std::vector<BridgeValue>& args) override;
    void Release(PlatformHandle handle) override;
    // The app's host activity class ("com.tavlo.zelvint.HostActivity"), whose share request
    // postTwitterOrFacebook(bool twitter, message, url, imagePath) opens the service's share page
    // in the browser with the message and answers OnShareManagerResult on the object
    // "ShareManager": "0" when the page was opened. A headless run only logs the request and
    // answers "1".
    PlatformHandle NewObject(const std::string& className, const std::vector<BridgeValue>& args) override;
    std::vector<HostMessage> TakeHostMessages() override;
    // What opens a web address (the desktop's default browser unless set); true when it did.
    void SetUrlOpener(std::function<bool(const std::string&)> opener) { urlOpener_ = std::move(opener); }
    static constexpr const char* HostActivityClass = "com.tavlo.zelvint.HostActivity";
    static constexpr const char* ShareResultReceiver = "ShareManager";
    // The share pages: the message (Twitter) or the game's page (Facebook) goes after them,
    // percent-encoded. ZELVINT_TWITTER_SHARE_URL and ZELVINT_FACEBOOK_SHARE_URL in the
    // environment replace them.
    static std::string TwitterSharePage();
    static std::string FacebookSharePage();
    // RFC 3986: letters, digits and "-._~" stay, every other byte of the UTF-8 text is %XX.
    static std::string PercentEncode(const std::string& text);

    // The API level the host answers with (29 unless set).
    void SetApiLevel(int level) { apiLevel_ = level; }
    // Handles not yet released (for checks).
    size_t openHandles() const;
    // The last vibration the host played: length in ms and rumble strength 0..1.
    struct Vibration {
        int64_t milliseconds = 0;
        float strength = 0;
    };
    const std::vector<Vibration>& vibrations() const { return vibrations_; }

private:
    struct Impl;
    void Vibrate(int64_t ms, float strength);
    BridgeValue Share(const std::vector<BridgeValue>& args);
    std::unique_ptr<Impl> impl_;
    std::function<bool(const std::string&)> urlOpener_;
    std::vector<HostMessage> hostMessages_;
    int apiLevel_ = 29;
    std::vector<Vibration> vibrations_;
};

}  // namespace zelvint
