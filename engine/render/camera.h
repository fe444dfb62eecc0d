// The orthographic camera: what part of the world the screen shows.
#pragma once

#include <vector>

#include "engine/core/object.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour {
public:
    float orthographicSize = 5.0f;  // half the view's height in world units
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Rect rect{0, 0, 1, 1};  // viewport, normalised to the screen
    float depth = 0;        // cameras draw in ascending depth
    bool orthographic = true;
    int cullingMask = -1;  // bit per object layer; the camera draws objects whose layer bit is set
    bool Sees(int layer) const { return layer < 0 || layer > 31 || ((cullingMask >> layer) & 1) != 0; }

    // The main camera: the enabled camera tagged "MainCamera" (else the first enabled one).
    static Camera* main();
    // Enabled cameras in drawing order.
    static std::vector<Camera*> allCameras();

    // The viewport in screen pixels (origin bottom-left, as Input's positions).
    Rect pixelRect() const;
    float aspect() const;
    // Screen pixels (bottom-left origin) ↔ world. z is passed through.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    // Screen pixels per world unit.
    float pixelsPerUnit() const;

    void OnEngineActivate() override;
    void OnEngineDeactivate() override;
};

}  // namespace engine
