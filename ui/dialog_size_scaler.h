// Lets an animation scale a dialog panel: the panel's size is its size at creation times
// (width, height), applied every frame after the animators and the scripts have run.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace zelvint {

class DialogSizeScaler : public engine::Behaviour {
public:
    void Awake() override;
    void LateUpdate() override;

    float width = 1;
    float height = 1;
    engine::Vector2 sizeDelta{};

private:
    engine::RectTransform* Rect() const;
};

}  // namespace zelvint
