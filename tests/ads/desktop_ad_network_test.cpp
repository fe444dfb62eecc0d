// The desktop stand-in through AdManager: its notifications come from the network's own thread,
// the countdown runs while the game is frozen, the close button gives the video up, a setting
// switches videos off.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "data/tavlo_storage_manager.h"
#include "engine/core/screen.h"
#include "engine/platform/platform.h"
#include "engine/render/render_system.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "foundation/time_manager.h"
#include "services/desktop_ad_network.h"
#include "tests/localization/ui_world_test.h"
#include "tests/support/temp_path.h"
#include "ui/ad_manager.h"

using namespace zelvint;

namespace {

class DesktopAdsTest : public uitest::UiWorldTest {
protected:
    void SetUp() override {
        UiWorldTest::SetUp();
        engine::Screen::SetSize(750, 1334);
        network = std::make_shared<DesktopAdNetwork>(std::chrono::milliseconds(0));
        AdManager::UseNetwork(network);
        engine::GameObject* root = NewObject("Services");
        root->AddComponent<engine::EventSystem>();
        ads = root->AddComponent<AdManager>();
        root->AddComponent<TimeManager>();
    }
    void TearDown() override {
        engine::RenderSystem::DropHeadlessTarget();
        // Undoes the switch to Headless made by the countdown test, which would otherwise last
        // into later tests.
        engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
        // A test may end while a video is still open and the scale is 0, as the countdown test
        // does.
        engine::Time::SetTimeScale(1);
        UiWorldTest::TearDown();
        AdManager::UseNetwork(nullptr);
        network.reset();
    }
    // Frames, giving the network's thread a moment each, until `done` holds (at most `limit`).
    template <class F>
    bool FramesUntil(F done, int limit = 2000) {
        // The condition is tested before each step, so one that already holds costs no frame. The
        // default limit gives the other thread at least two seconds of real time.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            // Real time has to pass here, because the network's thread does not advance with the
            // game's frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame();
        }
        // One last look, for a condition that the final frame made true.
        return done();
    }
    DesktopAdOverlay* Overlay() {
        engine::Scene* persistent = engine::SceneManager::persistentScene();
        if (!persistent) return nullptr;
        for (engine::GameObject* go : persistent->GetRootGameObjects())
            if (auto* o = go->GetComponent<DesktopAdOverlay>()) return o;
        return nullptr;
    }
    void Ask() {
        ads->ShowRewardVideo([this](bool ok) {
            result = ok;
            scaleInCallback = engine::Time::timeScale();
        });
    }

    std::shared_ptr<DesktopAdNetwork> network;
    AdManager* ads = nullptr;
    // Empty until the callback has run, so a wait can tell "not answered yet" from an answer of
    // false.
    std::optional<bool> result;
    float scaleInCallback = -1;
};

TEST_F(DesktopAdsTest, AVideoWatchedToTheEndPaysAfterTheGameRunsAgain) {
    // Shortens the countdown to one second, the lowest length the setting allows; stored before
    // Ask, since the overlay takes its length when it is shown.
    TavloStorageManager::Save(TavloStorageFilename::Settings_Data, DesktopAdNetwork::SecondsTag, 1.0f);
    ASSERT_TRUE(FramesUntil([&] { return ads->IsLoadedRewardVideo(); })) << "the first video loads";
    Ask();
    DesktopAdOverlay* overlay = Overlay();
    ASSERT_TRUE(overlay) << "the stand-in is on screen at once";
    EXPECT_FLOAT_EQ(overlay->seconds(), 1.0f);
    // The overlay appears inside the request, but the freeze waits for the opened notice from the
    // network's thread, hence the loop.
    ASSERT_TRUE(FramesUntil([&] { return engine::Time::timeScale() == 0; })) << "the opened notice freezes the game";
    EXPECT_FALSE(ads->IsLoadedRewardVideo()) << "busy while it plays";
    ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_GE(overlay ? 1 : 0, 1);
    EXPECT_FLOAT_EQ(scaleInCallback, 1.0f);
    EXPECT_FALSE(Overlay()) << "the stand-in has gone";
    EXPECT_TRUE(FramesUntil([&] { return ads->IsLoadedRewardVideo(); })) << "the next video loads";
}

