/*
 * Passes the game's start and its returns from the background on to the outside services held by
 * OutsideSdks. AnalyticsInit gets the marketing key, the social network and deep links going in
 * Awake, then crash reports and game-event analytics in Start; AttributionManager connects on its
 * own. The services are looked up at each call, so a replaced one is used from the next call on.
 */
#include "services/analytics_init.h"

#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "services/analytics_manager.h"

namespace zelvint {

void AnalyticsInit::Awake() {
    OutsideSdks::Current().marketing->SetDeveloperKey(OutsideSdkKeys::MarketingDeveloperKey());
    StartSocialNetwork();
    OutsideSdks::Current().deepLink->InitSession(&AnalyticsInit::OnDeepLink);
}

void AnalyticsInit::Start() {
    // Keeps its own reference: the continuation may come after the services were replaced.
    std::shared_ptr<CrashReportSdk> crashReport = OutsideSdks::Current().crashReport;
    crashReport->CheckAndFixDependenciesAsync([crashReport](int status) {
        if (status == 0)
            crashReport->GetDefaultApp();
        else
            engine::Log::Error("Crash report: could not resolve all dependencies (status " + std::to_string(status) +
                               ")");
    });
    AnalyticsManager::GameEvents().Initialize();
}

void AnalyticsInit::OnApplicationPause(bool paused) {
    if (!paused) StartSocialNetwork();
}

void AnalyticsInit::StartSocialNetwork() {
    // The callback holds its own reference, so the service it activates is the one that was
    // initialised, even if another is installed meanwhile.
    std::shared_ptr<SocialNetworkSdk> social = OutsideSdks::Current().socialNetwork;
    if (social->IsInitialized())
        social->ActivateApp();
    else
        social->Init([social] { social->ActivateApp(); });
}

void AnalyticsInit::OnDeepLink(const DeepLinkObject& link, const DeepLinkProperties& properties,
                               const std::optional<std::string>& error) {
    // An error ends the handling before the link is looked at; a link without control parameters
    // leaves no log line.
    if (error) {
        engine::Log::Info("Error : " + *error);
        return;
    }
    if (!properties.controlParams.empty()) engine::Log::Info("Deeplink params : " + link.json + properties.json);
}

void AttributionManager::Start() { Connect(); }

void AttributionManager::OnApplicationPause(bool paused) {
    if (!paused) Connect();
}

void AttributionManager::Connect() { OutsideSdks::Current().attribution->Connect(OutsideSdkKeys::AttributionApiKey()); }

}  // namespace zelvint

ENGINE_REGISTER(zelvint::AnalyticsInit, engine::Behaviour)
ENGINE_REGISTER(zelvint::AttributionManager, engine::Behaviour)
