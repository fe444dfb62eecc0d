// The limited-time offer of a grill skin normally earned by watching several videos, for a
// single video; it shows how many of those videos the player has watched. Its hand-over form
// serves the collection when the count reaches the target.
#pragma once

#include <string>

#include "collection/offer_dialog_manager_parent.h"
#include "data/game_data.h"

namespace zelvint {

class TimeSaleDialogManager : public OfferDialogManagerParent {
public:
    static inline const std::string AvatarDataTag = "TimeSaleDialogAvatarData";
    static inline const std::string YesCallbackTag = "TimeSaleDialogYesCallback";
    static inline const std::string IsGetTag = "TimeSaleDialogIsGet";
    static inline const std::string CallbackTag = "TimeSaleDialogCallback";

    static void ShowDialog(const AvatarData& avatarData, OfferYesCallback yesCallback, Action callback);
    static void ShowGetDialog(const AvatarData& avatarData, Action callback);

    // "2 / 5": the videos watched for this skin and its target.
    static std::string ProgressText(const AvatarData& avatarData, const GameData& gameData);

    // The ribbon's word: "Limited time!" on the offer; a hand-over of a grill stand earned with
    // its videos is no sale, and says "New grill!".
    static constexpr int RibbonTextId = 5501;
    static constexpr int HandOverRibbonTextId = 5505;

    engine::Ref<TextWithFontChanger> progressText;
    engine::Ref<TextWithFontChanger> ribbonText;

protected:
    const Tags& DialogTags() const override;
    void OnAvatarData(const AvatarData& avatarData) override;
    void OnGet() override;
    void OnHandOver() override;

private:
    void SetRibbon(int wordId);
};

}  // namespace zelvint