TEST_F(DesktopAdsTest, TheCloseButtonGivesTheVideoUp) {
    ASSERT_TRUE(FramesUntil([&] { return ads->IsLoadedRewardVideo(); }));
    Ask();
    // Half a second at 60 frames a second, well short of the default 5 s, so the video is closed
    // before its end.
    Frames(30);
    DesktopAdOverlay* overlay = Overlay();
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->finished());
    engine::Transform* close = overlay->transform()->Find("CloseButton");
    ASSERT_TRUE(close);
    close->gameObject()->GetComponent<engine::Button>()->Press();
    // Without a reward the manager first waits for a late one, so the answer false takes further
    // frames.
    ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_FLOAT_EQ(scaleInCallback, 1.0f);
    EXPECT_FALSE(Overlay());
}

TEST_F(DesktopAdsTest, TheSettingSwitchesVideosOff) {
    // Waits for a loaded video first, so that the false below can come only from the setting.
    ASSERT_TRUE(FramesUntil([&] { return ads->IsLoadedRewardVideo(); }));
    TavloStorageManager::Save(TavloStorageFilename::Settings_Data, DesktopAdNetwork::AvailableTag, false);
    EXPECT_FALSE(ads->IsLoadedRewardVideo());
    Ask();
    EXPECT_EQ(result, std::optional<bool>(false)) << "answered at once";
    EXPECT_FALSE(Overlay());
    TavloStorageManager::Save(TavloStorageFilename::Settings_Data, DesktopAdNetwork::AvailableTag, true);
    // No frame has run since the switch was turned back, so the setting is read at the moment of
    // asking and the loaded video was kept.
    EXPECT_TRUE(ads->IsLoadedRewardVideo());
}

struct SecondsCase {
    const char* name;
    // Null leaves the settings file unwritten.
    const char* stored;  // the settings file's value, as JSON
    float seconds;
};

class StandInLength : public DesktopAdsTest, public ::testing::WithParamInterface<SecondsCase> {};

// A hand-edited settings file: whatever is there, the length stays sensible.
TEST_P(StandInLength, ComesFromTheSettingWithinBounds) {
    if (GetParam().stored) {
        std::filesystem::create_directories(base_ / "data");
        const std::string value = GetParam().stored;
        // The file has two layers: the outer JSON pairs a tag with a data string, and that string
        // is JSON again. For "1e9" it reads {"target":[1e9]}.
        std::string entry = R"({"target":[)" + value + "]}";
        // For the damaged case only the inner text is broken; the outer file still parses.
        if (value == "{") entry = "{";
        nlohmann::json file = {{"target", {{{"tag", DesktopAdNetwork::SecondsTag}, {"data", entry}}}}};
        std::ofstream(base_ / "data" / "Settings_Data.tavlo") << file.dump();
        // Drops what the storage manager holds in memory, so that the next read comes from the
        // file just written.
        TavloStorageManager::Reset();
    }
    // Numbers are held between 1 and 120: 0.01 and -3 give 1, 1e9 gives 120. Text, damaged data or
    // no entry give the default 5.
    EXPECT_FLOAT_EQ(DesktopAdNetwork::VideoSeconds(), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Values, StandInLength,
                         ::testing::Values(SecondsCase{"Unset", nullptr, 5.0f}, SecondsCase{"Short", "0.01", 1.0f},
                                           SecondsCase{"Negative", "-3", 1.0f}, SecondsCase{"Long", "1e9", 120.0f},
                                           SecondsCase{"Text", "\"ten\"", 5.0f}, SecondsCase{"Damaged", "{", 5.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Mid-countdown, written out for a look (ZELVINT_KEEP_SHOTS=1 keeps the picture).
TEST_F(DesktopAdsTest, TheStandInShowsItsCountdown) {
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    ASSERT_TRUE(FramesUntil([&] { return ads->IsLoadedRewardVideo(); }));
    Ask();
    Frames(100);
    DesktopAdOverlay* overlay = Overlay();
    ASSERT_TRUE(overlay);
    // About 3.33 s remain, and the countdown rounds up, so it shows 4.
    EXPECT_EQ(overlay->countdownText->text, "4") << "5 s by default, 1.67 s in";
    EXPECT_NEAR(overlay->progressFill->fillAmount, overlay->elapsed() / 5.0f, 1e-4);
    const auto shot = testsupport::TempPath("zelvint_ad_stand_in", ".png");
    EXPECT_TRUE(engine::platform::CaptureScreenshot(shot.string()));
    if (!std::getenv("ZELVINT_KEEP_SHOTS")) std::filesystem::remove(shot);
}

}  // namespace
