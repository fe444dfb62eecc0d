/*
 * Fills a list slot and a detail panel from a skin row, and keeps a slot's marks and gauge up to
 * date. A slot takes its picture, name, lock and click action from Initialize, and the other calls
 * then change single parts of it. Initialize sets the gauge back to 0, so ShowGauge has to come
 * after it. A slot is told by its caller whether the skin is owned, while a detail panel reads the
 * progress record itself. Parts the template leaves unset are skipped.
 */
#include "collection/avatar_node.h"

#include <string>

#include "collection/avatar_rules.h"
#include "data/game_data_manager.h"
#include "engine/core/reflection.h"

namespace zelvint {

namespace {

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (go) go->SetActive(active);
}

// Null when the slot has no pivot or the skin no icon; PaintLockedIcon accepts that null.
engine::GameObject* CreateIcon(const AvatarData& avatarData, const engine::Ref<engine::RectTransform>& pivot) {
    if (!pivot) return nullptr;
    auto iconTemplate = AvatarRules::GetIconTemplate(avatarData);
    if (!iconTemplate) return nullptr;
    return engine::Instantiate(*iconTemplate, pivot.get());
}

std::string Fraction(int numerator, int denominator) {
    return std::to_string(numerator) + " / " + std::to_string(denominator);
}

// Not clamped: 2 of 5 gives 0.4 and 6 of 5 gives 1.2. A denominator of 0 or less gives 0 instead
// of a division by zero.
float Ratio(int numerator, int denominator) {
    return denominator > 0 ? static_cast<float>(numerator) / static_cast<float>(denominator) : 0.0f;
}

}  // namespace

void PaintLockedIcon(engine::GameObject* icon, bool silhouette, engine::Color unReleaseColor) {
    if (!icon) return;
    const engine::Color paint = silhouette ? engine::Color{0, 0, 0, 1} : unReleaseColor;
    for (engine::Graphic* g : icon->GetComponentsInChildren<engine::Graphic>(true)) g->color = paint;
}

// Meant to run once per slot: the icon and the click listener are added to whatever is already
// there, and the silhouette mark is only switched on here, never off.
void AvatarNode::Initialize(const AvatarData& data, bool isOwned, bool /*isNew*/, engine::Color unReleaseColor,
                            Action callback) {
    avatarData = data;
    engine::GameObject* icon = CreateIcon(data, iconPivot);
    if (!isOwned) {
        PaintLockedIcon(icon, data.silhouette, unReleaseColor);
        if (data.silhouette) SetActive(silhouetteIcon, true);
    }
    // The name is hidden only for a locked silhouette; a locked skin without one still shows its
    // name.
    if (nameText) nameText->text = isOwned || !data.silhouette ? AvatarRules::Name(data) : AvatarDetail::HiddenName;
    if (button && callback) button->onClick.AddListener(std::move(callback));
    SetActive(lockObject, !isOwned);
    if (gauge) gauge->Initialize(0);
}

void AvatarNode::ShowAdIcon() { SetActive(adIcon, true); }

void AvatarNode::Selected() {
    // UnSelected does not bring this mark back.
    SetActive(newObject, false);
    SetActive(selectObject, true);
}

void AvatarNode::UnSelected() { SetActive(selectObject, false); }

void AvatarNode::ShowGauge(int numerator, int denominator) {
    // The gauge belongs to skins earned by videos: the other slots keep it hidden.
    if (gaugeText) {
        gaugeText->gameObject()->SetActive(true);
        gaugeText->text = Fraction(numerator, denominator);
    }
    if (gauge) {
        gauge->gameObject()->SetActive(true);
        gauge->Initialize(Ratio(numerator, denominator));
    }
}

void AvatarNode::AddGauge(int numerator, int denominator) {
    AddGauge(numerator, denominator, ActionExtensions::EmptyAction);
}

