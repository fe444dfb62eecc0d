#include "ui/dialog_size_scaler.h"

#include "engine/core/reflection.h"

namespace zelvint {

engine::RectTransform* DialogSizeScaler::Rect() const { return dynamic_cast<engine::RectTransform*>(transform()); }

void DialogSizeScaler::Awake() {
    if (auto* rect = Rect()) sizeDelta = rect->sizeDelta;
}

// LateUpdate runs after Update, the frame's routines and the animators, so the animated factors
// of this frame are the ones drawn.
void DialogSizeScaler::LateUpdate() {
    if (auto* rect = Rect()) rect->SetSizeDelta({sizeDelta.x * width, sizeDelta.y * height});
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::DialogSizeScaler, engine::Behaviour,
                .Field("width", &zelvint::DialogSizeScaler::width).Field("height", &zelvint::DialogSizeScaler::height))
