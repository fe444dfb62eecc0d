// Starts the outside measurement services when the game starts and keeps them informed when it
// comes back from the background. Holds no state; the services keep theirs.
#pragma once

#include "engine/core/object.h"
#include "services/outside_sdks.h"

namespace zelvint {

// Marketing measurement, the social network's app events, deep links, crash reports and the
// game-event analytics service.
class AnalyticsInit : public engine::Behaviour {
public:
    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;

    // What a deep link's callback does: logs an error, or the link when it carries parameters.
    static void OnDeepLink(const DeepLinkObject& link, const DeepLinkProperties& properties,
                           const std::optional<std::string>& error);

private:
    static void StartSocialNetwork();
};

// Install attribution: connects when the game starts and again each time it comes back.
class AttributionManager : public engine::Behaviour {
public:
    void Start() override;
    void OnApplicationPause(bool paused) override;

private:
    static void Connect();
};

}  // namespace zelvint
