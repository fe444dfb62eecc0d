// Routines: resumable functions owned by a Behaviour, on C++20 coroutines.
//
//   engine::Routine Blink(Sprite* s) {
//       for (;;) {
//           co_await engine::WaitForSeconds(0.5f);
//           ...
//       }
//   }
//   handle = behaviour->StartCoroutine(Blink(s));
//
// Guarantees: starting a routine runs its first step inside the starting call; a wait for the
// next frame resumes once in the next frame, after every component's Update; a wait for a physics
// step resumes after the next step; a timed wait ends in the first frame at which that much scaled
// time has passed (never while the time scale is 0); stopping a routine, destroying its owner or
// deactivating the owner's object ends it silently. A stopped routine's handle is inert.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Behaviour;
struct RoutineEntry;

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        RoutineEntry* entry = nullptr;
        std::coroutine_handle<> parent;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }
    explicit operator bool() const { return static_cast<bool>(h_); }

    // co_await on a routine runs it as a sub-routine of the awaiting one and resumes when it ends.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() && { return Awaiter{Release()}; }

private:
    Handle h_ = nullptr;
};

// Identifies a started routine; may be null. Copyable; stale handles are inert.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(std::nullptr_t) {}  // NOLINT
    explicit operator bool() const { return slot_ >= 0; }
    bool operator==(std::nullptr_t) const { return slot_ < 0; }
    bool operator==(const RoutineHandle& o) const = default;
    // True while the routine it names has not ended.
    bool IsRunning() const;

private:
    friend class RoutineScheduler;
    RoutineHandle(int slot, uint32_t gen) : slot_(slot), gen_(gen) {}
    int slot_ = -1;
    uint32_t gen_ = 0;
};

// ---- Waits ----------------------------------------------------------------------------------
enum class WaitKind : uint8_t { None, NextFrame, PhysicsStep, Seconds, RealSeconds, EndOfFrame, Until };

struct WaitAwaiter {
    WaitKind kind;
    double amount = 0;
    std::function<bool()> pred;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

inline WaitAwaiter WaitForNextFrame() { return {WaitKind::NextFrame}; }
inline WaitAwaiter WaitForFixedUpdate() { return {WaitKind::PhysicsStep}; }
inline WaitAwaiter WaitForSeconds(float s) { return {WaitKind::Seconds, s}; }
inline WaitAwaiter WaitForSecondsRealtime(float s) { return {WaitKind::RealSeconds, s}; }
inline WaitAwaiter WaitForEndOfFrame() { return {WaitKind::EndOfFrame}; }
// Resumes in the first frame (after Update) at which pred() is true.
inline WaitAwaiter WaitUntil(std::function<bool()> pred) { return {WaitKind::Until, 0, std::move(pred)}; }

// The scheduler; the frame loop drives it, game code goes through Behaviour::StartCoroutine.
class RoutineScheduler {
public:
    static RoutineHandle Start(Behaviour* owner, Routine routine);
    static void Stop(const RoutineHandle& h);
    static void StopAllOf(const Behaviour* owner);
    static bool IsRunning(const RoutineHandle& h);
    // True while the routine now running has been stopped during this step (for example its
    // action destroyed the owner): helpers check it before calling further actions.
    static bool CurrentStopped();

    // Frame loop side.
    static void ResumePhysicsStep();
    static void ResumeFrame();  // next-frame, timed and until waits
    static void ResumeEndOfFrame();
    static void Clear();
    static size_t ActiveCount();
};

}  // namespace engine
