// AdManager frame by frame: the freeze while a video is open, the wait for a late reward, the
// restore of the time scale and the single callback after the game is running again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/time_manager.h"
#include "services/scripted_ad_network.h"
#include "tests/ads/fake_ad_network.h"
#include "tests/sound/sound_test_support.h"
#include "ui/ad_manager.h"

using namespace zelvint;

namespace {

// Checks how AdManager turns an ad network's notices into a single answer per request, counted in
// frames. A test puts its notices into a script; Run requests the video, sends the notices due
// before each frame, and the callback stores what it saw in an Outcome. The parameterised suites
// compare the callback's frame, its result and the frozen frames with a table. A network has to be
// installed with UseNetwork before the manager that is to use it is created, and the last suites
// swap the fake for the scripted network in that order.
enum class Note { Opened, Closed, Rewarded, ShowFailed, Started, AvailabilityChanged };

// What the callback saw when it ran.
struct Outcome {
    // 0 means the callback ran inside ShowRewardVideo, before a frame had passed.
    int frame = 0;
    bool success = false;
    // The scale and the physics step start at -1, which no test expects, so a field left unfilled
    // cannot pass for a real reading.
    float timeScale = -1;
    float fixedDeltaTime = -1;
    bool musicPlaying = false;
};

class AdManagerTest : public soundtest::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        network = std::make_shared<adstest::FakeAdNetwork>();
        // Installed before AddComponent<AdManager> below, so the manager starts on the fake and
        // its Init call lands in initKeys.
        AdManager::UseNetwork(network);
        auto* services = engine::GameObject::Create("Services");
        sound = services->AddComponent<SoundManager>();
        ads = services->AddComponent<AdManager>();
        time = engine::GameObject::Create("TimeManager")->AddComponent<TimeManager>();
        sound->PlayBGM("Sounds/BGM/bgm_title");
        // Two frames let the components start and the music begin before a test makes its request.
        Frames(2);
    }
    void TearDown() override {
        AdManager::UseNetwork(nullptr);
        SoundTest::TearDown();
    }

    // Requests a video, then runs `frames` frames; before frame f (1-based) the notes listed
    // under f arrive. Every callback is recorded.
    void Run(const std::map<int, std::vector<Note>>& script, int frames) {
        // Reset before the request, because the lambda reads frame_ when it runs: an answer given
        // inside the call is recorded as frame 0.
        frame_ = 0;
        ads->ShowRewardVideo([this](bool ok) {
            outcomes.push_back({frame_, ok, engine::Time::timeScale(), engine::Time::fixedDeltaTime(),
                                sound->bgmSource && sound->bgmSource->isPlaying()});
        });
        // The loop counts with the member, not a local, so that the callback sees the current
        // frame number.
        for (frame_ = 1; frame_ <= frames; ++frame_) {
            if (auto it = script.find(frame_); it != script.end())
                for (Note n : it->second) Send(n);
            // Notices go out before the frame is run, so a notice listed under frame 2 can be
            // acted on in frame 2 itself.
            Frame();
            // Read after the frame, so the frame in which the callback runs already counts as
            // unfrozen.
            frozenAfter[frame_] = engine::Time::timeScale() == 0;
        }
    }
    void Send(Note n) {
        switch (n) {
            case Note::Opened: network->Opened(); break;
            case Note::Closed: network->Closed(); break;
            case Note::Rewarded: network->Rewarded(); break;
            case Note::ShowFailed: network->ShowFailed(); break;
            case Note::Started: network->Started(); break;
            case Note::AvailabilityChanged: network->AvailabilityChanged(false); break;
        }
    }

    std::shared_ptr<adstest::FakeAdNetwork> network;
    SoundManager* sound = nullptr;
    AdManager* ads = nullptr;
    TimeManager* time = nullptr;
    std::vector<Outcome> outcomes;
    // Filled by Run for frames 1 to its limit; a second Run overwrites the entries it reaches.
    std::map<int, bool> frozenAfter;
    int frame_ = 0;
};

