// The SDL window backend on SDL's dummy video driver: pointer and back key reach Input, focus
// loss reaches components as a pause, and --screenshot frames are written.
#include <SDL.h>

#include <filesystem>

#include "engine/platform/sdl/sdl_platform.h"
#include "tests/ui/ui_test_support.h"

using namespace uitest;

namespace {

struct PauseLog : public Behaviour {
    std::vector<bool> pauses;
    int backs = 0;
    void OnApplicationPause(bool p) override { pauses.push_back(p); }
    void Update() override {
        if (Input::GetKeyDown(KeyCode::Escape)) ++backs;
    }
};

void Push(SDL_Event e) { SDL_PushEvent(&e); }

}  // namespace

TEST(WindowToScreenTest, FlipsAndScalesToOutputPixels) {
    EXPECT_EQ(sdl::WindowToScreen({0, 0}, {375, 667}, {750, 1334}), Vector2(0, 1334));
    EXPECT_EQ(sdl::WindowToScreen({375, 667}, {375, 667}, {750, 1334}), Vector2(750, 0));
    EXPECT_EQ(sdl::WindowToScreen({100, 100}, {375, 667}, {375, 667}), Vector2(100, 567));
}

TEST_F(UiTest, WindowedRunFeedsInputPausesAndCaptures) {
    if (SDL_VideoInit("dummy") != 0) GTEST_SKIP() << "no dummy video driver: " << SDL_GetError();
    SDL_VideoQuit();
    Canvas* c = MakeCanvas("C");
    Button* b = MakeButton("B", c, {750, 1334});
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    auto* log = NewObject("Log")->AddComponent<PauseLog>();

    const auto shot = std::filesystem::temp_directory_path() / "zelvint_window_capture.png";
    std::filesystem::remove(shot);
    platform::RunOptions o;
    o.frames = 8;
    o.windowWidth = 375;
    o.windowHeight = 667;
    o.screenshots = {{6, shot.string()}};
    o.beforeFrame = [] {};
    o.afterFrame = [](int frame) {
        SDL_Event e{};
        if (frame == 1) {
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = 180;
            e.button.y = 300;
            Push(e);
        } else if (frame == 2) {
            e.type = SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = 182;
            e.button.y = 302;
            Push(e);
        } else if (frame == 3) {
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_AC_BACK;
            Push(e);
        } else if (frame == 4) {
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            Push(e);
        } else if (frame == 5) {
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            Push(e);
        }
    };
    EXPECT_EQ(sdl::RunWindowed(o), 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(log->backs, 1);
    EXPECT_EQ(log->pauses, (std::vector<bool>{true, false}));
    ASSERT_TRUE(std::filesystem::exists(shot));
    EXPECT_GT(std::filesystem::file_size(shot), 100u);
    std::filesystem::remove(shot);
}
