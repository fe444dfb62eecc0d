/*
 * Ties one skin to the body it hangs from and passes its connected state to the animator; joint
 * and animator are both optional, and a call whose reference is unset does nothing.
 */
#include "game/avatar.h"

#include "engine/core/reflection.h"

namespace zelvint {

void Avatar::Initialize(engine::Rigidbody2D* connectFixedRigidbody) {
    if (fixedJoint) fixedJoint->SetConnectedBody(connectFixedRigidbody);
}

void Avatar::Release() {
    if (fixedJoint) engine::DestroyImmediate(fixedJoint);
    // Cleared so that a second Release or a late Initialize does nothing.
    fixedJoint = nullptr;
}

void Avatar::Connect() {
    if (animator) animator->SetBool("IsConnecting", true);
}

void Avatar::Disconnect() {
    if (animator) animator->SetBool("IsConnecting", false);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::Avatar, engine::Behaviour,
                .Field("fixedJoint", &zelvint::Avatar::fixedJoint)
                    .Field("animator", &zelvint::Avatar::animator)
                    .Field("jointArray", &zelvint::Avatar::jointArray))
