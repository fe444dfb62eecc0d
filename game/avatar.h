// One character skin: its chain of bones from head to tail, the joint that holds it on the title,
// and its optional animation controller.
#pragma once

#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/physics/joint2d.h"
#include "engine/physics/rigidbody2d.h"

namespace zelvint {

class Avatar : public engine::Behaviour {
public:
    engine::Ref<engine::AnchoredJoint2D> fixedJoint;
    engine::Ref<engine::Animator> animator;
    std::vector<engine::Ref<engine::Rigidbody2D>> jointArray;

    const std::vector<engine::Ref<engine::Rigidbody2D>>& JointArray() const { return jointArray; }
    int JointCount() const { return static_cast<int>(jointArray.size()); }
    engine::Rigidbody2D* JointHead() const { return jointArray.empty() ? nullptr : jointArray.front().get(); }
    engine::Rigidbody2D* JointTail() const { return jointArray.empty() ? nullptr : jointArray.back().get(); }
    engine::Rigidbody2D* CenterJoint() const {
        return jointArray.empty() ? nullptr : jointArray[jointArray.size() / 2].get();
    }
    engine::Transform* CenterJointTransform() const {
        auto* c = CenterJoint();
        return c ? c->transform() : nullptr;
    }

    void Initialize(engine::Rigidbody2D* connectFixedRigidbody);
    void Release();
    void Connect();
    void Disconnect();
};

}  // namespace zelvint
