// On every bone of a skin: hands the bone's contacts to its Mushroom.
#pragma once

#include "engine/core/engine.h"
#include "engine/physics/collider2d.h"

namespace zelvint {

class Mushroom;

class MushroomCollision : public engine::Behaviour {
public:
    engine::Ref<Mushroom> mushroom;

    void Initialize(Mushroom* owner);
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;
};

}  // namespace zelvint
