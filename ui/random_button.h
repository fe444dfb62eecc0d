// The random-wearing button of the skin collection: a button with an "on" mark that shows while
// a random skin is worn.
#pragma once

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "foundation/action_extensions.h"

namespace zelvint {

class RandomButton : public engine::Behaviour {
public:
    // A click runs onClick, then shows the mark; the mark starts shown exactly when isRandom.
    void Initialize(Action onClick, bool isRandom);
    void UnSelect();
    bool IsSelected() const;

    engine::Ref<engine::Button> button;
    engine::Ref<engine::Image> selectObject;
};

}  // namespace zelvint
