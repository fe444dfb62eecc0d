// The notice that no rewarded video can be shown right now. It comes up at once, without a
// queue, over any dialog (offers included), and survives a reload of the main scene.
#pragma once

#include "ui/dialog_manager_parent.h"

namespace zelvint {

class UnableWatchVideoDialogManager : public DialogManagerParent {
public:
    static void ShowDialog();

    void Awake() override;
    // The close button: closes the notice through its back action.
    void OnHide();
    // The end of the hide animation: unloads the scene a frame later; no queue is involved.
    void OnHided();

private:
    bool hided_ = false;
};

}  // namespace zelvint
