/*
 * Implements the controls that react to a pointer: a base that tints a graphic by state, and a
 * button, a toggle with its group, and a slider built on it. Pointer events set flags in the base,
 * and UpdateState derives one state from them and fades the graphic to the matching color. Toggle
 * and slider changes pass through a Set method that stores the value and refreshes the visuals
 * before it notifies listeners. A toggle joins its group while enabled, and the group switches the
 * others off when one comes on.
 */
#include "engine/ui/selectable.h"

#include <algorithm>

#include "engine/core/reflection.h"

namespace engine {

// In the registrations below, interactable goes through SetInteractable rather than being a plain
// field, so setting it also drops a held press and refreshes the tint.
ENGINE_REGISTER_STRUCT(ColorBlock, .Field("normalColor", &ColorBlock::normalColor)
                                       .Field("highlightedColor", &ColorBlock::highlightedColor)
                                       .Field("pressedColor", &ColorBlock::pressedColor)
                                       .Field("selectedColor", &ColorBlock::selectedColor)
                                       .Field("disabledColor", &ColorBlock::disabledColor)
                                       .Field("colorMultiplier", &ColorBlock::colorMultiplier)
                                       .Field("fadeDuration", &ColorBlock::fadeDuration))

ENGINE_REGISTER(Selectable, Behaviour,
                .Field("transition", &Selectable::transition)
                    .Field("colors", &Selectable::colors)
                    .Field("targetGraphic", &Selectable::targetGraphic)
                    .Property("interactable", &Selectable::SetInteractable))

ENGINE_REGISTER(Button, Selectable, .Field("onClick", &Button::onClick).Method("Press", &Button::Press))

ENGINE_REGISTER(Toggle, Selectable,
                .Field("toggleTransition", &Toggle::toggleTransition)
                    .Field("graphic", &Toggle::graphic)
                    .Field("group", &Toggle::group)
                    .Field("onValueChanged", &Toggle::onValueChanged)
                    .Property("isOn", &Toggle::SetIsOnWithoutNotify))

ENGINE_REGISTER(ToggleGroup, Behaviour, .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff))

ENGINE_REGISTER(Slider, Selectable,
                .Field("fillRect", &Slider::fillRect)
                    .Field("handleRect", &Slider::handleRect)
                    .Field("direction", &Slider::direction)
                    .Field("minValue", &Slider::minValue)
                    .Field("maxValue", &Slider::maxValue)
                    .Field("wholeNumbers", &Slider::wholeNumbers)
                    .Field("onValueChanged", &Slider::onValueChanged)
                    .Property("value", &Slider::SetValueWithoutNotify))

// ---- Selectable ---------------------------------------------------------------------------

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

// Applied without a fade, so the control appears in its proper color at once.
void Selectable::OnEnable() { UpdateState(true); }

// Forgets the pointer, since the flags would be stale on the next enable, and takes the tint off
// the graphic by fading to white in no time. Clearing shownOnce_ makes the next UpdateState apply
// its color even if the state is the same.
void Selectable::OnDisable() {
    pointerDown_ = pointerInside_ = false;
    if (transition == Transition::ColorTint && targetGraphic)
        targetGraphic->CrossFadeColor(Color::white(), 0, true, true);
    shownOnce_ = false;
}

void Selectable::SetInteractable(bool v) {
    if (interactable_ == v) return;
    interactable_ = v;
    // Otherwise a press held at this moment would show again as Pressed once the control is
    // interactable.
    if (!v) pointerDown_ = false;
    if (gameObject() && gameObject()->activeInHierarchy()) UpdateState(false);
}

// The control's own flag and the state that layout computed for its rectangle must both allow it.
// Without a layout state, the own flag decides alone.
bool Selectable::IsInteractable() const {
    if (!interactable_) return false;
    if (auto* rt = dynamic_cast<const RectTransform*>(transform()))
        if (const UIElementState* s = UILayout::StateOf(rt)) return s->interactable;
    return true;
}