// The text jumps to the new count at once and only the bar takes time. Without a gauge there is
// nothing to wait for, so callback runs before this returns.
void AvatarNode::AddGauge(int numerator, int denominator, Action callback) {
    if (gaugeText) gaugeText->text = Fraction(numerator, denominator);
    if (!callback) callback = ActionExtensions::EmptyAction;
    if (!gauge) {
        callback();
        return;
    }
    // Starting from the gauge's present value lets a second call carry on from there: at 0.3, a
    // call for 3 of 5 moves the bar from 0.3 to 0.6.
    const float from = gauge->Percentage();
    const float to = Ratio(numerator, denominator);
    // Two lerps running together would write different values to the same bar.
    BehaviourExtensions::SafeStopRoutine(this, gaugeRoutine);
    engine::Ref<GaugeParent> bar = gauge;
    gaugeRoutine = BehaviourExtensions::CallLerp(
        this, GaugeSeconds,
        [bar, from, to](float t) {
            if (bar) bar->UpdateGauge(from + (to - from) * t);
        },
        [bar, to, callback] {
            // The exact end value is set first, so callback finds the gauge at its target.
            if (bar) bar->UpdateGauge(to);
            callback();
        });
}

// May be called again on the same panel: the old icon is removed and the gauge and silhouette mark
// are set both ways.
void AvatarDetail::Initialize(const AvatarData& data, engine::Color unReleaseColor) {
    if (progressGauge) progressGauge->Initialize(0);
    if (nameText) nameText->text = data.silhouette ? HiddenName : AvatarRules::Name(data);
    if (avatarIconPivot)
        for (int i = avatarIconPivot->childCount() - 1; i >= 0; --i) {
            // The loop counts down because detaching a child shifts the ones after it; counting up
            // would skip every second icon.
            engine::GameObject* old = avatarIconPivot->GetChild(i)->gameObject();
            old->SetActive(false);
            // Hiding and detaching take the old icon out of the pivot whenever Destroy itself
            // takes effect.
            old->transform()->SetParent(nullptr);
            engine::Destroy(old);
        }
    const GameData& record = GameDataManager::GameData();
    if (acquisitionConditionText) acquisitionConditionText->text = AvatarRules::AcquisitionConditionText(data);
    if (progressText) progressText->text = AvatarRules::GetAcquisitionConditionProgressText(data, record);
    const float progress = AvatarRules::GetAcquisitionConditionProgress(data, record);
    if (progressGauge) {
        // A negative progress marks a condition that cannot be counted; 0 is a real value and
        // keeps the gauge visible.
        progressGauge->gameObject()->SetActive(progress >= 0);
        if (progress >= 0) progressGauge->Initialize(progress);
    }
    // Has to follow the clearing loop, which would otherwise remove the new icon too.
    engine::GameObject* icon = CreateIcon(data, avatarIconPivot);
    PaintLockedIcon(icon, data.silhouette, unReleaseColor);
    SetActive(silhouetteIcon, data.silhouette);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::AvatarNode, engine::Behaviour,
                .Field("button", &zelvint::AvatarNode::button)
                    .Field("lockObject", &zelvint::AvatarNode::lockObject)
                    .Field("iconPivot", &zelvint::AvatarNode::iconPivot)
                    .Field("newObject", &zelvint::AvatarNode::newObject)
                    .Field("selectObject", &zelvint::AvatarNode::selectObject)
                    .Field("silhouetteIcon", &zelvint::AvatarNode::silhouetteIcon)
                    .Field("adIcon", &zelvint::AvatarNode::adIcon)
                    .Field("gauge", &zelvint::AvatarNode::gauge)
                    .Field("gaugeText", &zelvint::AvatarNode::gaugeText)
                    .Field("nameText", &zelvint::AvatarNode::nameText))

ENGINE_REGISTER(zelvint::AvatarDetail, engine::Behaviour,
                .Field("nameText", &zelvint::AvatarDetail::nameText)
                    .Field("acquisitionConditionText", &zelvint::AvatarDetail::acquisitionConditionText)
                    .Field("progressText", &zelvint::AvatarDetail::progressText)
                    .Field("progressGauge", &zelvint::AvatarDetail::progressGauge)
                    .Field("avatarIconPivot", &zelvint::AvatarDetail::avatarIconPivot)
                    .Field("silhouetteIcon", &zelvint::AvatarDetail::silhouetteIcon))
