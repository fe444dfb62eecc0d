// The dialog that tells the player neither copy of the record could be saved, and offers the
// support mail. It has no close button and no back action: it stays until the main scene is next
// replaced (the next play saves again). When it goes, it frees the ordinary dialog queue, so the
// dialogs asked for after it are not kept waiting for ever.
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

    void OnDestroy() override;
    void OnOpenMailer();

private:
    static inline bool requested_ = false;
};

}  // namespace zelvint
