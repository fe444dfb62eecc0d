// The rewarded-video network as the game sees it: the whole surface AdManager uses.
//
// A network may deliver its notifications on any thread and at any time after a show request;
// the receiver must do no more than record them. SetRewardedVideoEvents replaces the handlers,
// and once it returns the old ones are never called again (so a receiver that goes away first
// subscribes empty handlers).
//
// Implementations: DesktopAdNetwork (a full-screen stand-in with a countdown a person can watch
// and close), ScriptedAdNetwork (fixed outcomes for headless runs, chosen with --ads).
#pragma once

#include <functional>
#include <string>

namespace zelvint {

// Where a reward was earned; the game ignores it.
struct AdPlacement {
    std::string placementName;
    std::string rewardName;
    int rewardAmount = 0;
};

// Why a video could not be shown; the game ignores it.
struct AdError {
    int code = 0;
    std::string description;
};

struct RewardedVideoEvents {
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void(bool available)> availabilityChanged;
    std::function<void()> started;
    std::function<void(const AdPlacement&)> rewarded;
    std::function<void(const AdError&)> showFailed;
};

class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    virtual void SetRewardedVideoEvents(RewardedVideoEvents events) = 0;
    // Starts the network under the app's key; it loads videos by itself from then on. The key
    // is a build setting and is never written to the log.
    virtual void Init(const std::string& appKey) = 0;
    virtual bool IsRewardedVideoAvailable() = 0;
    // Main thread only. One of the notifications follows (opened … closed, or show failed).
    virtual void ShowRewardedVideo() = 0;
    virtual void OnApplicationPause(bool paused) = 0;
};

}  // namespace zelvint
