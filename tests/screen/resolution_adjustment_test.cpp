#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/io/log.h"
#include "screen_test_support.h"
#include "services/resolution_adjustment.h"

namespace zelvint::screentest {
namespace {

using TS = TavloStorageManager;
constexpr auto kSettings = TavloStorageFilename::Settings_Data;

class ResolutionTest : public ScreenTest {
protected:
    ResolutionAdjustment* Add(bool loadOnly = false) {
        auto* r = NewObject("Resolution")->AddComponent<ResolutionAdjustment>();
        r->isLoadOnly = loadOnly;
        return r;
    }
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    static std::vector<float> Samples(int fast, float fastTime, int slow, float slowTime) {
        std::vector<float> v(static_cast<size_t>(fast), fastTime);
        v.insert(v.end(), static_cast<size_t>(slow), slowTime);
        return v;
    }
};

TEST_F(ResolutionTest, TheMedianFrameRateDecides) {
    struct Case {
        const char* what;
        std::vector<float> samples;
        bool slow;
    };
    const Case cases[] = {
        {"steady 45 fps", Samples(90, 1.0f / 45, 0, 0), true},
        {"steady 50 fps", Samples(90, 1.0f / 50, 0, 0), false},
        // 46 quick frames and 44 very slow ones average 48 fps, but the median frame is quick.
        {"a few long hitches", Samples(46, 1.0f / 120, 44, 1.0f / 30), false},
        // One more slow frame moves the median (index 45 of 90) onto the slow side.
        {"slow from the middle on", Samples(45, 1.0f / 120, 45, 1.0f / 30), true},
        {"no samples", {}, false},
        {"a frozen clock", Samples(90, 0, 0, 0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolutionAdjustment::IsTooSlow(c.samples), c.slow) << c.what;
    // Order does not matter: the samples are sorted first.
    EXPECT_FLOAT_EQ(ResolutionAdjustment::MedianFrameTime({0.3f, 0.1f, 0.2f, 0.4f}), 0.3f);
}

TEST_F(ResolutionTest, MeasuresAfterTheSplashAndTheWaitThenStepsDownWhenItGoes) {
    Display(1080, 1920);
    auto* r = Add();
    r->offsetTime = 0.5f;
    r->measurementFrameCount = 10;
    engine::Application::SetShowingSplashScreen(true);
    Frames(60, 1.0f / 30);  // slow frames while the splash is up count for nothing
    engine::Application::SetShowingSplashScreen(false);
    Frames(5, 1.0f / 60);
    EXPECT_FALSE(r->downResolution);
    // Past the wait: ten slow frames are measured.
    Frames(40, 1.0f / 40);
    EXPECT_TRUE(r->downResolution);
    EXPECT_EQ(engine::Screen::width(), 1080) << "nothing changes while the scene runs";
    engine::DestroyImmediate(r->gameObject());
    EXPECT_EQ(engine::Screen::width(), 864);
    EXPECT_EQ(engine::Screen::height(), 1536);
    EXPECT_FLOAT_EQ(TS::Load<float>(kSettings, ResolutionAdjustment::SavedRateTag), 0.8f);
}

TEST_F(ResolutionTest, AFastGameKeepsItsResolutionAndSavesNothing) {
    Display(1080, 1920);
    auto* r = Add();
    r->offsetTime = 0.1f;
    Frames(200, 1.0f / 60);
    engine::DestroyImmediate(r->gameObject());
    EXPECT_EQ(engine::Screen::height(), 1920);
    EXPECT_FALSE(TS::Exists(kSettings, ResolutionAdjustment::SavedRateTag));
}

TEST_F(ResolutionTest, TheSavedStepIsAppliedOncePerLaunch) {
    TS::Save<float>(kSettings, ResolutionAdjustment::SavedRateTag, 0.8f);
    NewProcess();  // the step was saved by an earlier launch
    Display(1080, 1920);
    Add();
    Frame();
    EXPECT_EQ(engine::Screen::width(), 864);
    EXPECT_EQ(engine::Screen::height(), 1536);
    // A second, load-only instance in the same process (say the next scene's) applies nothing.
    auto* loadOnly = Add(true);
    Frame();
    engine::DestroyImmediate(loadOnly->gameObject());
    EXPECT_EQ(engine::Screen::width(), 864);
    EXPECT_EQ(engine::Screen::height(), 1536);
}

TEST_F(ResolutionTest, SlowPlaysShrinkBySteppedRatesDownToHalfTheStartingSize) {
    Display(1080, 1920);
    struct Step {
        int width, height;
        float savedRate;
    };
    // Each slow play shrinks the current size by 0.8 and the saved rate with it; the halves of
    // the starting 1080 × 1920 are the floor.
    const Step steps[] = {
        {864, 1536, 0.8f}, {691, 1228, 0.64f}, {552, 982, 0.512f}, {540, 960, 0.4096f}, {540, 960, 0.32768f}};
    for (const Step& s : steps) {
        auto* r = Add();
        Frame();
        r->downResolution = true;  // as a slow measurement leaves it
        engine::DestroyImmediate(r->gameObject());
        EXPECT_EQ(engine::Screen::width(), s.width) << s.savedRate;
        EXPECT_EQ(engine::Screen::height(), s.height) << s.savedRate;
        EXPECT_FLOAT_EQ(TS::Load<float>(kSettings, ResolutionAdjustment::SavedRateTag), s.savedRate);
    }
    // At the floor a slow play steps down no further.
    auto* r = Add();
    r->offsetTime = 0;
    r->measurementFrameCount = 3;
    Frames(10, 1.0f / 20);
    EXPECT_FALSE(r->downResolution);
}

TEST_F(ResolutionTest, TheSavedStepSurvivesALaunch) {
    Display(1080, 1920);
    auto* r = Add();
    Frame();
    r->downResolution = true;
    engine::DestroyImmediate(r->gameObject());
    ASSERT_EQ(engine::Screen::width(), 864);

    // The next launch: the display at its own size again, the step read back from the file.
    NewProcess();
    Display(1080, 1920);
    ASSERT_EQ(engine::Screen::width(), 1080);
    Add();
    Frame();
    EXPECT_EQ(engine::Screen::width(), 864);
    EXPECT_EQ(engine::Screen::height(), 1536);
    // The halves are those of this launch's starting size, taken before the step was applied.
    EXPECT_EQ(LocalCacheManager::Load<int>(ResolutionAdjustment::DefaultScreenHalfWidthTag), 540);
}

// A lowered rate comes back when the game runs fast again: one step per play that measures fast,
// to the size that rate gives the starting screen, and never past 1. A play neither slow nor fast
// keeps the step.
TEST_F(ResolutionTest, AFastPlayRaisesALoweredRateOneStepNeverPastOne) {
    TS::Save<float>(kSettings, ResolutionAdjustment::SavedRateTag, 0.64f);
    NewProcess();
    Display(1080, 1920);
    struct Play {
        float frameTime;
        int width, height;
        float savedRate;
    };
    const Play plays[] = {
        {1.0f / 55, 691, 1228, 0.64f},  // not slow, not fast: the step stays
        {1.0f / 60, 864, 1536, 0.8f},
        {1.0f / 60, 1080, 1920, 1.0f},
        {1.0f / 60, 1080, 1920, 1.0f},  // at the top: nothing more
    };
    for (const Play& p : plays) {
        SCOPED_TRACE(p.savedRate);
        auto* r = Add();
        r->offsetTime = 0;
        r->measurementFrameCount = 5;
        Frames(20, p.frameTime);
        engine::DestroyImmediate(r->gameObject());
        EXPECT_EQ(engine::Screen::width(), p.width);
        EXPECT_EQ(engine::Screen::height(), p.height);
        EXPECT_FLOAT_EQ(TS::Load<float>(kSettings, ResolutionAdjustment::SavedRateTag), p.savedRate);
    }
}

TEST_F(ResolutionTest, AnUnusableSavedRateChangesNothing) {
    // Another type, a negative, zero, a growth and an overflowing number, as a hand-edited or
    // foreign settings file might hold them.
    for (const char* stored : {R"(\"fast\")", "-1", "0", "7.5", "1e999", "null"}) {
        std::filesystem::create_directories(root_ / "data");
        std::ofstream(root_ / "data" / "Settings_Data.tavlo")
            << R"({"target": [{"tag": "SavedRate", "data": "{\"target\": [)" << stored << R"(]}"}]})";
        NewProcess();
        Display(1080, 1920);
        auto* r = Add();
        Frame();
        EXPECT_EQ(engine::Screen::width(), 1080) << stored;
        EXPECT_EQ(engine::Screen::height(), 1920) << stored;
        engine::DestroyImmediate(r->gameObject());
    }
    // A damaged file is no settings at all.
    std::ofstream(root_ / "data" / "Settings_Data.tavlo") << "{not json";
    NewProcess();
    EXPECT_FLOAT_EQ(ResolutionAdjustment::SavedRate(), 1.0f);
}

// A step that cannot be stored (the settings file made a folder; a full disk is the same error)
// still holds for this run, and the teardown of the scene goes on.
TEST_F(ResolutionTest, AStepThatCannotBeStoredStillHoldsForTheRun) {
    std::filesystem::create_directories(root_ / "data" / "Settings_Data.tavlo");
    NewProcess();
    Display(1080, 1920);
    auto* r = Add();
    Frame();
    r->downResolution = true;
    engine::ScopedLogCapture log;
    EXPECT_NO_THROW(engine::DestroyImmediate(r->gameObject()));
    EXPECT_EQ(engine::Screen::width(), 864);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Warning);
    EXPECT_NE(log.lines()[0].text.find("Could not store SavedRate"), std::string::npos) << log.lines()[0].text;
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "data" / "Settings_Data.tavlo"));
}

}  // namespace
}  // namespace zelvint::screentest
