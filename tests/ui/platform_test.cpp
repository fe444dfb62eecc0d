// The SDL window backend on SDL's dummy video driver: pointer and back key reach Input, a window
// nobody sees reaches components as a pause, and --screenshot frames are written.
#include <SDL.h>

#include <filesystem>

#include "engine/platform/sdl/sdl_platform.h"
#include "tests/support/temp_path.h"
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
    // SDL offers its dummy video driver only when it is asked for by name through this hint.
    SDL_SetHint("SDL_VIDEODRIVER", "dummy");
    if (SDL_VideoInit("dummy") != 0) GTEST_SKIP() << "no dummy video driver: " << SDL_GetError();
    SDL_VideoQuit();
    Canvas* c = MakeCanvas("C");
    Button* b = MakeButton("B", c, {750, 1334});
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    auto* log = NewObject("Log")->AddComponent<PauseLog>();

    const auto shot = testsupport::TempPath("zelvint_window_capture", ".png");
    std::filesystem::remove(shot);
    platform::RunOptions o;
    o.frames = 8;
    o.windowWidth = 375;
    o.windowHeight = 667;
    o.screenshots = {{6, shot.string()}};
    o.beforeFrame = [] {};
    // What the player does, frame by frame; each event is polled at the start of the next frame.
    o.afterFrame = [](int frame) {
        SDL_Event e{};
        auto mouse = [&](Uint32 type, int x, int y) {
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        };
        switch (frame) {
            case 1: mouse(SDL_MOUSEBUTTONDOWN, 180, 300); break;
            case 2: mouse(SDL_MOUSEBUTTONUP, 182, 302); break;
            case 3:
                e.type = SDL_KEYDOWN;
                e.key.keysym.sym = SDLK_AC_BACK;
                break;
            case 4:
                e.type = SDL_WINDOWEVENT;
                e.window.event = SDL_WINDOWEVENT_MINIMIZED;
                break;
            case 5:
                e.type = SDL_WINDOWEVENT;
                e.window.event = SDL_WINDOWEVENT_RESTORED;
                break;
            default: return;
        }
        Push(e);
    };
    EXPECT_EQ(sdl::RunWindowed(o), 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(log->backs, 1);
    EXPECT_EQ(log->pauses, (std::vector<bool>{true, false}));
    ASSERT_TRUE(std::filesystem::exists(shot));
    EXPECT_GT(std::filesystem::file_size(shot), 100u);
    std::filesystem::remove(shot);
}

// Going to the background is a window nobody can see: minimised, hidden, or the application sent
// away. A window that only loses the focus (another window in front, an alt-tab) stays in the
// foreground, and a hide and show within one frame (SDL does so as it sets up a renderer) is no
// pause at all.
TEST_F(UiTest, OnlyAWindowNobodySeesGoesToTheBackground) {
    SDL_SetHint("SDL_VIDEODRIVER", "dummy");
    if (SDL_VideoInit("dummy") != 0) GTEST_SKIP() << "no dummy video driver: " << SDL_GetError();
    SDL_VideoQuit();
    struct Case {
        const char* what;
        std::vector<std::vector<Uint32>> frames;  // per frame, the events polled (window events, or SDL_APP_*)
        std::vector<bool> pauses;
    };
    const Uint32 kLost = SDL_WINDOWEVENT_FOCUS_LOST, kGained = SDL_WINDOWEVENT_FOCUS_GAINED,
                 kHidden = SDL_WINDOWEVENT_HIDDEN, kShown = SDL_WINDOWEVENT_SHOWN,
                 kMinimized = SDL_WINDOWEVENT_MINIMIZED, kRestored = SDL_WINDOWEVENT_RESTORED;
    const Case cases[] = {
        {"focus lost and back", {{kLost}, {kGained}, {kLost}, {kGained}}, {}},
        {"minimised and restored", {{kLost, kMinimized}, {kRestored, kGained}}, {true, false}},
        {"hidden and shown", {{kHidden}, {}, {kShown}}, {true, false}},
        {"hidden and shown in one frame", {{kHidden, kShown}}, {}},
        {"minimised, then hidden, then back", {{kMinimized}, {kHidden}, {kRestored}, {kShown}}, {true, false}},
        {"sent to the background", {{SDL_APP_WILLENTERBACKGROUND}, {SDL_APP_DIDENTERFOREGROUND}}, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::ResetWorld();
        auto* log = NewObject("Log")->AddComponent<PauseLog>();
        platform::RunOptions o;
        o.frames = static_cast<int>(c.frames.size()) + 2;
        o.afterFrame = [&c](int frame) {
            if (frame < 1 || frame > static_cast<int>(c.frames.size())) return;
            for (Uint32 what : c.frames[static_cast<size_t>(frame - 1)]) {
                SDL_Event e{};
                if (what == SDL_APP_WILLENTERBACKGROUND || what == SDL_APP_DIDENTERFOREGROUND) {
                    e.type = what;
                } else {
                    e.type = SDL_WINDOWEVENT;
                    e.window.event = static_cast<Uint8>(what);
                }
                Push(e);
            }
        };
        EXPECT_EQ(sdl::RunWindowed(o), 0);
        EXPECT_EQ(log->pauses, c.pauses);
    }
}
