/*
 * Forwards a trigger name to an animator and a sound path to the sound manager, both reachable by
 * name through the registration below.
 */
#include "game/event_relay.h"

#include "engine/core/reflection.h"
#include "game/sound.h"

namespace zelvint {

void EventRelay::SetTrigger(const std::string& trigger) {
    // A wired animator wins; without one the object's own is looked up.
    engine::Animator* a = animator ? animator.get() : GetComponent<engine::Animator>();
    if (a) a->SetTrigger(trigger);
}

void EventRelay::PlaySE(const std::string& path) { GameSound::PlaySE(path); }

}  // namespace zelvint

ENGINE_REGISTER(zelvint::EventRelay, engine::Behaviour,
                .Field("animator", &zelvint::EventRelay::animator)
                    .Method("SetTrigger", &zelvint::EventRelay::SetTrigger)
                    .Method("PlaySE", &zelvint::EventRelay::PlaySE))
