/*
 * Checks what AnalyticsManager sends for each kind of event: the name, the parameters and, for
 * load warnings, the log line. In most tests a recording sink takes the events in memory, and the
 * test compares them with the expected ones. With no sink set, events go to a file in the data
 * folder, which one test reads back. The last test enters through DataReports, which passes its
 * warnings on once ConnectDataReports has been called. Sink, receivers and data path are global,
 * so each test that changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/game_data.h"
#include "engine/core/application.h"
#include "engine/io/log.h"
#include "services/analytics_manager.h"
#include "tests/support/temp_path.h"

namespace zelvint {
namespace {

// Holds copies of name and parameters, because the sink is handed only references and the tests
// look at the events after the call has returned.
struct SentEvent {
    std::string name;
    AnalyticsParameters parameters;
};

class RecordingSink final : public AnalyticsSink {
public:
    void CustomEvent(const std::string& eventName, const AnalyticsParameters& parameters) override {
        events.push_back({eventName, parameters});
    }
    std::vector<SentEvent> events;
};

// The fixture keeps its own pointer to the sink to read the events from. TearDown takes the sink
// out of the manager, or a later test would go on sending into it.
class AnalyticsEventsTest : public ::testing::Test {
protected:
    void SetUp() override { AnalyticsManager::SetSink(sink_); }
    void TearDown() override { AnalyticsManager::SetSink(nullptr); }
    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
};

TEST_F(AnalyticsEventsTest, StageClearCarriesItsThreeCountersInOrder) {
    AnalyticsManager::StageClear(7, 3, 2);
    ASSERT_EQ(sink_->events.size(), 1u);
    EXPECT_EQ(sink_->events[0].name, "StageClear");
    AnalyticsParameters expected{{"stage", 7}, {"daily_login_count", 3}, {"ad_count", 2}};
    EXPECT_EQ(sink_->events[0].parameters, expected);
}

TEST_F(AnalyticsEventsTest, StageClearIsSampledAfterStageThirty) {
    struct Case {
        int32_t stage;
        bool sent;
    };
    // Up to stage 30 each clear is sent. After that the table fits multiples of 10 up to 200 and
    // multiples of 100 beyond: 40 and 190 go out, 31 and 205 do not, and 210 and 250 are held back
    // although they divide by 10, while 300 is sent.
    const Case cases[] = {{1, true},   {2, true},    {29, true},    {30, true},   {31, false},  {39, false},
                          {40, true},  {190, true},  {200, true},   {205, false}, {210, false}, {250, false},
                          {300, true}, {1000, true}, {1010, false}, {12300, true}};
    for (const Case& c : cases) {
        sink_->events.clear();
        AnalyticsManager::StageClear(c.stage, 1, 0);
        EXPECT_EQ(sink_->events.size(), c.sent ? 1u : 0u) << "stage " << c.stage;
        // The question asked beforehand has to agree with what StageClear really does, for each
        // stage in the table.
        EXPECT_EQ(AnalyticsManager::ReportsStageClear(c.stage), c.sent) << "stage " << c.stage;
    }
}

TEST_F(AnalyticsEventsTest, ShowAdNamesTheRewardType) {
    for (const char* type : {"avatar", "brazier", "skip"}) {
        sink_->events.clear();
        AnalyticsManager::ShowAd(type);
        ASSERT_EQ(sink_->events.size(), 1u);
        EXPECT_EQ(sink_->events[0].name, "ShowAd");
        // Parameter values can be numbers, booleans or text, so the pointer is turned into a
        // std::string to be compared as text.
        AnalyticsParameters expected{{"ad_type", std::string(type)}};
        EXPECT_EQ(sink_->events[0].parameters, expected);
    }
}

TEST_F(AnalyticsEventsTest, DataLoadWarningJoinsTheStatesAndLogsThemWithoutASpace) {
    struct Case {
        std::vector<LoadState> states;
        std::string text;
    };
    // The underscore stands only between states, so a single one has none. An empty list still
    // sends its event, with an empty text.
    const Case cases[] = {
        {{LoadState::ExistsClashed, LoadState::Old}, "ExistsClashed_Old"},
        {{LoadState::DeserializeFailed}, "DeserializeFailed"},
        {{LoadState::NoFile, LoadState::DeserializeFailed, LoadState::Succeeded}, "NoFile_DeserializeFailed_Succeeded"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        sink_->events.clear();
        // A new capture for each case, so that the one line expected below is the line of this
        // case.
        engine::ScopedLogCapture log;
        AnalyticsManager::DataLoadWarning(c.states);
        ASSERT_EQ(sink_->events.size(), 1u);
        EXPECT_EQ(sink_->events[0].name, "DataLoadWarning");
        AnalyticsParameters expected{{"state", c.text}};
        EXPECT_EQ(sink_->events[0].parameters, expected);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Warning);
        EXPECT_EQ(log.lines()[0].text, "Load Warning :" + c.text);
    }
}

TEST_F(AnalyticsEventsTest, DataSaveWarningPutsPositionAndStateApartByOneSpace) {
    AnalyticsManager::DataSaveWarning("GameData", SaveState::MainAndBackupFailed);
    AnalyticsManager::DataSaveWarning("GameData", SaveState::BackupFailed);
    ASSERT_EQ(sink_->events.size(), 2u);
    EXPECT_EQ(sink_->events[0].name, "DataSaveWarning");
    EXPECT_EQ(sink_->events[0].parameters,
              (AnalyticsParameters{{"state", std::string("GameData MainAndBackupFailed")}}));
    EXPECT_EQ(sink_->events[1].parameters, (AnalyticsParameters{{"state", std::string("GameData BackupFailed")}}));
}

TEST_F(AnalyticsEventsTest, TwoEventsInARowCarryOnlyTheirOwnParameters) {
    AnalyticsManager::StageClear(12, 4, 1);
    AnalyticsManager::ShowAd("skip");
    // Stage 31 falls to the sampling, so six calls give five events and ReviewTransition directly
    // follows ShowAd, at index 2.
    AnalyticsManager::StageClear(31, 4, 1);  // not sent: must not disturb what follows
    AnalyticsManager::ReviewTransition(true);
    AnalyticsManager::Share("twitter");
    // Of the record and the result passed in, only the result's name appears in the event.
    AnalyticsManager::TimeValidate(GameData{}, TimeValidationResult::HardwareTimeShiftLater);
    ASSERT_EQ(sink_->events.size(), 5u);
    EXPECT_EQ(sink_->events[1].parameters, (AnalyticsParameters{{"ad_type", std::string("skip")}}));
    EXPECT_EQ(sink_->events[2].name, "ReviewTransition");
    EXPECT_EQ(sink_->events[2].parameters, (AnalyticsParameters{{"transition", true}}));
    EXPECT_EQ(sink_->events[3].name, "Share");
    EXPECT_EQ(sink_->events[3].parameters, (AnalyticsParameters{{"sns_name", std::string("twitter")}}));
    EXPECT_EQ(sink_->events[4].name, "TimeValidate");
    EXPECT_EQ(sink_->events[4].parameters, (AnalyticsParameters{{"result", std::string("HardwareTimeShiftLater")}}));
}

TEST(AnalyticsFileTest, EventsAppendOneJsonLineEachToTheDataFolder) {
    const auto dir = testsupport::TempPath("zelvint_analytics_file");
    // Lines are appended, so a file left by an interrupted run would put old events in front of
    // the expected text.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string previous = engine::Application::persistentDataPath();
    engine::Application::SetPersistentDataPath(dir.string());
    AnalyticsManager::SetSink(nullptr);

    AnalyticsManager::StageClear(2, 1, 0);
    AnalyticsManager::DataSaveWarning("GameData", SaveState::MainFailed);

    // The file is read while the manager is still in use, so each line has to be on disk by the
    // time its call returns.
    std::ifstream in(dir / "analytics.jsonl");
    std::stringstream text;
    text << in.rdbuf();
    // Numbers are written bare and text in quotes, the parameters keep the order in which they
    // were given, and each event ends with a newline, the last one too.
    EXPECT_EQ(text.str(),
              "{\"event\":\"StageClear\",\"params\":{\"stage\":2,\"daily_login_count\":1,\"ad_count\":0}}\n"
              "{\"event\":\"DataSaveWarning\",\"params\":{\"state\":\"GameData MainFailed\"}}\n");

    AnalyticsManager::SetSink(nullptr);
    engine::Application::SetPersistentDataPath(previous);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zelvint

namespace zelvint {
namespace {

TEST_F(AnalyticsEventsTest, TheRecordsWarningsReachAnalyticsAndTheLogOnceConnected) {
    int dialogs = 0;
    // The two warning receivers start empty and only the dialog's is set. Connecting fills in the
    // first two and must leave the third alone, so this has to come before ConnectDataReports.
    DataReports::SetReceivers({{}, {}, [&dialogs](std::exception_ptr, std::exception_ptr) { ++dialogs; }});
    AnalyticsManager::ConnectDataReports();
    // Starts after connecting, so the count of warnings below covers the three reports only.
    engine::ScopedLogCapture log;

    DataReports::DataLoadWarning({LoadState::DeserializeFailed, LoadState::Succeeded});
    DataReports::DataSaveWarning("GameData", SaveState::BackupFailed);
    DataReports::ShowSaveFailedDialog(nullptr, nullptr);

    ASSERT_EQ(sink_->events.size(), 2u);
    EXPECT_EQ(sink_->events[0].name, "DataLoadWarning");
    EXPECT_EQ(sink_->events[0].parameters,
              (AnalyticsParameters{{"state", std::string("DeserializeFailed_Succeeded")}}));
    EXPECT_EQ(sink_->events[1].name, "DataSaveWarning");
    EXPECT_EQ(sink_->events[1].parameters, (AnalyticsParameters{{"state", std::string("GameData BackupFailed")}}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Load Warning :DeserializeFailed_Succeeded"));
    // A save warning is an event only: the record's owner has logged the failed save already.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    EXPECT_EQ(dialogs, 1) << "the save-failed dialog's receiver is kept";
    // The dialog receiver holds a reference to the local dialogs, so it must be removed before
    // this function returns.
    DataReports::SetReceivers({});
}

}  // namespace
}  // namespace zelvint
