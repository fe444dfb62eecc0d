// One skin slot of the collection's list, and one panel of its detail view of a locked skin.
#pragma once

#include "data/avatar_data.h"
#include "data/game_data.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "foundation/action_extensions.h"
#include "foundation/behaviour_extensions.h"
#include "ui/gauge_x.h"
#include "ui/text_with_font_changer.h"

namespace zelvint {

// Colours every picture below an icon's root: opaque black for a silhouette, else the tint.
void PaintLockedIcon(engine::GameObject* icon, bool silhouette, engine::Color unReleaseColor);

class AvatarNode : public engine::Behaviour {
public:
    static constexpr float GaugeSeconds = 0.5f;

    // isNew has no effect: the slot's "new" mark only goes when the slot is marked worn.
    void Initialize(const AvatarData& avatarData, bool isOwned, bool isNew, engine::Color unReleaseColor,
                    Action callback);
    void ShowAdIcon();
    void Selected();
    void UnSelected();
    // "2 / 5" and the gauge at 2 ÷ 5 at once.
    void ShowGauge(int numerator, int denominator);
    // The same text; the gauge moves there over half a second, then callback runs.
    void AddGauge(int numerator, int denominator);
    void AddGauge(int numerator, int denominator, Action callback);

    int Id() const { return avatarData.id; }
    bool IsSelected() const { return selectObject && selectObject->activeSelf(); }

    engine::Ref<engine::Button> button;
    engine::Ref<engine::GameObject> lockObject;
    engine::Ref<engine::RectTransform> iconPivot;
    engine::Ref<engine::GameObject> newObject;
    engine::Ref<engine::GameObject> selectObject;
    engine::Ref<engine::GameObject> silhouetteIcon;
    engine::Ref<engine::GameObject> adIcon;
    engine::Ref<GaugeParent> gauge;
    engine::Ref<TextWithFontChanger> gaugeText;
    engine::Ref<TextWithFontChanger> nameText;
    AvatarData avatarData;

private:
    RoutineHandle gaugeRoutine;
};

class AvatarDetail : public engine::Behaviour {
public:
    static constexpr const char* HiddenName = "？？？";

    void Initialize(const AvatarData& avatarData, engine::Color unReleaseColor);

    engine::Ref<TextWithFontChanger> nameText;
    engine::Ref<TextWithFontChanger> acquisitionConditionText;
    engine::Ref<TextWithFontChanger> progressText;
    engine::Ref<GaugeX> progressGauge;
    engine::Ref<engine::RectTransform> avatarIconPivot;
    engine::Ref<engine::GameObject> silhouetteIcon;
};

}  // namespace zelvint
