#include "foundation/time_manager.h"

#include "engine/core/engine.h"
#include "engine/core/reflection.h"

namespace zelvint {

void TimeManager::Awake() {
    if (CheckInstance()) return;
    defaultTimeScale = engine::Time::timeScale();
    defaultFixedDeltaTime = engine::Time::fixedDeltaTime();
}

void TimeManager::ChangeTimeScale(float timeScale) {
    engine::Time::SetTimeScale(timeScale);
    // A zero scale must not turn into a zero step; the engine clamps the step length anyway.
    engine::Time::SetFixedDeltaTime(defaultFixedDeltaTime * timeScale);
}

void TimeManager::Reset() {
    engine::Time::SetFixedDeltaTime(defaultFixedDeltaTime);
    engine::Time::SetTimeScale(defaultTimeScale);
}

void TimeManager::Stop() { engine::Time::SetTimeScale(0); }

}  // namespace zelvint

ENGINE_REGISTER(zelvint::TimeManager, engine::Behaviour)
