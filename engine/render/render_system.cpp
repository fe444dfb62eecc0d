#include "engine/render/render_system.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/screen.h"
#include "engine/io/log.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/image_loader.h"
#include "engine/render/renderers.h"
#include "engine/render/sprite_draw.h"

namespace engine {
namespace {

struct State {
    bool enabled = true;
    int nextId = 1;
    std::map<int, std::function<void(const Camera&, std::vector<WorldDrawItem>&)>> collectors;
    std::vector<std::tuple<int, int, std::function<void(Renderer&)>>> overlays;  // order, id, fn
    std::map<int, std::function<bool()>> covers;
    bool covered = false;
    std::unique_ptr<Renderer> headless;
    // Where the frame of a lowered resolution is drawn, at that resolution, before it is scaled
    // up onto the display.
    std::unique_ptr<Renderer> lowered;
    std::vector<WorldDrawItem> items;
    std::vector<LocalQuad> quads;
    // A line's ribbon, kept between frames.
    std::vector<Vector2> linePoints, lineDirs;
    std::vector<float> lineAlong;
    std::vector<DrawVertex> lineVertices;
    std::vector<int> lineIndices;
};

State& S() {
    // Built on the first call, so a registration made by another file's static initialiser finds
    // it ready.
    static State s;
    return s;
}

Vector2 Apply(const Transform::Affine& m, Vector2 p) {
    return {m.a * p.x + m.b * p.y + m.tx, m.c * p.x + m.d * p.y + m.ty};
}

void DrawSprite(Renderer& r, const Camera& cam, SpriteRenderer& sr, const Material* mat, Color glow, float glowWidth,
                bool glowOnly) {
    auto& quads = S().quads;
    quads.clear();
    sr.BuildQuads(quads);
    const auto& m = sr.transform()->worldMatrix();
    const Texture2D* tex = sr.sprite ? sr.sprite->texture().get() : nullptr;
    const float refScale = static_cast<float>(Screen::height()) / 1334.0f * RenderSystem::TargetScale(r).y;
    const float w = static_cast<float>(r.width()), h = static_cast<float>(r.height());
    const float reach = glowWidth * refScale + 1;
    for (const auto& q : quads) {
        SpriteQuad sq;
        const Vector2 local[4] = {
            {q.pos.x, q.pos.yMax()}, {q.pos.xMax(), q.pos.yMax()}, {q.pos.xMax(), q.pos.y}, {q.pos.x, q.pos.y}};
        for (int i = 0; i < 4; ++i) sq.corners[i] = RenderSystem::WorldToTarget(cam, Apply(m, local[i]), r);
        // Off the screen: nothing to draw (long stages hold far more than the view shows).
        const auto off = [&](auto pred) {
            return pred(sq.corners[0]) && pred(sq.corners[1]) && pred(sq.corners[2]) && pred(sq.corners[3]);
        };
        if (off([&](Vector2 p) { return p.x < -reach; }) || off([&](Vector2 p) { return p.x > w + reach; }) ||
            off([&](Vector2 p) { return p.y < -reach; }) || off([&](Vector2 p) { return p.y > h + reach; }))
            continue;
        sq.uvs[0] = {q.u0, q.v0};
        sq.uvs[1] = {q.u1, q.v0};
        sq.uvs[2] = {q.u1, q.v1};
        sq.uvs[3] = {q.u0, q.v1};
        if (glowOnly) {
            // Only the outline: drawn for a whole group before its pictures.
            if (tex) DrawGlowQuad(r, *tex, sq, glow, glowWidth * refScale);
            continue;
        }
        DrawMaterialQuad(r, tex, mat, sq, sr.color, glowWidth * refScale);
    }
}

// A line is one ribbon: each point gets a side offset across the direction there (mitred at
// bends, so segments join without notches or overlaps), and the width and colour change
// along its length from the start to the end values.
void DrawLine(Renderer& r, const Camera& cam, LineRenderer& lr) {
    if (lr.positions.size() < 2) return;
    auto& pts = S().linePoints;
    pts.clear();
    const auto& m = lr.transform()->worldMatrix();
    for (const auto& p : lr.positions) {
        const Vector2 w = lr.useWorldSpace ? Vector2(p) : Apply(m, Vector2(p));
        const Vector2 t = RenderSystem::WorldToTarget(cam, w, r);
        // One point that is not finite drops the whole line, not just that point.
        if (!std::isfinite(t.x) || !std::isfinite(t.y)) return;
        // Points on top of each other (a trail standing still) give no direction.
        if (!pts.empty() && (t - pts.back()).sqrMagnitude() < 1e-6f) continue;
        // The distance is taken to the last kept point, so tiny steps add up until they pass the
        // threshold of 0.001 pixel.
        pts.push_back(t);
    }
    const bool loop = lr.loop && pts.size() > 2;
    // A loop given with its first point repeated at the end would get a closing segment without
    // length, and the division by len below needs one.
    if (loop && (pts.front() - pts.back()).sqrMagnitude() < 1e-6f) pts.pop_back();
    const size_t n = pts.size();
    if (n < 2) return;
    // Four points make four segments as a loop and three as an open line.
    const size_t segs = loop ? n : n - 1;
    auto& dirs = S().lineDirs;
    auto& along = S().lineAlong;
    dirs.resize(segs);
    along.resize(n + 1);
    along[0] = 0;
    for (size_t i = 0; i < segs; ++i) {
        const Vector2 d = pts[(i + 1) % n] - pts[i];
        const float len = d.magnitude();
        dirs[i] = d * (1.0f / len);
        along[i + 1] = along[i] + len;
    }
    const float total = along[segs];
    // Line widths are in world units; this turns them into target pixels.
    const float ppu = cam.pixelsPerUnit() * RenderSystem::TargetScale(r).y;
    auto& verts = S().lineVertices;
    auto& idx = S().lineIndices;
    verts.clear();
    idx.clear();
    const size_t count = loop ? n + 1 : n;  // a loop ends where it began
    // A loop visits its first point twice: at k = 0 with t = 0 and at k = n with t = 1. The
    // closing segment thus reaches the end width and colour while the first one keeps the start
    // values.
    for (size_t k = 0; k < count; ++k) {
        const size_t i = k % n;
        const float t = total > 0 ? along[k] / total : 0.0f;
        // A line never gets thinner than one target pixel: at 50 pixels per unit a width of 0.1
        // gives half = 2.5, while 0.01 would be 0.5 pixels wide and is raised to 1, so half = 0.5.
        const float half = std::max(1.0f, Mathf::Lerp(lr.startWidth, lr.endWidth, t) * ppu) * 0.5f;
        const bool end = !loop && (i == 0 || i + 1 == n);
        // The segments that meet at this point. In a loop of four, point 0 takes segment (0 + 3) %
        // 4 = 3 as the one before; the ends of an open line are clamped to their only segment.
        const Vector2 before = dirs[loop ? (i + segs - 1) % segs : (i == 0 ? 0 : i - 1)];
        const Vector2 after = dirs[loop ? i % segs : std::min(i, segs - 1)];
        Vector2 side{-after.y, after.x};
        float reach = half;
        if (!end) {
            // The mitre: across the mean direction, long enough to keep the width on both
            // segments; hairpin bends are cut at twice the width.
            const Vector2 sum = before + after;
            // Segments that fold straight back sum to nothing and have no mean direction; the
            // plain side of the next segment is kept then.
            if (sum.sqrMagnitude() > 1e-8f) {
                const Vector2 mean = sum * (1.0f / sum.magnitude());
                side = {-mean.y, mean.x};
                // The cosine of half the bend. At a right angle it is about 0.707, so reach
                // becomes 1.41 times half; from a bend of 120 degrees on, the floor of 0.5 holds
                // it at twice half.
                const float cosHalf = side.x * -after.y + side.y * after.x;
                reach = half / std::max(cosHalf, 0.5f);
            }
        }
        const Color32 c = Color32::From(Color::Lerp(lr.startColor, lr.endColor, t));
        verts.push_back({pts[i] + side * reach, c, {0, 0}});
        verts.push_back({pts[i] - side * reach, c, {0, 0}});
    }
    // Each point left two vertices, so segment k uses vertices 2k to 2k + 3: for k = 1 the
    // triangles are 2, 3, 4 and 3, 5, 4.
    for (size_t k = 0; k + 1 < count; ++k) {
        const int a = static_cast<int>(k * 2);
        for (int j : {a, a + 1, a + 2, a + 1, a + 3, a + 2}) idx.push_back(j);
    }
    r.DrawTriangles(nullptr, verts, idx, BlendMode::Alpha);
}

void RenderWorld(Renderer& r, const Camera& cam) {
    auto& items = S().items;
    items.clear();
    // Outline groups: each sprite below an outline effect belongs to the nearest one.
    std::unordered_map<const SpriteRenderer*, OutlineEffect*> outlineOf;
    for (OutlineEffect* o : OutlineEffect::active()) {
        if (!o->isActiveAndEnabled() || o->m_Color.a <= 0.003f) continue;
        for (SpriteRenderer* s : o->gameObject()->GetComponentsInChildren<SpriteRenderer>()) {
            auto it = outlineOf.find(s);
            if (it == outlineOf.end() || o->transform()->IsChildOf(it->second->transform())) outlineOf[s] = o;
        }
    }
    std::unordered_map<OutlineEffect*, size_t> groupItem;
    for (SpriteRenderer* s : SpriteRenderer::active()) {
        if (!s->isActiveAndEnabled() || !s->sprite || s->color.a <= 0.0f || !cam.Sees(s->gameObject()->layer()))
            continue;
        WorldDrawItem it;
        it.sortingLayer = SortingLayer::GetLayerValueFromName(s->sortingLayerName);
        it.sortingOrder = s->sortingOrder;
        it.z = s->transform()->position().z;
        it.sequence = s->sequence();
        const Camera* camp = &cam;
        OutlineEffect* group = nullptr;
        if (auto g = outlineOf.find(s); g != outlineOf.end()) group = g->second;
        it.draw = [s, camp](Renderer& rr) { DrawSprite(rr, *camp, *s, s->sharedMaterial.get(), {}, 0, false); };
        if (group) {
            // The group's glow goes right before its first picture (by sort key).
            auto gi = groupItem.find(group);
            WorldDrawItem glowItem = it;
            glowItem.draw = [group, camp](Renderer& rr) {
                for (SpriteRenderer* gs : group->gameObject()->GetComponentsInChildren<SpriteRenderer>())
                    if (gs->isActiveAndEnabled() && gs->sprite)
                        DrawSprite(rr, *camp, *gs, nullptr, group->m_Color, group->width, true);
            };
            auto earlier = [](const WorldDrawItem& a, const WorldDrawItem& b) {
                return std::tie(a.sortingLayer, a.sortingOrder) < std::tie(b.sortingLayer, b.sortingOrder);
            };
            if (gi == groupItem.end()) {
                groupItem[group] = items.size();
                glowItem.sequence = 0;
                items.push_back(glowItem);
            } else if (earlier(glowItem, items[gi->second])) {
                glowItem.sequence = 0;
                items[gi->second] = glowItem;
            }
        }
        items.push_back(std::move(it));
    }
    for (LineRenderer* l : LineRenderer::active()) {
        if (!l->isActiveAndEnabled() || !cam.Sees(l->gameObject()->layer())) continue;
        WorldDrawItem it;
        it.sortingLayer = SortingLayer::GetLayerValueFromName(l->sortingLayerName);
        it.sortingOrder = l->sortingOrder;
        it.z = l->transform()->position().z;
        it.sequence = l->sequence();
        const Camera* camp = &cam;
        it.draw = [l, camp](Renderer& rr) { DrawLine(rr, *camp, *l); };
        items.push_back(std::move(it));
    }
    for (auto& [id, c] : S().collectors) c(cam, items);
    std::stable_sort(items.begin(), items.end(), [](const WorldDrawItem& a, const WorldDrawItem& b) {
        if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.z != b.z) return a.z > b.z;
        return a.sequence < b.sequence;
    });
    for (auto& it : items) it.draw(r);
}

// The value is unused; its initialiser hooks RenderFrame into the engine at program start.
[[maybe_unused]] const bool installed = [] {
    Engine::AddSystem(Phase::Render, 0, [] { RenderSystem::RenderFrame(); });
    return true;
}();

}  // namespace

