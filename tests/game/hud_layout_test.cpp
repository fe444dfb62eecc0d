// Where the main scene's interface lands on real screen shapes and in every language: labels and
// pictures that a player must read apart must not cover one another. The rectangles are the
// layout's own (anchors, safe area, canvas fit) and the texts' measured extents, so a moved
// element, a longer word or a new screen shape that brings two together fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/application.h"
#include "engine/core/screen.h"
#include "engine/render/renderers.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "play_test_support.h"
#include "ui/language_manager.h"

namespace zelvint {
namespace {

using engine::Vector2;

// Screen pixels, bottom-left origin, as the layout reports them.
struct Box {
    float left, bottom, right, top;
    bool Overlaps(const Box& o) const { return left < o.right && o.left < right && bottom < o.top && o.bottom < top; }
    bool Holds(const Box& o, float margin) const {
        return o.left >= left + margin && o.right <= right - margin && o.bottom >= bottom + margin &&
               o.top <= top - margin;
    }
};
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "[" << b.left << ", " << b.bottom << " .. " << b.right << ", " << b.top << "]";
}

struct Shape {
    int w, h;
    float top = 0, bottom = 0, left = 0, right = 0;  // safe-area insets
};
std::string Name(const Shape& s) {
    return std::to_string(s.w) + "x" + std::to_string(s.h) + " safe " + std::to_string(int(s.top)) + "," +
           std::to_string(int(s.bottom));
}

// The reference phone, tall phones with and without a notch, a 16:9 phone, a tablet, a desktop
// window and two more tall phones.
const Shape kScreens[] = {{750, 1334},  {1125, 2436, 132, 102}, {1080, 2400}, {1080, 1920, 60, 0}, {1000, 1788},
                          {1536, 2048}, {1920, 1080},           {1080, 2340}, {750, 1624}};

const engine::SystemLanguage kLanguages[] = {engine::SystemLanguage::Japanese, engine::SystemLanguage::English,
                                             engine::SystemLanguage::ChineseSimplified,
                                             engine::SystemLanguage::ChineseTraditional};
const char* LanguageName(engine::SystemLanguage l) {
    switch (l) {
        case engine::SystemLanguage::Japanese: return "ja";
        case engine::SystemLanguage::English: return "en";
        case engine::SystemLanguage::ChineseSimplified: return "zh-CN";
        default: return "zh-TW";
    }
}

class HudLayout : public playtest::PlayTest {
protected:
    void TearDown() override {
        engine::Screen::ClearSafeArea();
        engine::Application::SetSystemLanguage(engine::SystemLanguage::Japanese);
        PlayTest::TearDown();
    }

    void Start(const Shape& s, engine::SystemLanguage language) {
        engine::Engine::ResetWorld();
        engine::Screen::SetSize(s.w, s.h);
        engine::Screen::ClearSafeArea();
        if (s.top || s.bottom || s.left || s.right) engine::Screen::SetSafeAreaInsets(s.top, s.bottom, s.left, s.right);
        engine::Application::SetSystemLanguage(language);
        auto* services = engine::GameObject::Create("Services");
        services->AddComponent<LanguageManager>();
        engine::DontDestroyOnLoad(services);
        LoadMain();
        Frames(3);
    }

    static engine::GameObject* Find(const std::string& path) {
        engine::Scene* scene = engine::SceneManager::GetSceneByName("Main");
        const auto slash = path.find('/');
        for (engine::GameObject* go : scene ? scene->GetRootGameObjects() : std::vector<engine::GameObject*>{}) {
            if (go->name() != path.substr(0, slash)) continue;
            if (slash == std::string::npos) return go;
            engine::Transform* t = go->transform()->Find(path.substr(slash + 1));
            return t ? t->gameObject() : nullptr;
        }
        return nullptr;
    }
    static engine::RectTransform* Rect(const std::string& path) {
        engine::GameObject* go = Find(path);
        return go ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr;
    }
    void Show(const std::string& path) {
        engine::GameObject* go = Find(path);
        ASSERT_NE(go, nullptr) << path;
        go->SetActive(true);
    }

