// The base of every dialog's root component: the hide animation and the "is closing" flag.
//
// Hide() fires the animator's trigger "Hide"; the hide clip ends with an event that calls the
// dialog's OnHided, which frees its queue, runs the caller's callback and unloads its scene.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/object.h"

namespace zelvint {

class DialogManagerParent : public engine::Behaviour {
public:
    static constexpr const char* HideTrigger = "Hide";

    virtual void Hide();

    engine::Ref<engine::Animator> dialogAnimator;
    // The dialog has started to close; a second press of a button is ignored then.
    bool isHiding = false;

protected:
    // Pushes this dialog's Hide as the back action. The action holds a checked handle, so a
    // dialog that is gone by the time the key is pressed is skipped instead of touched.
    void PushHideBackAction();
};

}  // namespace zelvint
