// Colour animation ("color.r|g|b|a" curves) of the world's sprites and of the interface's
// images, raw images and texts (every Graphic). Only the public colour member is touched, so
// the interface module is not linked from here.
#include "engine/anim/animator.h"
#include "engine/render/renderers.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {
const bool kColourBindings = [] {
    RegisterAnimatableColor(
        "SpriteRenderer", [](const Component& c) { return static_cast<const SpriteRenderer&>(c).color; },
        [](Component& c, Color v) { static_cast<SpriteRenderer&>(c).color = v; });
    RegisterAnimatableColor(
        "Graphic", [](const Component& c) { return static_cast<const Graphic&>(c).color; },
        [](Component& c, Color v) { static_cast<Graphic&>(c).color = v; });
    return true;
}();
}  // namespace
}  // namespace engine
