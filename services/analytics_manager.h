// Analytics events: game moments turned into named events with a few parameters.
//
// Events go to an AnalyticsSink. The desktop sink appends one JSON object per line,
// {"event":"Initialize","params":{"version":"Ver 1.0.0"}}, to analytics.jsonl in the data
// folder; tests install a recording sink. The game-event analytics service is started through
// GameEventAnalytics, which on the desktop only remembers that it was started.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "data/data_reports.h"
#include "data/tavlo_storage_manager.h"
#include "services/time_validation_result.h"

namespace zelvint {

class GameData;

using AnalyticsValue = std::variant<int32_t, bool, std::string>;
// Parameters in the order the event fills them in.
using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;

class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    // The result is ignored by the callers: a lost event is not retried.
    virtual void CustomEvent(const std::string& eventName, const AnalyticsParameters& parameters) = 0;
};

// Appends each event as one line of JSON to a file.
class JsonLinesAnalyticsSink final : public AnalyticsSink {
public:
    explicit JsonLinesAnalyticsSink(std::string path) : path_(std::move(path)) {}
    void CustomEvent(const std::string& eventName, const AnalyticsParameters& parameters) override;
    const std::string& path() const { return path_; }
    static std::string ToJsonLine(const std::string& eventName, const AnalyticsParameters& parameters);

private:
    std::string path_;
};

// The game-event analytics service.
class GameEventAnalytics {
public:
    virtual ~GameEventAnalytics() = default;
    virtual void Initialize() = 0;
};

class LocalGameEventAnalytics final : public GameEventAnalytics {
public:
    void Initialize() override { ++initializeCount_; }
    int initializeCount() const { return initializeCount_; }

private:
    int initializeCount_ = 0;
};

class AnalyticsManager {
public:
    // "Initialize" with "version" = "Ver " + the app version.
    static void Initialize();
    // "StageClear" with "stage", "daily_login_count", "ad_count"; sampled (see ReportsStageClear).
    static void StageClear(int32_t stage, int32_t dailyLoginCount, int32_t adCount);
    // "ShowAd" with "ad_type" ("avatar", "brazier", "skip").
    static void ShowAd(const std::string& adType);
    // "DataLoadWarning" with "state" = the state names joined by "_"; also logs
    // "Load Warning :<names>" as a warning.
    static void DataLoadWarning(const std::vector<LoadState>& loadStateArray);
    // "DataSaveWarning" with "state" = "<position> <state name>".
    static void DataSaveWarning(const std::string& position, SaveState saveState);
    // Events that no flow sends yet; they work like the others.
    static void Share(const std::string& snsName);
    static void ReviewTransition(bool transition);
    static void TimeValidate(const GameData& gameData, TimeValidationResult result);

    // Points the record's load and save warnings (DataReports) at the events above and the log,
    // keeping whatever receives the save-failed dialog.
    static void ConnectDataReports();

    // Stage clears are reported for every stage up to 30, every tenth up to 200 and every
    // hundredth after that, so the stream stays small for long-time players.
    static bool ReportsStageClear(int32_t stage);

    // The sink in use: analytics.jsonl in the data folder unless one was installed.
    static AnalyticsSink& Sink();
    static void SetSink(std::shared_ptr<AnalyticsSink> sink);
    static GameEventAnalytics& GameEvents();
    static void SetGameEvents(std::shared_ptr<GameEventAnalytics> service);

private:
    static void Send(const std::string& eventName);
    static std::string JoinLoadStates(const std::vector<LoadState>& loadStateArray);
    static inline AnalyticsParameters analysisParametersDic;
};

}  // namespace zelvint
