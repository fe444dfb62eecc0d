// Controls: Selectable with colour-tint transitions, Button, Toggle (with groups) and Slider.
#pragma once

#include <memory>

#include "engine/core/event.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace engine {

// Tints for each selection state. UpdateState multiplies the chosen one by colorMultiplier and
// fades to it over fadeDuration, or applies it at once when instant.
struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    // The same grey as pressedColor, told apart by its alpha of about one half.
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

// Base of the controls. Subclasses that override a handler or OnEnable have to call the base
// version, or the pointer flags and the tint go stale.
class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    // UpdateState changes the graphic for ColorTint only.
    enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
    enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    // Interactable, and no canvas group above switches interaction off.
    bool IsInteractable() const;
    SelectionState currentSelectionState() const;
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    void UpdateState(bool instant);

private:
    // The control's own switch, which interactable() returns; IsInteractable() also takes the
    // layout state into account.
    bool interactable_ = true;
    bool pointerInside_ = false, pointerDown_ = false;
    // The state last passed through UpdateState, which skips repeated work when nothing changed.
    // It counts only while shownOnce_ is true; OnDisable resets that to force a repaint.
    SelectionState shown_ = SelectionState::Normal;
    bool shownOnce_ = false;
    bool groupsAllowed_ = true;
    friend struct SelectableAccess;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;
    void OnPointerClick(PointerEventData& e) override;
    // Clicks the button as a tap would (when active and interactable).
    void Press();
};

class ToggleGroup;

// An on/off control that may share a group. It registers in OnEnable and leaves in OnDisable, so a
// disabled toggle does not count as on for the group.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    enum class ToggleTransition { None = 0, Fade = 1 };
    ToggleTransition toggleTransition = ToggleTransition::Fade;
    Ref<Graphic> graphic;  // the check mark
    Ref<ToggleGroup> group;
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool v) { Set(v, true); }
    void SetIsOnWithoutNotify(bool v) { Set(v, false); }
    void OnPointerClick(PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    // The group clears isOn_ and calls ShowGraphic itself when another toggle takes over.
    friend class ToggleGroup;
    void Set(bool v, bool notify);
    void ShowGraphic(bool instant);
    // Starts as on, so setting a new toggle to true changes nothing and raises no event.
    bool isOn_ = true;
};

class ToggleGroup : public Behaviour {
public:
    // When false, the last active toggle that is on cannot be clicked off.
    bool allowSwitchOff = false;
    void NotifyToggleOn(Toggle* t, bool notify = true);
    void RegisterToggle(Toggle* t);
    void UnregisterToggle(Toggle* t);
    bool AnyTogglesOn() const;
    void SetAllTogglesOff(bool notify = true);

private:
    std::vector<Ref<Toggle>> toggles_;
};

// Maps a value to a position along one axis and back. Presses and drags go through UpdateDrag to
// SetNormalizedValue, and so raise onValueChanged.
class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    // The interpolation is unclamped, but Set limits the result: n 1.5 on a range of 0 to 10 gives
    // 15, stored as 10.
    void SetNormalizedValue(float n) { SetValue(Mathf::LerpUnclamped(minValue, maxValue, n)); }

    void OnPointerDown(PointerEventData& e) override;
    // Without the threshold, even a small movement of the pointer counts as a drag.
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void OnDrag(PointerEventData& e) override;
    void OnEnable() override;
    // Redrawn every frame, so direct writes to minValue, maxValue or direction show without a
    // setter.
    void LateUpdate() override { UpdateVisuals(); }

private:
    void Set(float v, bool notify);
    void UpdateDrag(Vector2 screen);
    void UpdateVisuals();
    float value_ = 0;
    // Where the handle was gripped, in its local space; zero when the press landed elsewhere. It
    // is set on press and used until the next one.
    Vector2 offset_{};
};

}  // namespace engine
