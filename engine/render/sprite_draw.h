// Drawing a sprite quad through a material's strategy (default, texture mix, glow outline).
#pragma once

#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {

struct SpriteQuad {
    Vector2 corners[4];  // pixels: top-left, top-right, bottom-right, bottom-left of the picture
    Vector2 uvs[4];
};

// The quad of a whole sprite (or a texture region) in texture coordinates, flipped as asked.
void SpriteUVs(const Sprite& sprite, bool flipX, bool flipY, Vector2 out[4]);

// Draws with the material (null: default). texture null draws a plain colour quad.
// glowPixels is the outline's reach in screen pixels for the glow shader.
void DrawMaterialQuad(Renderer& r, const Texture2D* texture, const Material* material, const SpriteQuad& quad,
                      Color tint, float glowPixels = 6.0f);

// Only the glow outline of a picture (the glow shader's first pass).
void DrawGlowQuad(Renderer& r, const Texture2D& texture, const SpriteQuad& quad, Color glow, float glowPixels);

// The glow mask of a texture: white, alpha falling from 1 at the opaque edge to 0 at pad pixels
// out; pad pixels larger than the texture on each side. Cached.
std::shared_ptr<Texture2D> GlowMask(const Texture2D& texture, int pad);
// The mix of two textures at t (quantised to 1/64), cached per material pair.
std::shared_ptr<Texture2D> MixedTexture(const std::shared_ptr<Texture2D>& main, const std::shared_ptr<Texture2D>& sub,
                                        float t);

}  // namespace engine
