// A rewarded-video network with a fixed outcome, for headless runs and checks
// (zelvint --ads ready|none|fail|closed-early). Its notifications arrive inside the show request,
// on the caller's thread, so a run is the same frame for frame every time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/ad_network.h"

namespace zelvint {

enum class ScriptedAdMode {
    Ready,        // a video is always there and is watched to the end
    None,         // never a video
    Fail,         // a video seems ready, but showing it fails
    ClosedEarly,  // a video opens and is closed before its reward
};

std::optional<ScriptedAdMode> ParseScriptedAdMode(std::string_view text);
std::string_view ToString(ScriptedAdMode mode);

class ScriptedAdNetwork final : public AdNetwork {
public:
    explicit ScriptedAdNetwork(ScriptedAdMode mode = ScriptedAdMode::Ready) : mode_(mode) {}

    void SetRewardedVideoEvents(RewardedVideoEvents events) override { events_ = std::move(events); }
    void Init(const std::string& appKey) override { initialized_ = true; }
    bool IsRewardedVideoAvailable() override { return initialized_ && mode_ != ScriptedAdMode::None; }
    void ShowRewardedVideo() override;
    void OnApplicationPause(bool paused) override {}

    ScriptedAdMode mode() const { return mode_; }
    int shownCount() const { return shownCount_; }

private:
    ScriptedAdMode mode_;
    RewardedVideoEvents events_;
    bool initialized_ = false;
    int shownCount_ = 0;
};

}  // namespace zelvint
