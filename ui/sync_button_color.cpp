#include "ui/sync_button_color.h"

#include "engine/core/reflection.h"

namespace zelvint {

namespace {

// Every graphic below go, at any depth; go's own are not among them.
std::vector<engine::Graphic*> GraphicsBelow(engine::GameObject* go) {
    std::vector<engine::Graphic*> out;
    for (engine::Graphic* g : go->GetComponentsInChildren<engine::Graphic>(true))
        if (g->gameObject() != go) out.push_back(g);
    return out;
}

}  // namespace

bool SyncButtonColor::UsesColorTint() const {
    return selectable && selectable->transition == engine::Selectable::Transition::ColorTint;
}

void SyncButtonColor::Awake() {
    selectable = GetComponent<engine::Selectable>();
    if (!UsesColorTint()) return;
    fadeDuration = selectable->colors.fadeDuration;
    for (engine::Graphic* g : GraphicsBelow(gameObject())) graphicDefaultColorMap.emplace_back(g, g->color);
    watching_ = true;
}

void SyncButtonColor::OnEnable() {
    if (UsesColorTint() && !selectable->IsInteractable()) ImmediateChangeDisabledColor();
}

void SyncButtonColor::Update() {
    if (updated_) return;
    updated_ = true;
    if (UsesColorTint() && !selectable->IsInteractable()) ImmediateChangeDisabledColor();
}

void SyncButtonColor::LateUpdate() {
    if (!watching_ || !selectable) return;
    const bool interactable = selectable->IsInteractable();
    if (!seen_) {
        // The first value is how the control started; OnEnable has shown it already.
        seen_ = true;
        lastInteractable_ = interactable;
        return;
    }
    if (interactable == lastInteractable_) return;
    lastInteractable_ = interactable;
    ChangeInteractable(interactable);
}

void SyncButtonColor::StopFades() {
    for (const auto& h : routineList) BehaviourExtensions::SafeStopRoutine(this, h);
    routineList.clear();
}

void SyncButtonColor::ChangeInteractable(bool interactable) {
    StopFades();
    if (interactable)
        ChangeDefaultColor();
    else
        ChangeDisabledColor();
}

void SyncButtonColor::ImmediateChangeDisabledColor() {
    if (!selectable) return;
    const engine::Color disabled = selectable->colors.disabledColor;
    for (auto& [graphic, recorded] : graphicDefaultColorMap)
        if (graphic) graphic->color = recorded * disabled;
}

void SyncButtonColor::ChangeDefaultColor() {
    for (auto& [graphic, recorded] : graphicDefaultColorMap) {
        if (!graphic) continue;
        const engine::Color from = graphic->color, to = recorded;
        engine::Ref<engine::Graphic> g = graphic;
        routineList.push_back(BehaviourExtensions::CallLerpSmooth(this, fadeDuration, [g, from, to](float t) {
            if (g) g->color = engine::Color::Lerp(from, to, t);
        }));
    }
}

void SyncButtonColor::ChangeDisabledColor() {
    if (!selectable) return;
    const engine::Color disabled = selectable->colors.disabledColor;
    for (auto& [graphic, recorded] : graphicDefaultColorMap) {
        if (!graphic) continue;
        // From the colour shown now, so a fade cut short carries on from where it was, toward
        // the recorded colour × disabled (not the colour of the moment × disabled, which would
        // darken twice when the control is disabled again during the fade back).
        const engine::Color from = graphic->color, to = recorded * disabled;
        engine::Ref<engine::Graphic> g = graphic;
        routineList.push_back(BehaviourExtensions::CallLerpSmooth(this, fadeDuration, [g, from, to](float t) {
            if (g) g->color = engine::Color::Lerp(from, to, t);
        }));
    }
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::SyncButtonColor, engine::Behaviour,
                .Field("selectable", &zelvint::SyncButtonColor::selectable)
                    .Field("fadeDuration", &zelvint::SyncButtonColor::fadeDuration))
