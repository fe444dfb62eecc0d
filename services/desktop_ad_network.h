// The rewarded-video network of desktop play: a full-screen stand-in for a video that a person
// can watch (a countdown, 5 s unless the settings say otherwise) or close early with its close
// button (no reward). Like a real network it delivers its notifications from a thread of its
// own, a moment after the thing they report, and after each video it takes a second to load
// the next one.
//
// Settings (from the settings file, asked each time): "AdStandInAvailable" (bool, default
// true) switches videos off; "AdStandInSeconds" (number, default 5, at least 1) is the length.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "services/ad_network.h"

namespace zelvint {

class DesktopAdNetwork final : public AdNetwork {
public:
    static constexpr const char* AvailableTag = "AdStandInAvailable";
    static constexpr const char* SecondsTag = "AdStandInSeconds";
    static constexpr float DefaultSeconds = 5;
    static constexpr const char* OverlayTemplate = "Ads/RewardedVideoStandIn";

    // loadDelay: how long the network takes to have a video after it starts and after each show.
    explicit DesktopAdNetwork(std::chrono::milliseconds loadDelay = std::chrono::milliseconds(1000));
    ~DesktopAdNetwork() override;

    void SetRewardedVideoEvents(RewardedVideoEvents events) override;
    void Init(const std::string& appKey) override;
    bool IsRewardedVideoAvailable() override;
    void ShowRewardedVideo() override;
    void OnApplicationPause(bool paused) override;

    static float VideoSeconds();

    // The notifications on their way to the receiver, delivered in order by the network's thread.
    class Courier;

private:
    std::shared_ptr<Courier> courier_;
    std::chrono::milliseconds loadDelay_;
    bool initialized_ = false;
};

// The stand-in on screen. It reports what happens through `report`, on the main thread.
class DesktopAdOverlay : public engine::Behaviour {
public:
    enum class Happening { Opened, Rewarded, Closed };

    void Begin(float seconds, std::function<void(Happening)> report);
    void Update() override;
    // The close button: before the end the video is given up; after it, the stand-in goes.
    void OnClose();

    engine::Ref<engine::Text> countdownText;
    engine::Ref<engine::Image> progressFill;
    engine::Ref<engine::GameObject> countdown;
    engine::Ref<engine::GameObject> endCard;
    engine::Ref<engine::RectTransform> art;
    // Seconds the end card stays before the stand-in closes by itself.
    float endCardSeconds = 2;

    float seconds() const { return seconds_; }
    float elapsed() const { return elapsed_; }
    bool finished() const { return finished_; }

private:
    void Finish();
    void Close();

    std::function<void(Happening)> report_;
    float seconds_ = DesktopAdNetwork::DefaultSeconds;
    float elapsed_ = 0;
    float endElapsed_ = 0;
    bool begun_ = false;
    bool finished_ = false;
    bool closed_ = false;
};

}  // namespace zelvint
