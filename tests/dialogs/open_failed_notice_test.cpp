// Links that cannot be opened: the desktop opener (xdg-open, started without a shell) reports a
// missing program and one that gives up, and the game then says so on screen in the player's
// language until the notice goes by itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/screen.h"
#include "engine/platform/platform.h"
#include "engine/platform/sdl/url_opener.h"
#include "engine/render/render_system.h"
#include "tests/localization/ui_world_test.h"
#include "tests/support/temp_path.h"
#include "ui/language_manager.h"
#include "ui/open_failed_notice.h"

using namespace zelvint;

namespace {

class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::TestTempPath("zelvint_opener");
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::Application::SetOpenURLFailureListener([this](const std::string& url, const std::string& why) {
            failures_.push_back({url, why});
        });
    }
    void TearDown() override {
        engine::Application::SetOpenURLFailureListener(nullptr);
        std::filesystem::remove_all(dir_);
    }
    // A stand-in opener: a script that records its arguments and ends with `code`.
    std::string Script(const std::string& name, int code) {
        const auto path = dir_ / name;
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << (dir_ / (name + ".args")).string()
                            << "\"\nexit " << code << "\n";
        chmod(path.c_str(), 0755);
        return path.string();
    }
    // Polls until the opener has finished (at most two seconds).
    void Finish(engine::platform::UrlOpener& opener) {
        for (int i = 0; i < 200 && opener.pending() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            opener.Poll(0.5);
        }
        ASSERT_EQ(opener.pending(), 0u);
    }
    std::filesystem::path dir_;
    std::vector<std::pair<std::string, std::string>> failures_;
};

TEST_F(UrlOpenerTest, AMissingOpenerIsReportedAtOnce) {
    engine::platform::UrlOpener opener((dir_ / "no-such-opener").string());
    EXPECT_FALSE(opener.Open("https://example.org/"));
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_EQ(failures_[0].first, "https://example.org/");
    EXPECT_NE(failures_[0].second.find("not installed"), std::string::npos) << failures_[0].second;
    EXPECT_EQ(engine::platform::UrlOpener::FindExecutable("zelvint-no-such-program-anywhere"), "");
    EXPECT_NE(engine::platform::UrlOpener::FindExecutable("sh"), "");
}

// The address reaches the opener as one argument, untouched by any shell; an opener that ends
// unsuccessfully (xdg-open finding no browser) is reported, one that succeeds is not.
TEST_F(UrlOpenerTest, TheOpenersOutcomeIsWatched) {
    const std::string url = "mailto:help@example.org?subject=a b;$(touch x)&body=`id`";
    struct Case {
        int code;
        bool reported;
    };
    for (const Case c : {Case{0, false}, Case{3, true}}) {
        failures_.clear();
        const std::string name = "opener" + std::to_string(c.code);
        engine::platform::UrlOpener opener(Script(name, c.code));
        ASSERT_TRUE(opener.Open(url));
        Finish(opener);
        std::ifstream args(dir_ / (name + ".args"));
        std::string count, first;
        std::getline(args, count);
        std::getline(args, first);
        EXPECT_EQ(count, "1");
        EXPECT_EQ(first, url);
        ASSERT_EQ(failures_.size(), c.reported ? 1u : 0u) << c.code;
        if (c.reported) {
            EXPECT_NE(failures_[0].second.find("exit code 3"), std::string::npos) << failures_[0].second;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "x")) << "a shell ran the address";
}

class OpenFailedNoticeTest : public uitest::UiWorldTest {};

TEST_F(OpenFailedNoticeTest, SaysSoOnScreenInThePlayersLanguageThenGoes) {
    for (auto [language, word] : {std::pair{engine::SystemLanguage::Japanese, "開けませんでした"},
                                  std::pair{engine::SystemLanguage::English, "could not be opened"}}) {
        engine::Engine::ResetWorld();
        engine::Application::SetSystemLanguage(language);
        engine::GameObject* root = engine::GameObject::Create("Services");
        root->AddComponent<LanguageManager>();
        engine::DontDestroyOnLoad(root);
        Frames(2);
        EXPECT_EQ(OpenFailedNotice::Current(), nullptr);
        engine::Application::SetOpenURLFailureListener(&OpenFailedNotice::Show);
        engine::Application::ReportOpenURLFailure("https://example.org/", "xdg-open is not installed");
        OpenFailedNotice* notice = OpenFailedNotice::Current();
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(notice->message);
        EXPECT_NE(notice->message->text.find(word), std::string::npos) << notice->message->text;
        if (const char* dir = std::getenv("ZELVINT_PLAY_SHOTS")) {
            // A look over the title, as after a tap on a link in the settings.
            engine::RenderSystem::SetEnabled(true);
            engine::SceneManager::LoadSceneImmediate("Main", engine::LoadSceneMode::Additive);
            Frames(3);
            const std::string lang = language == engine::SystemLanguage::English ? "en" : "ja";
            EXPECT_TRUE(engine::platform::CaptureScreenshot(std::string(dir) + "/open-failed-notice-" + lang + ".png"));
            engine::RenderSystem::SetEnabled(false);
        }
        // It keeps its time while the game's clock is stopped (a dialog is open), then goes.
        engine::Time::SetTimeScale(0);
        Frames(60 * 3);
        EXPECT_NE(OpenFailedNotice::Current(), nullptr);
        Frames(60 * 2);
        EXPECT_EQ(OpenFailedNotice::Current(), nullptr);
        engine::Time::SetTimeScale(1);
        engine::Application::SetOpenURLFailureListener(nullptr);
    }
}

}  // namespace
