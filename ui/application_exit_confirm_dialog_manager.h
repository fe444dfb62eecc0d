// The dialog that asks whether to quit the game: the back key's action when nothing else claims
// it. It waits on the ordinary dialog queue and survives a reload of the main scene.
#pragma once

#include "ui/dialog_manager_parent.h"

namespace zelvint {

class ApplicationExitConfirmDialogManager : public DialogManagerParent {
public:
    // Queues the dialog on DialogManager; it has no arguments and no callback. While one is up or
    // on its way, another request is dropped: two quick presses of the back key ask once.
    static void ShowDialog();

    void Awake() override;
    // The quit button: ends the application.
    void OnExit();
    // The cancel button: closes the dialog through its back action.
    void OnHide();
    // The end of the hide animation: frees the queue and unloads the scene a frame later.
    void OnHided();

private:
    static inline bool requested_ = false;
    bool hided_ = false;
};

}  // namespace zelvint
