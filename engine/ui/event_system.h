// Pointer events for the interface: the hit test that lists every raycast target under a screen
// point (front first), and the dispatch of down, up, enter, exit, click and drag to handlers.
//
// Handlers are components implementing the I…Handler interfaces; an event goes to the first
// object from the hit object up through its ancestors that has a handler for it. Touch rules:
// enter comes with the press, exit with the release; a click needs the release over the object
// that took the press; once a drag starts (past the drag threshold) the press is no click.
#pragma once

#include <vector>

#include "engine/core/object.h"

namespace engine {

class Graphic;

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    int sortingLayer = 0;
    int sortingOrder = 0;
    int depth = 0;  // drawing order inside its canvas
    Vector2 screenPosition;
    bool isValid() const { return gameObject != nullptr; }
};

struct PointerEventData {
    Vector2 position;  // screen pixels, origin bottom-left
    Vector2 delta;
    Vector2 pressPosition;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Ref<GameObject> pointerEnter;
    Ref<GameObject> pointerPress;
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;
    std::vector<Ref<GameObject>> hovered;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    float clickTime = 0;
    int button = 0;
};

struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData&) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData&) = 0;
};
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData&) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData&) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData&) = 0;
};
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData&) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData&) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData&) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData&) = 0;
};

// The hit test alone, usable without an EventSystem: every raycast target under the point,
// front first (canvases by display layer and sort order, then drawing order inside a canvas).
void RaycastAllGraphics(Vector2 screen, std::vector<RaycastResult>& out);

// The first object from go up through its ancestors with a component implementing H.
template <typename H>
GameObject* GetEventHandler(GameObject* go) {
    for (GameObject* g = go; g; g = g->parentObject())
        for (const auto& c : g->components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get());
                dynamic_cast<H*>(c.get()) && (!b || b->isActiveAndEnabled()))
                return g;
    return nullptr;
}
// Calls fn on every enabled component of go implementing H; true when there was one.
template <typename H, typename F>
bool Execute(GameObject* go, F&& fn) {
    if (!go) return false;
    bool any = false;
    std::vector<Ref<Component>> targets;
    for (const auto& c : go->components())
        if (dynamic_cast<H*>(c.get())) targets.emplace_back(c.get());
    for (auto& t : targets) {
        Component* c = t.get();
        if (!c) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
        fn(*dynamic_cast<H*>(c));
        any = true;
    }
    return any;
}
// The handler object, held as a checked handle: the handler may destroy it.
template <typename H, typename F>
Ref<GameObject> ExecuteHierarchy(GameObject* go, F&& fn) {
    Ref<GameObject> target = GetEventHandler<H>(go);
    if (target) Execute<H>(target.get(), fn);
    return target;
}

class EventSystem : public Behaviour {
public:
    float pixelDragThreshold = 10;  // pixels of the reference screen

    // The enabled event system (the first one), or null: then no interface input happens.
    static EventSystem* current();
    void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& out) const;
    bool IsPointerOverGameObject() const;
    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* go) { selected_ = go; }
    const PointerEventData& pointer() const { return pointer_; }

    void Update() override;
    void OnDisable() override;

private:
    void HandleEnterExit(GameObject* newEnter);
    void ReleasePointer();
    PointerEventData pointer_;
    std::vector<RaycastResult> results_;
    Ref<GameObject> selected_;
    Ref<GameObject> over_;  // the front object under the pointer this frame
    bool pressed_ = false;
};

}  // namespace engine
