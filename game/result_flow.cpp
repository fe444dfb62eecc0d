#include "game/result_flow.h"

#include <utility>

#include "collection/avatar_progress.h"
#include "collection/avatar_rules.h"
#include "collection/get_avatar_dialog_manager.h"
#include "collection/time_sale_dialog_manager.h"
#include "data/const.h"
#include "data/game_data_manager.h"
#include "engine/core/input.h"
#include "foundation/list_extensions.h"
#include "foundation/local_cache_manager.h"
#include "game/game_manager.h"
#include "services/analytics_manager.h"
#include "ui/ad_manager.h"

namespace zelvint {

void ResultFlow::OnResult() {
    GameData& record = GameDataManager::GameData();
    GameData::Increase(record.timeSaleCount);
    const int cleared = record.stage - 1;
    const AvatarRules::StageTarget next = AvatarRules::NextStageSkin(AvatarRules::Sheet(), cleared);
    if (next.target && game_.avatarProgress) {
        game_.avatarProgress->Show(next.previousValue, cleared, *next.target,
                                   [this, target = next.target] { WaitForResultTap(target); });
        return;
    }
    WaitForResultTap(next.target);
}

void ResultFlow::WaitForResultTap(std::shared_ptr<const AvatarData> target) {
    if (game_.tapPrompt) game_.tapPrompt->SetActive(true);
    game_.updateAction = [this, target] { ResultTapAction(target); };
}

void ResultFlow::ResultTapAction(const std::shared_ptr<const AvatarData>& target) {
    if (!engine::Input::GetMouseButtonDown(0)) return;
    // Copied first: replacing the action frees the closure that holds target.
    const std::shared_ptr<const AvatarData> earned = target;
    game_.updateAction = ActionExtensions::EmptyAction;
    if (game_.tapPrompt) game_.tapPrompt->SetActive(false);
    LocalCacheManager::Save(GameManager::RestartTag, false);
    const GameData& record = GameDataManager::GameData();
    if (earned && record.stage == earned->value + 1 && !record.HasAvatar(*earned)) {
        GetAvatar(*earned, [](bool) { GameManager::TransitionToMainFromAnywhere(false); });
        return;
    }
    OfferDecision();
}

void ResultFlow::OfferDecision() {
    if (GameDataManager::GameData().timeSaleCount < Const::BeginTimeSaleCount || !RewardVideoReady()) {
        game_.TransitionToMain(true);
        return;
    }
    TimeSale();
}

void ResultFlow::TimeSale() {
    GameData& record = GameDataManager::GameData();
    AvatarRows candidates;
    for (const auto& row : AvatarRules::Sheet())
        if (row->Category() == AvatarCategory::Brazier && row->ratio > 0 &&
            row->Condition() == AcquisitionCondition::AvatarAdCount && !record.HasAvatar(*row))
            candidates.push_back(row);
    if (candidates.empty()) {
        game_.TransitionToMain(true);
        return;
    }
    record.timeSaleCount = 0;
    engine::Random clockSeeded;
    const std::shared_ptr<const AvatarData> skin = ListExtensions::RandomChooseRatio(candidates, clockSeeded);
    if (!skin) {
        game_.TransitionToMain(true);
        return;
    }
    TimeSaleDialogManager::ShowDialog(
        *skin,
        [skin](std::function<void(bool)> result) {
            RequestVideo([skin, result](bool watched) {
                if (watched) Grant(*skin, true, AdManager::AdTypeBrazier);
                result(watched);
            });
        },
        // A skin just granted stays on: no random skin for this transition.
        [] { GameManager::TransitionToMainFromAnywhere(false); });
}

void ResultFlow::GetAvatar(const AvatarData& avatarData, std::function<void(bool)> callback) {
    auto isAdded = std::make_shared<bool>(false);
    auto skin = std::make_shared<const AvatarData>(avatarData);
    if (!callback) callback = [](bool) {};
    GetAvatarDialogManager::ShowDialog(
        avatarData,
        [skin, isAdded](std::function<void(bool)> result) {
            RequestVideo([skin, isAdded, result](bool watched) {
                if (watched) {
                    Grant(*skin, false, AdManager::AdTypeAvatar);
                    *isAdded = true;
                }
                result(watched);
            });
        },
        [callback, isAdded] { callback(*isAdded); });
}

void ResultFlow::Grant(const AvatarData& skin, bool countsAsVideo, const std::string& adType) {
    GameData& record = GameDataManager::GameData();
    record.AddAvatar(skin);
    if (countsAsVideo) GameData::Increase(record.adCount);
    // The skin goes on at once, in its own slot: a grill stand never becomes the character.
    if (skin.Category() == AvatarCategory::Avatar)
        record.avatarId = skin.id;
    else
        record.brazierId = skin.id;
    GameDataManager::SaveGameData();  // on disk at once, not only when the scene ends
    AnalyticsManager::ShowAd(adType);
}

bool ResultFlow::RewardVideoReady() {
    return AdManager::ExistsInstance() && AdManager::Instance()->IsLoadedRewardVideo();
}

void ResultFlow::RequestVideo(std::function<void(bool)> callback) {
    if (!AdManager::ExistsInstance()) {
        callback(false);
        return;
    }
    AdManager::Instance()->ShowRewardVideo(std::move(callback));
}

void ResultFlow::CheckGetAvatar() {
    GameData& record = GameDataManager::GameData();
    const AvatarRows rows = AvatarRules::Sheet();
    // The title counts the day it opens on; a day that began while the game kept running was
    // counted by the stamp that crossed into it, and its skin is offered here.
    const bool counted = record.StampPlayTime();
    const bool stamped = LocalCacheManager::Remove(GameManager::NewDayTag);
    if (counted || stamped) {
        if (auto skin = AvatarRules::PlayDaysSkinFor(rows, record.dailyLoginCount)) OfferOnTitle(skin);
    }
    if (LocalCacheManager::Remove(GameManager::StageSkipTag)) {
        if (auto skin = AvatarRules::StageSkinEarnedAt(rows, record.stage)) OfferOnTitle(skin);
    }
}

void ResultFlow::OfferOnTitle(const std::shared_ptr<const AvatarData>& skin) {
    // A skin already owned is never offered for a video (a failed skip ends on the title of a stage
    // whose skin was earned long ago).
    if (GameDataManager::GameData().HasAvatar(*skin)) return;
    engine::Ref<GameManager> self(&game_);
    GetAvatar(*skin, [self, skin](bool isAdded) {
        if (isAdded && self) self->ChangeAvatar(*skin);
    });
}

}  // namespace zelvint
