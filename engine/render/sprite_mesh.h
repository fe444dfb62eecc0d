// Splitting a sprite over a rectangle: simple (stretched), sliced (9-slice by the sprite's
// border) or tiled (repeated at the sprite's own size), as quads in local units.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/render/sprite.h"

namespace engine {

enum class SpriteDrawMode { Simple = 0, Sliced = 1, Tiled = 2 };

struct LocalQuad {
    Rect pos;              // local units, y up
    float u0, v0, u1, v1;  // texture coordinates of pos's left/top and right/bottom (v down)
};

// rect: where the picture goes, in local units. unitsPerPixel: local units per sprite pixel
// (sets the tile size and the border widths). Appends to out.
void BuildSpriteQuads(const Sprite* sprite, const Rect& rect, SpriteDrawMode mode, float unitsPerPixel, bool flipX,
                      bool flipY, std::vector<LocalQuad>& out);

}  // namespace engine
