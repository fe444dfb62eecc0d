#include "ui/save_failed_dialog_manager.h"

#include "data/game_data_manager.h"
#include "engine/core/reflection.h"
#include "foundation/behaviour_extensions.h"
#include "foundation/local_cache_manager.h"
#include "ui/back_button_manager.h"
#include "ui/dialog_manager.h"
#include "ui/support_mailer.h"
#include "ui/transition_manager.h"

namespace zelvint {

void SaveFailedDialogManager::ShowDialog(std::exception_ptr exceptionMain, std::exception_ptr exceptionBackup) {
    // An idle queue has no such dialog up or waiting (a language change may have reset it).
    if (!DialogManager::IsShowingDialog()) requested_ = false;
    if (requested_) {
        LocalCacheManager::Save(ExceptionMainTag, exceptionMain);
        LocalCacheManager::Save(ExceptionBackupTag, exceptionBackup);
        return;
    }
    requested_ = true;
    DialogManager::ShowDialog(
        [exceptionMain, exceptionBackup] {
            // No transition manager: the process is ending, and nothing is shown any more.
            if (!TransitionManager::ExistsInstance()) return;
            LocalCacheManager::Save(ExceptionMainTag, exceptionMain);
            LocalCacheManager::Save(ExceptionBackupTag, exceptionBackup);
            TransitionManager::Instance()->LoadSceneAdditive(GameScenes::SaveFailedDialog, SceneType::Default);
        },
        DialogCategory::Other);
}

void SaveFailedDialogManager::Awake() { PushHideBackAction(); }

void SaveFailedDialogManager::Release() {
    if (released_) return;
    released_ = true;
    requested_ = false;
    DialogManager::HideDialog();
}

void SaveFailedDialogManager::OnDestroy() {
    // Unloaded with the main scene it stood over (its back action is skipped once it is gone):
    // the queue is free again.
    Release();
}

void SaveFailedDialogManager::OnOpenMailer() { SupportMailer::Open(); }

void SaveFailedDialogManager::OnRetry() {
    if (isHiding) return;
    GameDataManager::SaveGameData();
    // Neither copy again: the dialog stays as it is (the new errors replace the old ones).
    if (GameDataManager::LastSaveFailure() == SaveState::MainAndBackupFailed) return;
    OnHide();
}

void SaveFailedDialogManager::OnHide() {
    if (isHiding) return;
    if (BackButtonManager* back = BackButtonManager::Instance()) back->PopAction(false);
}

void SaveFailedDialogManager::OnHided() {
    Release();
    BehaviourExtensions::CallWaitForOneFrame(this, [] {
        if (TransitionManager* tm = TransitionManager::Instance()) tm->UnloadScene(GameScenes::SaveFailedDialog);
    });
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::SaveFailedDialogManager, zelvint::DialogManagerParent,
                .Method("OnOpenMailer", &zelvint::SaveFailedDialogManager::OnOpenMailer)
                    .Method("OnRetry", &zelvint::SaveFailedDialogManager::OnRetry)
                    .Method("OnHide", &zelvint::SaveFailedDialogManager::OnHide)
                    .Method("OnHided", &zelvint::SaveFailedDialogManager::OnHided))
