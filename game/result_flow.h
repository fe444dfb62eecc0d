// What follows the goal on the play screen, and what the title offers: the result (the progress
// toward the next stage skin), its one tap, the skin earned there or offered for a rewarded video,
// the limited-time grill stand, and the day's and the skipped stage's skins on the title.
// GameManager owns one and forwards its methods of the same names to it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "data/avatar_data.h"

namespace zelvint {

class GameManager;

class ResultFlow {
public:
    explicit ResultFlow(GameManager& game) : game_(game) {}

    // The result after the goal: the progress gauge toward the next stage skin, then one tap.
    void OnResult();
    // On the title: a new day's skin and the skin of a skipped-to stage, each offered once.
    void CheckGetAvatar();
    // Offers one skin for a rewarded video; callback(isAdded) runs once the offer is gone.
    static void GetAvatar(const AvatarData& avatarData, std::function<void(bool)> callback);
    // The limited-time grill stand, when one is left to get; otherwise straight to the title.
    void TimeSale();
    // Whether a rewarded video can be shown now (also for the skip button).
    static bool RewardVideoReady();
    // Shows one; callback(false) at once when there is no video manager.
    static void RequestVideo(std::function<void(bool)> callback);

private:
    // The result waits for one tap; target is the stage skin shown in progress (null for none).
    void WaitForResultTap(std::shared_ptr<const AvatarData> target);
    void ResultTapAction(const std::shared_ptr<const AvatarData>& target);
    void OfferDecision();
    void OfferOnTitle(const std::shared_ptr<const AvatarData>& skin);
    // A watched video's skin: owned, worn, reported; countsAsVideo raises adCount.
    static void Grant(const AvatarData& skin, bool countsAsVideo, const std::string& adType);

    GameManager& game_;
};

}  // namespace zelvint
