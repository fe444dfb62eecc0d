// Drawing particles: the default soft dot, the renderers in play and each system's quads.
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/io/log.h"
#include "engine/render/camera.h"
#include "engine/render/internal/particle_internal.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

using particle_internal::Hash01;

// Allocated once and not freed, so renderers that deactivate during static destruction still find
// the list.
std::vector<ParticleSystemRenderer*>& Renderers() {
    static auto* v = new std::vector<ParticleSystemRenderer*>();
    return *v;
}

}  // namespace

// ---- Drawing --------------------------------------------------------------------------------

std::shared_ptr<Texture2D> DefaultParticleTexture() {
    // Built on the first call and shared by every system that has no sprite of its own.
    static std::shared_ptr<Texture2D> tex = [] {
        constexpr int n = 32;
        auto t = std::make_shared<Texture2D>(n, n);
        t->name = "ParticleDot";
        std::vector<Color32> px(n * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Samples at pixel centres, mapped to -1..1, which keeps the dot symmetric about
                // the middle of the texture.
                const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                const float d = std::sqrt(dx * dx + dy * dy);
                // A soft dot: solid to the middle, fading to the edge.
                const float a = Mathf::Clamp01((1.0f - d) / 0.5f);
                // Smoothstep on the fade: at distance 0.75, a is 0.5 and the alpha comes to 128;
                // up to distance 0.5 it is 255, and from 1 outward 0.
                px[static_cast<size_t>(y * n + x)] =
                    Color32{255, 255, 255, static_cast<uint8_t>(std::lround(a * a * (3 - 2 * a) * 255))};
            }
        t->SetPixels32(px);
        t->Apply();
        return t;
    }();
    return tex;
}

const std::vector<ParticleSystemRenderer*>& ParticleSystemRenderer::active() { return Renderers(); }

void ParticleSystemRenderer::OnEngineActivate() {
    Renderer2D::OnEngineActivate();
    Renderers().push_back(this);
}

void ParticleSystemRenderer::OnEngineDeactivate() {
    Renderer2D::OnEngineDeactivate();
    std::erase(Renderers(), this);
}

