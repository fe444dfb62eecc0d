// A short notice at the bottom of the screen when a link, the support mail or a share could not
// be opened (no browser or mail client, or no opener installed): without it the tap did nothing.
// It is made on first use in the scene that survives loads, above every dialog, and goes by
// itself after a few seconds of real time (dialogs stop the game's clock).
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"

namespace zelvint {

class OpenFailedNotice : public engine::Behaviour {
public:
    // The notice's words (a UI word; English when the word sheet cannot be read).
    static constexpr int MessageTextId = 6002;
    static constexpr float ShowSeconds = 4;

    // Shows (or shows again) the notice; the address and the reason are in the log already.
    static void Show(const std::string& url, const std::string& reason);
    // The notice on screen now, or null.
    static OpenFailedNotice* Current();

    engine::Ref<engine::Text> message;
    float remaining = 0;

    void Update() override;

private:
    static OpenFailedNotice* Create();
};

}  // namespace zelvint
