#include "ui/sync_button_pressed_color.h"

#include "engine/core/reflection.h"

namespace zelvint {

void SyncButtonPressedColor::Awake() {
    button = GetComponent<engine::Button>();
    graphic2DefaultColorMap.clear();
    isPressed = false;
    for (engine::Graphic* g : GetComponentsInChildren<engine::Graphic>(true))
        if (g->gameObject() != gameObject()) syncGraphics.emplace_back(g);
    for (const auto& g : syncGraphics)
        if (g) graphic2DefaultColorMap.emplace_back(g, g->color);
}

void SyncButtonPressedColor::OnPointerDown(engine::PointerEventData&) {
    isPressed = true;
    if (button) ChangeColor(syncGraphics, button->colors.pressedColor);
}

void SyncButtonPressedColor::OnPointerUp(engine::PointerEventData&) {
    isPressed = false;
    ToDefaultColor(syncGraphics);
}

void SyncButtonPressedColor::OnPointerEnter(engine::PointerEventData&) {
    if (isPressed && button) ChangeColor(syncGraphics, button->colors.pressedColor);
}

void SyncButtonPressedColor::OnPointerExit(engine::PointerEventData&) {
    if (isPressed) ToDefaultColor(syncGraphics);
}

void SyncButtonPressedColor::StopFades() {
    for (const auto& h : routineList) BehaviourExtensions::SafeStopRoutine(this, h);
    routineList.clear();
    // The emptying of an earlier fade's list must not lose the handles of the fades started now.
    BehaviourExtensions::SafeStopRoutine(this, clearRoutine_);
}

void SyncButtonPressedColor::ChangeColor(const std::vector<engine::Ref<engine::Graphic>>& graphics,
                                         engine::Color syncedColor) {
    FadeEach(graphics, false, syncedColor);
}

void SyncButtonPressedColor::ToDefaultColor(const std::vector<engine::Ref<engine::Graphic>>& graphics) {
    FadeEach(graphics, true, engine::Color::white());
}

void SyncButtonPressedColor::FadeEach(const std::vector<engine::Ref<engine::Graphic>>& graphics, bool toDefault,
                                      engine::Color syncedColor) {
    StopFades();
    for (const auto& graphic : graphics) {
        if (!graphic) continue;
        // The tint applies to the colour recorded at creation, not to the colour of the moment:
        // a press during the fade back must not darken the graphic a second time. A graphic
        // without a record starts from the colour it shows.
        engine::Color base = graphic->color;
        for (const auto& [g, recorded] : graphic2DefaultColorMap)
            if (g.get() == graphic.get()) base = recorded;
        const engine::Color to = toDefault ? base : base * syncedColor;
        const engine::Color from = graphic->color;
        engine::Ref<engine::Graphic> g = graphic;
        routineList.push_back(BehaviourExtensions::CallLerpSmooth(this, fadeDuration, [g, from, to](float t) {
            if (g) g->color = engine::Color::Lerp(from, to, t);
        }));
    }
    clearRoutine_ = BehaviourExtensions::CallWaitForSeconds(this, fadeDuration, [this] { routineList.clear(); });
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::SyncButtonPressedColor, engine::Behaviour,
                .Field("fadeDuration", &zelvint::SyncButtonPressedColor::fadeDuration)
                    .Field("syncGraphics", &zelvint::SyncButtonPressedColor::syncGraphics)
                    .Field("button", &zelvint::SyncButtonPressedColor::button))
