// What the two skin dialogs over the play screen share: the earned-skin offer
// (GetAvatarDialogManager) and the limited-time grill offer (TimeSaleDialogManager).
//
// Either comes as an offer (one rewarded video for the skin: yes, no, or the close button) or
// as a hand-over that only plays the "Get" animation. Both wait on OverlapDialogManager, freeze
// game time from the moment they are shown until their caller's callback has run, and pass their
// arguments through LocalCacheManager under their own tags.
//
// The caller's yes action gets a result action and must call it once with the video's outcome:
// true plays "Get", whose end (OnEnd) closes the dialog; false closes it at once. From yes (or
// the start of a hand-over) until OnEnd the back key is off.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/avatar_data.h"
#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "foundation/action_extensions.h"
#include "ui/dialog_manager_parent.h"
#include "ui/text_with_font_changer.h"
#include "ui/transition_manager.h"

namespace zelvint {

// The yes action: called with the dialog's result action, which takes the video's outcome.
using OfferYesCallback = std::function<void(std::function<void(bool)>)>;

class OfferDialogManagerParent : public DialogManagerParent {
public:
    static constexpr const char* GetTrigger = "Get";

    void Awake() override;
    // The yes button: asks for a video through the caller's yes action, or opens the
    // unable-to-watch notice when none is ready (the offer stays up).
    void OnYes();
    // The no button (and, through the back action, the back key).
    void OnNo();
    // The close button.
    void OnHide();
    // The end of the "Get" animation, or a video that was not watched to the end.
    void OnEnd();
    void Hide() override;
    void OnHided();

    std::vector<engine::Ref<engine::RectTransform>> avatarIconPivotArray;
    std::vector<engine::Ref<TextWithFontChanger>> nameTextArray;
    engine::Ref<engine::Animator> animator;
    // What only the offer shows (its message, buttons and close button): a hand-over hides them
    // from its first frame, so it never reads as an offer while it comes up.
    std::vector<engine::Ref<engine::GameObject>> offerObjectArray;

    // The tags and scene of one of the twins.
    struct Tags {
        std::string avatarDataTag;
        std::string yesCallbackTag;
        std::string isGetTag;
        std::string callbackTag;
        GameScenes scene;
    };

protected:
    virtual const Tags& DialogTags() const = 0;
    // The skin's row has been read; the twin fills in what only it shows.
    virtual void OnAvatarData(const AvatarData& avatarData) {}
    // The skin is the player's: "Get" starts.
    virtual void OnGet() {}
    // The dialog opens as a hand-over (ShowGetDialog), before anything of it is drawn.
    virtual void OnHandOver() {}

    static void QueueShow(const Tags& tags, const AvatarData& avatarData, OfferYesCallback yesCallback, Action callback,
                          bool isGet);

private:
    void CreateIcons(const AvatarData& avatarData);
    void SetBackKey(bool enabled);

    bool hided_ = false;
};

}  // namespace zelvint
