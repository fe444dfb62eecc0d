/*
 * Passes every call on to a single dialog queue, so that callers need no queue object of their
 * own.
 */
#include "ui/overwrap_dialog_manager.h"

namespace zelvint {

DialogQueue<OverwrapDialogCategory>& OverwrapDialogManager::Queue() {
    // Built on the first call and shared by all the methods here.
    static DialogQueue<OverwrapDialogCategory> queue;
    return queue;
}

void OverwrapDialogManager::ShowDialog(Action showAction, OverwrapDialogCategory category) {
    Queue().ShowDialog(std::move(showAction), category, false);
}
void OverwrapDialogManager::ShowDialogFastest(Action showAction, OverwrapDialogCategory category) {
    // Differs from ShowDialog only in the last argument, true instead of false.
    Queue().ShowDialog(std::move(showAction), category, true);
}
void OverwrapDialogManager::HideDialog() { Queue().HideDialog(); }
void OverwrapDialogManager::ResetAll() { Queue().ResetAll(); }
void OverwrapDialogManager::RemoveAllCallback() { Queue().RemoveAllCallback(); }
bool OverwrapDialogManager::ExistsDialog() { return !Queue().callbackList.empty(); }

}  // namespace zelvint
