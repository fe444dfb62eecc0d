/*
 * Closes a dialog scene by its button or the back key: both routes end in one shared step, which
 * runs once and unloads the scene.
 */
#include "ui/placeholder_dialog.h"

#include "engine/core/reflection.h"
#include "ui/back_button_manager.h"

namespace zelvint {

void PlaceholderDialog::Start() {
    if (!BackButtonManager::ExistsInstance()) return;
    // The action can outlive this component, so it checks its reference before use.
    engine::Ref<PlaceholderDialog> self(this);
    BackButtonManager::Instance()->SetAction([self](bool fromBackKey) {
        if (self) self->Leave(fromBackKey);
    });
}

void PlaceholderDialog::Close() { Leave(false); }

void PlaceholderDialog::Leave(bool fromBackKey) {
    // A second call must not take off another screen's back action.
    if (closing_) return;
    closing_ = true;
    // The back key has popped our action already; the button must take it off itself.
    if (!fromBackKey && BackButtonManager::ExistsInstance()) BackButtonManager::Instance()->DestroyOneAction();
    if (TransitionManager::ExistsInstance()) TransitionManager::Instance()->UnloadScene(scene);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::PlaceholderDialog, engine::Behaviour,
                .Field("scene", &zelvint::PlaceholderDialog::scene).Method("Close", &zelvint::PlaceholderDialog::Close))
