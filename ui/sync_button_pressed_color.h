// Carries a button's pressed tint over to every graphic inside it: while the pointer that went
// down on the button is held over it, the graphics fade to their colour × the pressed colour;
// they fade back to the colours they had at creation when it comes up or leaves the button, and
// to the pressed colour again when it comes back in.
#pragma once

#include <utility>
#include <vector>

#include "engine/ui/selectable.h"
#include "foundation/behaviour_extensions.h"

namespace zelvint {

class SyncButtonPressedColor : public engine::Behaviour,
                               public engine::IPointerDownHandler,
                               public engine::IPointerUpHandler,
                               public engine::IPointerEnterHandler,
                               public engine::IPointerExitHandler {
public:
    void Awake() override;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerEnter(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;

    void ChangeColor(const std::vector<engine::Ref<engine::Graphic>>& graphics, engine::Color syncedColor);
    void ToDefaultColor(const std::vector<engine::Ref<engine::Graphic>>& graphics);

    float fadeDuration = 0.1f;
    // Scene entries first, then every graphic found below the object at creation.
    std::vector<engine::Ref<engine::Graphic>> syncGraphics;
    std::vector<std::pair<engine::Ref<engine::Graphic>, engine::Color>> graphic2DefaultColorMap;
    bool isPressed = false;
    engine::Ref<engine::Button> button;
    std::vector<RoutineHandle> routineList;

private:
    void StopFades();
    RoutineHandle clearRoutine_;
    void FadeEach(const std::vector<engine::Ref<engine::Graphic>>& graphics, bool toDefault, engine::Color syncedColor);
};

}  // namespace zelvint