struct TimingCase {
    const char* name;
    // Key: the frame before which the notices arrive, counted from 1. The order inside a list is
    // the order of sending.
    std::map<int, std::vector<Note>> script;
    // With the close seen in frame 2 and no reward, the checks run from frame 2 to frame 62, the
    // 61st. A failed show is seen in frame 1, so its 61st check is frame 61. Open and close sent
    // together before frame 1 still take two frames: the first freezes, the second sees the close.
    int callbackFrame;
    bool success;
    int openFrame;  // the frame that freezes the game; 0 for none
};

class AdTiming : public AdManagerTest, public ::testing::WithParamInterface<TimingCase> {};

// The close is first seen in frame 2 in most cases, so the 61st frame that sees it is frame 62.
const TimingCase kTimingCases[] = {
    {"RewardBeforeClose", {{1, {Note::Opened}}, {2, {Note::Rewarded, Note::Closed}}}, 2, true, 1},
    {"RewardThirtyFramesAfterClose", {{1, {Note::Opened}}, {2, {Note::Closed}}, {32, {Note::Rewarded}}}, 32, true, 1},
    {"RewardJustBeforeTheLastCheck", {{1, {Note::Opened}}, {2, {Note::Closed}}, {62, {Note::Rewarded}}}, 62, true, 1},
    {"NoReward", {{1, {Note::Opened}}, {2, {Note::Closed}}}, 62, false, 1},
    {"RewardTooLate", {{1, {Note::Opened}}, {2, {Note::Closed}}, {63, {Note::Rewarded}}}, 62, false, 1},
    {"OpenAndCloseInOneFrame", {{1, {Note::Opened, Note::Rewarded, Note::Closed}}}, 2, true, 1},
    {"OpenCloseWithoutRewardInOneFrame", {{1, {Note::Opened, Note::Closed}}}, 62, false, 1},
    {"ShowFailed", {{1, {Note::ShowFailed}}}, 61, false, 0},
    {"StartedAndAvailabilityAreIgnored",
     {{1, {Note::Opened, Note::Started}}, {3, {Note::AvailabilityChanged, Note::Rewarded, Note::Closed}}},
     3,
     true,
     1},
};

TEST_P(AdTiming, CallbackComesOnceInTheExpectedFrameAfterTheGameRunsAgain) {
    const TimingCase& c = GetParam();
    // A long effect is playing when the video opens, so that the empty source list checked at the
    // end means it was stopped.
    sound->PlaySE("Sounds/SE/se_long");
    // 90 frames run well past the latest expected answer, frame 62, so a second callback would be
    // counted too.
    Run(c.script, 90);
    EXPECT_EQ(network->showCount, 1);
    ASSERT_EQ(outcomes.size(), 1u) << "exactly one callback";
    EXPECT_EQ(outcomes[0].frame, c.callbackFrame);
    EXPECT_EQ(outcomes[0].success, c.success);
    EXPECT_FLOAT_EQ(outcomes[0].timeScale, 1.0f) << "unfrozen before the callback";
    EXPECT_TRUE(outcomes[0].musicPlaying) << "the music plays again before the callback";
    for (int f = 1; f <= 90; ++f) {
        // Frozen from the opening frame up to, but not including, the callback's frame. For
        // RewardBeforeClose (1 and 2) that is frame 1 alone; for ShowFailed, with openFrame 0, it
        // is no frame.
        const bool frozen = c.openFrame > 0 && f >= c.openFrame && f < c.callbackFrame;
        EXPECT_EQ(frozenAfter[f], frozen) << "after frame " << f;
    }
    if (c.openFrame > 0) {
        EXPECT_TRUE(sound->seSourceList.empty()) << "effects stop when the video opens";
    }
}

