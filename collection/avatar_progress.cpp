/*
 * Plays the panel's animation: Show puts up the count and fill of one stage ago, waits, eases the
 * fill to the present count, and only then changes the number and calls back. Both ends of the
 * move are worked out by InverseLerp before the wait, and Ease bends the time of the linear lerp
 * between them.
 */
#include "collection/avatar_progress.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "collection/avatar_rules.h"
#include "engine/core/reflection.h"
#include "foundation/behaviour_extensions.h"
#include "ui/language_manager.h"

namespace zelvint {

float AvatarProgress::InverseLerp(float a, float b, float x) {
    // Equal ends would divide by zero. With a = 5 and b = 10, x = 7 gives 0.4 and x = 12 is
    // clamped to 1.
    if (a == b) return 0;
    return std::clamp((x - a) / (b - a), 0.0f, 1.0f);
}

// The cosine falls from 1 to -1 as t goes from 0 to 1, so 0, 0.25, 0.5 and 1 give 0, about 0.15,
// 0.5 and 1.
float AvatarProgress::Ease(float t) { return -0.5f * (std::cos(std::numbers::pi_v<float> * t) - 1.0f); }

void AvatarProgress::Awake() {
    // Without a language manager the caption keeps the text of its template.
    if (captionText && LanguageManager::ExistsInstance())
        captionText->SetText(LanguageManager::Instance()->GetWordUI(CaptionTextId));
}

// With prev 5, a target of 10 and stage 8, the text goes from 7 to 8 and the gauge from 0.4 to
// 0.6. The icon is added without clearing the pivot, so a panel is meant to be shown once.
void AvatarProgress::Show(int prev, int stage, const AvatarData& avatarData, Action callback) {
    gameObject()->SetActive(true);
    if (iconPivot) {
        if (auto icon = AvatarRules::GetIconTemplate(avatarData)) engine::Instantiate(*icon, iconPivot.get());
    }
    if (stageText) stageText->SetText(std::to_string(stage - 1));
    if (targetStageText) targetStageText->SetText(std::to_string(avatarData.value));
    const float from =
        InverseLerp(static_cast<float>(prev), static_cast<float>(avatarData.value), static_cast<float>(stage - 1));
    const float to =
        InverseLerp(static_cast<float>(prev), static_cast<float>(avatarData.value), static_cast<float>(stage));
    if (gauge) gauge->Initialize(from);
    if (!callback) callback = ActionExtensions::EmptyAction;
    BehaviourExtensions::CallWaitForSeconds(this, WaitSeconds, [this, from, to, stage, callback] {
        BehaviourExtensions::CallLerp(
            this, FillSeconds,
            [this, from, to](float t) {
                if (gauge) gauge->UpdateGauge(from + (to - from) * Ease(t));
            },
            [this, stage, callback] {
                if (stageText) stageText->SetText(std::to_string(stage));
                callback();
            });
    });
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::AvatarProgress, engine::Behaviour,
                .Field("captionText", &zelvint::AvatarProgress::captionText)
                    .Field("stageText", &zelvint::AvatarProgress::stageText)
                    .Field("targetStageText", &zelvint::AvatarProgress::targetStageText)
                    .Field("gauge", &zelvint::AvatarProgress::gauge)
                    .Field("iconPivot", &zelvint::AvatarProgress::iconPivot))
