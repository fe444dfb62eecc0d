#include "ui/save_failed_dialog_manager.h"

#include "engine/core/reflection.h"
#include "foundation/local_cache_manager.h"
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

void SaveFailedDialogManager::OnDestroy() {
    // Unloaded with the main scene it stood over: the queue is free again.
    requested_ = false;
    DialogManager::HideDialog();
}

void SaveFailedDialogManager::OnOpenMailer() { SupportMailer::Open(); }

}  // namespace zelvint

ENGINE_REGISTER(zelvint::SaveFailedDialogManager, zelvint::DialogManagerParent,
                .Method("OnOpenMailer", &zelvint::SaveFailedDialogManager::OnOpenMailer))