INSTANTIATE_TEST_SUITE_P(Notes, AdTiming, ::testing::ValuesIn(kTimingCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ScaleCase {
    const char* name;
    float before;
    // The physics step expected after the restore: 0.02 at normal speed, 0.02 * 0.5 = 0.01 in slow
    // motion, and 0.02 again for a game that was already stopped.
    float fixedAfter;
};

class AdTimeScale : public AdManagerTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(AdTimeScale, TheTimeScaleInForceWhenTheVideoOpenedComesBack) {
    const ScaleCase& c = GetParam();
    // A scale of 0 is reached through Stop, the others through ChangeTimeScale.
    if (c.before > 0)
        time->ChangeTimeScale(c.before);
    else
        time->Stop();
    Run({{1, {Note::Opened}}, {2, {Note::Rewarded, Note::Closed}}}, 5);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].success);
    EXPECT_FLOAT_EQ(outcomes[0].timeScale, c.before);
    EXPECT_FLOAT_EQ(outcomes[0].fixedDeltaTime, c.fixedAfter) << "the physics step goes with the scale";
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), c.before);
    EXPECT_FLOAT_EQ(ads->_timeScale, 0) << "nothing stays saved";
}

INSTANTIATE_TEST_SUITE_P(Scales, AdTimeScale,
                         ::testing::Values(ScaleCase{"Normal", 1.0f, 0.02f}, ScaleCase{"SlowMotion", 0.5f, 0.01f},
                                           ScaleCase{"AlreadyFrozen", 0.0f, 0.02f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdManagerTest, MusicPausesWhileTheVideoIsOpenAndStartsAgainFromTheTop) {
    // Lets the music move on first, so that a position under 0.1 s at the end shows a restart and
    // not a resume.
    Frames(30);
    // Run returns with the request still open; its callback stays registered and adds to outcomes
    // in the Frame below.
    Run({{1, {Note::Opened}}}, 1);
    EXPECT_FALSE(sound->bgmSource->isPlaying());
    network->Rewarded();
    network->Closed();
    Frame();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(sound->bgmSource->isPlaying());
    EXPECT_LT(sound->bgmSource->time(), 0.1f);
}

TEST_F(AdManagerTest, NoVideoAnswersFalseAtOnceWithoutFreezing) {
    network->available = false;
    std::vector<bool> got;
    ads->ShowRewardVideo([&](bool ok) { got.push_back(ok); });
    EXPECT_EQ(got, std::vector<bool>{false}) << "inside the call";
    EXPECT_EQ(network->showCount, 0);
    network->Opened();  // a stray notification later changes nothing for this request
    // Longer than the 61-frame wait, so a late second answer would show up in got.
    Frames(70);
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(AdManagerTest, ANullCallbackShowsNothing) {
    ads->ShowRewardVideo(nullptr);
    EXPECT_EQ(network->showCount, 0);
    Frames(3);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(AdManagerTest, AvailabilityIsAskedEveryTime) {
    EXPECT_TRUE(ads->IsLoadedRewardVideo());
    network->available = false;
    // The manager follows the network's flag without a frame in between, so it keeps no copy of
    // the earlier answer.
    EXPECT_FALSE(ads->IsLoadedRewardVideo());
}

// A new request clears what the last one left behind: its reward does not pay for this one.
TEST_F(AdManagerTest, AFinishedRequestsRewardDoesNotCarryOver) {
    Run({{1, {Note::Opened}}, {2, {Note::Rewarded, Note::Closed}}}, 3);
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(ads->_rewardAdFinish) << "kept until the next request";
    // Run appends, so the first request's outcome has to go before the second is counted.
    outcomes.clear();
    Run({{1, {Note::Opened}}, {2, {Note::Closed}}}, 70);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].success);
}

TEST_F(AdManagerTest, ACallbackMayAskForTheNextVideo) {
    std::vector<bool> got;
    ads->ShowRewardVideo([&](bool first) {
        got.push_back(first);
        // Asked from inside the first callback: the manager must have finished with the old
        // request by then, or it would wipe out the new one.
        ads->ShowRewardVideo([&](bool second) { got.push_back(second); });
    });
    network->Opened();
    network->Rewarded();
    network->Closed();
    // Open, reward and close arrive together: the first frame freezes the game, the second gives
    // the answer.
    Frames(2);
    // Only the first answer is in; the first video's reward has not settled the second request,
    // which is already showing.
    EXPECT_EQ(got, std::vector<bool>{true});
    EXPECT_EQ(network->showCount, 2);
    network->Opened();
    network->Rewarded();
    network->Closed();
    Frames(2);
    EXPECT_EQ(got, (std::vector<bool>{true, true}));
}

TEST_F(AdManagerTest, TheNetworkStartsWithTheBuildsKeyAndHearsThePauseFlag) {
    ASSERT_EQ(network->initKeys.size(), 1u);
    const std::string& key = network->initKeys[0];
    ASSERT_EQ(key.size(), 8u);
    // Lower-case hexadecimal digits only. The cast matters because isxdigit is undefined for a
    // negative char.
    for (char ch : key) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(ch)) && !std::isupper(ch)) << key;
    ads->OnApplicationPause(true);
    ads->OnApplicationPause(false);
    EXPECT_EQ(network->pauseFlags, (std::vector<bool>{true, false}));
}

