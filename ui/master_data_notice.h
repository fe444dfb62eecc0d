// What the player sees when the master data cannot make the play (a stage sheet, gimmick sheet or
// skin sheet that does not read, a stage with no row, a skin that cannot be shown): a panel over
// the whole screen that says the game's data is damaged and names what is missing. It takes every
// tap, so play does not start and no stage can be counted as cleared. The panel belongs to the
// active scene, so the next load of the scene (a restart) checks again from scratch.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"

namespace zelvint {

class MasterDataNotice : public engine::Behaviour {
public:
    // The panel's message (a UI word; English when the word sheet cannot be read either).
    static constexpr int MessageTextId = 6001;
    // Below the dialogs (100 and up), above the play scene's own canvases.
    static constexpr int SortingOrder = 90;

    // Logs the problem as an error and shows it on the panel of the active scene (made on first use).
    static void Report(const std::string& problem);
    // Whether the active scene shows the panel.
    static bool Showing();
    // What was reported in the active scene, in order.
    static std::vector<std::string> Problems();

    std::vector<std::string> problems;
    engine::Ref<engine::Text> detail;

private:
    static MasterDataNotice* Create();
};

}  // namespace zelvint
