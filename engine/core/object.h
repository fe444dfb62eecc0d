// Scene objects and their components: GameObject, Transform, Component, Behaviour, and Ref<T>.
//
// Ownership: a Scene owns its root objects, an object owns its components and its children.
// Game code never owns engine objects; it keeps Ref<T> handles, which read as null from the
// moment the object is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Object;
class GameObject;
class Transform;
class Component;
class Behaviour;
class Scene;
class Collider2D;
struct Collision2D;
struct TypeInfo;
struct MethodArg;
class RoutineHandle;
class Routine;

// Shared between an object and every Ref to it; cleared when the object is destroyed.
struct ObjectToken {
    Object* object = nullptr;
    bool alive = true;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return id_; }
    bool IsAlive() const { return token_->alive; }
    const std::shared_ptr<ObjectToken>& token() const { return token_; }
    virtual const std::string& name() const = 0;

protected:
    void MarkDead() { token_->alive = false; }

private:
    friend class Runtime;
    std::shared_ptr<ObjectToken> token_;
    int id_;
};

// A weak, checked handle to an engine object.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}                                    // NOLINT
    Ref(T* p) : token_(p ? p->token() : nullptr), ptr_(p) {}  // NOLINT
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}  // NOLINT

    T* get() const { return (token_ && token_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }
    template <typename U>
    bool operator==(const Ref<U>& o) const {
        return get() == o.get();
    }

    template <typename U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }
    void Reset() {
        token_.reset();
        ptr_ = nullptr;
    }

private:
    std::shared_ptr<ObjectToken> token_;
    T* ptr_ = nullptr;
};

// The per-frame hooks the frame loop calls from lists of the components that override them.
enum class Hook : int { Update = 0, FixedUpdate = 1, LateUpdate = 2, OnGUI = 3 };
constexpr int kHookCount = 4;

// Bits telling the frame loop which per-frame hooks a component type overrides (bit n is Hook n).
enum HookBits : uint32_t {
    kHookUpdate = 1u << static_cast<int>(Hook::Update),
    kHookFixedUpdate = 1u << static_cast<int>(Hook::FixedUpdate),
    kHookLateUpdate = 1u << static_cast<int>(Hook::LateUpdate),
    kHookOnGUI = 1u << static_cast<int>(Hook::OnGUI),
};

class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const override;
    const TypeInfo* typeInfo() const { return type_; }

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;

    // Scene-file loading and component code can tell Behaviours apart cheaply.
    virtual bool isBehaviour() const { return false; }
    // Called by the engine when the component's object becomes active/inactive in the hierarchy
    // or the component is enabled/disabled; engine modules (physics, audio…) use it to add or
    // remove their backend objects. Game code uses OnEnable/OnDisable instead.
    virtual void OnEngineActivate() {}
    virtual void OnEngineDeactivate() {}
    // Called once right before the component's memory goes (after OnDestroy).
    virtual void OnEngineDestroy() {}

    // Collision and trigger hooks are on Component so that engine modules can deliver them to any
    // component; Behaviour exposes them to game code.
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnCollisionStay2D(const Collision2D&) {}
    virtual void OnCollisionExit2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnTriggerStay2D(Collider2D&) {}
    virtual void OnTriggerExit2D(Collider2D&) {}

    // True while the component takes part in the frame: its object is active in the hierarchy and,
    // for behaviours, it is enabled.
    bool isActiveAndEnabled() const { return activeAndEnabled_; }

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Runtime;
    friend class Behaviour;
    GameObject* gameObject_ = nullptr;
    const TypeInfo* type_ = nullptr;
    uint32_t hooks_ = 0;
    int slot_[kHookCount] = {-1, -1, -1, -1};  // positions in the per-hook lists, by Hook
    bool awakened_ = false;
    bool started_ = false;
    bool everEnabled_ = false;
    bool activeAndEnabled_ = false;
    bool startPending_ = false;
};

// A component with an enabled flag and the script hooks.
class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isBehaviour() const override { return true; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}
    virtual void OnGUI() {}

    // Routines owned by this behaviour (see engine/core/routine.h).
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

