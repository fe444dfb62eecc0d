/*
 * Draws images, raw textures and text into a render target, and fades the tint of graphics over
 * time. Each Draw multiplies color, tint and the passed alpha, stops early when almost nothing
 * would show, builds quads in the rectangle's local units (y up) and maps them through the layout
 * state to target pixels (y down). Both image types share DrawLocalQuads for this, while Text maps
 * its glyphs itself and caches their layout under a key. Running fades live in one shared list
 * that the animation phase advances, and they write only the tint, so color stays as set.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_draw.h"
#include "engine/render/sprite_mesh.h"

namespace engine {
namespace {

// One running fade. The graphic is a checked handle since it can be destroyed before the fade
// ends; duration is above zero, because CrossFadeColor applies anything shorter at once.
struct Tween {
    Ref<Graphic> g;
    Color from, to;
    float duration, elapsed;
    bool unscaled, useAlpha, useRGB;
};

// A local static is built on first use, so the list does not depend on the order in which source
// files initialise.
std::vector<Tween>& Tweens() {
    static std::vector<Tween> t;
    return t;
}

[[maybe_unused]] const bool registered = [] {
    Engine::AddSystem(Phase::Animation, 50, [] { Graphic::UpdateTweens(); });
    Engine::AddResetListener([] { Tweens().clear(); });
    return true;
}();

// local (canvas units, y up) → target pixels (y down)
Vector2 ToTarget(const UIElementState& s, Vector2 local, const Renderer& r) {
    return RenderSystem::ScreenToTarget(s.ToScreen(local), r);
}

// Corners run top-left, top-right, bottom-right, bottom-left, with v0 on the top edge. Each is
// mapped on its own, so rotation carries through.
void DrawLocalQuads(Renderer& r, const UIElementState& s, const Texture2D* tex, const Material* mat,
                    const std::vector<LocalQuad>& quads, Color tint) {
    for (const auto& q : quads) {
        SpriteQuad sq;
        sq.corners[0] = ToTarget(s, {q.pos.x, q.pos.yMax()}, r);
        sq.corners[1] = ToTarget(s, {q.pos.xMax(), q.pos.yMax()}, r);
        sq.corners[2] = ToTarget(s, {q.pos.xMax(), q.pos.y}, r);
        sq.corners[3] = ToTarget(s, {q.pos.x, q.pos.y}, r);
        sq.uvs[0] = {q.u0, q.v0};
        sq.uvs[1] = {q.u1, q.v0};
        sq.uvs[2] = {q.u1, q.v1};
        sq.uvs[3] = {q.u0, q.v1};
        DrawMaterialQuad(r, tex, mat, sq, tint, 6.0f * s.scale());
    }
}

// Keeps the fraction f of a span (position and texture coordinates), from its start or its end.
void Cut(float& start, float& size, float& tStart, float& tEnd, float f, bool keepEnd) {
    // With start 0, size 100, texture 0 to 1 and f 0.25, keeping the start leaves 0 to 25 with
    // texture 0 to 0.25; keeping the end leaves 75 to 100 with 0.75 to 1. dt carries a sign, so a
    // texture span that runs backwards works as well.
    const float kept = size * f, dt = (tEnd - tStart) * f;
    if (keepEnd) {
        start += size - kept;
        tStart = tEnd - dt;
    } else {
        tEnd = tStart + dt;
    }
    size = kept;
}

}  // namespace

ENGINE_REGISTER(Graphic, Behaviour,
                .Field("color", &Graphic::color)
                    .Field("raycastTarget", &Graphic::raycastTarget)
                    .Field("material", &Graphic::material))

ENGINE_REGISTER(Image, Graphic,
                .Field("sprite", &Image::sprite)
                    .Field("type", &Image::type)
                    .Field("preserveAspect", &Image::preserveAspect)
                    .Field("fillCenter", &Image::fillCenter)
                    .Field("fillMethod", &Image::fillMethod)
                    .Field("fillOrigin", &Image::fillOrigin)
                    .Field("fillAmount", &Image::fillAmount)
                    .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier))

ENGINE_REGISTER(RawImage, Graphic, .Field("texture", &RawImage::texture).Field("uvRect", &RawImage::uvRect))

ENGINE_REGISTER(Text, Graphic,
                .Property("text", &Text::SetText)
                    .Field("font", &Text::font)
                    .Field("fontSize", &Text::fontSize)
                    .Field("lineSpacing", &Text::lineSpacing)
                    .Field("supportRichText", &Text::supportRichText)
                    .Field("alignment", &Text::alignment)
                    .Field("horizontalOverflow", &Text::horizontalOverflow)
                    .Field("verticalOverflow", &Text::verticalOverflow)
                    .Field("resizeTextForBestFit", &Text::resizeTextForBestFit))

Canvas* Graphic::canvas() const {
    for (GameObject* g = gameObject(); g; g = g->parentObject())
        if (auto* c = g->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

// The graphic's old fade is removed first, even when the new colour applies at once, or it would
// overwrite that colour at the next update. Channels not in use keep their current tint as target:
// from white to (1, 0, 0, 0.5) without alpha ends at (1, 0, 0, 1). An inactive object gets its
// colour without a fade.
void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
    auto& tw = Tweens();
    std::erase_if(tw, [this](const Tween& t) { return t.g.get() == this || !t.g; });
    Color to = target;
    if (!useRGB) to = Color(tint_.r, tint_.g, tint_.b, to.a);
    if (!useAlpha) to.a = tint_.a;
    if (duration <= 0 || !gameObject()->activeInHierarchy()) {
        tint_ = to;
        return;
    }
    tw.push_back({Ref<Graphic>(this), tint_, to, duration, 0, ignoreTimeScale, useAlpha, useRGB});
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    CrossFadeColor(Color(tint_.r, tint_.g, tint_.b, alpha), duration, ignoreTimeScale, true, false);
}

// Each step blends from the stored start colour, so rounding does not build up, and a SetTintColor
// during a fade lasts only until the next update. Finished and orphaned fades are erased after the
// loop, which must not change the list it walks.
void Graphic::UpdateTweens() {
    auto& tw = Tweens();
    for (auto& t : tw) {
        Graphic* g = t.g.get();
        if (!g) continue;
        t.elapsed += t.unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
        g->tint_ = Color::Lerp(t.from, t.to, t.elapsed / t.duration);
    }
    std::erase_if(tw, [](const Tween& t) { return !t.g || t.elapsed >= t.duration; });
}

bool Graphic::Raycast(Vector2 screen) const {
    const RectTransform* rt = rectTransform();
    return rt && RectTransformUtility::RectangleContainsScreenPoint(rt, screen);
}

void Image::SetNativeSize() {
    auto* rt = rectTransform();
    if (!rt || !sprite) return;
    const float k = 100.0f / sprite->pixelsPerUnit();
    rt->SetSizeDelta({sprite->rect().width * k, sprite->rect().height * k});
}

void Image::Draw(Renderer& r, const UIElementState& s, float alpha) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect rect = rt->rect;
    const Color tint = color * tintColor() * Color(1, 1, 1, alpha);
    if (tint.a <= 0.002f) return;
    std::vector<LocalQuad> quads;
    const Texture2D* tex = sprite ? sprite->texture().get() : nullptr;
    if (sprite && preserveAspect && (type == Type::Simple || type == Type::Filled)) {
        const float sa = sprite->rect().width / std::max(1.0f, sprite->rect().height);
        const float ra = rect.width / std::max(1e-4f, rect.height);
        // The side that is too long shrinks and the pivot shares out the gap: a 200 by 100 sprite
        // in a 100 by 100 rectangle gives h 50, and a pivot of 0.5 raises y by 25.
        if (sa > ra) {
            const float h = rect.width / sa;
            rect.y += (rect.height - h) * rt->pivot.y;
            rect.height = h;
        } else {
            const float w = rect.height * sa;
            rect.x += (rect.width - w) * rt->pivot.x;
            rect.width = w;
        }
    }
    const float upp = sprite ? 100.0f / sprite->pixelsPerUnit() / std::max(0.01f, pixelsPerUnitMultiplier) : 1.0f;
    switch (type) {
        case Type::Sliced:
            BuildSpriteQuads(sprite.get(), rect, SpriteDrawMode::Sliced, upp, false, false, quads);
            break;
        case Type::Tiled: BuildSpriteQuads(sprite.get(), rect, SpriteDrawMode::Tiled, upp, false, false, quads); break;
        case Type::Filled: {
            BuildSpriteQuads(sprite.get(), rect, SpriteDrawMode::Simple, upp, false, false, quads);
            const float f = Mathf::Clamp01(fillAmount);
            for (auto& q : quads) {
                // The vertical cut passes v1 first because v falls as y rises: with v0 0, v1 1 and
                // f 0.25 kept from the bottom, v1 stays 1 and v0 becomes 0.75.
                if (fillMethod == FillMethod::Horizontal)
                    Cut(q.pos.x, q.pos.width, q.u0, q.u1, f, fillOrigin == 1);
                else
                    Cut(q.pos.y, q.pos.height, q.v1, q.v0, f, fillOrigin == 1);  // v1 is the bottom edge
            }
            break;
        }
        case Type::Simple:
            BuildSpriteQuads(sprite.get(), rect, SpriteDrawMode::Simple, upp, false, false, quads);
            break;
    }
    // In three rows of three the middle piece is index 4, counted from either end. With any other
    // number of quads they all stay.
    if (type == Type::Sliced && !fillCenter && quads.size() == 9) quads.erase(quads.begin() + 4);
    DrawLocalQuads(r, s, tex, material.get(), quads, tint);
}

void RawImage::Draw(Renderer& r, const UIElementState& s, float alpha) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    const Color tint = color * tintColor() * Color(1, 1, 1, alpha);
    if (tint.a <= 0.002f) return;
    const Rect& rect = rt->rect;
    // uvRect counts v up from the bottom; textures count it down from the top.
    std::vector<LocalQuad> quads{{rect, uvRect.x, 1 - uvRect.yMax(), uvRect.xMax(), 1 - uvRect.y}};
    // Scrolling uvs beyond 0..1 wrap: split the quad where the repeat seams fall.
    const bool wraps = uvRect.x < 0 || uvRect.xMax() > 1 || uvRect.y < 0 || uvRect.yMax() > 1;
    // The size limit bounds the split to 17 by 17 quads. A larger, empty or negative uvRect keeps
    // the single quad built above.
    if (wraps && texture && uvRect.width > 0 && uvRect.height > 0 && uvRect.width <= 16 && uvRect.height <= 16) {
        quads.clear();
        // With x -0.25 and width 1 there are two columns: u -1 covers the first quarter of the
        // rectangle with texture 0.75 to 1, then u 0 covers the rest with 0 to 0.75.
        for (float u = std::floor(uvRect.x); u < uvRect.xMax(); u += 1) {
            const float ua = std::max(u, uvRect.x), ub = std::min(u + 1, uvRect.xMax());
            if (ub - ua <= 1e-6f) continue;
            for (float v = std::floor(uvRect.y); v < uvRect.yMax(); v += 1) {
                const float va = std::max(v, uvRect.y), vb = std::min(v + 1, uvRect.yMax());
                if (vb - va <= 1e-6f) continue;
                // The position needs no flip, since rect and uvRect both count up from the bottom;
                // only the texture's v is turned over below.
                Rect p{rect.x + (ua - uvRect.x) / uvRect.width * rect.width,
                       rect.y + (va - uvRect.y) / uvRect.height * rect.height, (ub - ua) / uvRect.width * rect.width,
                       (vb - va) / uvRect.height * rect.height};
                quads.push_back({p, ua - u, 1 - (vb - v), ub - u, 1 - (va - v)});
            }
        }
    }
    DrawLocalQuads(r, s, texture.get(), material.get(), quads, tint);
}

TextSettings Text::Settings(float pixelScale, Vector2 extents) const {
    TextSettings st;
    st.font = font ? font.get() : Font::Default().get();
    st.fontSize = std::max(1, static_cast<int>(std::lround(fontSize * pixelScale)));
    st.lineSpacing = lineSpacing;
    st.richText = supportRichText;
    st.alignment = alignment;
    st.horizontalOverflow = horizontalOverflow;
    st.verticalOverflow = verticalOverflow;
    st.extents = extents;
    // The graphic's own colour stays out of the layout and is multiplied in by Draw, so a fade
    // does not force a new layout.
    st.color = Color::white();
    return st;
}

float Text::preferredWidth() const {
    TextSettings st = Settings(1, {0, 0});
    st.horizontalOverflow = HorizontalWrapMode::Overflow;
    st.verticalOverflow = VerticalWrapMode::Overflow;
    return LayoutText(text, st).width;
}

float Text::preferredHeight() const {
    const RectTransform* rt = rectTransform();
    // Wrapping, if set, happens at the current rectangle width, so that width has to be settled
    // before the height is asked for.
    TextSettings st = Settings(1, {rt ? rt->rect.width : 0, 0});
    st.verticalOverflow = VerticalWrapMode::Overflow;
    return LayoutText(text, st).height;
}

void Text::Draw(Renderer& r, const UIElementState& s, float alpha) {
    const RectTransform* rt = rectTransform();
    if (!rt || text.empty()) return;
    const Color tint = color * tintColor() * Color(1, 1, 1, alpha);
    if (tint.a <= 0.002f) return;
    // Lay out at the pixel size the text has on the target, so glyphs are rasterised crisp.
    const float px = s.scale() * RenderSystem::TargetScale(r).y;
    if (px <= 1e-4f) return;
    // With px 3, font size 14 becomes 42 and a 100 by 20 rectangle becomes 300 by 60; inv later
    // scales the glyphs back by a third.
    const Vector2 extents{rt->rect.width * px, rt->rect.height * px};
    const TextSettings st = Settings(px, extents);
    // The key covers the settings that the layout depends on; a new one has to be added here, or
    // changes to it would leave the old layout on screen. Extents count in whole pixels, so
    // growing from 300.2 to 300.8 keeps the layout. The font generation is part of it because
    // layout_ refers to glyphs rather than holding them.
    std::string key = text;
    key += '\x1f' + std::to_string(st.fontSize) + ',' + std::to_string(static_cast<int>(extents.x)) + ',' +
           std::to_string(static_cast<int>(extents.y)) + ',' + std::to_string(static_cast<int>(alignment)) + ',' +
           std::to_string(static_cast<int>(horizontalOverflow)) + std::to_string(static_cast<int>(verticalOverflow)) +
           (supportRichText ? "r" : "p") + std::to_string(lineSpacing) + (st.font ? st.font->name : "") +
           std::to_string(reinterpret_cast<uintptr_t>(st.font)) + '#' + std::to_string(FontLibrary::generation());
    if (key != layoutKey_) {
        layout_ = LayoutText(text, st);
        layoutKey_ = std::move(key);
    }
    // The glyphs' layout pixels map back to local units (and through rotation and scale).
    const float inv = 1.0f / px;
    const Rect& rect = rt->rect;
    for (const auto& lg : layout_.glyphs) {
        const Glyph& g = *lg.glyph;
        if (!g.visible()) continue;
        const Color c = lg.color * tint;
        if (c.a <= 0.002f) continue;
        const float x0 = (lg.pen.x + g.rect.x) * inv, y0 = (lg.pen.y + g.rect.y) * inv;
        const float x1 = x0 + g.rect.width * inv, y1 = y0 + g.rect.height * inv;
        // Layout runs y down from the rect's top.
        const Vector2 tl{rect.x + x0, rect.yMax() - y0}, br{rect.x + x1, rect.yMax() - y1};
        const Vector2 corners[4] = {ToTarget(s, tl, r), ToTarget(s, {br.x, tl.y}, r), ToTarget(s, br, r),
                                    ToTarget(s, {tl.x, br.y}, r)};
        const Vector2 uvs[4] = {g.uvMin, {g.uvMax.x, g.uvMin.y}, g.uvMax, {g.uvMin.x, g.uvMax.y}};
        // Snap unrotated glyphs to whole pixels so they stay sharp.
        if (std::fabs(s.b) < 1e-6f && std::fabs(s.c) < 1e-6f) {
            // All four corners move by the rounding of the first, so the glyph keeps its size:
            // edges at 10.4 and 20.4 become 10 and 20.
            const float dx = std::round(corners[0].x) - corners[0].x, dy = std::round(corners[0].y) - corners[0].y;
            const Vector2 snapped[4] = {corners[0] + Vector2{dx, dy}, corners[1] + Vector2{dx, dy},
                                        corners[2] + Vector2{dx, dy}, corners[3] + Vector2{dx, dy}};
            r.DrawQuad(g.atlas, snapped, uvs, c);
        } else {
            r.DrawQuad(g.atlas, corners, uvs, c);
        }
    }
}

}  // namespace engine
