/*
 * Runs one rewarded video request at a time, from the caller's question to its callback. Awake
 * takes the chosen network, or a default one, and hooks handlers to it; ShowRewardVideo stores the
 * callback, clears the flags and starts the video. The handlers just raise flags, and Update acts
 * on them frame by frame: opening freezes time and sound, closing waits for the reward, then the
 * game resumes and the callback hears the result. UseNetwork has to be called before Awake to
 * affect a manager, which keeps the network it took there.
 */
#include "ui/ad_manager.h"

#include <utility>

#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "foundation/time_manager.h"
#include "presentation/sound_manager.h"
#include "services/scripted_ad_network.h"

#ifndef ZELVINT_AD_APP_KEY
#error "ZELVINT_AD_APP_KEY is set by the build (CMake cache variable of the same name)"
#endif

namespace zelvint {

namespace {

const std::string AD_APP_KEY = ZELVINT_AD_APP_KEY;

std::shared_ptr<AdNetwork>& ChosenNetwork() {
    static std::shared_ptr<AdNetwork> network;
    return network;
}

}  // namespace

// Passing null drops the choice, and the next Network() call makes a fresh default.
void AdManager::UseNetwork(std::shared_ptr<AdNetwork> network) { ChosenNetwork() = std::move(network); }

AdNetwork& AdManager::Network() {
    auto& chosen = ChosenNetwork();
    if (!chosen) chosen = std::make_shared<ScriptedAdNetwork>(ScriptedAdMode::Ready);
    return *chosen;
}

AdManager::~AdManager() { Unsubscribe(); }

void AdManager::Awake() {
    // A manager that returns here keeps network_ null and subscribed_ false, so its later clean-up
    // leaves the network's handlers alone.
    if (CheckInstance()) return;
    Network();  // makes the default when nothing was chosen
    network_ = ChosenNetwork();
    // Handlers go in before Init, so anything the network reports during Init already has a
    // receiver.
    InitializeRewardedAds();
    network_->Init(AD_APP_KEY);
}

void AdManager::OnDestroy() { Unsubscribe(); }

void AdManager::Unsubscribe() {
    // Runs from both OnDestroy and the destructor; the flag makes the second call do nothing.
    if (!subscribed_ || !network_) return;
    subscribed_ = false;
    // The handlers capture this, so they are replaced with empty ones before the manager goes
    // away.
    network_->SetRewardedVideoEvents({});
}

void AdManager::InitializeRewardedAds() {
    if (!network_) return;
    RewardedVideoEvents events;
    events.opened = [this] { RewardedVideoAdOpenedEvent(); };
    events.closed = [this] { RewardedVideoAdClosedEvent(); };
    events.availabilityChanged = [this](bool available) { RewardedVideoAvailabilityChangedEvent(available); };
    events.started = [this] { RewardedVideoAdStartedEvent(); };
    events.rewarded = [this](const AdPlacement& p) { RewardedVideoAdRewardedEvent(p); };
    events.showFailed = [this](const AdError& e) { RewardedVideoAdShowFailedEvent(e); };
    network_->SetRewardedVideoEvents(std::move(events));
    subscribed_ = true;
}

void AdManager::OnApplicationPause(bool paused) {
    if (network_) network_->OnApplicationPause(paused);
}

bool AdManager::IsLoadedRewardVideo() { return network_ && network_->IsRewardedVideoAvailable(); }

void AdManager::ShowRewardVideo(std::function<void(bool)> callback) {
    _rewardAdCallback = std::move(callback);
    if (!_rewardAdCallback) return;
    if (!IsLoadedRewardVideo()) {
        // Called through a copy: the callback may start the next request, which replaces the field.
        auto cb = _rewardAdCallback;
        cb(false);
        return;
    }
    // Cleared before the show call, not after, or a notification raised during that call would be
    // wiped. Clearing also keeps an earlier video's reward from counting for this one.
    _rewardAdFinish = false;
    _rewardAdOpen = false;
    _rewardAdClose = false;
    _async_frame_count = 0;
    network_->ShowRewardedVideo();
}

void AdManager::Update() {
    // Looked at before the close, so when both flags are up in one frame the game is still paused
    // first and resumed later.
    if (_rewardAdOpen) {
        _rewardAdOpen = false;
        pauseGame();
        return;  // the close is looked at from the next frame on
    }
    if (!_rewardAdClose) return;
    if (_rewardAdFinish) {
        _rewardAdClose = false;
        RewardAdCallbackClose(true);
    } else if (_async_frame_count < ASYNC_FRAME_LIMIT) {
        // With the limit at 60, sixty updates after the close only count; the next one reports
        // failure. A reward that arrives in between ends the wait at the following update.
        ++_async_frame_count;
    } else {
        _rewardAdClose = false;
        RewardAdCallbackClose(false);
    }
}

void AdManager::RewardedVideoAdOpenedEvent() { _rewardAdOpen = true; }
void AdManager::RewardedVideoAdClosedEvent() { _rewardAdClose = true; }
void AdManager::RewardedVideoAvailabilityChangedEvent(bool available) {}
void AdManager::RewardedVideoAdStartedEvent() {}
void AdManager::RewardedVideoAdRewardedEvent(const AdPlacement& placement) { _rewardAdFinish = true; }
void AdManager::RewardedVideoAdShowFailedEvent(const AdError& error) { _rewardAdClose = true; }

void AdManager::RewardAdCallbackClose(bool success) {
    // Resumed first, so the callback runs with time and music restored and may itself ask for
    // another video.
    resumeGame();
    auto cb = _rewardAdCallback;
    if (cb) cb(success);
}

void AdManager::pauseGame() {
    if (SoundManager::ExistsInstance()) {
        SoundManager::Instance()->PauseBGM();
        SoundManager::Instance()->StopSE();
    }
    const float scale = engine::Time::timeScale();
    // With time already stopped nothing is saved, and resumeGame then leaves the clock stopped. A
    // slow-motion 0.3 is saved and comes back as 0.3.
    if (scale > 0) {
        _timeScale = scale;
        if (TimeManager::ExistsInstance())
            TimeManager::Instance()->Stop();
        else
            engine::Time::SetTimeScale(0);
    }
}

void AdManager::resumeGame() {
    if (SoundManager::ExistsInstance()) SoundManager::Instance()->ReplayBGM();
    if (_timeScale > 0) {
        if (TimeManager::ExistsInstance())
            TimeManager::Instance()->ChangeTimeScale(_timeScale);
        else
            engine::Time::SetTimeScale(_timeScale);
        // Back to 0, meaning nothing saved, so a later resume without a pause, as after a failed
        // show, does not set an old scale.
        _timeScale = 0;
    }
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::AdManager, engine::Behaviour)