private:
    friend class Runtime;
    bool enabled_ = true;
};

class Transform : public Component {
public:
    Transform* parent() const { return parent_; }
    // Sets the parent; with worldPositionStays the world pose is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const;
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Finds a descendant by a slash-separated path of child names ("Canvas/Button").
    Transform* Find(const std::string& path) const;
    bool IsChildOf(const Transform* other) const;
    void DetachChildren();

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p);
    // Normalised to [0, 360), as read back from a rotation.
    Vector3 localEulerAngles() const;
    void SetLocalEulerAngles(Vector3 e);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s);

    Vector3 position() const;
    void SetPosition(Vector3 p);
    Vector3 eulerAngles() const;
    void SetEulerAngles(Vector3 e);
    // The 2D angle (z rotation) in degrees, world.
    float rotationZ() const { return eulerAngles().z; }
    Vector3 lossyScale() const;
    void SetPositionAndRotation(Vector3 p, float zDegrees);

    Vector3 right() const;
    Vector3 up() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const;  // rotation only
    Vector3 InverseTransformDirection(Vector3 world) const;
    Vector3 TransformVector(Vector3 local) const;  // rotation and scale
    void Translate(Vector3 delta, bool worldSpace = false);
    void Rotate(float zDegrees);

    // Changes whenever this transform or an ancestor changes; lets backends cache poses.
    uint64_t version() const {
        worldMatrix();
        return version_;
    }

    // 2D affine world matrix: x' = a*x + b*y + tx, y' = c*x + d*y + ty.
    struct Affine {
        float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, tz = 0;
        float angle = 0;               // degrees, sum of the chain's z rotations
        float sx = 1, sy = 1, sz = 1;  // product of the chain's local scales
    };
    const Affine& worldMatrix() const;

    virtual bool isRectTransform() const { return false; }

protected:
    void MarkDirty();

private:
    friend class GameObject;
    friend class Runtime;
    friend class SceneLoader;
    Transform* parent_ = nullptr;  // children live in GameObject::children(), in sibling order
    Vector3 localPosition_{0, 0, 0};
    Vector3 localEuler_{0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    mutable Affine world_{};
    mutable bool dirty_ = true;
    mutable uint64_t version_ = 1;
};

// A transform with the layout data of interface elements. Layout itself is the interface
// module's job; the core only stores the values.
class RectTransform : public Transform {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};
    bool isRectTransform() const override { return true; }
    // Set by the interface layout: the rectangle in the parent's space, and in screen pixels.
    Rect rect{};
    Rect screenRect{};

    void SetAnchoredPosition(Vector2 p) {
        anchoredPosition = p;
        MarkDirty();
    }
    void SetSizeDelta(Vector2 s) {
        sizeDelta = s;
        MarkDirty();
    }
};

class GameObject : public Object {
public:
    // Creates an object at run time, under the parent or as a root of the active scene.
    static GameObject* Create(const std::string& name, Transform* parent = nullptr, bool rectTransform = false);
    ~GameObject() override;

