// The waiting queue of the dialogs that may stand over the play screen and over ordinary dialogs
// (the skin offers). It follows the same rules as DialogManager and knows nothing of it.
#pragma once

#include <cstdint>

#include "ui/dialog_manager.h"

namespace zelvint {

enum class OverwrapDialogCategory : int32_t { Other = 0 };

class OverwrapDialogManager : public DialogQueue<OverwrapDialogCategory> {};

}  // namespace zelvint
