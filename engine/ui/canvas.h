// Canvases and interface layout: where every RectTransform sits on the screen.
//
// Layout runs before hit tests and before drawing: each canvas root covers the screen divided by
// its scale factor (CanvasScaler), each RectTransform is placed by its anchors, pivot, anchored
// position and size, then turned and scaled by its transform's local rotation and scale.
// Changing a RectTransform's localPosition moves its anchoredPosition by the same amount.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    std::string sortingLayerName = "Default";  // the display layer
    bool overrideSorting = false;              // a nested canvas drawn on its own
    float scaleFactor = 1;                     // set by a CanvasScaler when there is one

    bool isRootCanvas() const;
    // Root canvases (and nested ones with overrideSorting), back to front.
    static std::vector<Canvas*> ActiveCanvases();
    // Lays out every canvas now (hit tests and drawing call it).
    static void ForceUpdateCanvases();

    void OnEngineActivate() override;
    void OnEngineDeactivate() override;
    uint64_t sequence() const { return sequence_; }

private:
    uint64_t sequence_ = 0;
};

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

class CanvasScaler : public Behaviour {
public:
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{750, 1334};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;  // 0 = width, 1 = height
    float scaleFactor = 1;         // for ConstantPixelSize
    float referencePixelsPerUnit = 100;

    // The canvas scale for a screen size.
    float ComputeScale(float screenWidth, float screenHeight) const;
};

// Fades and switches off a whole subtree.
class CanvasGroup : public Behaviour {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

// Clips drawing and hit tests of everything below to this rectangle.
class RectMask2D : public Behaviour {};
// The same clip, for scroll view viewports made with an image mask.
class Mask : public Behaviour {
public:
    bool showMaskGraphic = true;
};

// Layout results of one RectTransform.
struct UIElementState {
    // local (x, y, relative to the pivot, canvas units) → screen pixels (bottom-left origin)
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    float alpha = 1;           // canvas-group alpha
    bool interactable = true;  // canvas groups
    bool blocksRaycasts = true;
    bool hasClip = false;
    Rect clip;                 // screen pixels
    Canvas* canvas = nullptr;  // the canvas that draws it
    int order = 0;             // drawing order inside that canvas

    Vector2 ToScreen(Vector2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    bool ToLocal(Vector2 s, Vector2& out) const;
    float scale() const;  // screen pixels per canvas unit
};

class UILayout {
public:
    // The state computed by the last layout (null for transforms not under an active canvas).
    static const UIElementState* StateOf(const RectTransform* rt);
    // Runs the layout of every active canvas.
    static void Run();
    static uint64_t generation();
};

namespace RectTransformUtility {
// Screen point (bottom-left origin) to the rectangle's local space (relative to its pivot).
bool ScreenPointToLocalPointInRectangle(const RectTransform* rt, Vector2 screen, Vector2& local);
bool RectangleContainsScreenPoint(const RectTransform* rt, Vector2 screen);
// The four corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
void GetScreenCorners(const RectTransform* rt, Vector2 out[4]);
}  // namespace RectTransformUtility

}  // namespace engine
