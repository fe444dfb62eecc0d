/*
 * Forwards the ordinary dialog calls to a single queue object.
 */
#include "ui/dialog_manager.h"

namespace zelvint {

// The function-local static is built on first use, so callers do not depend on the initialisation
// order of other files.
DialogQueue<DialogCategory>& DialogManager::Queue() {
    static DialogQueue<DialogCategory> queue;
    return queue;
}

void DialogManager::ShowDialog(Action showAction, DialogCategory category) {
    Queue().ShowDialog(std::move(showAction), category, false);
}
void DialogManager::ShowDialogFastest(Action showAction, DialogCategory category) {
    // The true flag puts the request ahead of those already waiting.
    Queue().ShowDialog(std::move(showAction), category, true);
}
void DialogManager::HideDialog() { Queue().HideDialog(); }
void DialogManager::ResetAll() { Queue().ResetAll(); }
void DialogManager::RemoveAllCallback() { Queue().RemoveAllCallback(); }
bool DialogManager::IsShowingDialog() { return Queue().isShowing; }
bool DialogManager::ExistsDialog() { return !Queue().callbackList.empty(); }

}  // namespace zelvint
