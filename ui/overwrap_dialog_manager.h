// The waiting queue of the dialogs that may stand over the play screen and over ordinary dialogs
// (the skin offers). It follows the same rules as DialogManager and knows nothing of it.
#pragma once

#include <cstdint>

#include "ui/dialog_manager.h"

namespace zelvint {

enum class OverwrapDialogCategory : int32_t { Other = 0 };

class OverwrapDialogManager {
public:
    using ShowActionData = DialogQueue<OverwrapDialogCategory>::ShowActionData;

    static void ShowDialog(Action showAction, OverwrapDialogCategory category = OverwrapDialogCategory::Other);
    static void ShowDialogFastest(Action showAction, OverwrapDialogCategory category = OverwrapDialogCategory::Other);
    static void HideDialog();
    static void ResetAll();
    static void RemoveAllCallback();
    static bool ExistsDialog();

private:
    static DialogQueue<OverwrapDialogCategory>& Queue();
};

}  // namespace zelvint
