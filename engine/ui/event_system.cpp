/*
 * Turns mouse button 0 into down, up, enter, exit, click and drag calls on components of interface
 * objects. While the button is in use, Update runs the hit test, keeps the front object in over_
 * and drives one press at a time; pressed_ marks the span from press to release. ReleasePointer is
 * the single way a press ends, whether by the button, disabled input or a disabled component, and
 * it resets the shared pointer_ state. Handlers run in the middle of these steps and may destroy
 * objects, so targets are held as Ref handles and read again afterwards.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/reflection.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/render/renderers.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

// Walks the hierarchy depth first and adds at most one result per object, for its first enabled
// raycast target that the point hits. Each early return drops the whole subtree, while a miss on
// the object's own graphic still lets its children be tested, since they may lie outside its
// rectangle.
void CollectGraphics(GameObject* go, Canvas* canvas, Vector2 screen, std::vector<RaycastResult>& out) {
    if (!go->activeInHierarchy()) return;
    auto* rt = dynamic_cast<RectTransform*>(go->transform());
    const UIElementState* st = rt ? UILayout::StateOf(rt) : nullptr;
    if (!st) return;
    if (st->canvas != canvas) return;  // a nested canvas sorted on its own
    if (!st->blocksRaycasts) return;   // a group that lets input through covers its subtree
    if (st->hasClip && !st->clip.Contains(screen)) {
        // Clipped away here; children share the clip, so none of them can be hit either.
        return;
    }
    for (const auto& c : go->components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->isActiveAndEnabled() || !g->raycastTarget) continue;
        if (!g->Raycast(screen)) continue;
        RaycastResult r;
        r.gameObject = go;
        r.graphic = g;
        r.sortingLayer = SortingLayer::GetLayerValueFromName(canvas->sortingLayerName);
        r.sortingOrder = canvas->sortingOrder;
        r.depth = st->order;
        r.screenPosition = screen;
        out.push_back(r);
        break;
    }
    for (const auto& ch : go->children()) CollectGraphics(ch.get(), canvas, screen, out);
}

}  // namespace

ENGINE_REGISTER(EventSystem, Behaviour, .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold))

void RaycastAllGraphics(Vector2 screen, std::vector<RaycastResult>& out) {
    out.clear();
    // Layout has to run before the clips, rectangles and drawing order are read from its state.
    UILayout::Run();
    const auto canvases = Canvas::ActiveCanvases();
    // Front first: the last drawn canvas, and inside a canvas the last drawn element.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* c = *it;
        if (c->renderMode == RenderMode::WorldSpace) continue;
        // Only the part added by this canvas is sorted, because depths of different canvases
        // cannot be compared.
        const size_t start = out.size();
        CollectGraphics(c->gameObject(), c, screen, out);
        std::stable_sort(out.begin() + static_cast<long>(start), out.end(),
                         [](const RaycastResult& a, const RaycastResult& b) { return a.depth > b.depth; });
    }
}

EventSystem* EventSystem::current() { return FindObjectOfType<EventSystem>(); }

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& out) const {
    RaycastAllGraphics(data.position, out);
}

// Makes its own hit test instead of reading over_, which Update leaves stale while no button is in
// use.
bool EventSystem::IsPointerOverGameObject() const {
    std::vector<RaycastResult> r;
    RaycastAllGraphics(Vector2(Input::mousePosition()), r);
    return !r.empty();
}

// Moving from a button to a label in the same panel gives exit on the button and enter on the
// label; the panel and its ancestors get neither. With null there is no common ancestor, so the
// old chain gets its exits up to the root.
void EventSystem::HandleEnterExit(GameObject* newEnter) {
    GameObject* old = pointer_.pointerEnter.get();
    if (old == newEnter) return;
    // Exit the objects no longer under the pointer (up to the common ancestor), enter the new.
    // Handlers may destroy objects at once, so the chains are held as checked handles.
    GameObject* common = nullptr;
    for (GameObject* a = old; a && !common; a = a->parentObject())
        for (GameObject* b = newEnter; b; b = b->parentObject())
            if (a == b) {
                common = a;
                break;
            }
    std::vector<Ref<GameObject>> exits, enters;
    for (GameObject* a = old; a && a != common; a = a->parentObject()) exits.emplace_back(a);
    for (GameObject* b = newEnter; b && b != common; b = b->parentObject()) enters.emplace_back(b);
    pointer_.pointerEnter = newEnter;
    for (auto& r : exits) {
        if (GameObject* a = r.get())
            Execute<IPointerExitHandler>(a, [&](IPointerExitHandler& h) { h.OnPointerExit(pointer_); });
        std::erase_if(pointer_.hovered, [&r](const Ref<GameObject>& h) { return !h || h == r; });
    }
    for (auto& r : enters) {
        if (GameObject* b = r.get()) {
            Execute<IPointerEnterHandler>(b, [&](IPointerEnterHandler& h) { h.OnPointerEnter(pointer_); });
            pointer_.hovered.push_back(r);
        }
    }
}

// The order matters: up, click and end of drag run while pointer_ still holds the press data, and
// only then come the clearing and the exits. The press is copied to a local handle and tested
// again before the click, in case the up handler destroyed it.
void EventSystem::ReleasePointer() {
    const Ref<GameObject> press = pointer_.pointerPress;
    if (press) Execute<IPointerUpHandler>(press.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(pointer_); });
    GameObject* over = over_.get();
    // Looked up through the ancestors, so a release over a button's child label can still click
    // the button.
    GameObject* clickHandler = over ? GetEventHandler<IPointerClickHandler>(over) : nullptr;
    if (press && pointer_.eligibleForClick && press.get() == clickHandler)
        Execute<IPointerClickHandler>(press.get(), [&](IPointerClickHandler& h) { h.OnPointerClick(pointer_); });
    if (GameObject* drag = pointer_.pointerDrag.get(); drag && pointer_.dragging)
        Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(pointer_); });
    pointer_.eligibleForClick = false;
    pointer_.pointerPress = nullptr;
    pointer_.rawPointerPress = nullptr;
    pointer_.pointerDrag = nullptr;
    pointer_.dragging = false;
    // A finger that lifts leaves whatever it was over.
    HandleEnterExit(nullptr);
    pressed_ = false;
}

void EventSystem::OnDisable() {
    if (pressed_) ReleasePointer();
}

void EventSystem::Update() {
    if (!Input::enabled()) {
        if (pressed_) ReleasePointer();
        return;
    }
    const Vector2 pos = Vector2(Input::mousePosition());
    const bool down = Input::GetMouseButtonDown(0), held = Input::GetMouseButton(0), up = Input::GetMouseButtonUp(0);
    if (!down && !held && !up && !pressed_) return;
    pointer_.delta = pos - pointer_.position;
    pointer_.position = pos;
    RaycastAll(pointer_, results_);
    pointer_.pointerCurrentRaycast = results_.empty() ? RaycastResult{} : results_.front();
    over_ = pointer_.pointerCurrentRaycast.gameObject;
    GameObject* over = over_.get();

    if (down && !pressed_) {
        pressed_ = true;
        // The stored position may date from an earlier touch, so the difference would be a false
        // jump.
        pointer_.delta = {};
        pointer_.pressPosition = pos;
        pointer_.pointerPressRaycast = pointer_.pointerCurrentRaycast;
        pointer_.eligibleForClick = true;
        pointer_.dragging = false;
        pointer_.useDragThreshold = true;
        HandleEnterExit(over);
        // Enter handlers may have destroyed the object, in which case over_ now gives null.
        over = over_.get();
        Ref<GameObject> press = over ? ExecuteHierarchy<IPointerDownHandler>(
                                           over, [&](IPointerDownHandler& h) { h.OnPointerDown(pointer_); })
                                     : Ref<GameObject>();
        over = over_.get();
        // An object with only a click handler has to take the press too, or ReleasePointer would
        // have nothing to click.
        if (!press && over) press = GetEventHandler<IPointerClickHandler>(over);
        pointer_.pointerPress = press;
        pointer_.rawPointerPress = over;
        pointer_.clickTime = Time::unscaledTime();
        over = over_.get();
        GameObject* drag = over ? GetEventHandler<IDragHandler>(over) : nullptr;
        pointer_.pointerDrag = drag;
        if (drag)
            Execute<IInitializePotentialDragHandler>(
                drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(pointer_); });
        if (down && !held && up) {
            // Pressed and released inside one frame.
            ReleasePointer();
        }
        return;
    }
    if (!pressed_) return;

    HandleEnterExit(over);
    if (GameObject* drag = pointer_.pointerDrag.get()) {
        // A setting of 10 becomes 20 pixels at screen height 2668 and 5 at 667; the factor never
        // falls below 0.25. Squared lengths are compared below, so the threshold is squared as
        // well.
        const float threshold = pixelDragThreshold * std::max(0.25f, static_cast<float>(Screen::height()) / 1334.0f);
        if (!pointer_.dragging &&
            (!pointer_.useDragThreshold || (pos - pointer_.pressPosition).sqrMagnitude() >= threshold * threshold)) {
            Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(pointer_); });
            pointer_.dragging = true;
            // The press turns into a drag: the pressed control lets go and will not click.
            if (GameObject* press = pointer_.pointerPress.get(); press && press != drag) {
                Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(pointer_); });
                pointer_.pointerPress = nullptr;
            }
            // Cleared even when the dragged object is itself the pressed one: that object keeps
            // the press and gets its up at release, but no click.
            pointer_.eligibleForClick = false;
        }
        if (pointer_.dragging && pointer_.pointerDrag) {
            if (GameObject* d = pointer_.pointerDrag.get())
                Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(pointer_); });
        }
    }
    // A button that is no longer held ends the press even if no up edge was seen.
    if (up || !held) ReleasePointer();
}

}  // namespace engine
