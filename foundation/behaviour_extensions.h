// Deferred calls and interpolation routines that belong to the component that started them.
//
// Every Call… operation starts its routine on the owner and returns its handle; the first step
// runs inside the call (so act(0) of an interpolation, or the act of a zero-frame wait, has run
// when the call returns). Its Do… twin builds the same routine unstarted, for a caller that
// starts it itself or awaits it inside another routine. Stopping a routine (SafeStopRoutine),
// destroying its owner or deactivating the owner's object ends it silently: no further act, no
// callback.
//
// Time sources: "scaled" steps by Time::deltaTime (0 while the time scale is 0), "smooth" by
// Time::smoothDeltaTime, "fixed" by Time::fixedDeltaTime once after each physics step, "real" reads
// Time::realtimeSinceStartup and ignores the time scale.
#pragma once

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "foundation/action_extensions.h"

namespace zelvint {

using RoutineHandle = engine::RoutineHandle;
using engine::Routine;

class BehaviourExtensions {
public:
    // Stops the routine when the handle is not null; a null or stale handle is ignored.
    static void SafeStopRoutine(engine::Behaviour* owner, const RoutineHandle& handle);

    // act once, in the next frame.
    static RoutineHandle CallWaitForOneFrame(engine::Behaviour* owner, Action act);
    static Routine DoCallWaitForOneFrame(Action act);

    // act after frameCount frames; at once, inside the call, for frameCount <= 0.
    static RoutineHandle CallWaitForFrame(engine::Behaviour* owner, int frameCount, Action act);
    static Routine DoCallWaitForFrame(int frameCount, Action act);

    // act once, after the next physics step.
    static RoutineHandle CallWaitForOnePhysicsStep(engine::Behaviour* owner, Action act);
    static Routine DoCallWaitForOnePhysicsStep(Action act);

    // act after frameCount physics steps; at once for frameCount <= 0.
    static RoutineHandle CallWaitForPhysicsSteps(engine::Behaviour* owner, int frameCount, Action act);
    static Routine DoCallWaitForPhysicsSteps(int frameCount, Action act);

    // act once, in the first frame at which `seconds` of scaled time have passed.
    static RoutineHandle CallWaitForSeconds(engine::Behaviour* owner, float seconds, Action act);
    static Routine DoCallWaitForSeconds(float seconds, Action act);

    // act(0) at once, then each frame act(elapsed scaled time), unclamped (the last value may
    // exceed `seconds`); once elapsed >= seconds, callback.
    static RoutineHandle CallWaitForSeconds(engine::Behaviour* owner, float seconds, ActionFloat act, Action callback);
    static Routine DoCallWaitForSeconds(float seconds, ActionFloat act, Action callback);

    // act(0) at once, then each frame act(real seconds since the call); the last call passes
    // exactly `seconds`, then callback.
    static RoutineHandle CallWaitForRealTimeSeconds(engine::Behaviour* owner, float seconds, ActionFloat act,
                                                    Action callback);
    static RoutineHandle CallWaitForRealTimeSeconds(engine::Behaviour* owner, float seconds, Action callback);
    static Routine DoCallWaitForRealTimeSeconds(float seconds, ActionFloat act, Action callback);
    static Routine DoCallWaitForRealTimeSeconds(float seconds, Action callback);

    // Linear progress 0 → 1 over `duration` of scaled time: act(0) inside the call, then once a
    // frame act(t); the last call is act(1) exactly, followed at once by callback. At time scale
    // 0 act keeps getting the same value. A duration <= 0 completes in the next frame.
    static RoutineHandle CallLerp(engine::Behaviour* owner, float duration, ActionFloat act, Action callback);
    static RoutineHandle CallLerp(engine::Behaviour* owner, float duration, ActionFloat act);
    static Routine DoCallLerp(float duration, ActionFloat act, Action callback);
    static Routine DoCallLerp(float duration, ActionFloat act);

    // As CallLerp, advancing by the fixed step length after each physics step.
    static RoutineHandle CallFixedLerp(engine::Behaviour* owner, float duration, ActionFloat act, Action callback);
    static RoutineHandle CallFixedLerp(engine::Behaviour* owner, float duration, ActionFloat act);
    static Routine DoCallFixedLerp(float duration, ActionFloat act, Action callback);
    static Routine DoCallFixedLerp(float duration, ActionFloat act);

    // As CallLerp, advancing by the smoothed scaled frame time.
    static RoutineHandle CallLerpSmooth(engine::Behaviour* owner, float duration, ActionFloat act, Action callback);
    static RoutineHandle CallLerpSmooth(engine::Behaviour* owner, float duration, ActionFloat act);
    static Routine DoCallLerpSmooth(float duration, ActionFloat act, Action callback);
    static Routine DoCallLerpSmooth(float duration, ActionFloat act);

    // Progress from the real-time clock, t = (real time − start) / duration: runs at full speed
    // in slow motion and at time scale 0.
    static RoutineHandle CallLerpRealtime(engine::Behaviour* owner, float duration, ActionFloat act, Action callback);
    static RoutineHandle CallLerpRealtime(engine::Behaviour* owner, float duration, ActionFloat act);
    static Routine DoCallLerpRealtime(float duration, ActionFloat act, Action callback);
    static Routine DoCallLerpRealtime(float duration, ActionFloat act);

    // Ticks numbered from 1: act(1) at once, then act(n) for every `interval` of scaled time
    // (a long frame gives several ticks, in order); after `seconds`, callback. An interval <= 0
    // gives only the first tick.
    static RoutineHandle CallTimer(engine::Behaviour* owner, float seconds, float interval, ActionInt act,
                                   Action callback);
    static RoutineHandle CallTimer(engine::Behaviour* owner, float seconds, float interval, ActionInt act);
    static Routine DoCallTimer(float seconds, float interval, ActionInt act, Action callback);
    static Routine DoCallTimer(float seconds, float interval, ActionInt act);

    // Real-time ticks: act(1) at once, then act(k + 1) whenever k = ⌊elapsed / interval⌋ changes,
    // so ticks inside one long frame are reported once, with the newest count.
    static RoutineHandle CallTimerRealtime(engine::Behaviour* owner, float seconds, float interval, ActionInt act,
                                           Action callback);
    static Routine DoCallTimerRealtime(float seconds, float interval, ActionInt act, Action callback);

private:
    static RoutineHandle Start(engine::Behaviour* owner, Routine routine);
};

}  // namespace zelvint
