// The offer of a skin whose condition the player has just met (a stage skin at the result, a
// play-days skin on the title, a met but unclaimed skin in the collection), or its hand-over.
#pragma once

#include <string>

#include "collection/offer_dialog_manager_parent.h"

namespace zelvint {

class GetAvatarDialogManager : public OfferDialogManagerParent {
public:
    static inline const std::string AvatarDataTag = "GetAvatarDialogAvatarData";
    static inline const std::string YesCallbackTag = "GetAvatarDialogYesCallback";
    static inline const std::string IsGetTag = "GetAvatarDialogIsGet";
    static inline const std::string CallbackTag = "GetAvatarDialogCallback";

    // Queues the offer: yesCallback asks for the video and reports its outcome; callback runs
    // once the dialog is gone (game time is released right after it).
    static void ShowDialog(const AvatarData& avatarData, OfferYesCallback yesCallback, Action callback);
    // Queues the hand-over: only the "Get" animation, then callback.
    static void ShowGetDialog(const AvatarData& avatarData, Action callback);

protected:
    const Tags& DialogTags() const override;
};

}  // namespace zelvint