void RenderSystem::SetEnabled(bool e) { S().enabled = e; }
bool RenderSystem::enabled() { return S().enabled; }

int RenderSystem::AddWorldCollector(std::function<void(const Camera&, std::vector<WorldDrawItem>&)> c) {
    // Ids start at 1 and are not handed out again after a removal.
    int id = S().nextId++;
    S().collectors[id] = std::move(c);
    return id;
}
// An unknown id is ignored. RenderWorld walks this map, so a collector must not remove itself
// while it runs.
void RenderSystem::RemoveWorldCollector(int id) { S().collectors.erase(id); }

int RenderSystem::AddOverlayPass(int order, std::function<void(Renderer&)> pass) {
    int id = S().nextId++;
    auto& o = S().overlays;
    o.emplace_back(order, id, std::move(pass));
    // Sorting on each insertion lets RenderFrame walk the list as it is. Passes of equal order
    // keep the order they were added in: orders 10, 0, 10 run as 0, first 10, second 10.
    std::stable_sort(o.begin(), o.end(), [](auto& a, auto& b) { return std::get<0>(a) < std::get<0>(b); });
    return id;
}
// RenderFrame iterates this list, so a pass must not add or remove passes while it runs.
void RenderSystem::RemoveOverlayPass(int id) {
    std::erase_if(S().overlays, [id](auto& e) { return std::get<1>(e) == id; });
}

