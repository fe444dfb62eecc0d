// An ad network whose notifications the test sends by hand, at the frames it chooses.
#pragma once

#include <string>
#include <vector>

#include "services/ad_network.h"

namespace adstest {

// Records what AdManager asks of its network and lets a test play the network's part. The manager
// hands over its handlers through SetRewardedVideoEvents; the test then calls Opened, Closed and
// the like, which run the matching handler at once on the calling thread.
class FakeAdNetwork final : public zelvint::AdNetwork {
public:
    // Replaces the whole set, so a manager unsubscribes by passing empty handlers; the senders
    // below then do nothing.
    void SetRewardedVideoEvents(zelvint::RewardedVideoEvents e) override { events = std::move(e); }
    void Init(const std::string& appKey) override { initKeys.push_back(appKey); }
    bool IsRewardedVideoAvailable() override { return available; }
    void ShowRewardedVideo() override { ++showCount; }
    void OnApplicationPause(bool paused) override { pauseFlags.push_back(paused); }

    void Opened() {
        if (events.opened) events.opened();
    }
    void Closed() {
        if (events.closed) events.closed();
    }
    void Rewarded() {
        if (events.rewarded) events.rewarded({"DefaultRewardedVideo", "reward", 1});
    }
    void ShowFailed() {
        if (events.showFailed) events.showFailed({509, "no fill"});
    }
    void Started() {
        if (events.started) events.started();
    }
    void AvailabilityChanged(bool a) {
        if (events.availabilityChanged) events.availabilityChanged(a);
    }

    zelvint::RewardedVideoEvents events;
    bool available = true;
    int showCount = 0;
    std::vector<std::string> initKeys;
    std::vector<bool> pauseFlags;
};

}  // namespace adstest
