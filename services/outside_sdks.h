// The outside measurement services the game starts: marketing measurement, the social network's
// app events, deep links, crash reports and install attribution (the game-event analytics service
// is GameEventAnalytics, beside the analytics events). The game relies only on each call being
// accepted; nothing they answer changes the game's state.
//
// On the desktop each service is a stand-in that accepts the calls and writes what it was asked to
// the log, so a run shows the start-up order. Keys are build settings; no service logs a key.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zelvint {

class MarketingMeasurementSdk {
public:
    virtual ~MarketingMeasurementSdk() = default;
    virtual void SetDeveloperKey(const std::string& developerKey) = 0;
};

class SocialNetworkSdk {
public:
    virtual ~SocialNetworkSdk() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Init(std::function<void()> onInitComplete) = 0;
    virtual void ActivateApp() = 0;
};

// What a deep link carries: the link object and its properties, each with a JSON form.
struct DeepLinkObject {
    std::string json = "{}";
};
struct DeepLinkProperties {
    std::map<std::string, std::string> controlParams;
    std::string json = "{}";
};

class DeepLinkSdk {
public:
    using Callback = std::function<void(const DeepLinkObject& link, const DeepLinkProperties& properties,
                                        const std::optional<std::string>& error)>;
    virtual ~DeepLinkSdk() = default;
    virtual void InitSession(Callback callback) = 0;
};

class CrashReportSdk {
public:
    virtual ~CrashReportSdk() = default;
    // Status 0: every dependency is available. The continuation may run on another thread.
    virtual void CheckAndFixDependenciesAsync(std::function<void(int status)> continuation) = 0;
    virtual void GetDefaultApp() = 0;
};

class AttributionSdk {
public:
    virtual ~AttributionSdk() = default;
    // Gets the instance for the key and connects it.
    virtual void Connect(const std::string& apiKey) = 0;
};

// The services in use: the desktop stand-ins unless others were installed.
struct OutsideSdks {
    std::shared_ptr<MarketingMeasurementSdk> marketing;
    std::shared_ptr<SocialNetworkSdk> socialNetwork;
    std::shared_ptr<DeepLinkSdk> deepLink;
    std::shared_ptr<CrashReportSdk> crashReport;
    std::shared_ptr<AttributionSdk> attribution;

    static OutsideSdks& Current();
    // Installs services (tests); an empty member keeps the desktop stand-in. Set({}) resets all.
    static void Set(OutsideSdks sdks);
    static OutsideSdks Desktop();
};

// The developer key of the marketing-measurement service and the attribution API key, from the
// build settings ZELVINT_MARKETING_KEY and ZELVINT_ATTRIBUTION_KEY.
struct OutsideSdkKeys {
    static const std::string& MarketingDeveloperKey();
    static const std::string& AttributionApiKey();
    // The forms the services accept: 22 letters and digits; 32 upper-case letters and digits.
    static bool IsMarketingDeveloperKey(const std::string& key);
    static bool IsAttributionApiKey(const std::string& key);
};

}  // namespace zelvint
