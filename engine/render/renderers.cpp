/*
 * Keeps the process-wide lists of active sprites, lines and outlines, together with the sorting
 * layer names. Components enter their list in OnEngineActivate and leave it in OnEngineDeactivate,
 * and the static active() methods expose the lists to whoever draws. The lists hold plain pointers
 * and own nothing, so a component has to be deactivated before it is destroyed. SpriteRenderer
 * also works out its local rectangle here and passes it to BuildSpriteQuads for the geometry.
 */
#include "engine/render/renderers.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"

namespace engine {
namespace {

// Incremented before use, so the first number given is 1 and 0 can mean "not numbered yet".
uint64_t g_sequence = 0;

std::vector<std::string>& Layers() {
    static std::vector<std::string> l{"Default"};
    return l;
}
std::vector<SpriteRenderer*>& Sprites() {
    static std::vector<SpriteRenderer*> v;
    return v;
}
std::vector<LineRenderer*>& Lines() {
    static std::vector<LineRenderer*> v;
    return v;
}
std::vector<OutlineEffect*>& Outlines() {
    static std::vector<OutlineEffect*> v;
    return v;
}

template <typename T>
void AddOnce(std::vector<T*>& v, T* p) {
    if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}

}  // namespace

// "sharedMaterial" and "material" bind to the same member. Setting either one by reflection leaves
// ownMaterial_ alone, so a later material() call may still clone.
ENGINE_REGISTER(Renderer2D, Behaviour,
                .Field("sortingLayerName", &Renderer2D::sortingLayerName)
                    .Field("sortingOrder", &Renderer2D::sortingOrder)
                    .Field("sharedMaterial", &Renderer2D::sharedMaterial)
                    .Field("material", &Renderer2D::sharedMaterial))

ENGINE_REGISTER(SpriteRenderer, Renderer2D,
                .Field("sprite", &SpriteRenderer::sprite)
                    .Field("color", &SpriteRenderer::color)
                    .Field("flipX", &SpriteRenderer::flipX)
                    .Field("flipY", &SpriteRenderer::flipY)
                    .Field("drawMode", &SpriteRenderer::drawMode)
                    .Field("size", &SpriteRenderer::size))

ENGINE_REGISTER(LineRenderer, Renderer2D,
                .Field("positions", &LineRenderer::positions)
                    .Field("useWorldSpace", &LineRenderer::useWorldSpace)
                    .Field("loop", &LineRenderer::loop)
                    .Field("startWidth", &LineRenderer::startWidth)
                    .Field("endWidth", &LineRenderer::endWidth)
                    .Field("startColor", &LineRenderer::startColor)
                    .Field("endColor", &LineRenderer::endColor))

ENGINE_REGISTER(OutlineEffect, Behaviour,
                .Field("m_Color", &OutlineEffect::m_Color).Field("width", &OutlineEffect::width))

void SortingLayer::SetLayers(std::vector<std::string> names) {
    // {"Back", "Front"} becomes {"Default", "Back", "Front"}; a list that already names "Default"
    // keeps its order.
    if (std::find(names.begin(), names.end(), "Default") == names.end()) names.insert(names.begin(), "Default");
    Layers() = std::move(names);
}
const std::vector<std::string>& SortingLayer::layers() { return Layers(); }
int SortingLayer::GetLayerValueFromName(const std::string& name) {
    const auto& l = Layers();
    auto it = std::find(l.begin(), l.end(), name);
    // SetLayers keeps "Default" in the list, so this second search succeeds and the index is
    // valid.
    if (it == l.end()) it = std::find(l.begin(), l.end(), "Default");
    return static_cast<int>(it - l.begin());
}

std::shared_ptr<Material> Renderer2D::material() {
    // Only the first call clones. SetMaterial sets the same flag, so an object given there is
    // returned as it is.
    if (!ownMaterial_) {
        sharedMaterial = sharedMaterial ? sharedMaterial->Clone() : std::make_shared<Material>();
        ownMaterial_ = true;
    }
    return sharedMaterial;
}

void Renderer2D::OnEngineActivate() {
    // The number survives deactivation, so switching a renderer off and on does not change its
    // sequence.
    if (!sequence_) sequence_ = ++g_sequence;
    if (auto* s = dynamic_cast<SpriteRenderer*>(this)) AddOnce(Sprites(), s);
    if (auto* l = dynamic_cast<LineRenderer*>(this)) AddOnce(Lines(), l);
}

void Renderer2D::OnEngineDeactivate() {
    if (auto* s = dynamic_cast<SpriteRenderer*>(this)) std::erase(Sprites(), s);
    if (auto* l = dynamic_cast<LineRenderer*>(this)) std::erase(Lines(), l);
}

// These are the live vectors: activating or deactivating a component while looping over one
// invalidates the iterators.
const std::vector<SpriteRenderer*>& SpriteRenderer::active() { return Sprites(); }
const std::vector<LineRenderer*>& LineRenderer::active() { return Lines(); }
const std::vector<OutlineEffect*>& OutlineEffect::active() { return Outlines(); }

void OutlineEffect::OnEngineActivate() { AddOnce(Outlines(), this); }
void OutlineEffect::OnEngineDeactivate() { std::erase(Outlines(), this); }

Rect SpriteRenderer::localBounds() const {
    if (!sprite) return {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    if (drawMode == SpriteDrawMode::Simple) {
        // A 200 x 100 pixel sprite with pivot (100, 50) at 100 pixels per unit gives {-1, -0.5, 2,
        // 1}; size is ignored.
        const float ppu = sprite->pixelsPerUnit();
        const Vector2 p = sprite->pivot();
        return {-p.x / ppu, -p.y / ppu, sprite->rect().width / ppu, sprite->rect().height / ppu};
    }
    // Here size sets the extent and the pivot is a fraction of it: size {4, 2} with pivot (0.5,
    // 0.5) gives {-2, -1, 4, 2}.
    const Vector2 np = sprite->normalizedPivot();
    return {-size.x * np.x, -size.y * np.y, size.x, size.y};
}

void SpriteRenderer::BuildQuads(std::vector<LocalQuad>& out) const {
    // Without a sprite nothing is appended, though localBounds still reports a centred rectangle.
    if (!sprite) return;
    BuildSpriteQuads(sprite.get(), localBounds(), drawMode, 1.0f / sprite->pixelsPerUnit(), flipX, flipY, out);
}

}  // namespace engine
