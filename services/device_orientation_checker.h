// Watches the screen's orientation and size. On a narrow screen it sets the listed canvas
// scalers' match and insets the listed cameras' viewports clear of the notch and home bar
// (portrait: 44 of 812 at the top, 34 at the bottom; landscape: 64 of 812 at each side). It
// reports every change through its events and keeps the host's orientation in line with the
// engine's. A screen that stops being narrow (a resized window) gets the scene's viewports back.
#pragma once

#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"

namespace zelvint {

using ChangeDeviceOrientationEvent = engine::Event<int>;

class DeviceOrientationChecker : public engine::Behaviour {
public:
    static constexpr float DefaultAutoMatch = 0.8214286f;

    std::vector<engine::Ref<engine::CanvasScaler>> canvasScalerArray;
    std::vector<float> autoMatchArray;  // per scaler; a negative entry means DefaultAutoMatch
    std::vector<engine::Ref<engine::Camera>> cameraArray;
    ChangeDeviceOrientationEvent onChangeDeviceOrientation;
    ChangeDeviceOrientationEvent onChangeToDeviceOrientationPortrait;
    ChangeDeviceOrientationEvent onChangeToDeviceOrientationLandscape;
    int deviceOrientation = 0;
    int screenWidth = 0, screenHeight = 0;

    ChangeDeviceOrientationEvent& OnChangeDeviceOrientation() { return onChangeDeviceOrientation; }
    ChangeDeviceOrientationEvent& OnChangeToDeviceOrientationPortrait() { return onChangeToDeviceOrientationPortrait; }
    ChangeDeviceOrientationEvent& OnChangeToDeviceOrientationLandscape() {
        return onChangeToDeviceOrientationLandscape;
    }
    int DeviceOrientation() const { return deviceOrientation; }

    void Start() override;
    void Update() override;

    // The orientation (engine device-orientation values) of a w × h screen held as the sensor
    // says (sensor), given the last orientation and size stored (stored 0: none).
    static int OrientationFor(int w, int h, int sensor, int stored, int storedWidth, int storedHeight);
    // The viewport a camera gets on a narrow screen in an orientation (1-4).
    static engine::Rect NarrowViewport(int orientation);

private:
    void ApplyCanvasMatch();
    void Report();
    std::vector<engine::Rect> sceneViewports_;
    std::vector<float> sceneMatches_;
    bool started_ = false;
};

}  // namespace zelvint