    // The element's rectangle on the screen.
    static Box BoxOf(const std::string& path) {
        engine::RectTransform* rt = Rect(path);
        EXPECT_NE(rt, nullptr) << path;
        if (!rt) return {};
        // Headless tests draw nothing, so nothing else has laid the interface out this frame.
        engine::UILayout::Run();
        Vector2 c[4];
        engine::RectTransformUtility::GetScreenCorners(rt, c);
        Box b{c[0].x, c[0].y, c[0].x, c[0].y};
        for (const Vector2& p : c) {
            b.left = std::min(b.left, p.x), b.right = std::max(b.right, p.x);
            b.bottom = std::min(b.bottom, p.y), b.top = std::max(b.top, p.y);
        }
        EXPECT_GT(b.right - b.left, 1) << path << " is not laid out";
        return b;
    }
    // What a centred label actually covers: its measured line, not its rectangle.
    static Box TextBoxOf(const std::string& path) {
        const Box r = BoxOf(path);
        engine::GameObject* go = Find(path);
        auto* text = go ? go->GetComponent<engine::Text>() : nullptr;
        const engine::UIElementState* st = Rect(path) ? engine::UILayout::StateOf(Rect(path)) : nullptr;
        EXPECT_TRUE(text && st) << path;
        if (!text || !st) return r;
        EXPECT_FALSE(text->text.empty()) << path << " has no word";
        const float hw = text->preferredWidth() * st->scale() / 2, hh = text->preferredHeight() * st->scale() / 2;
        const float cx = (r.left + r.right) / 2, cy = (r.bottom + r.top) / 2;
        return {cx - hw, cy - hh, cx + hw, cy + hh};
    }
    // A sprite's drawn rectangle on the screen of the main camera.
    static Box WorldBoxOf(const engine::SpriteRenderer* sr) {
        const engine::Rect lb = sr->localBounds();
        const engine::Transform* t = sr->transform();
        Box b{1e9f, 1e9f, -1e9f, -1e9f};
        for (Vector2 p : {Vector2{lb.x, lb.y}, Vector2{lb.x + lb.width, lb.y}, Vector2{lb.x, lb.y + lb.height},
                          Vector2{lb.x + lb.width, lb.y + lb.height}}) {
            const engine::Vector3 s = engine::Camera::main()->WorldToScreenPoint(t->TransformPoint({p.x, p.y, 0}));
            b.left = std::min(b.left, s.x), b.right = std::max(b.right, s.x);
            b.bottom = std::min(b.bottom, s.y), b.top = std::max(b.top, s.y);
        }
        return b;
    }
    // Screen pixels per canvas unit.
    static float Scale(const std::string& path) {
        const engine::UIElementState* st = engine::UILayout::StateOf(Rect(path));
        return st ? st->scale() : 1;
    }
};

// During play the stage's progress bar and its goal flag stay clear of the home and skip buttons.
TEST_F(HudLayout, TheCornerButtonsLeaveTheProgressBarAndItsFlagInView) {
    for (const Shape& s : kScreens) {
        SCOPED_TRACE(Name(s));
        Start(s, engine::SystemLanguage::English);
        for (const char* p : {"Canvas/SafeArea/HomeButton", "Canvas/SafeArea/SkipButton", "Canvas/SafeArea/Progress"})
            Show(p);
        Frame();
        const Box bar = BoxOf("Canvas/SafeArea/Progress"), flag = BoxOf("Canvas/SafeArea/Progress/Flag");
        for (const char* button : {"Canvas/SafeArea/HomeButton", "Canvas/SafeArea/SkipButton"}) {
            const Box b = BoxOf(button);
            EXPECT_FALSE(b.Overlaps(bar)) << button << " " << b << " covers the bar " << bar;
            EXPECT_FALSE(b.Overlaps(flag)) << button << " " << b << " covers the goal flag " << flag;
        }
        const Box safe = BoxOf("Canvas/SafeArea");
        EXPECT_TRUE(safe.Holds(flag, 0)) << "the flag " << flag << " leaves the safe area " << safe;
    }
}

// The drag hint's caption keeps off its picture and inside its card with a margin, in every
// language, and the card keeps off the progress bar above it.
TEST_F(HudLayout, TheDragHintsCaptionClearsItsPictureAndBorderInEveryLanguage) {
    for (const Shape& s : {kScreens[0], kScreens[1], kScreens[5]}) {
        for (engine::SystemLanguage language : kLanguages) {
            SCOPED_TRACE(Name(s) + " " + LanguageName(language));
            Start(s, language);
            Show("Canvas/SafeArea/Progress");
            Show("Canvas/SafeArea/TutorialHint");
            Frame();
            const Box card = BoxOf("Canvas/SafeArea/TutorialHint"),
                      picture = BoxOf("Canvas/SafeArea/TutorialHint/Picture");
            const Box caption = TextBoxOf("Canvas/SafeArea/TutorialHint/Caption");
            const float margin = 20 * Scale("Canvas/SafeArea/TutorialHint");
            EXPECT_FALSE(caption.Overlaps(picture)) << "caption " << caption << " over the picture " << picture;
            EXPECT_TRUE(card.Holds(caption, margin)) << "caption " << caption << " crowds the card " << card;
            EXPECT_TRUE(card.Holds(picture, 0)) << "picture " << picture << " leaves the card " << card;
            EXPECT_FALSE(card.Overlaps(BoxOf("Canvas/SafeArea/Progress/Flag"))) << "the card covers the goal flag";
            EXPECT_FALSE(card.Overlaps(BoxOf("Canvas/SafeArea/Progress"))) << "the card covers the progress bar";
        }
    }
}

// On the result, "Tap to continue" stands clear of the gauge panel above it, of every dish (and
// the character resting on it) below it, and of the floor the dashed line runs along.
TEST_F(HudLayout, TheResultsTapPromptStandsBetweenTheGaugeAndTheDishInEveryLanguage) {
    const std::filesystem::path foods =
        std::filesystem::path(ZELVINT_TEST_DIR).parent_path() / "resources" / "ResultFoods";
    for (const Shape& s : {kScreens[0], kScreens[1], kScreens[3], kScreens[5], kScreens[6]}) {
        for (engine::SystemLanguage language : kLanguages) {
            SCOPED_TRACE(Name(s) + " " + LanguageName(language));
            Start(s, language);
            // The camera as the result has it: zoomed in on the goal.
            auto* rig = Find("CameraPivot")->GetComponent<engine::Animator>();
            ASSERT_NE(rig, nullptr);
            rig->SetTrigger("Goal");
            Frames(90);
            Show("Canvas/TapPrompt");
            Show("Canvas/ResultProgress");
            Frame();

            const Box text = TextBoxOf("Canvas/TapPrompt"), panel = BoxOf("Canvas/ResultProgress");
            EXPECT_LT(text.top, panel.bottom) << "the prompt " << text << " runs into the gauge panel " << panel;
            const Box floor = WorldBoxOf(Find("CameraPivot/FallZone")->GetComponent<engine::SpriteRenderer>());
            EXPECT_GT(text.bottom, floor.top) << "the prompt " << text << " is on the floor " << floor;

            engine::Transform* pivot = Find("Stage/Goal/ResultFoodPivot")->transform();
            int dishes = 0;
            for (const auto& e : std::filesystem::directory_iterator(foods)) {
                auto prefab = engine::Resources::Load<engine::Prefab>("ResultFoods/" + e.path().stem().string());
                ASSERT_TRUE(prefab) << e.path();
                engine::GameObject* dish = engine::Instantiate(*prefab, pivot);
                ASSERT_NE(dish, nullptr);
                const Box art = WorldBoxOf(dish->GetComponent<engine::SpriteRenderer>());
                EXPECT_LT(art.top, text.bottom) << e.path().stem() << " " << art << " under the prompt " << text;
                // Where the character comes to rest on it.
                const engine::Vector3 rest =
                    engine::Camera::main()->WorldToScreenPoint(dish->transform()->Find("ResultPivot")->position());
                EXPECT_LT(rest.y, text.bottom) << e.path().stem() << "'s resting point";
                engine::DestroyImmediate(dish);
                ++dishes;
            }
            EXPECT_GT(dishes, 0);
        }
    }
}

// The result's progress panel comes up under the "GOAL!" banner, which stays in view above it: on
// every screen shape and in every language (each has its own banner picture).
TEST_F(HudLayout, TheGoalBannerStaysClearOfTheResultsPanel) {
    for (const Shape& s : kScreens) {
        for (engine::SystemLanguage language : kLanguages) {
            SCOPED_TRACE(Name(s) + " " + LanguageName(language));
            Start(s, language);
            Show("Canvas/GoalEffectUI");
            Show("Canvas/ResultProgress");
            Frames(120);  // the banner's entrance has played
            const Box banner = BoxOf("Canvas/GoalEffectUI"), panel = BoxOf("Canvas/ResultProgress");
            EXPECT_FALSE(banner.Overlaps(panel)) << "the banner " << banner << " runs into the panel " << panel;
            const Box safe = BoxOf("Canvas/SafeArea");
            EXPECT_TRUE(safe.Holds(banner, 0)) << "the banner " << banner << " leaves the safe area " << safe;
        }
    }
}

// From stage 2 on the title shows the graffiti board; "Tap to start" stays clear of it on every
// screen shape and in every language.
TEST_F(HudLayout, TheTitlesTapToStartClearsTheGraffitiBoard) {
    GameDataManager::GameData().stage = 2;
    for (const Shape& s : kScreens) {
        for (engine::SystemLanguage language : kLanguages) {
            SCOPED_TRACE(Name(s) + " " + LanguageName(language));
            Start(s, language);
            engine::GameObject* board = Find("GraffitiBoard");
            ASSERT_NE(board, nullptr);
            ASSERT_TRUE(board->activeInHierarchy()) << "stage 2 shows the board";
            const Box text = TextBoxOf("Canvas/TapToStart");
            const Box art = WorldBoxOf(board->GetComponent<engine::SpriteRenderer>());
            EXPECT_FALSE(text.Overlaps(art)) << "\"Tap to start\" " << text << " over the board " << art;
        }
    }
}

}  // namespace
}  // namespace zelvint
