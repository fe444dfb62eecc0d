// The goal line object and the result dish root.
#pragma once

#include "engine/core/engine.h"

namespace zelvint {

class Goal : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> goal;
    float GoalPositionX() const { return goal ? goal->position().x : transform()->position().x; }
};

class ResultFood : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> resultPivot;
    engine::Vector3 ResultPosition() const { return resultPivot ? resultPivot->position() : transform()->position(); }
};

}  // namespace zelvint
