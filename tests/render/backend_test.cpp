// The drawing backend on the headless software renderer: quads, rotation, clipping, capture,
// pictures from SVG and PNG, the placeholder for damaged files.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>

#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/render/image_loader.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_draw.h"
#include "tests/support/temp_path.h"

using namespace engine;

namespace {

const char* kRedSquareSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" data-pivot="0.5 0" data-pixels-per-unit="50">)"
    R"(<rect width="20" height="10" fill="#ff0000"/></svg>)";

std::shared_ptr<Texture2D> Solid(int w, int h, Color32 c) {
    auto t = std::make_shared<Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, y, c);
    return t;
}

void Quad(Vector2 center, float half, float angleDeg, Vector2 out[4]) {
    const float a = angleDeg * Mathf::Deg2Rad, c = std::cos(a) * half, s = std::sin(a) * half;
    out[0] = {center.x - c + s, center.y - s - c};
    out[1] = {center.x + c + s, center.y + s - c};
    out[2] = {center.x + c - s, center.y + s + c};
    out[3] = {center.x - c - s, center.y - s + c};
}

const Vector2 kUV[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

}  // namespace

TEST(RendererTest, ClearFillAndTintReachThePixels) {
    auto r = Renderer::CreateHeadless(64, 32);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->isSoftware());
    r->BeginFrame(Color(0, 0, 1));
    r->FillRect({0, 0, 16, 16}, Color(1, 0, 0));
    auto white = Solid(4, 4, {255, 255, 255, 255});
    const Vector2 corners[4] = {{32, 0}, {48, 0}, {48, 16}, {32, 16}};
    r->DrawQuad(white.get(), corners, kUV, Color(0, 1, 0, 0.5f));
    EXPECT_EQ(r->ReadPixel(4, 4), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(r->ReadPixel(60, 30), (Color32{0, 0, 255, 255}));
    Color32 mixed = r->ReadPixel(40, 8);  // half green over blue
    EXPECT_NEAR(mixed.g, 128, 3);
    EXPECT_NEAR(mixed.b, 127, 3);
    // The same through every drawing path: an unscaled copy, a scaled one and a rotated one.
    auto big = Solid(16, 16, {255, 255, 255, 255});
    Vector2 rot[4];
    Quad({24, 24}, 6, 30, rot);
    const Vector2 copy[4] = {{0, 16}, {16, 16}, {16, 32}, {0, 32}};
    r->DrawQuad(big.get(), copy, kUV, Color(0, 1, 0, 0.5f));
    r->DrawQuad(big.get(), rot, kUV, Color(0, 1, 0, 0.5f));
    for (Color32 p : {r->ReadPixel(8, 24), r->ReadPixel(24, 24)}) {
        EXPECT_NEAR(p.g, 128, 3);
        EXPECT_NEAR(p.b, 127, 3);
        EXPECT_NEAR(p.r, 0, 3);
    }
}

TEST(RendererTest, RotatedQuadCoversItsDiamondAndNothingElse) {
    auto r = Renderer::CreateHeadless(100, 100);
    r->BeginFrame(Color::black());
    auto tex = Solid(16, 16, {255, 255, 255, 255});
    Vector2 c[4];
    Quad({50, 50}, 20, 45, c);  // a diamond reaching 28 px from the centre
    r->DrawQuad(tex.get(), c, kUV, Color::white());
    EXPECT_EQ(r->ReadPixel(50, 50).r, 255);
    EXPECT_EQ(r->ReadPixel(50, 26).r, 255);  // near the top tip
    EXPECT_EQ(r->ReadPixel(31, 31).r, 0);    // outside the diamond, inside its box
    EXPECT_EQ(r->ReadPixel(69, 69).r, 0);
}

