/*
 * Builds a sprite over a whole texture and recognises the placeholder picture, testing for null
 * and size before the costlier PNG encoding and byte comparison.
 */
#include "foundation/texture_extensions.h"

namespace zelvint {

std::shared_ptr<engine::Sprite> Texture2DExtensions::ToSprite(const std::shared_ptr<engine::Texture2D>& texture) {
    if (!texture) return nullptr;
    // The rectangle is in pixels: a 64 x 32 texture gives {0, 0, 64, 32}.
    return engine::Sprite::Create(
        texture, {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())}, {0, 0});
}

// An empty shared pointer passes null on, so it counts as bogus too.
bool TextureExtensions::isBogus(const std::shared_ptr<engine::Texture2D>& texture) { return isBogus(texture.get()); }

bool TextureExtensions::isBogus(const engine::Texture2D* texture) {
    if (!texture) return true;
    // Only an 8 x 8 picture can be the placeholder; skip encoding anything else.
    if (texture->width() != 8 || texture->height() != 8) return false;
    return Equivalent(texture->EncodeToPNG(), engine::Texture2D::PlaceholderPNG());
}

bool TextureExtensions::Equivalent(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { return a == b; }

}  // namespace zelvint
