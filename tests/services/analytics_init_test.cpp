/*
 * Runs the start-up of the analytics services against recording fakes and compares the calls they
 * note, in order. All fakes write into one Calls object owned by the fixture, which also holds the
 * canned answers they hand back, such as the crash status. SetUp installs the fakes before a test
 * creates the components; the tests then drive time with Engine::Frame and clear the list to look
 * at one phase alone. The last test swaps the fakes for the desktop services and reads the log
 * instead.
 */
#include "services/analytics_init.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "services/analytics_manager.h"

namespace zelvint {
namespace {

// Every outside service in one recorder, so the order of calls across them shows.
struct Calls {
    std::vector<std::string> list;
    // Starts false so that start-up goes through Init; the fake's Init turns it true, and a later
    // activation finds the network ready.
    bool socialInitialized = false;
    // 0 lets the check pass. It is read when the check runs, so a test must set it before the
    // first frame.
    int crashStatus = 0;
    DeepLinkProperties deepLinkProperties;
    std::optional<std::string> deepLinkError;
};

struct RecMarketing final : MarketingMeasurementSdk {
    explicit RecMarketing(Calls& c) : calls(c) {}
    void SetDeveloperKey(const std::string& key) override { calls.list.push_back("marketing key " + key); }
    Calls& calls;
};
struct RecSocial final : SocialNetworkSdk {
    explicit RecSocial(Calls& c) : calls(c) {}
    bool IsInitialized() const override { return calls.socialInitialized; }
    // Calls done before returning, with the flag already set, so the activation is recorded ahead
    // of the deep link session.
    void Init(std::function<void()> done) override {
        calls.list.push_back("social init");
        calls.socialInitialized = true;
        done();
    }
    void ActivateApp() override { calls.list.push_back("social activate"); }
    Calls& calls;
};
struct RecDeepLink final : DeepLinkSdk {
    explicit RecDeepLink(Calls& c) : calls(c) {}
    void InitSession(Callback callback) override {
        calls.list.push_back("deep link session");
        callback(DeepLinkObject{"{\"~channel\":\"mail\"}"}, calls.deepLinkProperties, calls.deepLinkError);
    }
    Calls& calls;
};
struct RecCrash final : CrashReportSdk {
    explicit RecCrash(Calls& c) : calls(c) {}
    // Runs the continuation on the spot, so what it does lands in the list directly after "crash
    // check".
    void CheckAndFixDependenciesAsync(std::function<void(int)> continuation) override {
        calls.list.push_back("crash check");
        continuation(calls.crashStatus);
    }
    void GetDefaultApp() override { calls.list.push_back("crash default app"); }
    Calls& calls;
};
struct RecAttribution final : AttributionSdk {
    explicit RecAttribution(Calls& c) : calls(c) {}
    void Connect(const std::string& key) override { calls.list.push_back("attribution connect " + key); }
    Calls& calls;
};
// Installed through AnalyticsManager, not OutsideSdks, yet it writes to the same list, so its
// place among the other calls can be checked.
struct RecGameEvents final : GameEventAnalytics {
    explicit RecGameEvents(Calls& c) : calls(c) {}
    void Initialize() override { calls.list.push_back("game events init"); }
    Calls& calls;
};

class AnalyticsInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::ResetWorld();
        OutsideSdks::Set({std::make_shared<RecMarketing>(calls_), std::make_shared<RecSocial>(calls_),
                          std::make_shared<RecDeepLink>(calls_), std::make_shared<RecCrash>(calls_),
                          std::make_shared<RecAttribution>(calls_)});
        AnalyticsManager::SetGameEvents(std::make_shared<RecGameEvents>(calls_));
    }
    // The recorders hold a reference to calls_, which dies with the fixture, so they are taken out
    // here, after the world whose components call them.
    void TearDown() override {
        engine::Engine::ResetWorld();
        OutsideSdks::Set({});
        AnalyticsManager::SetGameEvents(nullptr);
    }
    void CreateBoth() {
        engine::GameObject* go = engine::GameObject::Create("AnalyticsInit");
        go->AddComponent<AnalyticsInit>();
        go->AddComponent<AttributionManager>();
    }
    Calls calls_;
};

TEST_F(AnalyticsInitTest, TheServicesStartInOrderWithTheBuildKeys) {
    const std::string marketing = OutsideSdkKeys::MarketingDeveloperKey();
    const std::string attribution = OutsideSdkKeys::AttributionApiKey();
    EXPECT_TRUE(OutsideSdkKeys::IsMarketingDeveloperKey(marketing));
    EXPECT_TRUE(OutsideSdkKeys::IsAttributionApiKey(attribution));

    CreateBoth();
    // Creating the components is enough for these four; no frame has run yet. Comparing the whole
    // list also catches an extra or repeated call.
    EXPECT_EQ(calls_.list, (std::vector<std::string>{"marketing key " + marketing, "social init", "social activate",
                                                     "deep link session"}));
    calls_.list.clear();
    engine::Engine::Frame(1.0f / 60.0f);
    EXPECT_EQ(calls_.list, (std::vector<std::string>{"crash check", "crash default app", "game events init",
                                                     "attribution connect " + attribution}));
}

