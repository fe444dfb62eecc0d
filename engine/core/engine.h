// The frame loop and the hooks engine modules plug into.
//
// One frame, in this order:
//   1. the platform feeds Input (before Engine::Frame)
//   2. Awake/OnEnable run when components are created; pending Starts are flushed
//   3. fixed steps while the scaled-time accumulator holds one (at most maximumDeltaTime of game
//      time per frame): FixedUpdate → Phase::PhysicsStep systems (step, triggers, collisions) →
//      routines waiting for a physics step
//   4. Update
//   5. routines waiting for the next frame, for seconds, or until a condition
//   6. Phase::Animation systems (animators advance, animation events fire)
//   7. LateUpdate
//   8. deferred destroys; Phase::Render systems (cameras, canvases, OnGUI); routines waiting for
//      the end of the frame; Phase::EndOfFrame systems; scene loads and unloads complete
//   9. application pause/resume notifications
#pragma once

#include <functional>

#include "engine/core/application.h"
#include "engine/core/event.h"
#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"

namespace engine {

enum class Phase { PhysicsStep = 0, Animation = 1, Render = 2, EndOfFrame = 3, Count = 4 };

class Engine {
public:
    // Runs one frame of realDeltaSeconds of real time.
    static void Frame(float realDeltaSeconds);

    // Systems run at their phase in ascending order; returns an id for RemoveSystem.
    static int AddSystem(Phase phase, int order, std::function<void()> fn);
    static void RemoveSystem(int id);

    // Calls OnGUI of every active behaviour that has it (the render system calls it last).
    static void CallOnGUI();

    // Pause and resume reach components at the end of the frame.
    static void NotifyApplicationPause(bool paused);
    // Sends OnApplicationQuit to every behaviour (before the platform shuts down).
    static void NotifyApplicationQuit();

    // Destroys every scene and object, stops every routine, resets time and input: a fresh
    // world (between tests, or before a new headless run). Systems stay registered.
    static void ResetWorld();

    // Runs at the start of ResetWorld, so modules can drop their per-world state.
    static void AddResetListener(std::function<void()> fn);

    // Number of frames run so far (Time::frameCount).
    static int frameCount();
};

}  // namespace engine
