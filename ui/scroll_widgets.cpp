/*
 * Gives scroll views, images, labels and buttons small behaviours of their own, each independent
 * of the others. The one-time components do their work in the first Update and then stay idle
 * behind a flag. The image scrollers add to a kept rectangle every frame and differ only in the
 * clock they read. The ticker label runs as a coroutine started on enable, using the width
 * measured in Awake.
 */
#include "ui/scroll_widgets.h"

#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"

namespace zelvint {

void ScrollRectWrap::OnBeginDrag(engine::PointerEventData& e) {
    ScrollRect::OnBeginDrag(e);
    isScroll = true;
}

void ScrollRectWrap::OnEndDrag(engine::PointerEventData& e) {
    ScrollRect::OnEndDrag(e);
    isScroll = false;
}

bool ScrollNormalizedPositionInitializer::Position(int first, int n, float& horizontal, float& vertical) {
    // One child would divide by zero below, and a lone child leaves nothing to scroll to.
    if (n < 2) return false;
    // With first 1 and n 9 the share is 2 / 8 = 0.25, so horizontal is 0.25 and vertical, counted
    // from the other end, is 0.75.
    const float share = static_cast<float>(first + 1) / static_cast<float>(n - 1);
    horizontal = share;
    vertical = 1 - share;
    return true;
}

void ScrollNormalizedPositionInitializer::Update() {
    if (done_) return;
    // Set before the checks, so a missing scroll view or too few children is not tried again on
    // later frames.
    done_ = true;
    auto* scroll = gameObject()->GetComponent<engine::ScrollRect>();
    if (!scroll || !scroll->content) return;
    int n = 0;
    for (int i = 0; i < scroll->content->childCount(); ++i)
        n += scroll->content->GetChild(i)->gameObject()->activeSelf() ? 1 : 0;
    float h = 0, v = 0;
    if (!Position(firstIndex, n, h, v)) return;
    if (initializeHorizontal) scroll->SetHorizontalNormalizedPosition(h);
    if (initializeVertical) scroll->SetVerticalNormalizedPosition(v);
}

void ImageScroller::Awake() {
    if (!rawImage) rawImage = gameObject()->GetComponent<engine::RawImage>();
    // Starting from the image's own rectangle keeps the tiling and offset it was given; from then
    // on this copy is what counts and overwrites the image's each frame.
    if (rawImage) rect = rawImage->uvRect;
}

float ImageScroller::FrameTime() const { return engine::Time::deltaTime(); }
float ImageScrollerUnscaled::FrameTime() const { return engine::Time::unscaledDeltaTime(); }

void ImageScroller::LateUpdate() {
    if (!rawImage) return;
    const float dt = FrameTime();
    rect.x += speedX * dt;
    rect.y += speedY * dt;
    rawImage->uvRect = rect;
}

void AutoScrollText::Awake() {
    if (!rectTransform) rectTransform = dynamic_cast<engine::RectTransform*>(transform());
    if (auto* parent = dynamic_cast<engine::RectTransform*>(transform()->parent())) {
        // A label made in this frame has no measured rectangle yet.
        if (!engine::UILayout::StateOf(parent)) engine::UILayout::Run();
        parentSizeX = parent->rect.width;
    }
}

void AutoScrollText::OnEnable() { StartCoroutine(Run()); }

// With a parent 600 wide, a label 400 wide and speed 100, the label enters at 300 a second for 2
// s, rests 2 s, leaves over 4 s and pauses 0.5 s. The reference is tested again after each wait,
// since the label can go away meanwhile.
engine::Routine AutoScrollText::Run() {
    for (;;) {
        if (!rectTransform) co_return;
        auto at = [this](float x) { rectTransform->SetAnchoredPosition({x, rectTransform->anchoredPosition.y}); };
        at(parentSizeX);
        while (rectTransform && rectTransform->anchoredPosition.x > 0) {
            co_await engine::WaitForNextFrame();
            if (rectTransform)
                at(rectTransform->anchoredPosition.x - EnterSpeedFactor * speed * engine::Time::deltaTime());
        }
        if (!rectTransform) co_return;
        // The last step in usually lands a little below 0, so the resting place is set exactly.
        at(0);
        co_await engine::WaitForSeconds(RestSeconds);
        // The width is read on every pass, so a text that changes size on the way out still leaves
        // completely.
        while (rectTransform && rectTransform->anchoredPosition.x > -rectTransform->rect.width) {
            co_await engine::WaitForNextFrame();
            if (rectTransform) at(rectTransform->anchoredPosition.x - speed * engine::Time::deltaTime());
        }
        co_await engine::WaitForSeconds(PauseSeconds);
    }
}

std::string ButtonWithText::text() const { return textObject ? textObject->text : std::string(); }

void ButtonWithText::SetText(const std::string& value) {
    if (textObject) textObject->SetText(value);
}

void SiblingIndexLastSetter::Update() {
    if (done_) return;
    done_ = true;
    transform()->SetAsLastSibling();
}

}  // namespace zelvint

// Values worked out at run time, such as the scroller's rect and the ticker's parentSizeX, are not
// registered as fields.
ENGINE_REGISTER(zelvint::ScrollRectWrap, engine::ScrollRect)
ENGINE_REGISTER(zelvint::ScrollNormalizedPositionInitializer, engine::Behaviour,
                .Field("initializeHorizontal", &zelvint::ScrollNormalizedPositionInitializer::initializeHorizontal)
                    .Field("initializeVertical", &zelvint::ScrollNormalizedPositionInitializer::initializeVertical)
                    .Field("firstIndex", &zelvint::ScrollNormalizedPositionInitializer::firstIndex))
ENGINE_REGISTER(zelvint::ImageScroller, engine::Behaviour,
                .Field("speedX", &zelvint::ImageScroller::speedX)
                    .Field("speedY", &zelvint::ImageScroller::speedY)
                    .Field("rawImage", &zelvint::ImageScroller::rawImage))
ENGINE_REGISTER(zelvint::ImageScrollerUnscaled, zelvint::ImageScroller)
ENGINE_REGISTER(
    zelvint::AutoScrollText, engine::Behaviour,
    .Field("rectTransform", &zelvint::AutoScrollText::rectTransform).Field("speed", &zelvint::AutoScrollText::speed))
ENGINE_REGISTER(zelvint::ButtonWithText, engine::Button, .Field("textObject", &zelvint::ButtonWithText::textObject))
ENGINE_REGISTER(zelvint::SiblingIndexLastSetter, engine::Behaviour)
