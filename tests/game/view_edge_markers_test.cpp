// The markers at the edges of the play view: the character above the top edge, the goal beyond
// the right edge, and the skip button's video mark. With ZELVINT_PLAY_SHOTS=DIR the tests leave
// screenshots of the markers there, in Japanese and English.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/io/resources.h"
#include "engine/ui/graphic.h"
#include "game/view_edge_markers.h"
#include "tests/game/play_test_support.h"
#include "ui/language_manager.h"

namespace zelvint {
namespace {

using engine::Vector2;

class ViewEdgeMarkersTest : public playtest::PlayTest {
protected:
    void TearDown() override {
        engine::Application::SetSystemLanguage(engine::SystemLanguage::Japanese);
        PlayTest::TearDown();
    }
    void Shot(const std::string& name) {
        if (const char* dir = std::getenv("ZELVINT_PLAY_SHOTS")) {
            EXPECT_TRUE(engine::platform::CaptureScreenshot(std::string(dir) + "/" + name + ".png")) << name;
        }
    }
    // Stage `stage` in play in this language, the character stuck on the grill.
    void StartStuck(int stage, engine::SystemLanguage language = engine::SystemLanguage::Japanese) {
        engine::Engine::ResetWorld();
        GameDataManager::GameData().stage = stage;
        engine::Application::SetSystemLanguage(language);
        auto* services = engine::GameObject::Create("Services");
        services->AddComponent<LanguageManager>();
        engine::DontDestroyOnLoad(services);
        LoadMain();
        Frames(3);
        Down({375, 700});
        Frame();
        Up({375, 700});
        Frame();
        ASSERT_TRUE(WaitConnected());
        markers_ = engine::FindObjectOfType<ViewEdgeMarkers>();
        ASSERT_NE(markers_, nullptr);
    }
    // Loose and weightless at p, so the chain stays where the test puts it.
    void CarryTo(Vector2 p) {
        Mushroom* m = Character();
        if (m->connectedJoint) engine::DestroyImmediate(m->connectedJoint);
        const Vector2 delta = p - m->CenterJoint()->position();
        for (const auto& j : m->avatar->JointArray()) {
            j->SetGravityScale(0);
            j->SetPosition(j->position() + delta);
            j->SetVelocity({0, 0});
            j->SetAngularVelocity(0);
        }
    }
    engine::GameObject* CharacterMarker() { return markers_->characterMarker->gameObject(); }
    engine::GameObject* GoalMarker() { return markers_->goalMarker->gameObject(); }

