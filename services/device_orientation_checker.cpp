#include "services/device_orientation_checker.h"

#include <exception>

#include "engine/core/reflection.h"
#include "engine/core/screen.h"
#include "services/native_utils.h"
#include "services/screen_extensions.h"

namespace zelvint {
namespace {
// The safe insets of a 375 × 812 phone, in its points.
constexpr float kLayoutLong = 812, kLayoutTop = 44, kLayoutBottom = 34, kLayoutSide = 64;

bool IsPortrait(int o) { return o == 1 || o == 2; }
bool IsLandscape(int o) { return o == 3 || o == 4; }
int Sensor() { return static_cast<int>(engine::Screen::deviceOrientation()); }
}  // namespace

// The size decides between portrait and landscape, and the sensor then picks which way up: sensor
// 1 on an 812 × 375 screen gives 3, sensor 4 on 375 × 812 gives 1. A square screen counts as
// landscape, since w < h is false.
int DeviceOrientationChecker::OrientationFor(int w, int h, int d, int stored, int storedWidth, int storedHeight) {
    switch (d) {
        case 1:
        case 3: return w < h ? 1 : 3;
        case 2: return w < h ? 2 : 3;
        case 4: return w < h ? 1 : 4;
        case 0:
        case 5:
        case 6:
            // Flat or unknown: keep what was known for this size.
            if (stored != 0 && w == storedWidth && h == storedHeight) return stored;
            return w < h ? 1 : 3;
        default: return d;
    }
}

engine::Rect DeviceOrientationChecker::NarrowViewport(int o) {
    if (IsPortrait(o))
        return {0, kLayoutBottom / kLayoutLong, 1, (kLayoutLong - kLayoutTop - kLayoutBottom) / kLayoutLong};
    if (IsLandscape(o)) return {kLayoutSide / kLayoutLong, 0, (kLayoutLong - 2 * kLayoutSide) / kLayoutLong, 1};
    return {0, 0, 1, 1};
}

void DeviceOrientationChecker::ApplyCanvasMatch() {
    const bool narrow = ScreenExtensions::IsNarrowScreen();
    for (size_t i = 0; i < canvasScalerArray.size(); ++i) {
        // Fewer entries than scalers is a scene mistake; the scalers without one keep their match.
        if (i >= autoMatchArray.size() || !canvasScalerArray[i]) continue;
        if (narrow)
            canvasScalerArray[i]->matchWidthOrHeight = autoMatchArray[i] < 0 ? DefaultAutoMatch : autoMatchArray[i];
        else if (i < sceneMatches_.size())
            canvasScalerArray[i]->matchWidthOrHeight = sceneMatches_[i];
    }
}

void DeviceOrientationChecker::Start() {
    sceneViewports_.clear();
    for (const auto& cam : cameraArray) sceneViewports_.push_back(cam ? cam->rect : engine::Rect{0, 0, 1, 1});
    sceneMatches_.clear();
    for (const auto& scaler : canvasScalerArray) sceneMatches_.push_back(scaler ? scaler->matchWidthOrHeight : 0.0f);
    ApplyCanvasMatch();
    screenWidth = engine::Screen::width();
    screenHeight = engine::Screen::height();
    deviceOrientation =
        OrientationFor(screenWidth, screenHeight, Sensor(), deviceOrientation, screenWidth, screenHeight);
    started_ = true;
    Report();
}

void DeviceOrientationChecker::Update() {
    if (!started_) return;
    const int w = engine::Screen::width(), h = engine::Screen::height();
    const int o = OrientationFor(w, h, Sensor(), deviceOrientation, screenWidth, screenHeight);
    if (o != deviceOrientation || w != screenWidth || h != screenHeight) {
        const bool resized = w != screenWidth || h != screenHeight;
        deviceOrientation = o;
        screenWidth = w;
        screenHeight = h;
        if (resized) ApplyCanvasMatch();
        Report();
        return;
    }
    // The host may have turned without the engine noticing: bring it back in line. A size of 0
    // is a host that could not be read this frame; the engine side is tracked already.
    const int hostWidth = NativeUtils::getWidth(), hostHeight = NativeUtils::getHeight();
    if (hostWidth <= 0 || hostHeight <= 0) return;
    const int hostOrientation =
        OrientationFor(hostWidth, hostHeight, Sensor(), deviceOrientation, screenWidth, screenHeight);
    if (hostOrientation == o) return;
    if (IsPortrait(hostOrientation))
        NativeUtils::forceOrientationPortrait();
    else
        NativeUtils::forceOrientationLandscape();
}

void DeviceOrientationChecker::Report() {
    const bool narrow = ScreenExtensions::IsNarrowScreen();
    // Held sideways, the strips at the sides are kept clear only where something covers them (the
    // safe area is inset there, as a phone's notch): a wide desktop window shows the world from
    // edge to edge, more of the kitchen at the sides, instead of a band with bodies cut at its ends.
    const engine::Rect safe = engine::Screen::safeArea();
    const bool sidesCovered = safe.x > 0.5f || safe.x + safe.width < static_cast<float>(engine::Screen::width()) - 0.5f;
    const bool inset = narrow && (IsPortrait(deviceOrientation) || (IsLandscape(deviceOrientation) && sidesCovered));
    for (size_t i = 0; i < cameraArray.size(); ++i) {
        engine::Camera* cam = cameraArray[i].get();
        if (!cam) continue;
        if (inset)
            cam->rect = NarrowViewport(deviceOrientation);
        else if ((!narrow || IsLandscape(deviceOrientation)) && i < sceneViewports_.size())
            cam->rect = sceneViewports_[i];
    }
    onChangeDeviceOrientation.Invoke(deviceOrientation);
    if (IsPortrait(deviceOrientation))
        onChangeToDeviceOrientationPortrait.Invoke(deviceOrientation);
    else if (IsLandscape(deviceOrientation))
        onChangeToDeviceOrientationLandscape.Invoke(deviceOrientation);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::DeviceOrientationChecker, engine::Behaviour,
                .Field("canvasScalerArray", &zelvint::DeviceOrientationChecker::canvasScalerArray)
                    .Field("autoMatchArray", &zelvint::DeviceOrientationChecker::autoMatchArray)
                    .Field("cameraArray", &zelvint::DeviceOrientationChecker::cameraArray)
                    .Field("onChangeDeviceOrientation", &zelvint::DeviceOrientationChecker::onChangeDeviceOrientation)
                    .Field("onChangeToDeviceOrientationPortrait",
                           &zelvint::DeviceOrientationChecker::onChangeToDeviceOrientationPortrait)
                    .Field("onChangeToDeviceOrientationLandscape",
                           &zelvint::DeviceOrientationChecker::onChangeToDeviceOrientationLandscape))
