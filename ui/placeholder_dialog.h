// A stand-in for a dialog scene whose real content has not been built yet: a panel with a title
// and a close button. Closing (the button or the back key) unloads the dialog's scene.
#pragma once

#include "engine/core/object.h"
#include "ui/transition_manager.h"

namespace zelvint {

class PlaceholderDialog : public engine::Behaviour {
public:
    void Start() override;
    // The close button.
    void Close();

    GameScenes scene = GameScenes::SettingsDialog;

private:
    void Leave(bool fromBackKey);
    bool closing_ = false;
};

}  // namespace zelvint
