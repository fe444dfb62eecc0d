// Drawing the canvases over the world, back to front, each in its tree order.
#include <optional>

#include "engine/core/engine.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

// At most one clip is pushed at a time, as each state already holds the intersection of the masks
// above it.
struct ClipState {
    std::optional<Rect> current;
};

// Flips to a top-left origin: at scale 1 on a 600-high target, y 100 with height 50 becomes 600 -
// 150 = 450.
Rect ToTargetRect(const Rect& screen, const Renderer& r) {
    const Vector2 k = RenderSystem::TargetScale(r);
    return {screen.x * k.x, static_cast<float>(r.height()) - screen.yMax() * k.y, screen.width * k.x,
            screen.height * k.y};
}

void SetClip(Renderer& r, ClipState& cs, const UIElementState& s) {
    std::optional<Rect> want;
    if (s.hasClip) want = s.clip;
    if (want == cs.current) return;
    if (cs.current) r.PopClip();
    if (want) r.PushClip(ToTargetRect(*want, r));
    cs.current = want;
}

void DrawTree(Renderer& r, GameObject* go, Canvas* canvas, ClipState& cs) {
    if (!go->activeInHierarchy()) return;
    auto* rt = dynamic_cast<RectTransform*>(go->transform());
    const UIElementState* s = rt ? UILayout::StateOf(rt) : nullptr;
    // A canvas that sorts on its own stops the walk here and gets its own.
    if (!s || s->canvas != canvas) return;
    // Children are still visited, since a group below may ignore the faded parent's alpha.
    if (s->alpha > 0.002f) {
        bool maskHidden = false;
        if (auto* m = go->GetComponent<Mask>(); m && m->isActiveAndEnabled() && !m->showMaskGraphic) maskHidden = true;
        for (const auto& c : go->components()) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (!g || !g->isActiveAndEnabled() || maskHidden) continue;
            SetClip(r, cs, *s);
            g->Draw(r, *s, s->alpha);
        }
    }
    for (const auto& ch : go->children()) DrawTree(r, ch.get(), canvas, cs);
}

[[maybe_unused]] const bool registered = [] {
    RenderSystem::AddOverlayPass(100, [](Renderer& r) {
        // Comes before the covered check, so states stay current even when nothing is drawn.
        UILayout::Run();
        if (RenderSystem::frameCovered()) return;
        for (Canvas* c : Canvas::ActiveCanvases()) {
            if (c->renderMode == RenderMode::WorldSpace) continue;
            ClipState cs;
            DrawTree(r, c->gameObject(), c, cs);
            // The next canvas starts with an empty ClipState, so a clip left pushed would cut it
            // too.
            if (cs.current) r.PopClip();
        }
    });
    return true;
}();

}  // namespace
}  // namespace engine