TEST(RendererTest, ClipLimitsDrawingAndNests) {
    auto r = Renderer::CreateHeadless(40, 40);
    r->BeginFrame(Color::black());
    r->PushClip({0, 0, 20, 40});
    r->PushClip({10, 0, 30, 40});  // intersection: x 10..20
    auto tex = Solid(4, 4, {255, 255, 255, 255});
    Vector2 c[4];
    Quad({20, 20}, 20, 10, c);
    r->DrawQuad(tex.get(), c, kUV, Color::white());
    r->FillRect({0, 0, 40, 5}, Color::white());
    r->PopClip();
    r->PopClip();
    EXPECT_EQ(r->ReadPixel(15, 20).r, 255);
    EXPECT_EQ(r->ReadPixel(5, 20).r, 0);
    EXPECT_EQ(r->ReadPixel(25, 20).r, 0);
    EXPECT_EQ(r->ReadPixel(25, 2).r, 0);
}

TEST(RendererTest, SavePngWritesTheFrame) {
    auto r = Renderer::CreateHeadless(8, 6);
    r->BeginFrame(Color(1, 0.5f, 0));
    auto path = testsupport::TempPath("zelvint_render_capture", ".png");
    ASSERT_TRUE(r->SavePNG(path.string()));
    auto bytes = ReadFileBytes(path);
    ASSERT_TRUE(bytes);
    auto back = Texture2D::Decode(bytes->data(), bytes->size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 8);
    EXPECT_EQ(back->height(), 6);
    EXPECT_EQ(back->GetPixel(3, 3).r, 255);
    EXPECT_NEAR(back->GetPixel(3, 3).g, 128, 1);
    std::filesystem::remove(path);
    // A folder that does not exist fails cleanly.
    ScopedLogCapture logs;
    EXPECT_FALSE(r->SavePNG("/nonexistent-dir/x.png"));
}

// Pictures other than PNG are refused before any reader sees them: some readers allocate
// whatever size a damaged header states (a 14-byte "XCF" file asked for 3 GB).
TEST(TextureDecodeTest, RefusesWhatIsNotASensiblePng) {
    const std::string xcf(
        "\ngimp xcf \"YYE\0\0\0\0\0"
        "1\0X\"clorolor",
        31);
    std::string hugePng(Texture2D::PlaceholderPNG().begin(), Texture2D::PlaceholderPNG().end());
    ASSERT_GE(hugePng.size(), 24u);
    hugePng[16] = 0x00, hugePng[17] = 0x01, hugePng[18] = 0x00, hugePng[19] = 0x00;  // 65536 wide
    const std::string bmp = std::string("BM") + std::string(60, '\x7f');
    for (const std::string& bytes : {xcf, bmp, hugePng, std::string("\x89PNG\r\n\x1a\n", 8)}) {
        ScopedLogCapture logs;
        EXPECT_FALSE(Texture2D::Decode(bytes.data(), bytes.size(), "bad"));
        EXPECT_EQ(logs.Count(LogLevel::Warning), 1u);
    }
    const auto& ok = Texture2D::PlaceholderPNG();
    auto t = Texture2D::Decode(ok.data(), ok.size(), "ok");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 8);
}

TEST(RendererTest, TextureChangesAreUploadedAgain) {
    auto r = Renderer::CreateHeadless(8, 8);
    auto tex = Solid(2, 2, {255, 0, 0, 255});
    const Vector2 c[4] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    r->BeginFrame(Color::black());
    r->DrawQuad(tex.get(), c, kUV, Color::white());
    EXPECT_EQ(r->ReadPixel(4, 4).r, 255);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) tex->SetPixel(x, y, {0, 0, 255, 255});
    r->BeginFrame(Color::black());
    r->DrawQuad(tex.get(), c, kUV, Color::white());
    EXPECT_EQ(r->ReadPixel(4, 4), (Color32{0, 0, 255, 255}));

    // One changed pixel of a larger picture (a new glyph in an atlas) reaches the screen too,
    // and the rest stays as it was. 1:1 so every pixel is one texel.
    auto big = Solid(8, 8, {255, 0, 0, 255});
    r->BeginFrame(Color::black());
    r->DrawQuad(big.get(), c, kUV, Color::white());
    big->SetPixel(2, 3, {0, 255, 0, 255});
    r->BeginFrame(Color::black());
    r->DrawQuad(big.get(), c, kUV, Color::white());
    EXPECT_EQ(r->ReadPixel(2, 3), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(r->ReadPixel(5, 5), (Color32{255, 0, 0, 255}));
}

