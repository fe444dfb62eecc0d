/*
 * Draws a quad plain, blended from two textures, or with a glow behind it. DrawMaterialQuad picks
 * the path from the material's kind. Blends and glow masks are computed pixel by pixel on the CPU
 * into new textures, so both are kept in static caches shared by all callers. Cache keys hold
 * texture serials and versions, so a texture whose version has changed misses and its picture is
 * built again.
 */
#include "engine/render/sprite_draw.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace engine {
namespace {

struct GlowKey {
    uint64_t tex;  // the texture's serial: a freed texture's address may come back
    uint64_t version;
    int pad;
    bool operator<(const GlowKey& o) const { return std::tie(tex, version, pad) < std::tie(o.tex, o.version, o.pad); }
};

struct MixKey {
    uint64_t main;  // serials, as in GlowKey
    uint64_t mainVersion;
    uint64_t sub;
    uint64_t subVersion;
    int step;
    bool operator<(const MixKey& o) const {
        return std::tie(main, mainVersion, sub, subVersion, step) <
               std::tie(o.main, o.mainVersion, o.sub, o.subVersion, o.step);
    }
};

// Small caches: entries of textures that are gone stay until they grow old and are dropped.
template <typename K>
struct Lru {
    std::map<K, std::pair<std::shared_ptr<Texture2D>, uint64_t>> items;
    uint64_t tick = 0;
    size_t cap = 64;
    std::shared_ptr<Texture2D> Get(const K& k) {
        auto it = items.find(k);
        if (it == items.end()) return nullptr;
        // Renewing the tick on a hit makes eviction drop the least recently used entry rather than
        // the first one inserted.
        it->second.second = ++tick;
        return it->second.first;
    }
    void Put(const K& k, std::shared_ptr<Texture2D> t) {
        // Making room before the insert keeps the map within cap entries. Erasing releases only
        // the cache's reference, so a caller still holding the texture can go on using it.
        if (items.size() >= cap) {
            auto oldest = std::min_element(items.begin(), items.end(),
                                           [](auto& a, auto& b) { return a.second.second < b.second.second; });
            items.erase(oldest);
        }
        items[k] = {std::move(t), ++tick};
    }
};

Lru<GlowKey>& GlowCache() {
    static Lru<GlowKey> c;
    return c;
}
Lru<MixKey>& MixCache() {
    static Lru<MixKey> c;
    return c;
}

}  // namespace

void SpriteUVs(const Sprite& s, bool flipX, bool flipY, Vector2 out[4]) {
    float u0 = s.uMin(), u1 = s.uMax(), v0 = s.vTop(), v1 = s.vBottom();
    // Flipping swaps coordinates while the corner order stays the same. DrawGlowQuad later
    // recovers the flip from the sign of the uv differences.
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    out[0] = {u0, v0};
    out[1] = {u1, v0};
    out[2] = {u1, v1};
    out[3] = {u0, v1};
}

std::shared_ptr<Texture2D> GlowMask(const Texture2D& src, int pad) {
    // Clamping comes before the key is built, so pads of 64 and 100 share one entry. A pad of at
    // least 1 also keeps the fade's divisor, pad - solid, above zero.
    pad = std::clamp(pad, 1, 64);
    GlowKey key{src.serial(), src.version(), pad};
    if (auto t = GlowCache().Get(key)) return t;
    const int w = src.width() + 2 * pad, h = src.height() + 2 * pad;
    // Chamfer distance (in pixels, 3-4 metric / 3) to the nearest mostly opaque source pixel.
    const float inf = 1e9f;
    std::vector<float> d(static_cast<size_t>(w) * h, inf);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            if (src.GetPixel(x, y).a >= 128) d[static_cast<size_t>(y + pad) * w + x + pad] = 0;
    auto at = [&](int x, int y) -> float& { return d[static_cast<size_t>(y) * w + x]; };
    // This pass carries distances right and down, using neighbours it has already visited. The
    // reverse pass below covers the other directions: a pixel straight left of a lone opaque one
    // gets its distance only there.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = at(x, y);
            if (x > 0) v = std::min(v, at(x - 1, y) + 1.0f);
            if (y > 0) v = std::min(v, at(x, y - 1) + 1.0f);
            if (x > 0 && y > 0) v = std::min(v, at(x - 1, y - 1) + 1.4142f);
            if (x + 1 < w && y > 0) v = std::min(v, at(x + 1, y - 1) + 1.4142f);
            at(x, y) = v;
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            float v = at(x, y);
            if (x + 1 < w) v = std::min(v, at(x + 1, y) + 1.0f);
            if (y + 1 < h) v = std::min(v, at(x, y + 1) + 1.0f);
            if (x + 1 < w && y + 1 < h) v = std::min(v, at(x + 1, y + 1) + 1.4142f);
            if (x > 0 && y + 1 < h) v = std::min(v, at(x - 1, y + 1) + 1.4142f);
            at(x, y) = v;
        }
    auto out = std::make_shared<Texture2D>(w, h);
    out->name = src.name + " glow";
    const float solid = pad * 0.45f;  // a crisp band first, then the glow fades out
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dist = at(x, y);
            // With pad 10 the solid band ends at 4.5; distance 7.25 gives 0.5, and 10 or more
            // gives 0. A source with no opaque pixel keeps its huge distances and yields an empty
            // mask.
            float a = dist <= solid ? 1.0f : Mathf::Clamp01(1.0f - (dist - solid) / (pad - solid));
            // Smooths both ends of the fade: 0.5 stays 0.5, while 0.25 drops to about 0.16.
            a = a * a * (3 - 2 * a);
            out->SetPixel(x, y, {255, 255, 255, static_cast<uint8_t>(std::lround(a * 255))});
        }
    GlowCache().Put(key, out);
    return out;
}

