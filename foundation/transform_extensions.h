// Helpers over transforms: component searches through the hierarchy, one-axis setters, and
// removing all children at once.
//
// The searches hand every component they find to func (as T&) and return whether they found
// any. They look at components whatever the active state of their objects.
#pragma once

#include "engine/core/object.h"

namespace zelvint {

class TransformExtensions {
public:
    // The first T on t's own object.
    template <class T, class F>
    static bool FindComponent(const engine::Transform* t, F&& func) {
        if (!t) return false;
        T* c = t->gameObject()->GetComponent<T>();
        if (!c) return false;
        func(*c);
        return true;
    }

    // Every T on t's own object.
    template <class T, class F>
    static bool FindComponents(const engine::Transform* t, F&& func) {
        if (!t) return false;
        bool found = false;
        for (T* c : t->gameObject()->GetComponents<T>()) {
            func(*c);
            found = true;
        }
        return found;
    }

    // The first T of the nearest ancestor that has one (not t itself).
    template <class T, class F>
    static bool FindParentsComponent(const engine::Transform* t, F&& func) {
        for (const engine::Transform* p = t ? t->parent() : nullptr; p; p = p->parent())
            if (FindComponent<T>(p, func)) return true;
        return false;
    }

    // Every T of every descendant, depth first: each child's own T, then its descendants.
    template <class T, class F>
    static bool FindAllChildrensComponent(const engine::Transform* t, F&& func) {
        if (!t) return false;
        bool found = false;
        for (int i = 0; i < t->childCount(); ++i) {
            const engine::Transform* child = t->GetChild(i);
            found |= FindComponents<T>(child, func);
            found |= FindAllChildrensComponent<T>(child, func);
        }
        return found;
    }

    // The first T of the first direct child that has one.
    template <class T, class F>
    static bool FindChildComponent(const engine::Transform* t, F&& func) {
        if (!t) return false;
        for (int i = 0; i < t->childCount(); ++i)
            if (FindComponent<T>(t->GetChild(i), func)) return true;
        return false;
    }

    // The first T of every direct child.
    template <class T, class F>
    static bool FindAllChildComponent(const engine::Transform* t, F&& func) {
        if (!t) return false;
        bool found = false;
        for (int i = 0; i < t->childCount(); ++i) found |= FindComponent<T>(t->GetChild(i), func);
        return found;
    }

    // The direct children first (as FindChildComponent), then each child's subtree the same
    // way; stops at the first hit.
    template <class T, class F>
    static bool FindChildrensComponent(const engine::Transform* t, F&& func) {
        if (FindChildComponent<T>(t, func)) return true;
        if (!t) return false;
        for (int i = 0; i < t->childCount(); ++i)
            if (FindChildrensComponent<T>(t->GetChild(i), func)) return true;
        return false;
    }

    // Destroys the children's objects at once (not at the end of the frame); t has no children
    // when it returns.
    static void DestroyAllChildren(engine::Transform* t);

    // One axis of the world position, local position, world and local rotation (Euler degrees)
    // and local scale; the other axes keep their values. A null transform is ignored.
    static void SetPositionX(engine::Transform* t, float v);
    static void SetPositionY(engine::Transform* t, float v);
    static void SetPositionZ(engine::Transform* t, float v);
    static void AddPositionX(engine::Transform* t, float v);
    static void AddPositionY(engine::Transform* t, float v);
    static void AddPositionZ(engine::Transform* t, float v);
    static void SetLocalPositionX(engine::Transform* t, float v);
    static void SetLocalPositionY(engine::Transform* t, float v);
    static void SetLocalPositionZ(engine::Transform* t, float v);
    static void AddLocalPositionX(engine::Transform* t, float v);
    static void AddLocalPositionY(engine::Transform* t, float v);
    static void AddLocalPositionZ(engine::Transform* t, float v);
    static void SetEulerAnglesX(engine::Transform* t, float v);
    static void SetEulerAnglesY(engine::Transform* t, float v);
    static void SetEulerAnglesZ(engine::Transform* t, float v);
    static void AddEulerAnglesX(engine::Transform* t, float v);
    static void AddEulerAnglesY(engine::Transform* t, float v);
    static void AddEulerAnglesZ(engine::Transform* t, float v);
    static void SetLocalEulerAnglesX(engine::Transform* t, float v);
    static void SetLocalEulerAnglesY(engine::Transform* t, float v);
    static void SetLocalEulerAnglesZ(engine::Transform* t, float v);
    static void AddLocalEulerAnglesX(engine::Transform* t, float v);
    static void AddLocalEulerAnglesY(engine::Transform* t, float v);
    static void AddLocalEulerAnglesZ(engine::Transform* t, float v);
    static void SetLocalScaleX(engine::Transform* t, float v);
    static void SetLocalScaleY(engine::Transform* t, float v);
    static void SetLocalScaleZ(engine::Transform* t, float v);
    static void MulLocalScaleX(engine::Transform* t, float v);
    static void MulLocalScaleY(engine::Transform* t, float v);
    static void MulLocalScaleZ(engine::Transform* t, float v);
};

}  // namespace zelvint
