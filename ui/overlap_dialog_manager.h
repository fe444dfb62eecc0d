// The waiting queue of the dialogs that may stand over the play screen and over ordinary dialogs
// (the skin offers). It follows the same rules as DialogManager and knows nothing of it.
#pragma once

#include <cstdint>

#include "ui/dialog_manager.h"

namespace zelvint {

enum class OverlapDialogCategory : int32_t { Other = 0 };

class OverlapDialogManager : public DialogQueue<OverlapDialogCategory> {
public:
    // The display layer above the ordinary dialogs that these dialogs, their skin icons and the
    // unable-to-watch notice are drawn on.
    static constexpr const char* DisplayLayerName = "OverlapDialog";
    // A dialog of this queue is up, or is being brought up.
    static bool IsShowingDialog() { return IsShowing(); }
};

}  // namespace zelvint
