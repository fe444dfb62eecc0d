/*
 * Moves a content rectangle inside a view rectangle as the user drags, and keeps it moving or
 * pulls it back once the drag ends. The drag events store a start point and place the content
 * relative to it, while LateUpdate runs the spring or the inertia and tells listeners about
 * changes. Both rely on Bounds, which measures content and view in the view's local space, and on
 * CalculateOffset, which turns a gap at an edge into the correction that closes it. Those
 * measurements read laid-out rectangles, so a move is followed by a layout run.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"

namespace engine {
namespace {

// Shrinks an overshoot so that it grows ever more slowly and stays below viewSize. With over 100
// and viewSize 200 the result is (1 - 1 / 1.275) * 200, about 43, with the sign of over.
float RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / ((std::fabs(over) * 0.55f / viewSize) + 1)) * viewSize * Mathf::Sign(over);
}

// Critically damped spring toward target (the usual smooth-damp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps the division below finite when the smoothing time is 0.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime, x = omega * dt;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float out = target + (change + temp) * exp;
    // True when the step has passed the target from either side; the value then lands on it with
    // zero velocity instead of swinging back.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}

}  // namespace

ENGINE_REGISTER(ScrollRect, Behaviour,
                .Field("content", &ScrollRect::content)
                    .Field("viewport", &ScrollRect::viewport)
                    .Field("horizontal", &ScrollRect::horizontal)
                    .Field("vertical", &ScrollRect::vertical)
                    .Field("movementType", &ScrollRect::movementType)
                    .Field("elasticity", &ScrollRect::elasticity)
                    .Field("inertia", &ScrollRect::inertia)
                    .Field("decelerationRate", &ScrollRect::decelerationRate)
                    .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
                    .Field("onValueChanged", &ScrollRect::onValueChanged))

RectTransform* ScrollRect::viewRect() const {
    if (viewport) return viewport.get();
    return dynamic_cast<RectTransform*>(transform());
}

bool ScrollRect::Bounds(Rect& cb, Rect& vb) const {
    RectTransform* v = viewRect();
    RectTransform* c = content.get();
    if (!v || !c) return false;
    const UIElementState* vs = UILayout::StateOf(v);
    const UIElementState* cs = UILayout::StateOf(c);
    // Either rectangle may not have been laid out yet, so one layout pass is tried before giving
    // up.
    if (!vs || !cs) {
        UILayout::Run();
        vs = UILayout::StateOf(v);
        cs = UILayout::StateOf(c);
        if (!vs || !cs) return false;
    }
    vb = v->rect;
    const Rect& r = c->rect;
    const Vector2 corners[4] = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (auto& p : corners) {
        Vector2 l;
        if (!vs->ToLocal(cs->ToScreen(p), l)) return false;
        x0 = std::min(x0, l.x);
        y0 = std::min(y0, l.y);
        x1 = std::max(x1, l.x);
        y1 = std::max(y1, l.y);
    }
    cb = {x0, y0, x1 - x0, y1 - y0};
    // Content smaller than the view behaves as if it filled the view, around its pivot.
    const Vector2 pivot = c->pivot;
    // Content 200 wide with pivot 0.5 in a view 300 wide is widened by 100 and its left edge moves
    // 50 to the left.
    if (cb.width < vb.width) {
        const float extra = vb.width - cb.width;
        cb.x -= extra * pivot.x;
        cb.width = vb.width;
    }
    if (cb.height < vb.height) {
        const float extra = vb.height - cb.height;
        cb.y -= extra * pivot.y;
        cb.height = vb.height;
    }
    return true;
}

// Returns the correction that brings the content back to the view's edges after a move by delta
// that has not been applied yet. If the content's left edge would end at 30 and the view's is at
// 0, offset.x is -30. A disabled axis stays 0.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset{};
    if (movementType == MovementType::Unrestricted) return offset;
    Rect cb, vb;
    if (!Bounds(cb, vb)) return offset;
    cb.x += delta.x;
    cb.y += delta.y;
    if (horizontal) {
        if (cb.x > vb.x)
            offset.x = vb.x - cb.x;
        else if (cb.xMax() < vb.xMax())
            offset.x = vb.xMax() - cb.xMax();
    }
    if (vertical) {
        if (cb.y > vb.y)
            offset.y = vb.y - cb.y;
        else if (cb.yMax() < vb.yMax())
            offset.y = vb.yMax() - cb.yMax();
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    if (!content) return;
    Vector2 cur = content->anchoredPosition;
    // A locked axis keeps its current coordinate, whatever the caller asked for.
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (!(p == cur)) {
        content->SetAnchoredPosition(p);
        // Run at once, so that a Bounds call later in the same frame sees the moved content.
        UILayout::Run();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content) return;
    RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, pointerStartLocal_);
    contentStartPosition_ = content->anchoredPosition;
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || !isActiveAndEnabled() || !content) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, local)) return;
    // Measured from the start of the drag rather than from the last event, so rounding does not
    // build up.
    Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
    // The view's local units and the content's parent units agree for the usual unscaled content.
    const Vector2 offset = CalculateOffset(position - content->anchoredPosition);
    position += offset;
    if (movementType == MovementType::Elastic) {
        Rect cb, vb;
        if (Bounds(cb, vb)) {
            // The position was just pulled back to the edge; this lets it out again by the damped
            // amount. In a view 200 wide, a pull 100 too far has offset -100 and leaves the
            // content about 43 past the edge.
            if (offset.x != 0) position.x -= RubberDelta(offset.x, vb.width);
            if (offset.y != 0) position.y -= RubberDelta(offset.y, vb.height);
        }
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) { dragging_ = false; }

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {};
}

void ScrollRect::LateUpdate() {
    if (!content) return;
    const float dt = Time::unscaledDeltaTime();
    const Vector2 offset = CalculateOffset({});
    // Skipped while dragging, so the spring does not pull against the pointer.
    if (!dragging_ && (!(offset == Vector2{}) || !(velocity_ == Vector2{}))) {
        Vector2 position = content->anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            float& pos = axis == 0 ? position.x : position.y;
            float& vel = axis == 0 ? velocity_.x : velocity_.y;
            const float off = axis == 0 ? offset.x : offset.y;
            const float cur = axis == 0 ? content->anchoredPosition.x : content->anchoredPosition.y;
            if (movementType == MovementType::Elastic && off != 0) {
                float speed = vel;
                pos = SmoothDamp(cur, cur + off, speed, elasticity, dt);
                if (std::fabs(speed) < 1) speed = 0;
                vel = speed;
            } else if (inertia) {
                // Raising the rate to dt makes the decay independent of frame rate: at 0.135,
                // 13.5% of the speed is left after one second.
                vel *= std::pow(decelerationRate, dt);
                if (std::fabs(vel) < 1) vel = 0;
                pos += vel * dt;
            } else {
                vel = 0;
            }
        }
        // Inertia may have carried the new position past an edge, so it is corrected before being
        // applied.
        if (movementType == MovementType::Clamped) {
            const Vector2 o = CalculateOffset(position - content->anchoredPosition);
            position += o;
        }
        SetContentAnchoredPosition(position);
    }
    // Must come before prevPosition_ is updated below, or the measured speed would be zero. The
    // blend smooths uneven pointer input: with dt 0.02 it moves 20% of the way to the new speed.
    if (dragging_ && inertia && dt > 0) {
        const Vector2 nv = (content->anchoredPosition - prevPosition_) / dt;
        velocity_ = Vector2::Lerp(velocity_, nv, dt * 10);
    }
    Rect cb, vb;
    Bounds(cb, vb);
    if (!(content->anchoredPosition == prevPosition_) || !(cb == prevContentBounds_) || !(vb == prevViewBounds_)) {
        prevPosition_ = content->anchoredPosition;
        prevContentBounds_ = cb;
        prevViewBounds_ = vb;
        // Last: a listener may close the view.
        onValueChanged.Invoke(normalizedPosition());
    }
}

float ScrollRect::horizontalNormalizedPosition() const {
    Rect cb, vb;
    if (!Bounds(cb, vb)) return 0;
    if (cb.width <= vb.width + 1e-4f) return vb.x > cb.x ? 1.0f : 0.0f;
    // 0 when the lower edges meet, 1 when the upper ones do: content 500 wide starting 150 before
    // a view 200 wide gives 150 / 300 = 0.5.
    return (vb.x - cb.x) / (cb.width - vb.width);
}

float ScrollRect::verticalNormalizedPosition() const {
    Rect cb, vb;
    if (!Bounds(cb, vb)) return 0;
    if (cb.height <= vb.height + 1e-4f) return vb.y > cb.y ? 1.0f : 0.0f;
    return (vb.y - cb.y) / (cb.height - vb.height);
}

void ScrollRect::SetNormalized(int axis, float v) {
    Rect cb, vb;
    if (!content || !Bounds(cb, vb)) return;
    const float hidden = axis == 0 ? cb.width - vb.width : cb.height - vb.height;
    // The inverse of the normalized getters: v = 0.5 with 300 hidden puts the content's lower edge
    // 150 before the view's. v is not clamped, and the horizontal and vertical flags are not
    // consulted here.
    const float contentMin = (axis == 0 ? vb.x : vb.y) - v * hidden;
    const float delta = contentMin - (axis == 0 ? cb.x : cb.y);
    Vector2 p = content->anchoredPosition;
    if (axis == 0)
        p.x += delta;
    else
        p.y += delta;
    if (std::fabs(delta) > 0.01f) {
        content->SetAnchoredPosition(p);
        UILayout::Run();
    }
}

}  // namespace engine