// The order of the tests sets the priority: Disabled hides the pointer flags. A press whose
// pointer has slid off the control shows as Normal, and sliding back shows Pressed again.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
    if (pointerInside_ && !pointerDown_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::UpdateState(bool instant) {
    const SelectionState st = currentSelectionState();
    // Repeated events in the same state must not restart a fade; an instant call always goes
    // through.
    if (shownOnce_ && st == shown_ && !instant) return;
    shown_ = st;
    shownOnce_ = true;
    if (transition != Transition::ColorTint || !targetGraphic) return;
    Color c = colors.normalColor;
    switch (st) {
        case SelectionState::Highlighted: c = colors.highlightedColor; break;
        case SelectionState::Pressed: c = colors.pressedColor; break;
        case SelectionState::Selected: c = colors.selectedColor; break;
        case SelectionState::Disabled: c = colors.disabledColor; break;
        case SelectionState::Normal: break;
    }
    targetGraphic->CrossFadeColor(c * colors.colorMultiplier, instant ? 0 : colors.fadeDuration, true, true);
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pointerDown_ = true;
    UpdateState(false);
}

// Not guarded by IsInteractable, so a control disabled in mid-press still releases the press.
void Selectable::OnPointerUp(PointerEventData&) {
    pointerDown_ = false;
    UpdateState(false);
}

// Tracked even while disabled, so the highlight is right as soon as the control becomes
// interactable.
void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    UpdateState(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    UpdateState(false);
}

// ---- Button -------------------------------------------------------------------------------

void Button::OnPointerClick(PointerEventData&) { Press(); }

// Clicks and the registered "Press" method share this check, so a disabled button ignores both.
void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

// ---- Toggle -------------------------------------------------------------------------------

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (group) group->RegisterToggle(this);
    ShowGraphic(true);
}

void Toggle::OnDisable() {
    if (group) group->UnregisterToggle(this);
    Selectable::OnDisable();
}

void Toggle::Start() {
    // Settles a group in which several toggles begin on, without notifying. The first registered
    // toggle to start switches the others off, and their own Start then finds isOn_ false and
    // skips this.
    if (group && isOn_) group->NotifyToggleOn(this, false);
    ShowGraphic(true);
}

