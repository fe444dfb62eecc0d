/*
 * Tracks the active cameras and converts points between screen, viewport and world, using the
 * camera's position but not its rotation. Activation adds a camera to one shared list and
 * deactivation removes it; main and allCameras pick from that list. The conversions all build on
 * pixelRect and pixelsPerUnit, which keeps both directions consistent in x and y.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/core/screen.h"

namespace engine {
namespace {

// The list does not own its cameras: one destroyed without OnEngineDeactivate would leave a
// dangling pointer here.
std::vector<Camera*>& Active() {
    static std::vector<Camera*> v;
    return v;
}

}  // namespace

ENGINE_REGISTER(Camera, Behaviour,
                .Field("orthographicSize", &Camera::orthographicSize)
                    .Field("backgroundColor", &Camera::backgroundColor)
                    .Field("clearFlags", &Camera::clearFlags)
                    .Field("rect", &Camera::rect)
                    .Field("depth", &Camera::depth)
                    .Field("orthographic", &Camera::orthographic)
                    .Field("cullingMask", &Camera::cullingMask))

void Camera::OnEngineActivate() {
    auto& v = Active();
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void Camera::OnEngineDeactivate() { std::erase(Active(), this); }

// Among equals the earliest activated wins; null when no camera is enabled.
Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : Active()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->gameObject()->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : Active())
        if (c->isActiveAndEnabled()) out.push_back(c);
    // Stable, so cameras of equal depth keep their activation order.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

Rect Camera::pixelRect() const {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // Edges are clamped, not the size, so a viewport partly off screen shrinks: x -0.25 with width
    // 1 on a 400-pixel screen spans 0 to 0.75, 300 pixels.
    const float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
    const float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
    return {x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
}

float Camera::aspect() const {
    Rect p = pixelRect();
    return p.height > 0 ? p.width / p.height : 1.0f;
}

float Camera::pixelsPerUnit() const {
    // The floor prevents a division by zero and a flipped view; a viewport 1000 pixels high with
    // size 5 gives 100 pixels per unit.
    const float size = std::max(1e-4f, orthographicSize);
    return pixelRect().height / (2.0f * size);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
    const Rect p = pixelRect();
    const float ppu = pixelsPerUnit();
    const Vector3 cam = transform()->position();
    // A viewport without height has no scale, so any point maps to the camera's position.
    if (ppu <= 0) return {cam.x, cam.y, s.z};
    return {cam.x + (s.x - p.center().x) / ppu, cam.y + (s.y - p.center().y) / ppu, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 w) const {
    const Rect p = pixelRect();
    const float ppu = pixelsPerUnit();
    const Vector3 cam = transform()->position();
    return {p.center().x + (w.x - cam.x) * ppu, p.center().y + (w.y - cam.y) * ppu, w.z - cam.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    const Rect p = pixelRect();
    return ScreenToWorldPoint({p.x + v.x * p.width, p.y + v.y * p.height, v.z});
}

Vector3 Camera::WorldToViewportPoint(Vector3 w) const {
    const Rect p = pixelRect();
    Vector3 s = WorldToScreenPoint(w);
    // An empty viewport gives 0 on that axis instead of dividing by zero.
    return {p.width > 0 ? (s.x - p.x) / p.width : 0, p.height > 0 ? (s.y - p.y) / p.height : 0, s.z};
}

}  // namespace engine
