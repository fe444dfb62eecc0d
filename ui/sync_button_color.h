// Carries a control's disabled tint over to every graphic inside it (icon, label, decorations).
//
// The toolkit tints only the control's own target graphic. On a control with colour-tint
// transitions this component records, when created, the colour of every graphic below the object
// (not the object's own), and watches the control once a frame after all other per-frame work:
// when it becomes disabled the graphics fade to their colour × the disabled colour, when it is
// enabled again they fade back to the recorded colours, over the control's fade duration. A
// control that is disabled when it first shows takes the disabled colours at once, without a fade.
#pragma once

#include <utility>
#include <vector>

#include "engine/ui/selectable.h"
#include "foundation/behaviour_extensions.h"

namespace zelvint {

class SyncButtonColor : public engine::Behaviour {
public:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void LateUpdate() override;

    void ChangeInteractable(bool interactable);
    void ImmediateChangeDisabledColor();
    void ChangeDisabledColor();
    void ChangeDefaultColor();

    engine::Ref<engine::Selectable> selectable;
    float fadeDuration = 0.1f;
    std::vector<std::pair<engine::Ref<engine::Graphic>, engine::Color>> graphicDefaultColorMap;
    std::vector<RoutineHandle> routineList;

private:
    bool UsesColorTint() const;
    void StopFades();
    bool watching_ = false;
    bool seen_ = false;
    bool lastInteractable_ = true;
    bool updated_ = false;
};

}  // namespace zelvint
