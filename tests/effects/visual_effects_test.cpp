// The self-driven presentation components on small hand-built scenes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/input.h"
#include "engine/io/log.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "presentation/visual_effects.h"
#include "tests/ui/ui_test_support.h"
#include "ui/asset_bundle_loader.h"

namespace zelvint {
namespace {

using engine::Vector2;
using engine::Vector3;

// Adds cameras and inactive objects to the user interface test base. The tests build a small
// scene, let frames pass and then look at the objects, so timings are given as frame counts.
class VisualEffectsTest : public uitest::UiTest {
protected:
    // Depth, position and size are the caller's choice, so that two cameras turn the same screen
    // point into clearly different world points.
    static engine::Camera* MakeCamera(const std::string& name, float depth, Vector3 position, float size) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(position);
        auto* cam = go->AddComponent<engine::Camera>();
        cam->depth = depth;
        cam->orthographicSize = size;
        return cam;
    }
    // Creates the object switched off, so that components can be added and their fields filled in
    // before activation wakes them.
    static engine::GameObject* Dormant(const std::string& name, engine::Transform* parent = nullptr) {
        auto* go = engine::GameObject::Create(name, parent);
        go->SetActive(false);
        return go;
    }
};

TEST_F(VisualEffectsTest, ATouchIsPlacedWithTheDeepestCameraAndNeverOnTheShareButton) {
    WriteFile("Effects/Touch.json", R"({"root": {"name": "Touch"}})");
    auto* go = Dormant("TouchEffectManager");
    auto* touch = go->AddComponent<TouchEffectManager>();
    touch->effectTemplate = engine::Resources::Load<engine::Prefab>("Effects/Touch");
    ASSERT_TRUE(touch->effectTemplate);
    go->SetActive(true);
    // The tagged main camera sits at the origin and the deeper one at (100, 50), so using the
    // wrong one would put the effect far from where it is expected.
    auto* near = MakeCamera("Main Camera", 0, {0, 0, -10}, 5);
    near->gameObject()->SetTag("MainCamera");
    auto* deep = MakeCamera("Overlay Camera", 1, {100, 50, -10}, 2);
    // The greater depth wins, even though the other camera has the MainCamera tag.
    ASSERT_EQ(TouchEffectManager::EffectCamera(), deep);

    const Vector2 empty = At({-200, -300});
    Vector3 world;
    ASSERT_TRUE(touch->EffectPosition(empty, world));
    // Only x and y are compared with the camera's own answer. The effect is always expected at z
    // 0, although the camera stands at z -10.
    const Vector3 expected = deep->ScreenToWorldPoint({empty.x, empty.y, 0});
    EXPECT_NEAR(world.x, expected.x, 1e-4f);
    EXPECT_NEAR(world.y, expected.y, 1e-4f);
    EXPECT_EQ(world.z, 0.0f);

    auto* canvas = MakeCanvas("Canvas");
    // The icon is 200 units square around (0, 300). It covers the first press but not the one at
    // (-200, -300).
    MakeImage("ResultshareButtonIcon", canvas, {200, 200}, {0, 300});
    Down(At({0, 300}));
    Up(At({0, 300}));
    EXPECT_EQ(go->transform()->childCount(), 0) << "a press on the share button spawns nothing";
    Down(empty);
    Up(empty);
    // Effects become children of the manager's object, so counting children counts effects. A
    // press with its release makes one, not two.
    ASSERT_EQ(go->transform()->childCount(), 1);
    const Vector3 at = go->transform()->GetChild(0)->position();
    EXPECT_NEAR(at.x, expected.x, 1e-3f);
    EXPECT_EQ(at.z, 0.0f);

    // The children are counted after a further frame, so the effects need not vanish inside the
    // call.
    touch->AllDestroyEffects();
    Idle();
    EXPECT_EQ(go->transform()->childCount(), 0);

    // With one camera (even a deep one) and none at all.
    engine::DestroyImmediate(deep->gameObject());
    EXPECT_EQ(TouchEffectManager::EffectCamera(), near);
    engine::DestroyImmediate(near->gameObject());
    EXPECT_FALSE(touch->EffectPosition(empty, world));
}

TEST_F(VisualEffectsTest, ATrailKeepsPointsByAgeAndLength) {
    auto* go = Dormant("Trail");
    auto* line = go->AddComponent<engine::LineRenderer>();
    auto* trail = go->AddComponent<LimitTrailRenderer>();
    trail->lineRendererArray = {line};
    go->SetActive(true);

    // Standing still: every point within the age limit is drawn.
    trail->time = 1.0f;
    for (int i = 0; i < 5; ++i) trail->Step(0.3f);
    ASSERT_EQ(trail->worldList.size(), 5u);  // ages 1.2, 0.9, 0.6, 0.3, 0
    EXPECT_NEAR(trail->worldList.front().first, 1.2f, 1e-5f) << "stays while the next-older point is at most 1 s old";
    // The ages would now be 1.5, 1.2, 0.9, 0.6, 0.3 and 0. The point of 1.5 s goes because the one
    // after it is also over the limit; the point of 1.2 s stays because the next is 0.9 s old.
    trail->Step(0.3f);
    ASSERT_EQ(trail->worldList.size(), 5u) << "the oldest went once the next reached 1.2 s";
    EXPECT_EQ(line->positionCount(), 5);

    // However old, the two newest points stay.
    trail->time = 0.0f;
    // With a limit of 0, the four oldest points are dropped and two are left: the new one and the
    // one before it, now 5 s old.
    trail->Step(5.0f);
    EXPECT_EQ(trail->worldList.size(), 2u);

    // Length: walking away, points are taken while the summed squared distance stays in bounds.
    trail->OnEnable();
    // With steps of 0.01 s nothing gets near 100 s, so from here on the length alone decides what
    // is drawn.
    trail->time = 100.0f;
    trail->length = 2.5f;  // bound 6.25
    for (int i = 0; i < 6; ++i) {
        go->transform()->SetPosition({static_cast<float>(i), 0, 0});
        trail->Step(0.01f);
    }
    // Distances 0, 1, 2, 3 from the newest: sums 0, 1, 5, 14; the walk stops after passing 6.25.
    ASSERT_EQ(trail->localList.size(), 4u);
    EXPECT_EQ(trail->localList.front().x, 5.0f) << "newest first";
    // The drawn points are at x 5, 4, 3 and 2. The last one broke the bound, yet it is kept and
    // stays at its own place.
    EXPECT_EQ(line->GetPosition(3).x, 2.0f);

    // Going to and fro, the kept segments pass the length and the last point is drawn in.
    trail->OnEnable();
    trail->length = 2.0f;  // bound 4
    for (int i = 0; i < 12; ++i) {
        // x alternates between 0 and 1 and ends on 1, since the last i is 11. The trail never gets
        // far from its newest point, so its path grows much faster than the distances that are
        // summed.
        go->transform()->SetPosition({static_cast<float>(i % 2), 0, 0});
        trail->Step(0.01f);
    }
    // Newest (x 1) first: squared distances 0, 1, 0, 1 … sum to 5 at the tenth point.
    ASSERT_EQ(trail->localList.size(), 10u);
    const float total = 8.0f, s = 5.0f;
    // Moves the last point along the line from the ninth point, x 1, towards the tenth, x 0. The
    // fraction is (2 - 8) / (2.236 - 8), about 1.041, so the result is about -0.041, slightly
    // beyond the tenth point.
    const float expected = 1.0f + (0.0f - 1.0f) * ((2.0f - total) / (std::sqrt(s) - total));
    EXPECT_NEAR(trail->localList.back().x, expected, 1e-4f);
}

TEST_F(VisualEffectsTest, ParticleTimersReadLifetimesTheirOwnWay) {
    // Hidden after lifetime 1.5 + duration 2 + trails 0.5.
    auto* shown = Dormant("Goal");
    auto* ps = shown->AddComponent<engine::ParticleSystem>();
    ps->main.startLifetime = 1.5f;
    ps->main.duration = 2.0f;
    ps->trails.enabled = true;
    ps->trails.lifetime = 0.5f;
    auto* disabler = shown->AddComponent<ParticleDisabler>();
    shown->SetActive(true);
    EXPECT_FLOAT_EQ(disabler->interval, 4.0f);
    // At 60 frames per second 239 frames are about 3.98 s, one frame short of the 4 s interval.
    Idle(239);
    EXPECT_TRUE(shown->activeSelf());
    Idle(1);
    EXPECT_FALSE(shown->activeSelf());

    // A curve lifetime counts 0 for the destroyer: gone in the first possible frame.
    auto* burst = Dormant("Burst");
    engine::AnimationCurve c({engine::Keyframe(0, 3.0f)});
    // The curve's value of 3 would mean a three second wait if it were read. The destroyer counts
    // such a lifetime as 0, so a maintainer must not assume that all particle timers treat curves
    // alike.
    burst->AddComponent<engine::ParticleSystem>()->main.startLifetime = engine::MinMaxCurve::Curve(c);
    auto* destroyer = burst->AddComponent<ParticleDestroyer>();
    int called = 0;
    destroyer->SetCallback([&] { ++called; });
    // A reference that turns false when its object is destroyed. The raw pointer could not be
    // tested after that.
    engine::Ref<engine::GameObject> handle = burst;
    burst->SetActive(true);
    Idle(2);
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(handle);
}

TEST_F(VisualEffectsTest, SiblingOrderRoundsHalvesToTheEvenIndex) {
    // A tie below zero also goes to the even side: rounding away from zero would give -3.
    EXPECT_EQ(AnimateHierarchyOrder::RoundHalfToEven(-2.5f), -2);
    struct Case {
        float order;
        // The first two cases are ties, one going down to 2 and one up to 4; always rounding
        // halves up would give 3 for the first. The other two are ordinary rounding.
        int index;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {1.4f, 1}, {0.6f, 1}};
    for (const auto& c : cases) {
        auto* parent = engine::GameObject::Create("Parent");
        // Created first, so it starts at index 0 with five siblings after it. The valid indices
        // are 0 to 5, which covers all the cases.
        auto* moved = Dormant("Moved", parent->transform());
        for (int i = 0; i < 5; ++i) engine::GameObject::Create("Other", parent->transform());
        auto* order = moved->AddComponent<AnimateHierarchyOrder>();
        moved->SetActive(true);
        EXPECT_EQ(order->siblingOrder, 0.0f);
        order->siblingOrder = c.order;
        order->UpdateOrder();
        EXPECT_EQ(moved->transform()->GetSiblingIndex(), c.index) << c.order;
        // The field is written back as the whole index that was used: 2.5 becomes 2.
        EXPECT_EQ(order->siblingOrder, static_cast<float>(c.index)) << c.order;
        engine::DestroyImmediate(parent);
    }
}

TEST_F(VisualEffectsTest, AMissingShaderIsReportedAndItsMaterialsStay) {
    engine::ScopedLogCapture log;
    auto* go = Dormant("Logo");
    auto* sprite = go->AddComponent<engine::SpriteRenderer>();
    auto material = std::make_shared<engine::Material>(engine::Shader::DefaultShader());
    sprite->sharedMaterial = material;
    auto* fix = go->AddComponent<ShaderResetter>();
    // The first target names a shader that does not exist; the second names a real one but has
    // nothing to change. A failed entry must leave the sprite's material as it was.
    fix->resetTargets = {{"Zelvint/NoSuchShader", {sprite}, {}}, {"Zelvint/TextureMix", {}, {}}};
    fix->Reset();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Zelvint/NoSuchShader not exists shader."));
    EXPECT_EQ(material->shader, engine::Shader::DefaultShader());
    // Set even though one of the shaders was missing.
    EXPECT_TRUE(fix->reseted);

    // The flag is already set, yet a direct call to Reset does its work again.
    fix->resetTargets = {{"Zelvint/TextureMix", {sprite}, {}}};
    fix->Reset();
    // The test's own pointer sees the new kind, so the shared material was changed in place and
    // not swapped for another.
    EXPECT_EQ(material->kind(), engine::ShaderKind::TextureMix);
}

TEST_F(VisualEffectsTest, TheResourceFillerSetsPicturesBeforePlacingTemplates) {
    WriteFile("AssetBundle/Title/Logo.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)");
    WriteFile("AssetBundle/Title/Badge.json", R"({"root": {"name": "Badge"}})");
    auto* canvas = MakeCanvas("Canvas");
    auto* a = MakeImage("A", canvas, {10, 10});
    auto* b = MakeImage("B", canvas, {10, 10});
    auto* slotA = MakeRect("SlotA", canvas, {10, 10});
    auto* slotB = MakeRect("SlotB", canvas, {10, 10});
    auto* host = Dormant("Filler");
    auto* loader = host->AddComponent<AssetBundleLoader>();
    AssetBundleLoader::AssetBundleInfo info;
    // A folder below AssetBundle. The asset names in the packs are given without their file
    // extension.
    info.assetBundlePath = "Title";
    // B appears in both picture packs. Packs are applied in order, so B gets the logo first and
    // loses it again when the second picture cannot be found.
    info.loadPacks = {{"Logo", {a->gameObject(), b->gameObject()}, AssetBundleLoader::TargetAssetType::Image},
                      {"Missing", {b->gameObject()}, AssetBundleLoader::TargetAssetType::Image}};
    AssetBundleLoader::AssetBundlePrefabPack badges;
    badges.assetName = "Badge";
    // One template with two parents, so two instances are expected, in the order of this list.
    badges.parentPack.resize(2);
    badges.parentPack[0].parent = slotA->transform();
    badges.parentPack[1].parent = slotB->transform();
    std::vector<engine::Transform*> placed;
    bool picturesFirst = true;
    for (auto& p : badges.parentPack)
        p.callback.AddListener([&](engine::Transform* t) {
            placed.push_back(t);
            // Runs for each placed instance and can only turn the flag off, so one early placement
            // is not hidden by a later one.
            picturesFirst = picturesFirst && a->sprite != nullptr;
        });
    // The pack is copied here, so its parents have to be filled in before this line.
    info.prefabPacks = {badges};
    loader->assetBundleInfos = {info};
    // Loading and placing finish inside this call; the checks follow without a frame in between.
    host->SetActive(true);

    EXPECT_TRUE(a->sprite) << "AssetBundle/Title/Logo";
    EXPECT_FALSE(b->sprite) << "the later, missing picture leaves B empty";
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_TRUE(picturesFirst);
    EXPECT_EQ(placed[0]->parent(), slotA->transform());
    EXPECT_EQ(placed[1]->parent(), slotB->transform());
    EXPECT_EQ(placed[0]->gameObject()->name(), "Badge");
}

TEST_F(VisualEffectsTest, AnAnimatorResumesItsSavedStateAndParametersWhenEnabledAgain) {
    // A looping clip of one second makes the time in the state equal to its normalized time, which
    // the 0.5 checked at the end relies on.
    WriteFile("Anim/Loop.anim", R"({"length": 1, "loop": true, "curves": []})");
    WriteFile("Anim/Panel.controller", R"({
        "parameters": [{"name": "Hide", "type": "Trigger"}, {"name": "Speed", "type": "Float"},
                       {"name": "Count", "type": "Int"}],
        "layers": [{"name": "Base Layer", "defaultState": "Show", "states": [
            {"name": "Show", "clip": "Anim/Loop",
             "transitions": [{"to": "Hidden", "conditions": [{"parameter": "Hide", "mode": "If"}]}]},
            {"name": "Hidden", "clip": "Anim/Loop"}]}]})");
    // The last entry names a parameter that the controller does not have. It is still counted
    // among the three saved below, and it must not upset the restoring of the other two.
    WriteFile("Anim/Panel.animparams", R"({"animatorController": "Anim/Panel",
        "parameterInfos": [{"type": 2, "name": "Speed"}, {"type": 3, "name": "Count"}, {"type": 0, "name": "Nothing"}]})");
    auto* go = Dormant("Dialog");
    auto* anim = go->AddComponent<engine::Animator>();
    anim->SetController(engine::Resources::Load<engine::AnimatorController>("Anim/Panel"));
    auto* resume = go->AddComponent<ResumeAnimator>();
    resume->parameter = engine::Resources::Load<AnimatorParameter>("Anim/Panel");
    ASSERT_TRUE(resume->parameter);
    go->SetActive(true);
    ASSERT_EQ(resume->layerInfo.size(), 1u);

    anim->SetTrigger("Hide");
    // Half a second at 60 frames per second: time for the trigger to take effect and for Hidden to
    // play to about its middle.
    Idle(30);
    ASSERT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Hidden"));
    anim->SetFloat("Speed", 2.5f);
    anim->SetInteger("Count", 7);
    // Despite its name, this is where the state is saved; activation puts it back. It has to run
    // before the object is switched off, because the animator loses its state then.
    ResumeAnimator::RestoreAnimator(go->transform());
    ASSERT_EQ(resume->parameters.size(), 3u);

    go->SetActive(false);  // the animator forgets: default state and parameters
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Show"));
    go->SetActive(true);
    // No frame has passed since activation, so the state is restored during activation itself. The
    // tolerance of 0.05 below allows for three frames either way.
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Hidden"));
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 2.5f);
    EXPECT_EQ(anim->GetInteger("Count"), 7);
}

}  // namespace
}  // namespace zelvint
