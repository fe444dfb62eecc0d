/*
 * Turns a bone's physics callbacks into Mushroom calls: a contact tries Connect, and leaving a
 * trigger named with GoalLine calls Goal.
 */
#include "game/mushroom_collision.h"

#include "engine/core/reflection.h"
#include "game/mushroom.h"

namespace zelvint {

void MushroomCollision::Initialize(Mushroom* owner) { mushroom = owner; }

void MushroomCollision::OnCollisionEnter2D(const engine::Collision2D& collision) {
    if (mushroom) mushroom->Connect(transform(), collision);
}

// Fires on leaving the line, not on reaching it; Goal itself ignores repeats.
void MushroomCollision::OnTriggerExit2D(engine::Collider2D& other) {
    if (mushroom && other.gameObject()->name().find("GoalLine") != std::string::npos) mushroom->Goal();
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::MushroomCollision, engine::Behaviour,
                .Field("mushroom", &zelvint::MushroomCollision::mushroom))