// A second manager arriving with a later scene removes itself and leaves the subscription alone.
TEST_F(AdManagerTest, ADuplicateManagerKeepsTheFirstOnesNotifications) {
    engine::GameObject::Create("Later")->AddComponent<AdManager>();
    // Gives the second manager a frame to remove itself; a single Init key afterwards shows that
    // it did not start the network again.
    Frame();
    EXPECT_EQ(network->initKeys.size(), 1u);
    Run({{1, {Note::Opened}}, {2, {Note::Rewarded, Note::Closed}}}, 3);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].success);
}

TEST_F(AdManagerTest, AManagerThatIsGoneHearsNothing) {
    engine::Destroy(ads->gameObject());
    Frame();
    EXPECT_FALSE(network->events.opened) << "unsubscribed";
}

// The double that ships for headless runs, through the manager.
struct ScriptedCase {
    const char* mode;
    bool available;
    // EachModeEndsAsNamed dereferences this, so a case in its table has to give a result.
    std::optional<bool> result;  // nullopt: never asked
    int callbackFrame;           // 0: inside the call
};

class ScriptedAds : public AdManagerTest, public ::testing::WithParamInterface<ScriptedCase> {};

TEST_P(ScriptedAds, EachModeEndsAsNamed) {
    const ScriptedCase& c = GetParam();
    auto mode = ParseScriptedAdMode(c.mode);
    ASSERT_TRUE(mode);
    EXPECT_EQ(ToString(*mode), c.mode);
    auto scripted = std::make_shared<ScriptedAdNetwork>(*mode);
    AdManager::UseNetwork(scripted);
    // The fixture's manager belongs to the fake network and, as long as it lives, a second one
    // would remove itself. So it is destroyed, and a frame run, before the new one is created.
    engine::Destroy(ads->gameObject());
    Frame();
    ads = engine::GameObject::Create("Ads")->AddComponent<AdManager>();
    EXPECT_EQ(ads->IsLoadedRewardVideo(), c.available);
    std::vector<std::pair<int, bool>> got;
    // Declared outside the loop because the callback captures it by reference; an answer given
    // inside the call is stored with frame 0, as the "none" mode expects.
    int f = 0;
    ads->ShowRewardVideo([&](bool ok) { got.emplace_back(f, ok); });
    for (f = 1; f <= 70; ++f) Frame();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, c.callbackFrame);
    EXPECT_EQ(got[0].second, *c.result);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScriptedAds,
                         ::testing::Values(ScriptedCase{"ready", true, true, 2}, ScriptedCase{"none", false, false, 0},
                                           ScriptedCase{"fail", true, false, 61},
                                           ScriptedCase{"closed-early", true, false, 62}),
                         [](const auto& info) {
                             std::string n = info.param.mode;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "closed-early" becomes "closedearly".
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

TEST(ScriptedAdModeNames, UnknownNamesAreRefused) {
    // The match is exact: capitals, an underscore for the hyphen and a trailing space are all
    // refused.
    for (const char* bad : {"", "Ready", "yes", "closed_early", "ready "})
        EXPECT_FALSE(ParseScriptedAdMode(bad)) << bad;
}

}  // namespace
