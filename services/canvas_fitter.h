// Beside a canvas scaler: on a narrow upright screen the canvas matches the screen's width, so a
// layout made for 9:16 keeps its whole width; on other screens the scaler keeps the scene's
// match. It follows the screen when a window is resized or a phone turns.
#pragma once

#include "engine/core/object.h"
#include "engine/ui/canvas.h"

namespace zelvint {

class CanvasFitter : public engine::Behaviour {
public:
    engine::Ref<engine::CanvasScaler> canvasScaler;

    void Awake() override;
    void Update() override;

private:
    void Fit();
    float sceneMatch_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace zelvint
