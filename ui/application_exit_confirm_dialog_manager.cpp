#include "ui/application_exit_confirm_dialog_manager.h"

#include "engine/core/application.h"
#include "engine/core/reflection.h"
#include "foundation/behaviour_extensions.h"
#include "ui/back_button_manager.h"
#include "ui/dialog_manager.h"
#include "ui/transition_manager.h"

namespace zelvint {

void ApplicationExitConfirmDialogManager::ShowDialog() {
    // An idle queue has no exit confirmation up or waiting (a reset may have dropped a request).
    if (!DialogManager::IsShowingDialog()) requested_ = false;
    if (requested_) return;
    requested_ = true;
    DialogManager::ShowDialog(
        [] {
            if (TransitionManager* tm = TransitionManager::Instance())
                tm->LoadSceneAdditive(GameScenes::ApplicationExitConfirmDialog, SceneType::ManualUnloadOnly);
        },
        DialogCategory::Other);
}

void ApplicationExitConfirmDialogManager::Awake() { PushHideBackAction(); }

void ApplicationExitConfirmDialogManager::OnExit() { engine::Application::Quit(); }

void ApplicationExitConfirmDialogManager::OnHide() {
    // A second tap while the dialog is closing would pop the back action of whatever lies below.
    if (isHiding) return;
    if (BackButtonManager* back = BackButtonManager::Instance()) back->PopAction(false);
}

void ApplicationExitConfirmDialogManager::OnHided() {
    if (hided_) return;
    hided_ = true;
    BehaviourExtensions::CallWaitForOneFrame(this, [] {
        requested_ = false;
        DialogManager::HideDialog();
        if (TransitionManager* tm = TransitionManager::Instance())
            tm->UnloadScene(GameScenes::ApplicationExitConfirmDialog);
    });
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::ApplicationExitConfirmDialogManager, zelvint::DialogManagerParent,
                .Method("OnExit", &zelvint::ApplicationExitConfirmDialogManager::OnExit)
                    .Method("OnHide", &zelvint::ApplicationExitConfirmDialogManager::OnHide)
                    .Method("OnHided", &zelvint::ApplicationExitConfirmDialogManager::OnHided))
