// Rewarded videos: the one place that talks to the ad network.
//
// A caller asks ShowRewardVideo(callback) and gets callback(true) only for a video watched to
// the end, callback(false) otherwise, exactly once, on the main thread, after the game has been
// unfrozen. While a video is open the game's time and sound are frozen; a slow-motion time scale
// in force when it opened comes back when it ends.
//
// The network's notifications (any thread) only set the three flags below; Update turns them into
// game actions. After the close the manager waits up to ASYNC_FRAME_LIMIT frames for the reward
// notification, which some networks send after the close, before it declares failure.
//
// AdManager lives on the persistent root (and in ui/, above the sound manager it pauses). The network it uses is chosen
// before it is created (UseNetwork); without a choice it is ScriptedAdNetwork in its "ready" mode.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "foundation/singleton_behaviour.h"
#include "services/ad_network.h"

namespace zelvint {

class AdManager : public SingletonBehaviour<AdManager> {
public:
    // The reward a video paid for, as named in the "ShowAd" analytics event.
    static inline const std::string AdTypeAvatar = "avatar";
    static inline const std::string AdTypeBrazier = "brazier";
    static inline const std::string AdTypeSkip = "skip";

    // The network for managers created from now on (null: the default).
    static void UseNetwork(std::shared_ptr<AdNetwork> network);
    static AdNetwork& Network();

    ~AdManager() override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    // Whether the network has a video now; nothing is cached.
    bool IsLoadedRewardVideo();
    // See the top of this file. A null callback is ignored: no video is shown.
    void ShowRewardVideo(std::function<void(bool)> callback);
    void InitializeRewardedAds();

    std::function<void(bool)> _rewardAdCallback;
    const int ASYNC_FRAME_LIMIT = 60;
    int _async_frame_count = 0;
    std::atomic<bool> _rewardAdOpen{false};
    std::atomic<bool> _rewardAdClose{false};
    std::atomic<bool> _rewardAdFinish{false};
    // The time scale saved when a video opened; 0 when none is saved.
    float _timeScale = 0;

private:
    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdClosedEvent();
    void RewardedVideoAvailabilityChangedEvent(bool available);
    void RewardedVideoAdStartedEvent();
    void RewardedVideoAdRewardedEvent(const AdPlacement& placement);
    void RewardedVideoAdShowFailedEvent(const AdError& error);
    void RewardAdCallbackClose(bool success);
    void pauseGame();
    void resumeGame();
    void Unsubscribe();

    std::shared_ptr<AdNetwork> network_;
    bool subscribed_ = false;
};

}  // namespace zelvint