int RenderSystem::AddScreenCover(std::function<bool()> coversScreen) {
    const int id = S().nextId++;
    S().covers[id] = std::move(coversScreen);
    return id;
}
void RenderSystem::RemoveScreenCover(int id) { S().covers.erase(id); }
bool RenderSystem::frameCovered() { return S().covered; }

Vector2 RenderSystem::TargetScale(const Renderer& t) {
    const float sw = static_cast<float>(std::max(1, Screen::width())),
                sh = static_cast<float>(std::max(1, Screen::height()));
    return {static_cast<float>(t.width()) / sw, static_cast<float>(t.height()) / sh};
}

Vector2 RenderSystem::ScreenToTarget(Vector2 s, const Renderer& t) {
    const Vector2 k = TargetScale(t);
    // With a scale of 2 and a target 200 pixels high, screen point (10, 20) becomes (20, 160).
    return {s.x * k.x, static_cast<float>(t.height()) - s.y * k.y};
}

Vector2 RenderSystem::WorldToTarget(const Camera& cam, Vector2 w, const Renderer& t) {
    return ScreenToTarget(Vector2(cam.WorldToScreenPoint(w)), t);
}

Renderer* RenderSystem::headlessTarget() { return S().headless.get(); }

Renderer* RenderSystem::FrameTarget(Renderer& display) {
    const int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
    auto& lowered = S().lowered;
    if (w >= display.width() && h >= display.height()) {
        lowered.reset();
        return &display;
    }
    if (!lowered || !lowered->ResizeHeadless(w, h)) {
        lowered.reset();
        lowered = Renderer::CreateHeadless(w, h);
        Renderer::SetCurrent(&display);  // a new renderer makes itself current
    }
    return lowered ? lowered.get() : &display;
}

