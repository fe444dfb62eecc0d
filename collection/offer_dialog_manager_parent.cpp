/*
 * Carries a skin dialog from the queue to its close. QueueShow stores the arguments in
 * LocalCacheManager when the dialog's turn comes and loads its scene, where Awake reads them back
 * and either waits for a button or starts the hand-over. OnNo, OnHide and OnEnd close by popping
 * the back action, and Hide leads to OnHided, which unloads the scene, moves the queue on, runs
 * the caller's callback and releases game time if no other dialog is up. isHiding blocks the
 * buttons once a video or the animation has begun.
 */
#include "collection/offer_dialog_manager_parent.h"

#include <utility>

#include "collection/avatar_rules.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "foundation/behaviour_extensions.h"
#include "foundation/local_cache_manager.h"
#include "foundation/time_manager.h"
#include "ui/ad_manager.h"
#include "ui/back_button_manager.h"
#include "ui/overlap_dialog_manager.h"
#include "ui/unable_watch_video_dialog_manager.h"

namespace zelvint {

namespace {

void StopTime() {
    if (TimeManager::ExistsInstance()) TimeManager::Instance()->Stop();
}

void ReleaseTime() {
    if (TimeManager::ExistsInstance()) TimeManager::Instance()->Reset();
}

}  // namespace

void OfferDialogManagerParent::QueueShow(const Tags& tags, const AvatarData& avatarData, OfferYesCallback yesCallback,
                                         Action callback, bool isGet) {
    // The values are saved when the queue runs this action, not when the offer is queued;
    // otherwise a second offer with the same tags would overwrite those of the one on screen.
    OverlapDialogManager::ShowDialog(
        [tags, avatarData, yes = std::move(yesCallback), done = std::move(callback), isGet] {
            StopTime();
            LocalCacheManager::Save(tags.isGetTag, isGet);
            LocalCacheManager::Save(tags.avatarDataTag, avatarData);
            // A hand-over leaves this tag as it was; OnYes, which reads it, returns early there.
            if (!isGet) LocalCacheManager::Save(tags.yesCallbackTag, yes ? yes : OfferYesCallback());
            LocalCacheManager::Save(tags.callbackTag, done ? done : Action(ActionExtensions::EmptyAction));
            // Comes after the saves, since Awake in the loaded scene reads them.
            if (TransitionManager* tm = TransitionManager::Instance())
                tm->LoadSceneAdditive(tags.scene, SceneType::Default);
        },
        OverlapDialogCategory::Other);
}

void OfferDialogManagerParent::Awake() {
    const Tags& tags = DialogTags();
    const AvatarData avatarData = LocalCacheManager::Load<AvatarData>(tags.avatarDataTag);
    const std::string name = AvatarRules::Name(avatarData);
    for (const auto& label : nameTextArray)
        if (label) label->text = name;
    CreateIcons(avatarData);
    OnAvatarData(avatarData);
    // The closing methods pop this action, so a hand-over needs it as much as an offer does.
    PushHideBackAction();
    if (LocalCacheManager::Load<bool>(tags.isGetTag, false)) {
        // Makes OnYes, OnNo and OnHide return at once, which leaves OnEnd to close the dialog.
        isHiding = true;
        SetBackKey(false);
        for (const auto& o : offerObjectArray)
            if (o) o->SetActive(false);
        // Follows OnAvatarData, so a twin can replace here what it set there for an offer.
        OnHandOver();
        OnGet();
        if (animator) animator->SetTrigger(GetTrigger);
    }
}

void OfferDialogManagerParent::CreateIcons(const AvatarData& avatarData) {
    if (avatarIconPivotArray.empty()) return;
    auto iconTemplate = AvatarRules::GetIconTemplate(avatarData);
    if (!iconTemplate) return;
    // The icons draw just above this dialog's own canvas, on the layer of the dialogs over play.
    int order = 1;
    // A dialog canvas at order 10 puts the icons at 11; without a canvas they get 1.
    if (auto* canvas = gameObject()->GetComponent<engine::Canvas>()) order = canvas->sortingOrder + 1;
    for (const auto& pivot : avatarIconPivotArray) {
        if (!pivot) continue;
        engine::GameObject* icon = engine::Instantiate(*iconTemplate, pivot.get());
        if (!icon) continue;
        auto* canvas = icon->GetComponent<engine::Canvas>();
        if (!canvas) canvas = icon->AddComponent<engine::Canvas>();
        canvas->overrideSorting = true;
        canvas->sortingLayerName = OverlapDialogManager::DisplayLayerName;
        canvas->sortingOrder = order;
    }
}

void OfferDialogManagerParent::SetBackKey(bool enabled) {
    BackButtonManager* back = BackButtonManager::Instance();
    if (!back) return;
    if (enabled)
        back->SetEnable();
    else
        back->SetDisable();
}

void OfferDialogManagerParent::OnYes() {
    if (isHiding) return;
    AdManager* ads = AdManager::ExistsInstance() ? AdManager::Instance() : nullptr;
    // Returns before isHiding is set, so the buttons still work after the notice.
    if (!ads || !ads->IsLoadedRewardVideo()) {
        UnableWatchVideoDialogManager::ShowDialog();
        return;
    }
    // This and the back key come before the yes action, which may report its result at once: the
    // key would otherwise be turned off after OnEnd had turned it on.
    isHiding = true;
    SetBackKey(false);
    auto yes = LocalCacheManager::Load<OfferYesCallback>(DialogTags().yesCallbackTag);
    // The result may arrive after the dialog is gone, so the action tests this reference before
    // using it.
    engine::Ref<OfferDialogManagerParent> self(this);
    auto result = [self](bool watched) {
        if (!self) return;
        // Without an animator there is no animation end to wait for, so even a watched video goes
        // straight to OnEnd.
        if (watched && self->animator) {
            self->OnGet();
            self->animator->SetTrigger(GetTrigger);
        } else {
            self->OnEnd();
        }
    };
    if (yes)
        yes(result);
    else
        result(false);
}

void OfferDialogManagerParent::OnEnd() {
    SetBackKey(true);
    if (BackButtonManager* back = BackButtonManager::Instance()) back->PopAction();
}

void OfferDialogManagerParent::OnNo() {
    if (isHiding) return;
    if (BackButtonManager* back = BackButtonManager::Instance()) back->PopAction();
}

void OfferDialogManagerParent::OnHide() {
    // While a video or the "Get" animation runs, OnEnd closes the dialog; a close here would pop
    // the back action below ours and leave the back key off for good.
    if (isHiding) return;
    if (BackButtonManager* back = BackButtonManager::Instance()) back->PopAction();
}

void OfferDialogManagerParent::Hide() {
    DialogManagerParent::Hide();
    OnHided();
}

void OfferDialogManagerParent::OnHided() {
    // Hide and the registered method can both lead here; a second call must not unload the scene
    // or advance the queue again.
    if (hided_) return;
    hided_ = true;
    const Tags tags = DialogTags();
    // The action captures a copy of the tags and not the dialog, because finish runs once the
    // dialog's scene has been unloaded.
    BehaviourExtensions::CallWaitForOneFrame(this, [tags] {
        TransitionManager* tm = TransitionManager::Instance();
        auto finish = [tags] {
            // Read before the queue moves on: a waiting offer of the same kind saves its own
            // values under the same tags.
            Action callback = LocalCacheManager::Load<Action>(tags.callbackTag, ActionExtensions::EmptyAction);
            OverlapDialogManager::HideDialog();
            if (callback) callback();
            // A waiting offer came up in HideDialog (or the callback queued one): it froze time
            // for itself and keeps it frozen until it closes in turn.
            if (!OverlapDialogManager::IsShowingDialog()) ReleaseTime();
        };
        if (tm)
            tm->UnloadScene(tags.scene, finish);
        else
            finish();
    });
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::OfferDialogManagerParent, zelvint::DialogManagerParent,
                .Field("avatarIconPivotArray", &zelvint::OfferDialogManagerParent::avatarIconPivotArray)
                    .Field("nameTextArray", &zelvint::OfferDialogManagerParent::nameTextArray)
                    .Field("animator", &zelvint::OfferDialogManagerParent::animator)
                    .Field("offerObjectArray", &zelvint::OfferDialogManagerParent::offerObjectArray)
                    .Method("OnYes", &zelvint::OfferDialogManagerParent::OnYes)
                    .Method("OnNo", &zelvint::OfferDialogManagerParent::OnNo)
                    .Method("OnHide", &zelvint::OfferDialogManagerParent::OnHide)
                    .Method("OnEnd", &zelvint::OfferDialogManagerParent::OnEnd)
                    .Method("OnHided", &zelvint::OfferDialogManagerParent::OnHided))
