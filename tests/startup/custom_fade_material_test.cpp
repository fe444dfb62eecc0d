/*
 * Runs a CustomFadeMaterial frame by frame and reads the result back from its material: the shown
 * picture in _MainTex, the target in _SubTex and the blend in _TexLerp. The fixture puts the
 * component on a SpriteRenderer already showing red, and the tests then ask for blue. They cover
 * the timed fade, the ways it can be cut short or replaced, and which callbacks survive that. One
 * case uses a UI Image instead, and the last one checks a drawn pixel.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "engine/ui/graphic.h"
#include "startup_test_support.h"
#include "ui/custom_fade_material.h"

namespace zelvint {
namespace {

std::shared_ptr<engine::Sprite> Solid(engine::Color32 c, const char* name) {
    auto t = std::make_shared<engine::Texture2D>(8, 8);
    t->name = name;
    // 64 is 8 x 8, one colour for each pixel of the texture.
    t->SetPixels32(std::vector<engine::Color32>(64, c));
    t->Apply();
    auto s = engine::Sprite::Create(t, engine::Rect{0, 0, 8, 8}, {0.5f, 0.5f}, 1.0f);
    s->name = name;
    return s;
}

class CustomFadeMaterialTest : public startuptest::StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        WriteScene("Test");
        engine::SceneManager::LoadSceneImmediate("Test");
        red_ = Solid({255, 0, 0, 255}, "red");
        blue_ = Solid({0, 0, 255, 255}, "blue");
        auto* go = engine::GameObject::Create("Picture");
        renderer_ = go->AddComponent<engine::SpriteRenderer>();
        renderer_->sprite = red_;
        shared_ = std::make_shared<engine::Material>(engine::Shader::Find("Zelvint/TextureMix"));
        renderer_->sharedMaterial = shared_;  // shared, as a scene assigns it
        // Comes after the renderer has its material, because the first test expects the component
        // to hold a copy of exactly that one.
        fade_ = go->AddComponent<CustomFadeMaterial>();
        fade_->Change(red_);
    }
    // At 0 only _MainTex shows and at 1 only _SubTex, so red to blue at 0.25 is three quarters
    // red.
    float Lerp() const { return fade_->material->GetFloat("_TexLerp"); }
    std::shared_ptr<engine::Texture2D> Main() const { return fade_->material->GetTexture("_MainTex"); }

    std::shared_ptr<engine::Sprite> red_, blue_;
    std::shared_ptr<engine::Material> shared_;
    engine::SpriteRenderer* renderer_ = nullptr;
    CustomFadeMaterial* fade_ = nullptr;
};

TEST_F(CustomFadeMaterialTest, DrivesTheRenderersOwnMaterial) {
    EXPECT_EQ(fade_->spriteRenderer, renderer_);
    ASSERT_TRUE(fade_->material);
    EXPECT_NE(fade_->material, shared_) << "a copy, so other renderers keep theirs";
    EXPECT_EQ(fade_->material, renderer_->sharedMaterial);
    EXPECT_EQ(fade_->material_TexLerp, engine::Material::PropertyToID("_TexLerp"));
}

// 15 frames are 0.25 s of the 0.5 s, so the mix should be near one half; the wide bounds leave
// room for easing or a frame of offset. After 45 frames the fade is over: blue has moved into
// _MainTex and the mix is back at 0, which looks the same as a mix of 1.
TEST_F(CustomFadeMaterialTest, CrossFadesThenShowsTheTargetAndCallsBackOnce) {
    int calls = 0;
    fade_->Change(blue_, 0.5f, [&] { ++calls; });
    EXPECT_EQ(fade_->material->GetTexture("_SubTex"), blue_->texture());
    EXPECT_FLOAT_EQ(Lerp(), 0.0f);
    Frames(15);
    EXPECT_GT(Lerp(), 0.2f);
    EXPECT_LT(Lerp(), 0.8f);
    EXPECT_EQ(calls, 0);
    Frames(30);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Main(), blue_->texture());
    EXPECT_FLOAT_EQ(Lerp(), 0.0f);
    EXPECT_EQ(renderer_->sprite, blue_);
    Frames(5);
    EXPECT_EQ(calls, 1);
}

// An inactive object gets no passes to advance a fade, so the 1 s interval is ignored. No frame
// runs between the call and the checks, which proves the callback came from inside Change.
TEST_F(CustomFadeMaterialTest, OnAnInactiveObjectItShowsAtOnceAndCallsBackBeforeReturning) {
    fade_->gameObject()->SetActive(false);
    int calls = 0;
    fade_->Change(blue_, 1.0f, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Main(), blue_->texture());
    EXPECT_EQ(renderer_->sprite, blue_);
}

// Stopped after 20 of 60 frames, the fade jumps to its end instead of being lost, so code waiting
// for the callback still goes on. Activating the object again must neither resume the fade nor
// call back twice.
TEST_F(CustomFadeMaterialTest, DisablingHalfwayShowsTheTargetAndCallsBack) {
    int calls = 0;
    fade_->Change(blue_, 1.0f, [&] { ++calls; });
    Frames(20);
    fade_->gameObject()->SetActive(false);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Main(), blue_->texture());
    EXPECT_FLOAT_EQ(Lerp(), 0.0f);
    fade_->gameObject()->SetActive(true);
    Frames(60);
    EXPECT_EQ(calls, 1);
}

// The first fade is replaced after 30 of its 60 frames. The 70 frames that follow would be enough
// for either fade to finish, so a first count of 0 means its callback was really dropped.
TEST_F(CustomFadeMaterialTest, ANewCrossFadeDropsTheOldOnesCallbackAndStartsFromTheCurrentMix) {
    int first = 0, second = 0;
    fade_->Change(blue_, 1.0f, [&] { ++first; });
    Frames(30);
    const float mid = Lerp();
    fade_->Change(red_, 1.0f, [&] { ++second; });
    EXPECT_FLOAT_EQ(Lerp(), mid) << "starts where the mix stands";
    Frames(70);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(Main(), red_->texture());
}

// Change without an interval swaps the picture but does not cancel. The 10 and 30 frames together
// pass the 30 that the 0.5 s fade needs, so its callback still arrives.
TEST_F(CustomFadeMaterialTest, ChangeAtOnceLeavesTheMixAndTheRunningFadeAlone) {
    int calls = 0;
    fade_->Change(blue_, 0.5f, [&] { ++calls; });
    Frames(10);
    const float mix = Lerp();
    fade_->Change(red_);
    EXPECT_FLOAT_EQ(Lerp(), mix);
    Frames(30);
    EXPECT_EQ(calls, 1) << "the cross-fade went on";
}

// Unlike the one-argument Change, this also forgets the running fade's target and callback.
// Without that, the deactivation below would finish the fade and show blue.
TEST_F(CustomFadeMaterialTest, ChangeImmidiateDropsTheFadeForGood) {
    int calls = 0;
    fade_->Change(blue_, 1.0f, [&] { ++calls; });
    Frames(10);
    fade_->ChangeImmidiate(red_);
    EXPECT_EQ(Main(), red_->texture());
    fade_->gameObject()->SetActive(false);  // must not bring the dropped target back
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Main(), red_->texture());
    EXPECT_EQ(renderer_->sprite, red_);
}

TEST_F(CustomFadeMaterialTest, AnImageUsesItsOwnMaterial) {
    auto* go = engine::GameObject::Create("Icon", nullptr, true);
    auto* image = go->AddComponent<engine::Image>();
    auto* fade = go->AddComponent<CustomFadeMaterial>();
    ASSERT_TRUE(fade->material);
    EXPECT_EQ(fade->material, image->material);
    EXPECT_EQ(fade->material->kind(), engine::ShaderKind::TextureMix);
    EXPECT_FALSE(fade->spriteRenderer);
}

// The camera sees 4 units up and down from its centre and the sprite is 8 units wide, so the
// middle pixel is sure to lie on it. Expected colours come from Lerp() and not from a fixed half,
// so a frame more or less does not matter.
TEST_F(CustomFadeMaterialTest, HalfwayTheScreenShowsTheMix) {
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Screen::SetSize(80, 80);
    auto* cam = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    cam->orthographicSize = 4;
    cam->transform()->SetPosition({0, 0, -10});
    fade_->Change(blue_, 1.0f);
    Frames(30);
    engine::Renderer* r = engine::RenderSystem::headlessTarget();
    ASSERT_TRUE(r);
    engine::Color32 c = r->ReadPixel(40, 40);
    EXPECT_NEAR(c.r, 255 * (1 - Lerp()), 20);
    EXPECT_NEAR(c.b, 255 * Lerp(), 20);
    // Platform and screen size are static and outlive the test, so they are put back for whatever
    // runs next.
    engine::RenderSystem::DropHeadlessTarget();
    engine::Screen::SetSize(750, 1334);
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
}

}  // namespace
}  // namespace zelvint