// The flag is changed before the group is asked, because the group's answer depends on it. When a
// toggle comes on, the others go off and notify first, and this one's event follows.
void Toggle::Set(bool v, bool notify) {
    if (isOn_ == v) return;
    isOn_ = v;
    if (group && isActiveAndEnabled()) {
        // Take the only lit toggle of a group that may not be empty: switching it off leaves
        // AnyTogglesOn false, so the flag goes back to true and neither graphic nor listeners hear
        // of it.
        if (isOn_)
            group->NotifyToggleOn(this, notify);
        else if (!group->allowSwitchOff && !group->AnyTogglesOn()) {
            // A group that may not be empty keeps this one on.
            isOn_ = true;
            return;
        }
    }
    // An inactive toggle jumps to its final alpha instead of fading.
    ShowGraphic(!isActiveAndEnabled());
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowGraphic(bool instant) {
    if (!graphic) return;
    const bool fade = toggleTransition == ToggleTransition::Fade && !instant;
    graphic->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, fade ? 0.1f : 0.0f, true);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void ToggleGroup::RegisterToggle(Toggle* t) {
    // Entries whose toggle is gone are dropped here, and the search below keeps a toggle from
    // being listed twice.
    std::erase_if(toggles_, [](const Ref<Toggle>& r) { return !r; });
    for (auto& r : toggles_)
        if (r.get() == t) return;
    toggles_.emplace_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
    std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return !r || r.get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* on, bool notify) {
    // Walks a copy, because a listener may disable a toggle, which removes it from toggles_ during
    // the loop.
    for (auto& r : std::vector<Ref<Toggle>>(toggles_)) {
        Toggle* t = r.get();
        if (!t || t == on || !t->isOn_) continue;
        t->isOn_ = false;
        t->ShowGraphic(false);
        if (notify) t->onValueChanged.Invoke(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](const Ref<Toggle>& r) { return r && r->isOn(); });
}

// Lifts the rule against an empty group for the duration of the loop, since Set would otherwise
// turn the last toggle back on. Afterwards the group can be empty even though allowSwitchOff is
// false again.
void ToggleGroup::SetAllTogglesOff(bool notify) {
    const bool old = allowSwitchOff;
    allowSwitchOff = true;
    for (auto& r : std::vector<Ref<Toggle>>(toggles_))
        if (Toggle* t = r.get()) t->Set(false, notify);
    allowSwitchOff = old;
}

// ---- Slider -------------------------------------------------------------------------------

float Slider::normalizedValue() const {
    // An empty range has no meaningful fraction, so it reads as 0.
    if (Mathf::Approximately(minValue, maxValue)) return 0;
    return Mathf::InverseLerp(minValue, maxValue, value_);
}

void Slider::Set(float v, bool notify) {
    // Sorting the limits lets minValue be larger than maxValue. In a range of 0 to 10, 12 becomes
    // 10, and with wholeNumbers 3.6 becomes 4.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    float nv = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers) nv = std::round(nv);
    if (value_ == nv) return;
    value_ = nv;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    Set(value_, false);
    // Needed although Set was just called, because Set returns early when the value is already
    // valid.
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    const bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    if (RectTransform* f = fillRect.get()) {
        Vector2 mn{0, 0}, mx{1, 1};
        if (axis == 0) {
            if (reverse)
                mn.x = 1 - n;
            else
                mx.x = n;
        } else {
            if (reverse)
                mn.y = 1 - n;
            else
                mx.y = n;
        }
        f->anchorMin = mn;
        f->anchorMax = mx;
    }
    if (RectTransform* h = handleRect.get()) {
        const float p = reverse ? 1 - n : n;
        Vector2 mn = h->anchorMin, mx = h->anchorMax;
        if (axis == 0) {
            mn.x = mx.x = p;
            mn.y = 0;
            mx.y = 1;
        } else {
            mn.y = mx.y = p;
            mn.x = 0;
            mx.x = 1;
        }
        h->anchorMin = mn;
        h->anchorMax = mx;
    }
}

void Slider::UpdateDrag(Vector2 screen) {
    // The value follows the pointer along the area the handle (or fill) moves in.
    RectTransform* area = handleRect ? dynamic_cast<RectTransform*>(handleRect->transform()->parent())
                          : fillRect ? dynamic_cast<RectTransform*>(fillRect->transform()->parent())
                                     : nullptr;
    if (!area) area = dynamic_cast<RectTransform*>(transform());
    Vector2 local;
    if (!area || !RectTransformUtility::ScreenPointToLocalPointInRectangle(area, screen, local)) return;
    // Takes off the point where the handle was grabbed, so the handle does not jump to center on
    // the pointer.
    local -= offset_;
    const Rect& r = area->rect;
    const int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    // In an area 200 wide starting at -100, a local x of 50 gives 150 / 200 = 0.75, which becomes
    // 0.25 for RightToLeft.
    float n =
        axis == 0 ? (r.width > 0 ? (local.x - r.x) / r.width : 0) : (r.height > 0 ? (local.y - r.y) / r.height : 0);
    n = Mathf::Clamp01(n);
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) n = 1 - n;
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return;
    // Cleared on each press, so an earlier grab of the handle does not shift a press elsewhere.
    offset_ = {};
    // Grabbing the handle keeps it where the finger took it; elsewhere the value jumps there.
    if (handleRect && RectTransformUtility::RectangleContainsScreenPoint(handleRect.get(), e.position)) {
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(handleRect.get(), e.position, local))
            offset_ = local;
    } else {
        UpdateDrag(e.position);
    }
}

void Slider::OnDrag(PointerEventData& e) {
    if (!IsInteractable()) return;
    UpdateDrag(e.position);
}

}  // namespace engine
