/*
 * Adds a progress text and a ribbon to the shared offer dialog through the hooks its base calls.
 * OnAvatarData fills both as for an offer, OnHandOver then changes the ribbon, and OnGet hides the
 * progress row, at once in a hand-over or after a watched video in an offer.
 */
#include "collection/time_sale_dialog_manager.h"

#include <utility>

#include "data/game_data_manager.h"
#include "engine/core/reflection.h"
#include "ui/language_manager.h"

namespace zelvint {

namespace {

const OfferDialogManagerParent::Tags& TimeSaleTags() {
    // Listed in the field order of Tags, with strings that differ from the other twin's.
    static const OfferDialogManagerParent::Tags tags{
        TimeSaleDialogManager::AvatarDataTag, TimeSaleDialogManager::YesCallbackTag, TimeSaleDialogManager::IsGetTag,
        TimeSaleDialogManager::CallbackTag, GameScenes::TimeSaleDialog};
    return tags;
}

}  // namespace

void TimeSaleDialogManager::ShowDialog(const AvatarData& avatarData, OfferYesCallback yesCallback, Action callback) {
    QueueShow(TimeSaleTags(), avatarData, std::move(yesCallback), std::move(callback), false);
}

void TimeSaleDialogManager::ShowGetDialog(const AvatarData& avatarData, Action callback) {
    QueueShow(TimeSaleTags(), avatarData, nullptr, std::move(callback), true);
}

std::string TimeSaleDialogManager::ProgressText(const AvatarData& avatarData, const GameData& gameData) {
    // Looked up with find because the record is const; a skin with no entry counts as 0, so a
    // target of 5 gives "0 / 5".
    const auto it = gameData.watchedAdCountDictionary.find(avatarData.id);
    const int watched = it == gameData.watchedAdCountDictionary.end() ? 0 : it->second;
    return std::to_string(watched) + " / " + std::to_string(avatarData.value);
}

void TimeSaleDialogManager::OnGet() {
    // The grill stand is the player's now: the videos watched toward it are no news, and a count
    // short of the goal beside "Got it!" would read as if it were not.
    engine::Transform* row = progressText ? progressText->transform()->parent() : nullptr;
    // Hides the text's parent, so whatever else sits in that row goes with it.
    if (row) row->gameObject()->SetActive(false);
}

const OfferDialogManagerParent::Tags& TimeSaleDialogManager::DialogTags() const { return TimeSaleTags(); }

void TimeSaleDialogManager::OnAvatarData(const AvatarData& avatarData) {
    if (progressText) progressText->text = ProgressText(avatarData, GameDataManager::GameData());
    SetRibbon(RibbonTextId);
}

// Awake calls this after OnAvatarData, so word 5505 replaces the 5501 set there.
void TimeSaleDialogManager::OnHandOver() { SetRibbon(HandOverRibbonTextId); }

// With no label or no LanguageManager the ribbon keeps the text it had.
void TimeSaleDialogManager::SetRibbon(int wordId) {
    if (ribbonText && LanguageManager::ExistsInstance())
        ribbonText->text = LanguageManager::Instance()->GetWordUI(wordId);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::TimeSaleDialogManager, zelvint::OfferDialogManagerParent,
                .Field("progressText", &zelvint::TimeSaleDialogManager::progressText)
                    .Field("ribbonText", &zelvint::TimeSaleDialogManager::ribbonText))