Renderer* RenderSystem::EnsureHeadlessTarget() {
    if (!S().headless) {
        S().headless = Renderer::CreateHeadless(Screen::nativeWidth(), Screen::nativeHeight());
        if (S().headless) Renderer::SetCurrent(S().headless.get());
        ImageLoader::SetDensity(ImageLoader::DensityFor(Screen::width(), Screen::height()));
    }
    return S().headless.get();
}
void RenderSystem::DropHeadlessTarget() {
    S().lowered.reset();
    S().headless.reset();
}

bool RenderSystem::CaptureFrame(const std::string& path) {
    Renderer* r = Renderer::Current();
    if (!r) {
        // A capture with nothing drawing (a headless run that is not marked as one, a tool):
        // draw this frame into a surface of the screen's size now.
        EnsureHeadlessTarget();
        RenderFrame();
        r = Renderer::Current();
    }
    if (!r) {
        Log::Error("Screenshot " + path + ": no renderer is available");
        return false;
    }
    return r->SavePNG(path);
}

void RenderSystem::RenderFrame() {
    if (!S().enabled) {
        // OnGUI carries logic too (a fade's timer): it runs without a target, so nothing is drawn.
        Renderer* current = Renderer::Current();
        Renderer::SetCurrent(nullptr);
        Engine::CallOnGUI();
        Renderer::SetCurrent(current);
        return;
    }
    if (!Renderer::Current() && Application::platform() == RuntimePlatform::Headless) EnsureHeadlessTarget();
    Renderer* display = Renderer::Current();
    if (!display) return;
    // Before any text is laid out: no layout of this frame holds a glyph yet.
    FontLibrary::TrimToBudget();
    // The headless surface is the display.
    if (display == S().headless.get() &&
        (display->width() != Screen::nativeWidth() || display->height() != Screen::nativeHeight()))
        display->ResizeHeadless(Screen::nativeWidth(), Screen::nativeHeight());
    // A lowered resolution saves its pixels: the frame is drawn at that size and scaled up onto
    // the display at the end; whatever draws meanwhile sees the smaller target as current.
    Renderer* r = FrameTarget(*display);
    if (r != display) Renderer::SetCurrent(r);
    auto cams = Camera::allCameras();
    // A first camera that clears clears the whole screen with its colour, so what its viewport
    // leaves uncovered (a notch's strip, the sides of a wide window) shows the scene's background
    // colour; with no such camera the screen is black.
    const bool firstClears = !cams.empty() && cams.front()->clearFlags != CameraClearFlags::Depth &&
                             cams.front()->clearFlags != CameraClearFlags::Nothing;
    const Color bg = firstClears ? cams.front()->backgroundColor : Color::black();
    r->BeginFrame(Color(bg.r, bg.g, bg.b, 1));
    S().covered = false;
    for (auto& [id, covers] : S().covers)
        if (covers()) S().covered = true;
    for (Camera* cam : cams) {
        if (S().covered) break;
        const Rect p = cam->pixelRect();
        const Vector2 k = TargetScale(*r);
        const Rect target{p.x * k.x, static_cast<float>(r->height()) - (p.y + p.height) * k.y, p.width * k.x,
                          p.height * k.y};
        r->PushClip(target);
        const bool cleared = firstClears && cam == cams.front();
        if (!cleared &&
            (cam->clearFlags == CameraClearFlags::SolidColor || cam->clearFlags == CameraClearFlags::Skybox))
            r->FillRect(target, Color(cam->backgroundColor.r, cam->backgroundColor.g, cam->backgroundColor.b, 1));
        RenderWorld(*r, *cam);
        r->PopClip();
    }
    for (auto& [order, id, pass] : S().overlays) pass(*r);
    Engine::CallOnGUI();
    S().covered = false;
    r->Flush();
    if (r != display) {
        Renderer::SetCurrent(display);
        display->DrawScaledFrame(*r);
    }
}

}  // namespace engine
