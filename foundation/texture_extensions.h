// Texture helpers: a sprite over a whole texture, and recognising the placeholder picture that
// a failed image load yields.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace zelvint {

class Texture2DExtensions {
public:
    // The whole texture, pivot at its lower-left corner.
    static std::shared_ptr<engine::Sprite> ToSprite(const std::shared_ptr<engine::Texture2D>& texture);
};

class TextureExtensions {
public:
    // True when the texture is missing or is the placeholder (its PNG encoding equals the
    // placeholder's byte for byte).
    static bool isBogus(const std::shared_ptr<engine::Texture2D>& texture);
    static bool isBogus(const engine::Texture2D* texture);
    // Equal lengths and equal bytes; two empty arrays are equivalent.
    static bool Equivalent(const std::vector<uint8_t>& bytes1, const std::vector<uint8_t>& bytes2);
};

}  // namespace zelvint
