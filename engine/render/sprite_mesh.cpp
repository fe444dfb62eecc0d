#include "engine/render/sprite_mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr int kMaxTiles = 4096;  // a huge size with a tiny sprite must not stall a frame

void Flip(LocalQuad& q, const Rect& outer, bool flipX, bool flipY) {
    if (flipX) {
        q.pos.x = outer.x + outer.xMax() - q.pos.xMax();
        std::swap(q.u0, q.u1);
    }
    if (flipY) {
        q.pos.y = outer.y + outer.yMax() - q.pos.yMax();
        std::swap(q.v0, q.v1);
    }
}

}  // namespace

void BuildSpriteQuads(const Sprite* s, const Rect& rect, SpriteDrawMode mode, float upp, bool flipX, bool flipY,
                      std::vector<LocalQuad>& out) {
    const size_t first = out.size();
    if (!s) {
        out.push_back({rect, 0, 0, 1, 1});
    } else if (mode == SpriteDrawMode::Simple) {
        out.push_back({rect, s->uMin(), s->vTop(), s->uMax(), s->vBottom()});
    } else if (mode == SpriteDrawMode::Sliced) {
        const Vector4 b = s->border();  // left, bottom, right, top in pixels
        const float tw = static_cast<float>(s->texture()->width()), th = static_cast<float>(s->texture()->height());
        // Borders shrink together when the rect is smaller than both of them.
        float l = b.x * upp, r = b.z * upp, bt = b.y * upp, t = b.w * upp;
        if (l + r > rect.width && l + r > 0) {
            const float k = rect.width / (l + r);
            l *= k;
            r *= k;
        }
        if (bt + t > rect.height && bt + t > 0) {
            const float k = rect.height / (bt + t);
            bt *= k;
            t *= k;
        }
        const float xs[4] = {rect.x, rect.x + l, rect.xMax() - r, rect.xMax()};
        const float ys[4] = {rect.y, rect.y + bt, rect.yMax() - t, rect.yMax()};
        const Rect& sr = s->rect();
        const float us[4] = {sr.x / tw, (sr.x + b.x) / tw, (sr.xMax() - b.z) / tw, sr.xMax() / tw};
        // v runs down from the top of the texture; rows here run up from the bottom.
        const float vs[4] = {1 - sr.y / th, 1 - (sr.y + b.y) / th, 1 - (sr.yMax() - b.w) / th, 1 - sr.yMax() / th};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                Rect p{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
                if (p.width <= 1e-6f || p.height <= 1e-6f) continue;
                out.push_back({p, us[i], vs[j + 1], us[i + 1], vs[j]});
            }
    } else {
        const float tileW = s->rect().width * upp, tileH = s->rect().height * upp;
        if (tileW <= 1e-6f || tileH <= 1e-6f) return;
        const int nx = static_cast<int>(std::ceil(rect.width / tileW - 1e-4f));
        const int ny = static_cast<int>(std::ceil(rect.height / tileH - 1e-4f));
        if (static_cast<long long>(nx) * ny > kMaxTiles) {
            out.push_back({rect, s->uMin(), s->vTop(), s->uMax(), s->vBottom()});
        } else {
            // Neighbouring tiles share their edge exactly: on a grid of 1/4096 units the sums
            // and differences below are exact, so one tile's right edge is the next one's left
            // and no pixel falls between them (or is drawn by both) at any camera position.
            const auto snap = [](float v) { return std::abs(v) < 2048.0f ? std::round(v * 4096.0f) / 4096.0f : v; };
            const auto edge = [&](float origin, float tile, float end, int k, int n) {
                return k >= n ? snap(end) : snap(origin + static_cast<float>(k) * tile);
            };
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const float x = edge(rect.x, tileW, rect.xMax(), i, nx),
                                y = edge(rect.y, tileH, rect.yMax(), j, ny);
                    const float w = edge(rect.x, tileW, rect.xMax(), i + 1, nx) - x;
                    const float h = edge(rect.y, tileH, rect.yMax(), j + 1, ny) - y;
                    // A cut tile shows the left/bottom part of the picture.
                    const float fu = w / tileW, fv = h / tileH;
                    const float u0 = s->uMin(), u1 = u0 + (s->uMax() - u0) * fu;
                    const float vb = s->vBottom(), vt = vb + (s->vTop() - vb) * fv;
                    out.push_back({{x, y, w, h}, u0, vt, u1, vb});
                }
        }
    }
    for (size_t i = first; i < out.size(); ++i) Flip(out[i], rect, flipX, flipY);
}

}  // namespace engine
