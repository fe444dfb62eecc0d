// What the offers and the collection show of a grill stand (its icon) is what stands under the
// title once it is worn: the worn picture's main colour, as its renderer tints it, is one the
// icon shows over a good part of it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "collection/avatar_rules.h"
#include "engine/core/engine.h"
#include "engine/io/resources.h"
#include "engine/render/renderers.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace zelvint {
namespace {

using engine::Color32;

// The opaque pixels of a sprite's rectangle, each multiplied by the tint.
std::vector<Color32> OpaquePixels(const engine::Sprite& sprite, engine::Color tint) {
    std::vector<Color32> out;
    const auto& tex = sprite.texture();
    if (!tex) return out;
    const engine::Rect r = sprite.rect();
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
            const Color32 c = tex->GetPixel(x, y);
            if (c.a < 250) continue;
            const engine::Color t = c.ToColor();
            out.push_back(Color32::From({t.r * tint.r, t.g * tint.g, t.b * tint.b, 1}));
        }
    return out;
}

// The mean of the most common colour (in steps of 16 per channel).
Color32 MainColour(const std::vector<Color32>& pixels) {
    std::map<std::tuple<int, int, int>, std::tuple<int, long, long, long>> bins;
    for (const Color32& c : pixels) {
        auto& [n, r, g, b] = bins[{c.r >> 4, c.g >> 4, c.b >> 4}];
        ++n, r += c.r, g += c.g, b += c.b;
    }
    std::tuple<int, long, long, long> best{};
    for (const auto& [key, bin] : bins)
        if (std::get<0>(bin) > std::get<0>(best)) best = bin;
    const auto [n, r, g, b] = best;
    if (n == 0) return {};
    return {static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n), static_cast<uint8_t>(b / n), 255};
}

float Distance(Color32 a, Color32 b) {
    return std::sqrt(float((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b)));
}

TEST(SkinLooks, AWornGrillStandShowsTheColoursOfItsIcon) {
    engine::Engine::ResetWorld();
    engine::Resources::ResetRootsToDefault();
    int braziers = 0;
    for (const auto& row : AvatarRules::Sheet()) {
        if (row->Category() != AvatarCategory::Brazier) continue;
        SCOPED_TRACE(row->prefabName);
        ++braziers;
        auto prefab = AvatarRules::GetBrazierTemplate(*row);
        ASSERT_TRUE(prefab);
        engine::GameObject* worn = engine::Instantiate(*prefab);
        ASSERT_TRUE(worn);
        auto* renderer = worn->GetComponent<engine::SpriteRenderer>();
        ASSERT_TRUE(renderer && renderer->sprite);
        const Color32 main = MainColour(OpaquePixels(*renderer->sprite, renderer->color));
        engine::DestroyImmediate(worn);

        auto icon = engine::Resources::Load<engine::Sprite>(AvatarRules::IconPath(*row));
        ASSERT_TRUE(icon);
        const std::vector<Color32> shown = OpaquePixels(*icon, engine::Color::white());
        ASSERT_FALSE(shown.empty());
        size_t near = 0;
        for (const Color32& c : shown) near += Distance(c, main) < 24 ? 1 : 0;
        EXPECT_GT(static_cast<float>(near) / static_cast<float>(shown.size()), 0.05f)
            << "the worn stand is mostly rgb(" << int(main.r) << ", " << int(main.g) << ", " << int(main.b)
            << "), a colour its icon hardly shows";
    }
    EXPECT_GT(braziers, 2);
    engine::Engine::ResetWorld();
    engine::Resources::ClearCache();
}

}  // namespace
}  // namespace zelvint
