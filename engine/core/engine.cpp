/*
 * Drives the world one frame at a time. Each call turns real time into scaled game time, spends it
 * in fixed steps, then runs behaviour hooks, routines and registered systems in a set order,
 * flushing pending starts and destroys between stages. Systems live in per-phase lists kept sorted
 * as they are added. Pause notices wait for the end of a frame, while quit notices are sent at
 * once.
 */
#include "engine/core/engine.h"

#include <algorithm>

#include "engine/core/internal/runtime.h"

namespace engine {
namespace {

struct System {
    int id;
    int order;
    std::function<void()> fn;
};

struct Systems {
    std::vector<System> phases[static_cast<int>(Phase::Count)];
    // One counter serves all phases, so RemoveSystem can find a system by id without knowing its
    // phase.
    int nextId = 1;
};

Systems& Sys() {
    static Systems* s = new Systems();
    return *s;
}

void RunPhase(Phase p) {
    auto& list = Sys().phases[static_cast<int>(p)];
    for (size_t i = 0; i < list.size(); ++i) list[i].fn();
}

// Parents hear before their children. Inactive objects are walked too, but their behaviours fail
// the isActiveAndEnabled test.
void SendPause(GameObject* go, bool paused) {
    Ref<GameObject> keep(go);
    for (size_t i = 0; i < go->components().size(); ++i) {
        if (!keep) return;
        Component* c = go->components()[i].get();
        if (c->isBehaviour() && c->isActiveAndEnabled()) static_cast<Behaviour*>(c)->OnApplicationPause(paused);
    }
    for (size_t i = 0; keep && i < go->children().size(); ++i) SendPause(go->children()[i].get(), paused);
}

void SendQuit(GameObject* go) {
    Ref<GameObject> keep(go);
    for (size_t i = 0; i < go->components().size(); ++i) {
        if (!keep) return;
        Component* c = go->components()[i].get();
        if (c->isBehaviour() && c->isActiveAndEnabled()) static_cast<Behaviour*>(c)->OnApplicationQuit();
    }
    for (size_t i = 0; keep && i < go->children().size(); ++i) SendQuit(go->children()[i].get());
}

}  // namespace

int Engine::AddSystem(Phase phase, int order, std::function<void()> fn) {
    auto& s = Sys();
    auto& list = s.phases[static_cast<int>(phase)];
    int id = s.nextId++;
    list.push_back({id, order, std::move(fn)});
    // Stable, so equal orders run as registered: ids 1, 2, 3 with orders 10, 0, 10 run as 2, 1, 3.
    std::stable_sort(list.begin(), list.end(), [](const System& a, const System& b) { return a.order < b.order; });
    return id;
}

void Engine::RemoveSystem(int id) {
    for (auto& list : Sys().phases) std::erase_if(list, [id](const System& s) { return s.id == id; });
}

void Engine::CallOnGUI() { Runtime::Get().CallHook(Hook::OnGUI); }

void Engine::Frame(float realDt) {
    Runtime& rt = Runtime::Get();
    if (realDt < 0) realDt = 0;

    ++Time::frameCount_;
    Time::unscaledDeltaTime_ = realDt;
    Time::unscaledTime_ += realDt;
    // Capped before scaling: with a maximum of 0.1 and a time scale of 0.5, a 0.4 s stall moves
    // game time by 0.05 but unscaled time by 0.4.
    const float clamped = std::min(realDt, Time::maximumDeltaTime_);
    Time::deltaTime_ = clamped * Time::timeScale_;
    Time::time_ += Time::deltaTime_;
    Time::smoothDeltaTime_ =
        Time::frameCount_ == 1 ? Time::deltaTime_ : Time::smoothDeltaTime_ * 0.8f + Time::deltaTime_ * 0.2f;

    rt.FlushStarts();

    // Fixed steps, at most maximumDeltaTime of game time in one frame.
    rt.fixedAccumulator += Time::deltaTime_;
    double simulated = 0;
    while (true) {
        const double step = Time::fixedDeltaTime_;
        // A relative tolerance: float steps summed over many frames fall just short otherwise.
        if (rt.fixedAccumulator < step * (1.0 - 1e-5)) break;
        // With a 0.02 step, a 0.1 maximum and a time scale of 3, a 0.1 s frame brings 0.3 of game
        // time: five steps run and the other 0.2 is dropped, so the backlog cannot grow from frame
        // to frame.
        if (simulated + step > Time::maximumDeltaTime_ + 1e-9) {
            rt.fixedAccumulator = 0;  // drop what cannot be simulated in time
            break;
        }
        // The tolerance can leave this slightly below zero; the debt is carried on, so no time is
        // gained.
        rt.fixedAccumulator -= step;
        simulated += step;
        Time::fixedTime_ += step;
        Time::inFixedStep_ = true;
        rt.CallHook(Hook::FixedUpdate);
        RunPhase(Phase::PhysicsStep);
        Time::inFixedStep_ = false;
        RoutineScheduler::ResumePhysicsStep();
        rt.FlushStarts();
    }

    rt.FlushStarts();
    rt.CallHook(Hook::Update);
    RoutineScheduler::ResumeFrame();
    RunPhase(Phase::Animation);
    // Components created since the last flush, in Update or by a routine, get their Start before
    // LateUpdate.
    rt.FlushStarts();
    rt.CallHook(Hook::LateUpdate);

    // Objects destroyed so far are gone before drawing; the flush after the loads takes those
    // destroyed since.
    rt.FlushDestroys();
    RunPhase(Phase::Render);
    RoutineScheduler::ResumeEndOfFrame();
    RunPhase(Phase::EndOfFrame);
    rt.ProcessPendingLoads();
    rt.FlushDestroys();

    if (rt.pausePending) {
        // Cleared before sending, so a notice raised by a handler waits for the next frame instead
        // of being lost.
        rt.pausePending = false;
        for (GameObject* root : AllRootObjects()) SendPause(root, rt.pauseValue);
    }
}

void Engine::NotifyApplicationPause(bool paused) {
    Runtime& rt = Runtime::Get();
    // Only the latest value is kept: a pause and a resume within one frame arrive as a single
    // resume.
    rt.pausePending = true;
    rt.pauseValue = paused;
}

void Engine::NotifyApplicationQuit() {
    for (GameObject* root : AllRootObjects()) SendQuit(root);
}

void Engine::AddResetListener(std::function<void()> fn) { Runtime::Get().resetListeners.push_back(std::move(fn)); }

void Engine::ResetWorld() {
    Runtime& rt = Runtime::Get();
    for (auto& fn : rt.resetListeners) fn();
    rt.pendingLoads.clear();
    // Unload every scene, the persistent one's objects too.
    while (rt.scenes.size() > 1) rt.UnloadSceneNow(rt.scenes.back().get());
    Scene* p = rt.persistent();
    rt.DestroyRoots(p);
    rt.FlushDestroys();
    rt.activeScene = nullptr;
    // Comes after the objects are destroyed, so routines started or time and input changed during
    // their teardown are wiped too.
    RoutineScheduler::Clear();
    Time::Reset();
    Input::Reset();
    Application::ResetQuit();
    rt.fixedAccumulator = 0;
    rt.pausePending = false;
}

int Engine::frameCount() { return Time::frameCount(); }

}  // namespace engine
