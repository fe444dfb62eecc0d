/*
 * Turns game moments into named events and hands them to a replaceable sink, by default one that
 * appends JSON lines to a file. An event method clears the shared parameter list, fills it and
 * calls Send, which passes the name and the list to the sink. The list is static and has no lock,
 * so two events must not be built at the same time. The sink and the game-event service are
 * created on first use unless one was installed before.
 */
#include "services/analytics_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/io/data_files.h"
#include "engine/io/log.h"

namespace zelvint {

namespace {
// A local static is built at the first call, whatever the order of other statics. It stays null
// until Sink or SetSink fills it.
std::shared_ptr<AnalyticsSink>& InstalledSink() {
    static std::shared_ptr<AnalyticsSink> sink;
    return sink;
}
std::shared_ptr<GameEventAnalytics>& InstalledGameEvents() {
    static std::shared_ptr<GameEventAnalytics> service;
    return service;
}
}  // namespace

// The ordered JSON type keeps the parameters in the order they were filled in, and the visit
// writes each value with its own type. Indent -1 gives a single line and line breaks inside text
// are escaped, so one event is one line: ShowAd with "skip" gives
// {"event":"ShowAd","params":{"ad_type":"skip"}}.
std::string JsonLinesAnalyticsSink::ToJsonLine(const std::string& eventName, const AnalyticsParameters& parameters) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    // clang 14 cannot capture a structured binding, so the pair is named.
    for (const auto& entry : parameters)
        std::visit([&params, &entry](const auto& v) { params[entry.first] = v; }, entry.second);
    nlohmann::ordered_json line;
    line["event"] = eventName;
    line["params"] = std::move(params);
    // Invalid UTF-8 in a parameter is replaced rather than allowed to abort the event.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void JsonLinesAnalyticsSink::CustomEvent(const std::string& eventName, const AnalyticsParameters& parameters) {
    const std::string line = ToJsonLine(eventName, parameters);
    // One write on an O_APPEND descriptor: a line is never interleaved or half there.
    // Never through a link, never a FIFO (it would hold the game until someone reads it).
    std::string note;
    int fd = engine::OpenDataFile(path_, O_WRONLY | O_CREAT | O_APPEND, &note);
    if (!note.empty()) engine::Log::Warning("Analytics: " + note + ".");
    if (fd < 0) {
        engine::Log::Warning("Analytics: cannot open " + path_ + ": " + std::strerror(errno));
        return;
    }
    ssize_t n = ::write(fd, line.data(), line.size());
    // Catches both an error (-1) and a short write.
    if (n != static_cast<ssize_t>(line.size())) engine::Log::Warning("Analytics: writing " + path_ + " failed");
    ::close(fd);
}

AnalyticsSink& AnalyticsManager::Sink() {
    auto& s = InstalledSink();
    if (!s)
        s = std::make_shared<JsonLinesAnalyticsSink>(engine::Application::persistentDataPath() + "/analytics.jsonl");
    return *s;
}

// Null brings back the default: the next Sink call builds the file sink again. A reference from
// Sink must not be kept across this call, which may destroy the old sink.
void AnalyticsManager::SetSink(std::shared_ptr<AnalyticsSink> sink) { InstalledSink() = std::move(sink); }

GameEventAnalytics& AnalyticsManager::GameEvents() {
    auto& s = InstalledGameEvents();
    if (!s) s = std::make_shared<LocalGameEventAnalytics>();
    return *s;
}

void AnalyticsManager::SetGameEvents(std::shared_ptr<GameEventAnalytics> service) {
    InstalledGameEvents() = std::move(service);
}

void AnalyticsManager::Send(const std::string& eventName) { Sink().CustomEvent(eventName, analysisParametersDic); }

void AnalyticsManager::Initialize() {
    analysisParametersDic.clear();
    analysisParametersDic.emplace_back("version", "Ver " + engine::Application::version());
    Send("Initialize");
}

void AnalyticsManager::ConnectDataReports() {
    // Starts from a copy of the current receivers, so those not set below stay as they are.
    DataReports::Receivers receivers = DataReports::Current();
    receivers.dataLoadWarning = [](const std::vector<LoadState>& states) { DataLoadWarning(states); };
    // The record's owner logs a failed save itself, once: the event only goes to analytics.
    receivers.dataSaveWarning = [](const std::string& position, SaveState state) { DataSaveWarning(position, state); };
    DataReports::SetReceivers(std::move(receivers));
}

// Stages 1 to 30 all pass; 31 does not, 40 and 200 do, 210 does not, 300 does.
bool AnalyticsManager::ReportsStageClear(int32_t stage) {
    return stage <= 30 || stage % 100 == 0 || (stage <= 200 && stage % 10 == 0);
}

void AnalyticsManager::StageClear(int32_t stage, int32_t dailyLoginCount, int32_t adCount) {
    if (!ReportsStageClear(stage)) return;
    analysisParametersDic.clear();
    analysisParametersDic.emplace_back("stage", stage);
    analysisParametersDic.emplace_back("daily_login_count", dailyLoginCount);
    analysisParametersDic.emplace_back("ad_count", adCount);
    Send("StageClear");
}

void AnalyticsManager::ShowAd(const std::string& adType) {
    analysisParametersDic.clear();
    analysisParametersDic.emplace_back("ad_type", adType);
    Send("ShowAd");
}

std::string AnalyticsManager::JoinLoadStates(const std::vector<LoadState>& loadStateArray) {
    std::string text;
    for (LoadState state : loadStateArray) {
        // The separator goes in front of later states only, so one state stands alone and an empty
        // list gives empty text.
        if (!text.empty()) text += '_';
        text += ToString(state);
    }
    return text;
}

void AnalyticsManager::DataLoadWarning(const std::vector<LoadState>& loadStateArray) {
    const std::string text = JoinLoadStates(loadStateArray);
    engine::Log::Warning("Load Warning :" + text);
    analysisParametersDic.clear();
    analysisParametersDic.emplace_back("state", text);
    Send("DataLoadWarning");
}

void AnalyticsManager::DataSaveWarning(const std::string& position, SaveState saveState) {
    analysisParametersDic.clear();
    analysisParametersDic.emplace_back("state", position + " " + std::string(ToString(saveState)));
    Send("DataSaveWarning");
}

void AnalyticsManager::Share(const std::string& snsName) {
    analysisParametersDic.clear();
    analysisParametersDic.emplace_back("sns_name", snsName);
    Send("Share");
}

void AnalyticsManager::ReviewTransition(bool transition) {
    analysisParametersDic.clear();
    // Stored as a bool, so the JSON has true or false.
    analysisParametersDic.emplace_back("transition", transition);
    Send("ReviewTransition");
}

void AnalyticsManager::TimeValidate(const GameData& /*gameData*/, TimeValidationResult result) {
    analysisParametersDic.clear();
    analysisParametersDic.emplace_back("result", std::string(ToString(result)));
    Send("TimeValidate");
}

}  // namespace zelvint
