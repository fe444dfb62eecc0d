/*
 * Connects a dialog's closing to the back action stack: the pushed action calls Hide, which raises
 * the flag and fires the animator's trigger.
 */
#include "ui/dialog_manager_parent.h"

#include "engine/core/reflection.h"
#include "ui/back_button_manager.h"

namespace zelvint {

void DialogManagerParent::Hide() {
    isHiding = true;
    if (dialogAnimator) dialogAnimator->SetTrigger(HideTrigger);
}

void DialogManagerParent::PushHideBackAction() {
    BackButtonManager* back = BackButtonManager::Instance();
    if (!back) return;
    engine::Ref<DialogManagerParent> self(this);
    // Takes no flag, so the back key and a cancel button that pops the action close the dialog
    // alike.
    back->SetAction([self] {
        if (self) self->Hide();
    });
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::DialogManagerParent, engine::Behaviour,
                .Field("dialogAnimator", &zelvint::DialogManagerParent::dialogAnimator)
                    .Field("isHiding", &zelvint::DialogManagerParent::isHiding)
                    .Method("Hide", &zelvint::DialogManagerParent::Hide))