    ViewEdgeMarkers* markers_ = nullptr;
};

// Above the view's top edge, the marker stands under that edge (below the HUD) over the character (kept inside the
// sides); in view there is none.
TEST_F(ViewEdgeMarkersTest, TheCharacterMarkerStandsOnTheTopEdgeAboveTheCharacter) {
    auto* go = engine::GameObject::Create("Camera");
    auto* cam = go->AddComponent<engine::Camera>();
    cam->orthographicSize = 6.67f;
    go->transform()->SetPosition({10, 0, -10});
    const float top = 6.67f, half = 6.67f * 750.0f / 1334.0f;
    struct Case {
        Vector2 center;
        bool shown;
        float x;
    };
    const Case cases[] = {{{10, 5}, false, 0},
                          {{10, top}, false, 0},
                          {{12, top + 0.2f}, true, 12},
                          {{9, 14}, true, 9},
                          {{40, 9}, true, 10 + half - 0.5f},
                          {{-5, 9}, true, 10 - half + 0.5f}};
    for (const Case& c : cases) {
        const auto at = ViewEdgeMarkers::CharacterMarkerPosition(*cam, c.center, 0.5f, 2.5f, 0.1f);
        ASSERT_EQ(at.has_value(), c.shown) << c.center.x << ", " << c.center.y;
        if (!at) continue;
        EXPECT_NEAR(at->x, c.x, 1e-3f) << c.center.x << ", " << c.center.y;
        EXPECT_NEAR(at->y, top - 2.5f, 1e-3f);
    }
}

// A throw that leaves the top of the view shows the marker all the while, also at the moment the
// goal counts up there; back in view it goes.
TEST_F(ViewEdgeMarkersTest, TheGoalNeverCountsUnseenAboveTheView) {
    for (engine::SystemLanguage language : {engine::SystemLanguage::Japanese, engine::SystemLanguage::English}) {
        StartStuck(1, language);
        const char* lang = language == engine::SystemLanguage::English ? "en" : "ja";
        Character()->tutorialObject->SetActive(false);  // as after the first throw
        EXPECT_FALSE(CharacterMarker()->activeSelf()) << "stuck on the grill, in view";
        const float goalX = Game()->stageManager->goal->GoalPositionX();
        engine::Camera* cam = engine::Camera::main();
        bool goalSeen = false;
        for (float x = goalX - 2; x < goalX + 3 && !goalSeen; x += 0.25f) {
            CarryTo({x, 9.5f});
            Frame();
            const float top = Vector2(cam->ViewportToWorldPoint({0, 1, 0})).y;
            ASSERT_GT(Character()->CenterJoint()->position().y, top) << "the test carries it above the view";
            ASSERT_TRUE(CharacterMarker()->activeSelf()) << lang << " x " << x;
            // Over the character, on the top edge.
            const Vector2 marker = markers_->characterMarker->position();
            const Vector2 view = cam->WorldToViewportPoint({marker.x, marker.y, 0});
            EXPECT_GT(view.y, 0.75f);
            EXPECT_LT(view.y, 1.0f);
            if (view.x > 0.1f && view.x < 0.9f) {
                EXPECT_NEAR(marker.x, Character()->CenterJoint()->position().x, 1e-3f);
            }
            if (x > goalX - 1.5f && x < goalX - 1.2f) Shot(std::string("offscreen-marker-") + lang);
            goalSeen = Game()->state == GameState::Goal;
            if (goalSeen) {
                EXPECT_TRUE(CharacterMarker()->activeSelf()) << "the goal counted unseen";
            }
        }
        EXPECT_TRUE(goalSeen);
        TearDown();
        SetUp();
    }
}

TEST_F(ViewEdgeMarkersTest, TheGoalMarkerPointsRightUntilTheGoalIsInView) {
    StartStuck(1);
    EXPECT_TRUE(GoalMarker()->activeSelf()) << "the goal lies beyond the right edge at the start";
    engine::Camera* cam = engine::Camera::main();
    const Vector2 at = markers_->goalMarker->position();
    const Vector2 view = cam->WorldToViewportPoint({at.x, at.y, 0});
    EXPECT_GT(view.x, 0.85f);
    EXPECT_LT(view.x, 1.0f);
    // The camera follows the character to the goal: the line comes into view and the marker goes.
    const float goalX = Game()->stageManager->goal->GoalPositionX();
    for (int i = 0; i < 30 && GoalMarker()->activeSelf(); ++i) {
        CarryTo({goalX - 3.0f, 0});
        Frame();
    }
    EXPECT_FALSE(GoalMarker()->activeSelf());
    EXPECT_EQ(Game()->state, GameState::Jumping);
}

// A tap on the skip button plays a video: it carries the offers' video mark.
TEST_F(ViewEdgeMarkersTest, TheSkipButtonCarriesTheVideoMark) {
    StartStuck(1);
    engine::Transform* mark = Game()->skipButton->transform()->Find("VideoMark");
    ASSERT_NE(mark, nullptr);
    auto* image = mark->GetComponent<engine::Image>();
    ASSERT_NE(image, nullptr);
    const auto offersMark = engine::Resources::Load<engine::Sprite>("Sprites/UI/dialog_video_mark");
    ASSERT_TRUE(image->sprite);
    ASSERT_TRUE(offersMark);
    EXPECT_EQ(image->sprite->name, offersMark->name);
    EXPECT_FALSE(image->raycastTarget) << "the mark must not take the button's tap";
}

}  // namespace
}  // namespace zelvint