std::shared_ptr<Texture2D> MixedTexture(const std::shared_ptr<Texture2D>& main, const std::shared_ptr<Texture2D>& sub,
                                        float t) {
    if (!main) return sub;
    if (!sub) return main;
    // Rounding to steps limits a texture pair to 63 cached blends: t 0.3 becomes step 19, a blend
    // of about 0.297. Steps 0 and 64 return an input itself, with no copy made.
    const int step = static_cast<int>(std::lround(Mathf::Clamp01(t) * 64));
    if (step == 0) return main;
    if (step == 64) return sub;
    MixKey key{main->serial(), main->version(), sub->serial(), sub->version(), step};
    if (auto c = MixCache().Get(key)) return c;
    const float f = step / 64.0f;
    // The result takes the main texture's size, so uvs made for the main picture still fit.
    auto out = std::make_shared<Texture2D>(main->width(), main->height());
    out->name = main->name + " mix";
    for (int y = 0; y < main->height(); ++y)
        for (int x = 0; x < main->width(); ++x) {
            Color a = main->GetPixel(x, y).ToColor();
            // Different sizes: the sub picture is stretched over the main one.
            Color b = sub->GetPixel(x * sub->width() / main->width(), y * sub->height() / main->height()).ToColor();
            out->SetPixel(x, y, Color32::From(Color::Lerp(a, b, f)));
        }
    MixCache().Put(key, out);
    return out;
}

void DrawGlowQuad(Renderer& r, const Texture2D& texture, const SpriteQuad& q, Color glow, float glowPixels) {
    if (glow.a <= 0.003f) return;
    // The pad is in texture pixels; scale the screen reach by the texture's on-screen size.
    const float screenW = Vector2::Distance(q.corners[0], q.corners[1]);
    const float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
    const float texW = std::fabs(q.uvs[1].x - q.uvs[0].x) * tw;
    // For 64 texels shown across 128 screen pixels the ratio is 0.5, so a reach of 6 pixels needs
    // a pad of 3. Quads half a pixel wide or less use 1 to avoid a tiny divisor.
    const float texPerScreen = screenW > 0.5f ? texW / screenW : 1.0f;
    const int pad = std::clamp(static_cast<int>(std::lround(glowPixels * texPerScreen)), 1, 64);
    auto mask = GlowMask(texture, pad);
    const float mw = static_cast<float>(mask->width()), mh = static_cast<float>(mask->height());
    // Grow the quad by pad texels along its own edges and map the uvs into the mask.
    const Vector2 ex =
        (q.corners[1] - q.corners[0]) * (1.0f / std::max(1e-4f, std::fabs(q.uvs[1].x - q.uvs[0].x) * tw));
    // Like ex, this is the screen step of one texel along an edge, so rotated quads grow along
    // their own sides. The lower bound guards against an empty uv range.
    const Vector2 ey =
        (q.corners[3] - q.corners[0]) * (1.0f / std::max(1e-4f, std::fabs(q.uvs[3].y - q.uvs[0].y) * th));
    // On a flipped axis the uvs run backwards, so growing outward means moving the other way in
    // the mask.
    const float sx = q.uvs[1].x >= q.uvs[0].x ? 1.0f : -1.0f, sy = q.uvs[3].y >= q.uvs[0].y ? 1.0f : -1.0f;
    const float p = static_cast<float>(pad);
    SpriteQuad g;
    const Vector2 grow[4] = {-ex - ey, ex - ey, ex + ey, -ex + ey};
    const float du[4] = {-sx, sx, sx, -sx}, dv[4] = {-sy, -sy, sy, sy};
    for (int i = 0; i < 4; ++i) {
        g.corners[i] = q.corners[i] + grow[i] * p;
        // The first p skips the mask's border and the second moves outward. For a whole 64 texel
        // side with pad 3, u 0 maps to (0 + 3 - 3) / 70 = 0 and u 1 to (64 + 3 + 3) / 70 = 1.
        g.uvs[i] = {(q.uvs[i].x * tw + p + du[i] * p) / mw, (q.uvs[i].y * th + p + dv[i] * p) / mh};
    }
    r.DrawQuad(mask.get(), g.corners, g.uvs, glow);
}

void DrawMaterialQuad(Renderer& r, const Texture2D* texture, const Material* m, const SpriteQuad& q, Color tint,
                      float glowPixels) {
    const ShaderKind kind = m ? m->kind() : ShaderKind::Default;
    if (kind == ShaderKind::TextureMix && m) {
        auto mainTex = m->mainTexture();
        auto subTex = m->GetTexture("_SubTex");
        if (!mainTex && texture) {
            // The sprite's own picture stands in for an unset _MainTex.
            r.DrawQuad(texture, q.corners, q.uvs, tint);
            return;
        }
        // A main texture set on the material replaces the one passed in.
        auto mixed = MixedTexture(mainTex, subTex, m->GetFloat("_TexLerp"));
        r.DrawQuad(mixed.get(), q.corners, q.uvs, tint);
        return;
    }
    // The glow is drawn first so the picture lands on top of it. Only the tint's alpha is passed
    // on, which lets the glow fade with the sprite but keep its own colour.
    if (kind == ShaderKind::GlowOutline && m && texture)
        DrawGlowQuad(r, *texture, q, m->GetColor("m_Color") * Color(1, 1, 1, tint.a), glowPixels);
    if (texture)
        r.DrawQuad(texture, q.corners, q.uvs, tint);
    else
        r.FillQuad(q.corners, tint);
}

}  // namespace engine
