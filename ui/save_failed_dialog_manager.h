// The dialog that tells the player neither copy of the record could be saved, saves again when
// asked (closing once a copy could be written, staying with the same words while neither can),
// and offers the support mail. Its close button and the back key close it (the record stays in
// memory and every later save point tries again), so the quit question stays one back press away;
// it also goes when the main scene is next replaced. When it goes, it frees the ordinary dialog
// queue, so the dialogs asked for after it are not kept waiting for ever.
#pragma once

#include <exception>

#include "ui/dialog_manager_parent.h"

namespace zelvint {

class SaveFailedDialogManager : public DialogManagerParent {
public:
    static constexpr const char* ExceptionMainTag = "ExceptionMain";
    static constexpr const char* ExceptionBackupTag = "ExceptionBackup";

    // Queues the dialog on DialogManager. While one is up or waiting, a further failure only
    // replaces the errors it was given: the player sees one dialog, not one per failed save.
    static void ShowDialog(std::exception_ptr exceptionMain, std::exception_ptr exceptionBackup);

    void Awake() override;
    void OnDestroy() override;
    void OnOpenMailer();
    // Saves the record again; closes the dialog when a copy could be written.
    void OnRetry();
    // The close button: the dialog's back action.
    void OnHide();
    // The end of the hide animation.
    void OnHided();

private:
    void Release();
    static inline bool requested_ = false;
    bool released_ = false;
};

}  // namespace zelvint