TEST(ImageLoaderTest, SvgRasterisesAtTheDensityWithItsPivotAndScale) {
    auto dir = testsupport::TempPath("zelvint_svg_test");
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "box.svg") << kRedSquareSvg;
    ImageLoader::SetDensity(1.0f);
    auto s1 = ImageLoader::LoadSprite(dir / "box.svg");
    ASSERT_TRUE(s1);
    EXPECT_EQ(s1->texture()->width(), 20);
    EXPECT_EQ(s1->texture()->GetPixel(10, 5), (Color32{255, 0, 0, 255}));
    EXPECT_FLOAT_EQ(s1->pixelsPerUnit(), 50);
    EXPECT_FLOAT_EQ(s1->normalizedPivot().y, 0);
    EXPECT_FLOAT_EQ(s1->size().x, 0.4f);  // 20 px at 50 px per unit

    ImageLoader::SetDensity(2.0f);
    auto s2 = ImageLoader::LoadSprite(dir / "box.svg");
    EXPECT_EQ(s2->texture()->width(), 40);
    EXPECT_FLOAT_EQ(s2->size().x, 0.4f);  // same world size at any density
    // Each density is rasterised once.
    auto s3 = ImageLoader::LoadSprite(dir / "box.svg");
    EXPECT_EQ(s3->texture().get(), s2->texture().get());
    ImageLoader::SetDensity(1.0f);
    std::filesystem::remove_all(dir);
}

TEST(ImageLoaderTest, DamagedPicturesYieldThePlaceholder) {
    auto dir = testsupport::TempPath("zelvint_bad_images");
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "bad.png") << "not a png at all";
    std::ofstream(dir / "bad.svg") << "<svg><unclosed";
    std::ofstream(dir / "huge.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="100000"/>)";
    // A PNG header announcing 100000 x 100000 pixels: refused before any decoding.
    const unsigned char hugePng[] = {0x89, 'P', 'N', 'G',  '\r', '\n', 0x1a, '\n', 0,    0, 0, 13, 'I', 'H', 'D',
                                     'R',  0,   1,   0x86, 0xa0, 0,    1,    0x86, 0xa0, 8, 6, 0,  0,   0};
    std::ofstream(dir / "huge.png", std::ios::binary).write(reinterpret_cast<const char*>(hugePng), sizeof(hugePng));
    ScopedLogCapture logs;
    for (const char* f : {"bad.png", "bad.svg", "huge.svg", "huge.png"}) {
        auto t = ImageLoader::LoadTexture(dir / f);
        ASSERT_TRUE(t) << f;
        EXPECT_EQ(t->EncodeToPNG(), Texture2D::PlaceholderPNG()) << f;
    }
    EXPECT_FALSE(ImageLoader::LoadTexture(dir / "missing.png"));
    EXPECT_GE(logs.Count(LogLevel::Warning), 3u);
    std::filesystem::remove_all(dir);
}

