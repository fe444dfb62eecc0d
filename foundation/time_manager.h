// Changes the time scale together with the physics step length, so slow motion keeps the same
// number of physics steps per second of game time.
#pragma once

#include "foundation/singleton_behaviour.h"

namespace zelvint {

class TimeManager : public SingletonBehaviour<TimeManager> {
public:
    float defaultTimeScale = 1;
    float defaultFixedDeltaTime = 0.02f;

    void Awake() override;

    void ChangeTimeScale(float timeScale);
    void Reset();
    void Stop();
};

}  // namespace zelvint
