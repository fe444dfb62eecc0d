#include "ui/unable_watch_video_dialog_manager.h"

#include "engine/core/reflection.h"
#include "foundation/behaviour_extensions.h"
#include "ui/back_button_manager.h"
#include "ui/transition_manager.h"

namespace zelvint {

void UnableWatchVideoDialogManager::ShowDialog() {
    TransitionManager* tm = TransitionManager::Instance();
    if (!tm) return;
    // One notice at a time: a second request while it is up (two quick presses of an offer's
    // yes button) would stack a second copy that needs a second close.
    if (tm->Exists(GameScenes::UnableWatchVideoDialog) || tm->IsLoading(GameScenes::UnableWatchVideoDialog)) return;
    tm->StartCoroutine(tm->LoadSceneAdditiveRoutine(GameScenes::UnableWatchVideoDialog, SceneType::ManualUnloadOnly));
}

void UnableWatchVideoDialogManager::Awake() { PushHideBackAction(); }

void UnableWatchVideoDialogManager::OnHide() {
    if (isHiding) return;
    if (BackButtonManager* back = BackButtonManager::Instance()) back->PopAction();
}

void UnableWatchVideoDialogManager::OnHided() {
    if (hided_) return;
    hided_ = true;
    BehaviourExtensions::CallWaitForOneFrame(this, [] {
        if (TransitionManager* tm = TransitionManager::Instance()) tm->UnloadScene(GameScenes::UnableWatchVideoDialog);
    });
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::UnableWatchVideoDialogManager, zelvint::DialogManagerParent,
                .Method("OnHide", &zelvint::UnableWatchVideoDialogManager::OnHide)
                    .Method("OnHided", &zelvint::UnableWatchVideoDialogManager::OnHided))
