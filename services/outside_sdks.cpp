/*
 * Supplies log-only versions of five outside services and holds the set in use. Current hands out
 * one shared OutsideSdks object, filled with the desktop versions on first use, and Set replaces
 * its members in place. The desktop versions answer their callbacks during the call itself, and
 * the two that take a key check only its form. The keys come from build settings, and the build
 * stops if either is undefined.
 */
#include "services/outside_sdks.h"

#include <algorithm>
#include <cctype>

#include "engine/io/log.h"

#ifndef ZELVINT_MARKETING_KEY
#error "ZELVINT_MARKETING_KEY is a build setting (CMakeLists.txt)"
#endif
#ifndef ZELVINT_ATTRIBUTION_KEY
#error "ZELVINT_ATTRIBUTION_KEY is a build setting (CMakeLists.txt)"
#endif

namespace zelvint {

namespace {

class DesktopMarketingMeasurement final : public MarketingMeasurementSdk {
public:
    void SetDeveloperKey(const std::string& developerKey) override {
        if (OutsideSdkKeys::IsMarketingDeveloperKey(developerKey))
            engine::Log::Detail("Marketing measurement: developer key set");
        else
            engine::Log::Warning(
                "Marketing measurement: the developer key is not 22 letters and digits; measurement stays off");
    }
};

class DesktopSocialNetwork final : public SocialNetworkSdk {
public:
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInitComplete) override {
        // Set before the callback runs, so IsInitialized is already true inside it.
        initialized_ = true;
        engine::Log::Detail("Social network: initialised");
        if (onInitComplete) onInitComplete();
    }
    void ActivateApp() override { engine::Log::Detail("Social network: app activated"); }

private:
    bool initialized_ = false;
};

class DesktopDeepLink final : public DeepLinkSdk {
public:
    // A desktop launch carries no link: the session starts with empty properties.
    void InitSession(Callback callback) override {
        engine::Log::Detail("Deep link: session started");
        if (callback) callback(DeepLinkObject{}, DeepLinkProperties{}, std::nullopt);
    }
};

class DesktopCrashReport final : public CrashReportSdk {
public:
    // Despite the name, the continuation runs on the caller's thread before this returns, with 0
    // for success.
    void CheckAndFixDependenciesAsync(std::function<void(int)> continuation) override {
        engine::Log::Detail("Crash report: dependencies checked");
        if (continuation) continuation(0);
    }
    void GetDefaultApp() override { engine::Log::Detail("Crash report: default app ready"); }
};

class DesktopAttribution final : public AttributionSdk {
public:
    void Connect(const std::string& apiKey) override {
        if (OutsideSdkKeys::IsAttributionApiKey(apiKey))
            engine::Log::Detail("Attribution: connected");
        else
            engine::Log::Warning("Attribution: the API key is not 32 upper-case letters and digits; not connected");
    }
};

// A function-local static, so the set is built at the first call, whichever of Current or Set
// comes first.
OutsideSdks& Installed() {
    static OutsideSdks sdks = OutsideSdks::Desktop();
    return sdks;
}

}  // namespace

OutsideSdks OutsideSdks::Desktop() {
    // Filled by position: the order must match the members of OutsideSdks.
    return {std::make_shared<DesktopMarketingMeasurement>(), std::make_shared<DesktopSocialNetwork>(),
            std::make_shared<DesktopDeepLink>(), std::make_shared<DesktopCrashReport>(),
            std::make_shared<DesktopAttribution>()};
}

OutsideSdks& OutsideSdks::Current() { return Installed(); }

// Assigns into the existing object, so references from Current stay valid and see the new
// services. The fallbacks are freshly made, so a reset also forgets that the social network was
// initialised.
void OutsideSdks::Set(OutsideSdks sdks) {
    OutsideSdks desktop = Desktop();
    OutsideSdks& current = Installed();
    current.marketing = sdks.marketing ? sdks.marketing : desktop.marketing;
    current.socialNetwork = sdks.socialNetwork ? sdks.socialNetwork : desktop.socialNetwork;
    current.deepLink = sdks.deepLink ? sdks.deepLink : desktop.deepLink;
    current.crashReport = sdks.crashReport ? sdks.crashReport : desktop.crashReport;
    current.attribution = sdks.attribution ? sdks.attribution : desktop.attribution;
}

const std::string& OutsideSdkKeys::MarketingDeveloperKey() {
    static const std::string key = ZELVINT_MARKETING_KEY;
    return key;
}

const std::string& OutsideSdkKeys::AttributionApiKey() {
    static const std::string key = ZELVINT_ATTRIBUTION_KEY;
    return key;
}

bool OutsideSdkKeys::IsMarketingDeveloperKey(const std::string& key) {
    // isalnum follows the C locale, and the 0x80 bound keeps the result to ASCII. The unsigned
    // parameter matters, as a negative char is not a valid argument to isalnum.
    return key.size() == 22 &&
           std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) != 0 && c < 0x80; });
}

bool OutsideSdkKeys::IsAttributionApiKey(const std::string& key) {
    // Explicit ranges, since lower-case letters must fail here although the other key's form
    // allows them.
    return key.size() == 32 && std::all_of(key.begin(), key.end(), [](unsigned char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

}  // namespace zelvint
