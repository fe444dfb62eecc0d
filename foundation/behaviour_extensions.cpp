/*
 * Runs callbacks after a delay, during an interpolation or at intervals, by means of coroutines.
 * The routines in the unnamed namespace do the work: they wait for a frame or physics step,
 * measure time and call the action. In the public part, a DoCall function builds a routine without
 * starting it, and its Call partner hands that routine to Start, which runs it for an owner and
 * returns a handle. SafeStopRoutine takes such a handle to end the routine early. Where more work
 * follows an action, the routines check Stopped first, since the action may have ended them.
 */
#include "foundation/behaviour_extensions.h"

#include <climits>
#include <utility>

#include "engine/core/time.h"

namespace zelvint {

using engine::Time;

namespace {

// An action may stop its own routine (for example by destroying the owner); nothing of that
// routine may run after it.
bool Stopped() { return engine::RoutineScheduler::CurrentStopped(); }

// Chooses both what a routine waits for and how much time it adds per wait; WaitFor and StepOf
// have to agree on it.
enum class Clock { Scaled, Smooth, Fixed };

engine::WaitAwaiter WaitFor(Clock clock) {
    // Scaled and Smooth both advance once per frame and differ only in the step they add.
    return clock == Clock::Fixed ? engine::WaitForFixedUpdate() : engine::WaitForNextFrame();
}

float StepOf(Clock clock) {
    switch (clock) {
        case Clock::Scaled: return Time::deltaTime();
        case Clock::Smooth: return Time::smoothDeltaTime();
        case Clock::Fixed: return Time::fixedDeltaTime();
    }
    // Reached only by a value outside the enumerators; a step of 0 adds no progress.
    return 0.0f;
}

// Kept in double so that the difference of two readings stays fine-grained after a long run;
// callers narrow it to float only after subtracting.
double RealNow() { return Time::realtimeSinceStartupAsDouble(); }

// An empty callback from a caller is treated as the do-nothing one rather than ending the routine
// with an exception.
template <class F, class Empty>
void Fill(F& f, Empty empty) {
    if (!f) f = empty;
}

// The callbacks of this and the routines below are taken by value, because a coroutine keeps its
// parameters in its own frame across waits, while a reference could outlive the caller's object. A
// count of 0 or less skips the loop and calls act without waiting.
Routine WaitSteps(int count, bool physics, Action act) {
    Fill(act, ActionExtensions::EmptyAction);
    for (int i = 0; i < count; ++i) co_await (physics ? engine::WaitForFixedUpdate() : engine::WaitForNextFrame());
    act();
}

// Calls act with 0 before the first wait, then with the growing fraction, and exactly once with 1
// before the callback. With duration 0.5 and steps of 0.2, act gets 0, 0.4, 0.8 and 1.
Routine Lerp(Clock clock, float duration, ActionFloat act, Action callback) {
    Fill(act, ActionExtensions::EmptyActionFloat);
    Fill(callback, ActionExtensions::EmptyAction);
    float t = 0.0f;
    act(0.0f);
    if (Stopped()) co_return;
    for (;;) {
        co_await WaitFor(clock);
        // A duration that is not positive has nothing to interpolate: finish at once.
        t = duration > 0.0f ? t + StepOf(clock) / duration : 1.0f;
        // The last step usually overshoots, so act gets a literal 1 and the end value is exact.
        if (t >= 1.0f) {
            act(1.0f);
            if (!Stopped()) callback();
            co_return;
        }
        act(t);
        if (Stopped()) co_return;
    }
}

// Unlike Lerp, it takes the time since the start on every frame instead of adding up steps, so no
// rounding error accumulates.
Routine LerpRealtime(float duration, ActionFloat act, Action callback) {
    Fill(act, ActionExtensions::EmptyActionFloat);
    Fill(callback, ActionExtensions::EmptyAction);
    const double start = RealNow();
    act(0.0f);
    if (Stopped()) co_return;
    for (;;) {
        co_await engine::WaitForNextFrame();
        const float elapsed = static_cast<float>(RealNow() - start);
        // Also ends a routine whose duration is 0 or negative after one frame, which keeps the
        // division below away from a zero duration.
        if (elapsed >= duration) {
            act(1.0f);
            if (!Stopped()) callback();
            co_return;
        }
        act(elapsed / duration);
        if (Stopped()) co_return;
    }
}

// Passes seconds, not a fraction. The last value is not cut to the limit: with seconds 1 and
// frames of 0.4, act gets 0, 0.4, 0.8 and 1.2, and then the callback runs.
Routine ElapsedSeconds(float seconds, ActionFloat act, Action callback) {
    Fill(act, ActionExtensions::EmptyActionFloat);
    Fill(callback, ActionExtensions::EmptyAction);
    float elapsed = 0.0f;
    act(0.0f);
    if (Stopped()) co_return;
    for (;;) {
        co_await engine::WaitForNextFrame();
        elapsed += Time::deltaTime();
        act(elapsed);
        if (Stopped()) co_return;
        // Tested after act, so the frame that reaches the limit is still reported before the
        // callback.
        if (elapsed >= seconds) {
            callback();
            co_return;
        }
    }
}

// The real-time counterpart of ElapsedSeconds, except that the final call receives exactly seconds
// rather than the overshot time.
Routine ElapsedRealSeconds(float seconds, ActionFloat act, Action callback) {
    Fill(act, ActionExtensions::EmptyActionFloat);
    Fill(callback, ActionExtensions::EmptyAction);
    const double start = RealNow();
    act(0.0f);
    if (Stopped()) co_return;
    for (;;) {
        co_await engine::WaitForNextFrame();
        const float elapsed = static_cast<float>(RealNow() - start);
        if (elapsed >= seconds) {
            act(seconds);
            if (!Stopped()) callback();
            co_return;
        }
        act(elapsed);
        if (Stopped()) co_return;
    }
}

// Calls act with 1 at the start and with the next number each time interval has passed. With
// seconds 3, interval 1 and frames of 0.5, act gets 1, 2, 3 and 4, and the callback follows the 4
// in the same frame.
Routine Timer(float seconds, float interval, ActionInt act, Action callback) {
    Fill(act, [](int) {});
    Fill(callback, ActionExtensions::EmptyAction);
    float elapsed = 0.0f;
    float accumulator = 0.0f;
    int counter = 1;
    act(counter);
    if (Stopped()) co_return;
    for (;;) {
        co_await engine::WaitForNextFrame();
        const float dt = Time::deltaTime();
        elapsed += dt;
        accumulator += dt;
        // One long frame can hold several ticks: a frame of 2.5 with interval 1 calls act twice
        // and carries 0.5 over. The test for a positive interval prevents an endless loop, so with
        // interval 0 only the first call and the callback happen.
        while (interval > 0.0f && accumulator >= interval) {
            accumulator -= interval;
            ++counter;
            act(counter);
            if (Stopped()) co_return;
        }
        if (elapsed >= seconds) {
            callback();
            co_return;
        }
    }
}

// Numbers its calls like Timer but derives the number from the elapsed time, so ticks missed in a
// long frame are skipped, not made up. If elapsed goes from 0.9 to 3.2 with interval 1, act gets 4
// straight after 1.
Routine TimerRealtime(float seconds, float interval, ActionInt act, Action callback) {
    Fill(act, [](int) {});
    Fill(callback, ActionExtensions::EmptyAction);
    const double start = RealNow();
    int last = 0;
    act(1);
    if (Stopped()) co_return;
    for (;;) {
        co_await engine::WaitForNextFrame();
        const float elapsed = static_cast<float>(RealNow() - start);
        if (interval > 0.0f) {
            const double ticks = static_cast<double>(elapsed) / interval;
            // Converting a double that does not fit an int is undefined behaviour, so the count is
            // capped first; stopping at INT_MAX - 1 leaves room for the k + 1 below.
            const int k = ticks >= static_cast<double>(INT_MAX - 1) ? INT_MAX - 1 : static_cast<int>(ticks);
            // Several frames fall into the same interval; only the first of them reports it.
            if (k != last) {
                last = k;
                act(k + 1);
                if (Stopped()) co_return;
            }
        }
        if (elapsed >= seconds) {
            callback();
            co_return;
        }
    }
}

// Waits once and calls act once, with no calls in between.
Routine WaitSeconds(float seconds, Action act) {
    Fill(act, ActionExtensions::EmptyAction);
    co_await engine::WaitForSeconds(seconds);
    act();
}

}  // namespace

// The Call functions below all start their routines here. The routine is moved, so the scheduler
// takes it over from the caller.
RoutineHandle BehaviourExtensions::Start(engine::Behaviour* owner, Routine routine) {
    return engine::RoutineScheduler::Start(owner, std::move(routine));
}

// An empty handle is ignored, so a caller may pass one that was never started. Without an owner
// the scheduler is asked directly.
void BehaviourExtensions::SafeStopRoutine(engine::Behaviour* owner, const RoutineHandle& handle) {
    if (!handle) return;
    if (owner)
        owner->StopCoroutine(handle);
    else
        engine::RoutineScheduler::Stop(handle);
}

// ---- Frames and physics steps ----------------------------------------------------------------
Routine BehaviourExtensions::DoCallWaitForOneFrame(Action act) { return WaitSteps(1, false, std::move(act)); }
RoutineHandle BehaviourExtensions::CallWaitForOneFrame(engine::Behaviour* owner, Action act) {
    return Start(owner, DoCallWaitForOneFrame(std::move(act)));
}

// Calls act once after frameCount frames, not on each of them.
Routine BehaviourExtensions::DoCallWaitForFrame(int frameCount, Action act) {
    return WaitSteps(frameCount, false, std::move(act));
}
RoutineHandle BehaviourExtensions::CallWaitForFrame(engine::Behaviour* owner, int frameCount, Action act) {
    return Start(owner, DoCallWaitForFrame(frameCount, std::move(act)));
}

Routine BehaviourExtensions::DoCallWaitForOnePhysicsStep(Action act) { return WaitSteps(1, true, std::move(act)); }
RoutineHandle BehaviourExtensions::CallWaitForOnePhysicsStep(engine::Behaviour* owner, Action act) {
    return Start(owner, DoCallWaitForOnePhysicsStep(std::move(act)));
}

// Counts physics steps, of which a single frame may contain none or several.
Routine BehaviourExtensions::DoCallWaitForPhysicsSteps(int frameCount, Action act) {
    return WaitSteps(frameCount, true, std::move(act));
}
RoutineHandle BehaviourExtensions::CallWaitForPhysicsSteps(engine::Behaviour* owner, int frameCount, Action act) {
    return Start(owner, DoCallWaitForPhysicsSteps(frameCount, std::move(act)));
}

// ---- Seconds --------------------------------------------------------------------------------
Routine BehaviourExtensions::DoCallWaitForSeconds(float seconds, Action act) {
    return WaitSeconds(seconds, std::move(act));
}
// This overload calls act once, at the end. The one that also takes a callback calls act on every
// frame with the seconds passed so far, so adding an argument changes what act means.
RoutineHandle BehaviourExtensions::CallWaitForSeconds(engine::Behaviour* owner, float seconds, Action act) {
    return Start(owner, DoCallWaitForSeconds(seconds, std::move(act)));
}

Routine BehaviourExtensions::DoCallWaitForSeconds(float seconds, ActionFloat act, Action callback) {
    return ElapsedSeconds(seconds, std::move(act), std::move(callback));
}
RoutineHandle BehaviourExtensions::CallWaitForSeconds(engine::Behaviour* owner, float seconds, ActionFloat act,
                                                      Action callback) {
    return Start(owner, DoCallWaitForSeconds(seconds, std::move(act), std::move(callback)));
}

Routine BehaviourExtensions::DoCallWaitForRealTimeSeconds(float seconds, ActionFloat act, Action callback) {
    return ElapsedRealSeconds(seconds, std::move(act), std::move(callback));
}
// Here the single action is the final callback, not a per-frame one; the do-nothing action fills
// that place.
Routine BehaviourExtensions::DoCallWaitForRealTimeSeconds(float seconds, Action callback) {
    return ElapsedRealSeconds(seconds, ActionExtensions::EmptyActionFloat, std::move(callback));
}
RoutineHandle BehaviourExtensions::CallWaitForRealTimeSeconds(engine::Behaviour* owner, float seconds, ActionFloat act,
                                                              Action callback) {
    return Start(owner, DoCallWaitForRealTimeSeconds(seconds, std::move(act), std::move(callback)));
}
RoutineHandle BehaviourExtensions::CallWaitForRealTimeSeconds(engine::Behaviour* owner, float seconds,
                                                              Action callback) {
    return Start(owner, DoCallWaitForRealTimeSeconds(seconds, std::move(callback)));
}

// ---- Interpolation --------------------------------------------------------------------------
Routine BehaviourExtensions::DoCallLerp(float duration, ActionFloat act, Action callback) {
    return Lerp(Clock::Scaled, duration, std::move(act), std::move(callback));
}
// The overloads without a callback pass the do-nothing one on, so both forms run the same routine.
Routine BehaviourExtensions::DoCallLerp(float duration, ActionFloat act) {
    return DoCallLerp(duration, std::move(act), ActionExtensions::EmptyAction);
}
RoutineHandle BehaviourExtensions::CallLerp(engine::Behaviour* owner, float duration, ActionFloat act,
                                            Action callback) {
    return Start(owner, DoCallLerp(duration, std::move(act), std::move(callback)));
}
RoutineHandle BehaviourExtensions::CallLerp(engine::Behaviour* owner, float duration, ActionFloat act) {
    return Start(owner, DoCallLerp(duration, std::move(act)));
}

// act runs once per physics step here, which suits changes that the simulation has to see step by
// step.
Routine BehaviourExtensions::DoCallFixedLerp(float duration, ActionFloat act, Action callback) {
    return Lerp(Clock::Fixed, duration, std::move(act), std::move(callback));
}
Routine BehaviourExtensions::DoCallFixedLerp(float duration, ActionFloat act) {
    return DoCallFixedLerp(duration, std::move(act), ActionExtensions::EmptyAction);
}
RoutineHandle BehaviourExtensions::CallFixedLerp(engine::Behaviour* owner, float duration, ActionFloat act,
                                                 Action callback) {
    return Start(owner, DoCallFixedLerp(duration, std::move(act), std::move(callback)));
}
RoutineHandle BehaviourExtensions::CallFixedLerp(engine::Behaviour* owner, float duration, ActionFloat act) {
    return Start(owner, DoCallFixedLerp(duration, std::move(act)));
}

// Adds up smoothed frame times, so the real length can differ a little from duration.
Routine BehaviourExtensions::DoCallLerpSmooth(float duration, ActionFloat act, Action callback) {
    return Lerp(Clock::Smooth, duration, std::move(act), std::move(callback));
}
Routine BehaviourExtensions::DoCallLerpSmooth(float duration, ActionFloat act) {
    return DoCallLerpSmooth(duration, std::move(act), ActionExtensions::EmptyAction);
}
RoutineHandle BehaviourExtensions::CallLerpSmooth(engine::Behaviour* owner, float duration, ActionFloat act,
                                                  Action callback) {
    return Start(owner, DoCallLerpSmooth(duration, std::move(act), std::move(callback)));
}
RoutineHandle BehaviourExtensions::CallLerpSmooth(engine::Behaviour* owner, float duration, ActionFloat act) {
    return Start(owner, DoCallLerpSmooth(duration, std::move(act)));
}

// Progress follows the real-time clock and not the frame's delta time, though act still runs once
// per frame.
Routine BehaviourExtensions::DoCallLerpRealtime(float duration, ActionFloat act, Action callback) {
    return LerpRealtime(duration, std::move(act), std::move(callback));
}
Routine BehaviourExtensions::DoCallLerpRealtime(float duration, ActionFloat act) {
    return DoCallLerpRealtime(duration, std::move(act), ActionExtensions::EmptyAction);
}
RoutineHandle BehaviourExtensions::CallLerpRealtime(engine::Behaviour* owner, float duration, ActionFloat act,
                                                    Action callback) {
    return Start(owner, DoCallLerpRealtime(duration, std::move(act), std::move(callback)));
}
RoutineHandle BehaviourExtensions::CallLerpRealtime(engine::Behaviour* owner, float duration, ActionFloat act) {
    return Start(owner, DoCallLerpRealtime(duration, std::move(act)));
}

// ---- Timers ---------------------------------------------------------------------------------
Routine BehaviourExtensions::DoCallTimer(float seconds, float interval, ActionInt act, Action callback) {
    return Timer(seconds, interval, std::move(act), std::move(callback));
}
// For callers who need the ticks but no signal at the end.
Routine BehaviourExtensions::DoCallTimer(float seconds, float interval, ActionInt act) {
    return DoCallTimer(seconds, interval, std::move(act), ActionExtensions::EmptyAction);
}
RoutineHandle BehaviourExtensions::CallTimer(engine::Behaviour* owner, float seconds, float interval, ActionInt act,
                                             Action callback) {
    return Start(owner, DoCallTimer(seconds, interval, std::move(act), std::move(callback)));
}
RoutineHandle BehaviourExtensions::CallTimer(engine::Behaviour* owner, float seconds, float interval, ActionInt act) {
    return Start(owner, DoCallTimer(seconds, interval, std::move(act)));
}

// Choose this over DoCallTimer when the number should match the real time passed; choose
// DoCallTimer when every tick has to be delivered.
Routine BehaviourExtensions::DoCallTimerRealtime(float seconds, float interval, ActionInt act, Action callback) {
    return TimerRealtime(seconds, interval, std::move(act), std::move(callback));
}
RoutineHandle BehaviourExtensions::CallTimerRealtime(engine::Behaviour* owner, float seconds, float interval,
                                                     ActionInt act, Action callback) {
    return Start(owner, DoCallTimerRealtime(seconds, interval, std::move(act), std::move(callback)));
}

}  // namespace zelvint
