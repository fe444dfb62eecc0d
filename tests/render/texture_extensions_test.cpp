// The texture helpers: whole-texture sprites and recognising the failed-load placeholder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/log.h"
#include "engine/render/image_loader.h"
#include "foundation/texture_extensions.h"
#include "tests/support/temp_path.h"

using namespace engine;
using zelvint::Texture2DExtensions;
using zelvint::TextureExtensions;

TEST(TextureExtensionsTest, ToSpriteCoversTheTextureWithPivotAtLowerLeft) {
    auto t = std::make_shared<Texture2D>(30, 12);
    auto s = Texture2DExtensions::ToSprite(t);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rect(), (Rect{0, 0, 30, 12}));
    EXPECT_EQ(s->pivot(), Vector2(0, 0));
    EXPECT_EQ(s->texture(), t);
    EXPECT_FALSE(Texture2DExtensions::ToSprite(nullptr));
}

TEST(TextureExtensionsTest, IsBogusKnowsThePlaceholderAndNothingElse) {
    EXPECT_TRUE(TextureExtensions::isBogus(std::shared_ptr<Texture2D>()));
    EXPECT_TRUE(TextureExtensions::isBogus(Texture2D::CreatePlaceholder()));

    // What a damaged file loads as.
    auto dir = testsupport::TempPath("zelvint_bogus_test");
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "broken.png") << "\x89PNG but then nothing";
    ScopedLogCapture quiet;
    EXPECT_TRUE(TextureExtensions::isBogus(ImageLoader::LoadTexture(dir / "broken.png")));
    // A texture whose LoadImage failed became the placeholder too.
    auto t = std::make_shared<Texture2D>(4, 4);
    EXPECT_FALSE(t->LoadImage("junk", 4));
    EXPECT_TRUE(TextureExtensions::isBogus(t));

    // Same size and pixels but with an alpha channel is a different encoding: a real picture.
    auto rgba = std::make_shared<Texture2D>(8, 8);
    auto ph = Texture2D::CreatePlaceholder();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) rgba->SetPixel(x, y, ph->GetPixel(x, y));
    EXPECT_FALSE(TextureExtensions::isBogus(rgba));
    // One changed pixel is not the placeholder.
    ph->SetPixel(0, 0, {1, 2, 3, 255});
    EXPECT_FALSE(TextureExtensions::isBogus(ph));
    // A real PNG round trip stays a real picture.
    std::ofstream(dir / "real.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="#f0f"/></svg>)";
    EXPECT_FALSE(TextureExtensions::isBogus(ImageLoader::LoadTexture(dir / "real.svg")));
    std::filesystem::remove_all(dir);
}

TEST(TextureExtensionsTest, EquivalentComparesLengthAndBytes) {
    struct Case {
        std::vector<uint8_t> a, b;
        bool equal;
    };
    const Case cases[] = {
        {{}, {}, true},   {{1, 2, 3}, {1, 2, 3}, true}, {{1, 2, 3}, {1, 2}, false}, {{1, 2, 3}, {1, 2, 4}, false},
        {{}, {0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(TextureExtensions::Equivalent(c.a, c.b), c.equal);
}
