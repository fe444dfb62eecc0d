// What the physics world's files (the world, its joints, its contacts) share; not part of the
// engine's interface.
#pragma once

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/type_info.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/joint2d.h"

namespace engine::physics_internal {

constexpr float kRad = Mathf::Deg2Rad;
constexpr float kDeg = Mathf::Rad2Deg;
constexpr float kFreeLength = 1e6f;  // a spring's length bound that never binds

// Finite and inside the range Box2D's float broad-phase can hold.
inline bool Finite(float v) { return std::isfinite(v) && std::fabs(v) < 1e7f; }
inline b2Vec2 ToB2(Vector2 v) { return {v.x, v.y}; }
inline Vector2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

inline Collider2D* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

template <typename T>
inline void EraseValue(std::vector<T*>& v, const T* x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) v.erase(it);
}

// Whether any behaviour but the physics components themselves sits on the object to hear a
// callback (enabled or not: delivery checks that): stays of pairs nobody listens to are not
// worth making.
inline bool HasListener(const GameObject* go) {
    static const TypeInfo* colliderType = TypeRegistry::Find(std::type_index(typeid(Collider2D)));
    static const TypeInfo* jointType = TypeRegistry::Find(std::type_index(typeid(Joint2D)));
    for (const auto& comp : go->components()) {
        const Component* k = comp.get();
        if (!k->isBehaviour()) continue;
        const TypeInfo* t = k->typeInfo();
        if (t && (t->IsA(colliderType) || t->IsA(jointType))) continue;
        return true;
    }
    return false;
}

// Changes whenever a component is added to or removed from the object: ids only grow, so the
// last component's id and the count together tell.
inline uint64_t ComponentsKey(const GameObject* go) {
    const auto& list = go->components();
    return (static_cast<uint64_t>(list.size()) << 32) | static_cast<uint32_t>(list.back()->GetInstanceID());
}

inline std::string PathOf(const Component* c) { return c->gameObject() ? c->gameObject()->path() : std::string("?"); }

}  // namespace engine::physics_internal
