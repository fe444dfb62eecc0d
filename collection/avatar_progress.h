// The result screen's panel that shows how close the player is to the next skin earned by
// clearing stages: the skin's icon, the stages cleared, the target, and a gauge that eases from
// where the player stood before this goal to where they stand now.
#pragma once

#include "data/avatar_data.h"
#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "foundation/action_extensions.h"
#include "ui/gauge_x.h"

namespace zelvint {

class AvatarProgress : public engine::Behaviour {
public:
    // Seconds before the gauge moves, and how long it takes.
    static constexpr float WaitSeconds = 0.5f;
    static constexpr float FillSeconds = 0.5f;

    // UI word of the caption over the gauge.
    static constexpr int CaptionTextId = 4102;

    engine::Ref<engine::Text> captionText;
    engine::Ref<engine::Text> stageText;
    engine::Ref<engine::Text> targetStageText;
    engine::Ref<GaugeX> gauge;
    engine::Ref<engine::RectTransform> iconPivot;

    // prev: the value of the stage skin before avatarData (0 for none); stage: the stages cleared
    // now. callback runs once the gauge has arrived.
    void Awake() override;
    void Show(int prev, int stage, const AvatarData& avatarData, Action callback);

    // Inverse interpolation of x between a and b, clamped to [0, 1]; 0 when a equals b.
    static float InverseLerp(float a, float b, float x);
    // Ease-in-out sine over [0, 1].
    static float Ease(float t);
};

}  // namespace zelvint