TEST_F(AnalyticsInitTest, ReturningFromTheBackgroundActivatesAndReconnectsGoingThereDoesNot) {
    CreateBoth();
    engine::Engine::Frame(1.0f / 60.0f);
    calls_.list.clear();
    engine::Engine::NotifyApplicationPause(true);  // delivered with the next frame
    engine::Engine::Frame(1.0f / 60.0f);
    EXPECT_TRUE(calls_.list.empty());
    engine::Engine::NotifyApplicationPause(false);
    engine::Engine::Frame(1.0f / 60.0f);
    // No "social init" here: the fake has reported itself initialised since start-up. The deep
    // link session and the crash check are not repeated either.
    EXPECT_EQ(calls_.list, (std::vector<std::string>{"social activate",
                                                     "attribution connect " + OutsideSdkKeys::AttributionApiKey()}));
}

TEST_F(AnalyticsInitTest, AFailedCrashReportCheckIsLoggedAndTheRestGoesOn) {
    calls_.crashStatus = 3;
    CreateBoth();
    engine::ScopedLogCapture log;
    engine::Engine::Frame(1.0f / 60.0f);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Crash report: could not resolve all dependencies (status 3)"));
    EXPECT_EQ(std::count(calls_.list.begin(), calls_.list.end(), "crash default app"), 0);
    // The failed check skips only the default app; game events must still start, and just once.
    EXPECT_EQ(std::count(calls_.list.begin(), calls_.list.end(), "game events init"), 1);
}

TEST_F(AnalyticsInitTest, ADeepLinkIsLoggedOnlyWithParametersOrAnError) {
    struct Case {
        std::map<std::string, std::string> params;
        std::optional<std::string> error;
        std::optional<std::string> line;
    };
    // The first case shows that a link object alone logs nothing. The second expects the object's
    // JSON followed directly by that of the properties. The third has both parameters and an
    // error, and only the error is logged.
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt},
        {{{"stage", "3"}}, std::nullopt, "Deeplink params : {\"~channel\":\"mail\"}{\"stage\":\"3\"}"},
        {{{"stage", "3"}}, "no session", "Error : no session"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so the line count starts at zero.
        engine::ScopedLogCapture log;
        DeepLinkProperties properties{c.params, c.params.empty() ? "{}" : "{\"stage\":\"3\"}"};
        AnalyticsInit::OnDeepLink(DeepLinkObject{"{\"~channel\":\"mail\"}"}, properties, c.error);
        if (c.line) {
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].text, *c.line);
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

TEST_F(AnalyticsInitTest, TheDesktopServicesLogWhatTheyDoButNeverAKey) {
    // Puts the desktop services in place of the recorders from SetUp; it has to come before
    // CreateBoth, which already makes the first calls.
    OutsideSdks::Set({});
    engine::ScopedLogCapture log;
    CreateBoth();
    engine::Engine::Frame(1.0f / 60.0f);
    engine::Engine::NotifyApplicationPause(true);
    engine::Engine::Frame(1.0f / 60.0f);
    engine::Engine::NotifyApplicationPause(false);
    engine::Engine::Frame(1.0f / 60.0f);
    for (const char* line :
         {"Marketing measurement: developer key set", "Social network: initialised", "Social network: app activated",
          "Deep link: session started", "Crash report: dependencies checked", "Crash report: default app ready",
          "Attribution: connected"})
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info, line)) << line;
    for (const auto& l : log.lines()) {
        EXPECT_EQ(l.text.find(OutsideSdkKeys::MarketingDeveloperKey()), std::string::npos) << l.text;
        EXPECT_EQ(l.text.find(OutsideSdkKeys::AttributionApiKey()), std::string::npos) << l.text;
    }
    // A key of the wrong form is refused, again without showing it.
    log.Clear();
    OutsideSdks::Current().attribution->Connect("lower-case-key");
    OutsideSdks::Current().marketing->SetDeveloperKey("short");
    // One line for each refusal, in call order: index 0 is attribution, index 1 marketing.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].text.find("lower-case-key"), std::string::npos);
    EXPECT_EQ(log.lines()[1].text.find("short"), std::string::npos);
}

}  // namespace
}  // namespace zelvint
