// Colour animation of the world's sprites ("color.a" curves on SpriteRenderer).
#include "engine/anim/animator.h"
#include "engine/render/renderers.h"

namespace engine {
namespace {
const bool kSpriteColour = [] {
    RegisterAnimatableColor(
        "SpriteRenderer", [](const Component& c) { return static_cast<const SpriteRenderer&>(c).color; },
        [](Component& c, Color v) { static_cast<SpriteRenderer&>(c).color = v; });
    return true;
}();
}  // namespace
}  // namespace engine