    const std::string& name() const override { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    Transform* transform() const { return transform_; }
    Scene* scene() const;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(const std::string& t) const { return tag_ == t; }

    template <typename T>
    T* AddComponent();
    // Adds a component by registered type name; null (with an error logged) for unknown names.
    Component* AddComponent(const std::string& typeName);

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;
    // By registered type name (and its subtypes).
    Component* GetComponent(const std::string& typeName) const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    GameObject* parentObject() const { return parent_; }

    // Calls the named method on every component of this object that has it ("send message").
    // Returns how many components received it.
    int SendMessage(const std::string& method, const MethodArg& arg) const;
    int SendMessage(const std::string& method) const;

    // The path of names from the scene root ("Canvas/Dialog/Button").
    std::string path() const;

private:
    friend class Runtime;
    friend class Transform;
    friend class SceneLoader;
    friend void DontDestroyOnLoad(GameObject*);
    explicit GameObject(std::string name, bool rectTransform);
    Component* AddComponentImpl(std::unique_ptr<Component> c, const TypeInfo* type, uint32_t hooks);

    std::string name_;
    std::string tag_ = "Untagged";
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;  // [0] is the transform
    std::vector<std::unique_ptr<GameObject>> children_;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;  // for roots; children ask their root
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    bool constructing_ = false;         // inside a scene/template load: hooks wait until the tree is ready
    const void* sourceJson_ = nullptr;  // the file node it was loaded from, for cloning
    std::shared_ptr<const void> sourceOwner_;
};

// Destroys at the end of the current frame's update phase / at once.
void Destroy(Object* obj);
void DestroyImmediate(Object* obj);
template <typename T>
void Destroy(const Ref<T>& r) {
    Destroy(static_cast<Object*>(r.get()));
}
template <typename T>
void DestroyImmediate(const Ref<T>& r) {
    DestroyImmediate(static_cast<Object*>(r.get()));
}
// Moves a root object (or the root of the given object) into the scene that survives loads.
void DontDestroyOnLoad(GameObject* obj);

// The first active component of type T over all loaded scenes, or null.
template <typename T>
T* FindObjectOfType(bool includeInactive = false);
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

// ---- Hook detection -----------------------------------------------------------------------
template <typename T>
constexpr uint32_t HookMaskOf() {
    uint32_t m = 0;
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) m |= kHookUpdate;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>) m |= kHookFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>) m |= kHookLateUpdate;
        if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (Behaviour::*)()>) m |= kHookOnGUI;
    }
    return m;
}

const TypeInfo* TypeInfoFor(const std::type_info& t);

// ---- Template definitions -------------------------------------------------------------------
template <typename T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    static_assert(!std::is_same_v<T, Transform>, "every object has its transform already");
    auto c = std::make_unique<T>();
    T* raw = c.get();
    AddComponentImpl(std::move(c), TypeInfoFor(typeid(T)), HookMaskOf<T>());
    return raw;
}

template <typename T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

namespace detail {
template <typename T>
void CollectInChildren(const GameObject* go, bool includeInactive, std::vector<T*>& out, bool firstOnly) {
    if (!includeInactive && !go->activeInHierarchy()) return;
    for (const auto& c : go->components()) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (const auto& ch : go->children()) {
        CollectInChildren<T>(ch.get(), includeInactive, out, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}
}  // namespace detail

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    detail::CollectInChildren<T>(this, includeInactive, out, true);
    return out.empty() ? nullptr : out.front();
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    detail::CollectInChildren<T>(this, includeInactive, out, false);
    return out;
}

template <typename T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parentObject())
        if (T* t = g->GetComponent<T>()) return t;
    return nullptr;
}

template <typename T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <typename T>
std::vector<T*> Component::GetComponents() const {
    return gameObject_->GetComponents<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool inc) const {
    return gameObject_->GetComponentInChildren<T>(inc);
}
template <typename T>
std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
    return gameObject_->GetComponentsInChildren<T>(inc);
}
template <typename T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

// Root objects of every loaded scene (the persistent scene included), in load order.
std::vector<GameObject*> AllRootObjects();

template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (GameObject* root : AllRootObjects()) {
        std::vector<T*> part;
        detail::CollectInChildren<T>(root, includeInactive, part, false);
        for (T* t : part) {
            if (!includeInactive) {
                if (auto* b = dynamic_cast<Behaviour*>(static_cast<Component*>(t)); b && !b->enabled()) continue;
            }
            out.push_back(t);
        }
    }
    return out;
}

template <typename T>
T* FindObjectOfType(bool includeInactive) {
    for (GameObject* root : AllRootObjects()) {
        std::vector<T*> part;
        detail::CollectInChildren<T>(root, includeInactive, part, false);
        for (T* t : part) {
            if (!includeInactive) {
                if (auto* b = dynamic_cast<Behaviour*>(static_cast<Component*>(t)); b && !b->enabled()) continue;
            }
            return t;
        }
    }
    return nullptr;
}

}  // namespace engine