TEST(MaterialDrawTest, TextureMixShowsTheBlendAndGlowReachesOutside) {
    auto r = Renderer::CreateHeadless(60, 60);
    auto red = Solid(8, 8, {255, 0, 0, 255});
    auto blue = Solid(8, 8, {0, 0, 255, 255});
    Material mix(Shader::Find("Zelvint/TextureMix"));
    mix.SetMainTexture(red);
    mix.SetTexture("_SubTex", blue);
    mix.SetFloat("_TexLerp", 0.25f);
    SpriteQuad q{{{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {kUV[0], kUV[1], kUV[2], kUV[3]}};
    r->BeginFrame(Color::black());
    DrawMaterialQuad(*r, red.get(), &mix, q, Color::white());
    Color32 p = r->ReadPixel(10, 10);
    EXPECT_NEAR(p.r, 191, 3);
    EXPECT_NEAR(p.b, 64, 3);

    // A transparent-bordered picture with a white glow: pixels just outside turn light.
    auto dot = std::make_shared<Texture2D>(16, 16);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) dot->SetPixel(x, y, {0, 0, 0, 255});
    Material glow(Shader::Find("Zelvint/GlowOutline"));
    glow.SetColor("m_Color", Color::white());
    SpriteQuad g{{{20, 20}, {52, 20}, {52, 52}, {20, 52}}, {kUV[0], kUV[1], kUV[2], kUV[3]}};
    r->BeginFrame(Color::black());
    DrawMaterialQuad(*r, dot.get(), &glow, g, Color::white(), 6.0f);
    EXPECT_EQ(r->ReadPixel(36, 36).r, 0);    // the picture itself
    EXPECT_GT(r->ReadPixel(36, 27).r, 150);  // 1 px outside its top edge
    EXPECT_EQ(r->ReadPixel(5, 5).r, 0);      // far away
    // Invisible glow colour draws nothing extra.
    glow.SetColor("m_Color", Color(1, 1, 1, 0));
    r->BeginFrame(Color::black());
    DrawMaterialQuad(*r, dot.get(), &glow, g, Color::white(), 6.0f);
    EXPECT_EQ(r->ReadPixel(36, 27).r, 0);
    EXPECT_EQ(Shader::Find("No/Such"), nullptr);
}

TEST(MaterialDrawTest, DerivedPicturesFollowATextureBuiltWhereAnEarlierOneLay) {
    // Two textures with the same number of edits built in the same storage one after the other:
    // the second must get its own glow and mix, not the first one's.
    alignas(Texture2D) unsigned char storage[sizeof(Texture2D)];
    auto glowAt = [](const Texture2D& t) { return GlowMask(t, 4)->GetPixel(4 + 1, 4 + 1).a; };
    auto noDelete = [](Texture2D*) {};

    auto* first = new (storage) Texture2D(8, 8);
    first->SetPixel(1, 1, {0, 0, 0, 255});  // an opaque dot in the top-left corner
    const uint8_t firstGlow = glowAt(*first);
    auto blue = Solid(8, 8, {0, 0, 255, 255});
    const Color32 firstMix = MixedTexture(std::shared_ptr<Texture2D>(first, noDelete), blue, 0.5f)->GetPixel(6, 6);
    const uint64_t firstVersion = first->version();
    first->~Texture2D();

    auto* second = new (storage) Texture2D(8, 8);
    second->SetPixel(6, 6, {255, 255, 255, 255});  // the same edit count, elsewhere
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    ASSERT_EQ(second->version(), firstVersion);
    EXPECT_GT(firstGlow, 200);
    EXPECT_LT(glowAt(*second), 50) << "the glow of the texture that lay there before";
    const Color32 secondMix = MixedTexture(std::shared_ptr<Texture2D>(second, noDelete), blue, 0.5f)->GetPixel(6, 6);
    EXPECT_NE(secondMix, firstMix) << "the mix of the texture that lay there before";
    second->~Texture2D();
}

TEST(RendererTest, RotatedScaledQuadSamplesTheTextureBilinearly) {
    // A linear gradient stays linear under bilinear sampling, so every inner pixel has a value
    // we can compute from where it falls in the quad.
    auto tex = std::make_shared<Texture2D>(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            tex->SetPixel(x, y, {static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16), 0, 255});
    auto r = Renderer::CreateHeadless(128, 128);
    r->BeginFrame(Color::black());
    Vector2 c[4];
    Quad({64, 64}, 40, 30, c);
    r->DrawQuad(tex.get(), c, kUV, Color::white());
    const Vector2 ex = c[1] - c[0], ey = c[3] - c[0];
    const float det = ex.x * ey.y - ex.y * ey.x;
    int checked = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const Vector2 p = Vector2{x + 0.5f, y + 0.5f} - c[0];
            const float s = (p.x * ey.y - p.y * ey.x) / det, t = (ex.x * p.y - ex.y * p.x) / det;
            if (s < 0.1f || s > 0.9f || t < 0.1f || t > 0.9f) continue;
            const Color32 got = r->ReadPixel(x, y);
            ASSERT_NEAR(got.r, 16 * (s * 16 - 0.5f), 3.5f) << x << "," << y;
            ASSERT_NEAR(got.g, 16 * (t * 16 - 0.5f), 3.5f) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 2000);
}
