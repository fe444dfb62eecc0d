// Helpers over animators.
#pragma once

#include "engine/anim/animator.h"

namespace zelvint {

struct AnimatorExtensions {
    // When the animator's controller carries a state behaviour of type T, hands the first one to
    // func and returns true; otherwise (no animator, no controller, no such behaviour) false.
    template <typename T, typename F>
    static bool FindBehaviour(const engine::Animator* animator, F&& func) {
        if (!animator) return false;
        T* behaviour = animator->GetBehaviour<T>();
        if (!behaviour) return false;
        func(*behaviour);
        return true;
    }
};

}  // namespace zelvint