namespace {

// settings may be null, for a system without a renderer component; each use below then falls back
// to a default.
void DrawSystem(Renderer& r, const Camera& camera, const ParticleSystem& ps, const ParticleSystemRenderer* settings) {
    if (ps.particles().empty()) return;
    const float ppu = camera.pixelsPerUnit() * RenderSystem::TargetScale(r).y;
    // The size limit is a share of the target's height: 0.5 on a target 1080 high caps a particle
    // at 540 pixels.
    const float maxPx = (settings ? settings->maxParticleSize : 0.5f) * static_cast<float>(r.height());
    auto toPixels = [&](const Vector3& world) { return RenderSystem::WorldToTarget(camera, Vector2(world), r); };
    // Trails under the particles: one strip each, narrowing and fading toward its oldest point.
    if (ps.trails.enabled) {
        // Static to reuse the memory between calls, hence the clearing before use.
        static std::vector<Vector2> pts;
        static std::vector<DrawVertex> strip;
        static std::vector<int> strips;
        strip.clear();
        strips.clear();
        for (const auto& p : ps.particles()) {
            pts.clear();
            // Trail points are stored in simulation space, so a local-space trail moves with its
            // emitter.
            for (const auto& q : p.trail) pts.push_back(toPixels(ps.WorldPosition(q)));
            // The live position closes the gap to the particle, because Step adds a point only
            // after the particle has moved minVertexDistance.
            if (p.remainingLifetime > 0) pts.push_back(toPixels(ps.WorldPosition(p.position)));
            if (pts.size() < 2) continue;
            Color c = ps.trails.colorOverTrail.Evaluate(0, Hash01(p.randomSeed, 5));
            if (ps.trails.inheritParticleColor) c = c * ps.ParticleColor(p);
            // At least one pixel at the head, so a trail does not vanish when zoomed far out.
            const float width = std::max(1.0f, ps.ParticleSize(p) * ps.trails.widthOverTrail.Evaluate(0, 0.5f) * ppu);
            const int base = static_cast<int>(strip.size());
            const size_t n = pts.size();
            for (size_t i = 0; i < n; ++i) {
                // The direction runs from the previous point to the next, so both segments at a
                // joint share one edge; the ends use their single neighbour.
                const Vector2 d = (pts[std::min(i + 1, n - 1)] - pts[i == 0 ? 0 : i - 1]).normalized();
                // 0 at the oldest point, 1 at the newest; n is at least 2 here, so the division
                // holds. For width 10 the half width grows from 1.5 to 5.
                const float t = static_cast<float>(i) / static_cast<float>(n - 1);
                const Vector2 side = Vector2{-d.y, d.x} * (width * (0.3f + 0.7f * t) * 0.5f);
                Color ci = c;
                ci.a *= t;
                const Color32 col = Color32::From(ci);
                strip.push_back({pts[i] + side, col, {0, 0}});
                strip.push_back({pts[i] - side, col, {0, 0}});
            }
            for (size_t i = 0; i + 1 < n; ++i) {
                // Each point added two vertices, so segment i starts at base + 2i and shares its
                // far pair with the next segment. base is needed because the trails of all
                // particles go into one buffer.
                const int k = base + static_cast<int>(i * 2);
                for (int j : {k, k + 1, k + 2, k + 1, k + 3, k + 2}) strips.push_back(j);
            }
        }
        if (!strip.empty()) r.DrawTriangles(nullptr, strip, strips, settings ? settings->blendMode : BlendMode::Alpha);
    }
    const Sprite* sprite = settings ? settings->sprite.get() : nullptr;
    const Texture2D* tex = sprite ? sprite->texture().get() : DefaultParticleTexture().get();
    // Corners go clockwise from the top left as seen on the target; the four vertices pushed per
    // particle below must keep the same order.
    Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    if (sprite) {
        uvs[0] = {sprite->uMin(), sprite->vTop()};
        uvs[1] = {sprite->uMax(), sprite->vTop()};
        uvs[2] = {sprite->uMax(), sprite->vBottom()};
        uvs[3] = {sprite->uMin(), sprite->vBottom()};
    }
    static std::vector<DrawVertex> verts;
    static std::vector<int> idx;
    verts.clear();
    idx.clear();
    for (const auto& p : ps.particles()) {
        // A dead particle can stay in the list while its trail fades; it gets no quad.
        if (p.remainingLifetime <= 0) continue;
        const float size = std::min(ps.ParticleSize(p) * ppu, maxPx);
        // Under a quarter of a pixel there is nothing worth drawing.
        if (size < 0.25f) continue;
        const Color32 col = Color32::From(ps.ParticleColor(p));
        if (col.a == 0) continue;
        const Vector2 c = toPixels(ps.WorldPosition(p.position));
        // Target y runs down, so a counter-clockwise world rotation turns clockwise here.
        const float rad = -p.rotation * Mathf::Deg2Rad;
        // Half the size is folded into the axes: size 8 without rotation gives ex = (4, 0) and ey
        // = (0, 4), so the corners lie 4 pixels from the centre on each axis.
        const float cs = std::cos(rad) * size * 0.5f, sn = std::sin(rad) * size * 0.5f;
        const Vector2 ex{cs, sn}, ey{-sn, cs};
        const int base = static_cast<int>(verts.size());
        verts.push_back({c - ex - ey, col, uvs[0]});
        verts.push_back({c + ex - ey, col, uvs[1]});
        verts.push_back({c + ex + ey, col, uvs[2]});
        verts.push_back({c - ex + ey, col, uvs[3]});
        for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(base + k);
    }
    // One call for the whole system, its quads in list order, so newer particles lie over older
    // ones.
    if (!verts.empty()) r.DrawTriangles(tex, verts, idx, settings ? settings->blendMode : BlendMode::Alpha);
}

// Particle systems join the world's sorted drawing (those drawn over the interface wait for
// the canvases); one without a renderer component draws with the defaults.
const bool kParticleDrawing = [] {
    RenderSystem::AddWorldCollector([](const Camera& cam, std::vector<WorldDrawItem>& items) {
        for (ParticleSystem* ps : ParticleSystem::active()) {
            if (!ps->isActiveAndEnabled() || ps->particles().empty()) continue;
            const ParticleSystemRenderer* pr = ps->gameObject()->GetComponent<ParticleSystemRenderer>();
            // A disabled renderer component hides the system, whereas a missing one does not.
            if (pr && (!pr->isActiveAndEnabled() || pr->drawOverInterface)) continue;
            WorldDrawItem it;
            it.sortingLayer = pr ? SortingLayer::GetLayerValueFromName(pr->sortingLayerName) : 0;
            it.sortingOrder = pr ? pr->sortingOrder : 0;
            it.z = ps->transform()->position().z;
            it.sequence = pr ? pr->sequence() : 0;
            // The draw call runs later than this collection, so it holds Refs and checks them
            // again.
            Ref<ParticleSystem> sys(ps);
            Ref<ParticleSystemRenderer> rend(const_cast<ParticleSystemRenderer*>(pr));
            const Camera* camp = &cam;
            it.draw = [sys, rend, camp, hasRenderer = pr != nullptr](Renderer& r) {
                // A null rend is fine if there was no renderer to begin with; if there was one and
                // it has gone, the item is skipped rather than drawn with defaults.
                if (!sys || (hasRenderer && !rend)) return;
                DrawSystem(r, *camp, *sys, rend.get());
            };
            items.push_back(std::move(it));
        }
    });
    // After the canvases (drawn at 100), in their own sorting order, each inside its camera's viewport.
    RenderSystem::AddOverlayPass(200, [](Renderer& r) {
        if (RenderSystem::frameCovered()) return;
        std::vector<std::pair<const ParticleSystemRenderer*, ParticleSystem*>> over;
        for (ParticleSystem* ps : ParticleSystem::active()) {
            if (!ps->isActiveAndEnabled() || ps->particles().empty()) continue;
            const ParticleSystemRenderer* pr = ps->gameObject()->GetComponent<ParticleSystemRenderer>();
            if (pr && pr->isActiveAndEnabled() && pr->drawOverInterface) over.emplace_back(pr, ps);
        }
        if (over.empty()) return;
        // Stable, so systems with equal layer and order are drawn in the order they were enabled.
        std::stable_sort(over.begin(), over.end(), [](const auto& a, const auto& b) {
            const int la = SortingLayer::GetLayerValueFromName(a.first->sortingLayerName);
            const int lb = SortingLayer::GetLayerValueFromName(b.first->sortingLayerName);
            return std::tie(la, a.first->sortingOrder) < std::tie(lb, b.first->sortingOrder);
        });
        const std::vector<Camera*> cams = Camera::allCameras();
        for (const auto& [pr, ps] : over) {
            const Camera* cam = nullptr;
            // Searches from the end of the list: the last camera that sees the object's layer is
            // used, and without one the system is not drawn.
            for (auto c = cams.rbegin(); c != cams.rend() && !cam; ++c)
                if ((*c)->Sees(ps->gameObject()->layer())) cam = *c;
            if (!cam) continue;
            const Rect p = cam->pixelRect();
            const Vector2 k = RenderSystem::TargetScale(r);
            // The camera rectangle counts y from the bottom and the clip from the top. With a
            // target 1080 high and scale 1, a rectangle at y = 0 with height 540 gives a clip
            // starting at 540.
            r.PushClip(
                {p.x * k.x, static_cast<float>(r.height()) - (p.y + p.height) * k.y, p.width * k.x, p.height * k.y});
            DrawSystem(r, *cam, *ps, pr);
            r.PopClip();
        }
    });
    return true;
}();

}  // namespace

void ParticleSystemRenderer::Draw(Renderer& r, const Camera& camera) const {
    // Every enabled system on the object is drawn with this component's settings.
    for (const ParticleSystem* ps : gameObject()->GetComponents<ParticleSystem>())
        if (ps->isActiveAndEnabled()) DrawSystem(r, camera, *ps, this);
}

}  // namespace engine
