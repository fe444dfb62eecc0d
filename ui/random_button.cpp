/*
 * Ties a button to its mark: a click here can only turn the mark on, and turning it off is left to
 * UnSelect or Initialize. The mark's own active flag is the whole state, so no second flag can
 * disagree with it.
 */
#include "ui/random_button.h"

#include "engine/core/reflection.h"

namespace zelvint {

void RandomButton::Initialize(Action onClick, bool isRandom) {
    engine::Ref<RandomButton> self(this);
    if (button) {
        // Listeners add up: a second Initialize would run both per click.
        if (onClick) button->onClick.AddListener(std::move(onClick));
        button->onClick.AddListener([self] {
            if (self && self->selectObject) self->selectObject->gameObject()->SetActive(true);
        });
    }
    if (selectObject) selectObject->gameObject()->SetActive(isRandom);
}

void RandomButton::UnSelect() {
    if (selectObject) selectObject->gameObject()->SetActive(false);
}

bool RandomButton::IsSelected() const { return selectObject && selectObject->gameObject()->activeSelf(); }

}  // namespace zelvint

ENGINE_REGISTER(
    zelvint::RandomButton, engine::Behaviour,
    .Field("button", &zelvint::RandomButton::button).Field("selectObject", &zelvint::RandomButton::selectObject))
