// Small helpers that sit on scroll views, images and labels and act on their own once placed:
// a scroll view that tells whether it is being dragged, a scroll view's first position, scrolling
// pictures, a ticker label, a button with a label, and a component that brings its object to front.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "foundation/behaviour_extensions.h"

namespace zelvint {

// A scroll view that knows whether a drag is going on (from its beginning to its end).
class ScrollRectWrap : public engine::ScrollRect {
public:
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    bool IsScroll() const { return isScroll; }

    bool isScroll = false;
};

// Puts its scroll view on the child `firstIndex` + 1 of n active children when first updated.
class ScrollNormalizedPositionInitializer : public engine::Behaviour {
public:
    void Update() override;
    // The normalized position that shows that child; none for fewer than two children.
    static bool Position(int firstIndex, int activeChildren, float& horizontal, float& vertical);

    bool initializeHorizontal = false;
    bool initializeVertical = false;
    int firstIndex = 1;

private:
    bool done_ = false;
};

// Scrolls the texture coordinates of the raw image beside it, by game time.
class ImageScroller : public engine::Behaviour {
public:
    void Awake() override;
    void LateUpdate() override;

    float speedX = 0;
    float speedY = 0;
    engine::Ref<engine::RawImage> rawImage;
    engine::Rect rect{0, 0, 1, 1};

protected:
    virtual float FrameTime() const;
};

// The same, by real time: it keeps moving while the game is frozen.
class ImageScrollerUnscaled : public ImageScroller {
protected:
    float FrameTime() const override;
};

// A ticker: the label enters from the right of its parent, rests at the left edge for two
// seconds, leaves to the left and comes round again half a second later.
class AutoScrollText : public engine::Behaviour {
public:
    static constexpr float EnterSpeedFactor = 3;
    static constexpr float RestSeconds = 2;
    static constexpr float PauseSeconds = 0.5f;

    void Awake() override;
    void OnEnable() override;

    engine::Ref<engine::RectTransform> rectTransform;
    float parentSizeX = 0;
    float speed = 100;

private:
    engine::Routine Run();
};

// A button that owns a label: `text` reads and writes it.
class ButtonWithText : public engine::Button {
public:
    std::string text() const;
    void SetText(const std::string& value);

    engine::Ref<engine::Text> textObject;
};

// Moves its object to the end of its siblings (drawn last, over the others) when first updated.
class SiblingIndexLastSetter : public engine::Behaviour {
public:
    void Update() override;

private:
    bool done_ = false;
};

}  // namespace zelvint
