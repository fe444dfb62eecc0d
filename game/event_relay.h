// Lets template events and animation events reach an animator and the sound manager by name:
// a rocket's ignition event fires its animator's trigger, its clip plays the roar.
#pragma once

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"

namespace zelvint {

class EventRelay : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> animator;

    void SetTrigger(const std::string& trigger);
    void PlaySE(const std::string& path);
};

}  // namespace zelvint
