/*
 * Plays a whole rewarded-video session inside ShowRewardedVideo, choosing the notifications by
 * mode. Init has to come first: until then no video is available and a show request ends in
 * showFailed.
 */
#include "services/scripted_ad_network.h"

namespace zelvint {

namespace {

// Handlers are optional; an empty one is skipped.
template <class F, class... A>
void Fire(const F& handler, const A&... args) {
    if (handler) handler(args...);
}

}  // namespace

std::optional<ScriptedAdMode> ParseScriptedAdMode(std::string_view text) {
    if (text == "ready") return ScriptedAdMode::Ready;
    if (text == "none") return ScriptedAdMode::None;
    if (text == "fail") return ScriptedAdMode::Fail;
    if (text == "closed-early") return ScriptedAdMode::ClosedEarly;
    return std::nullopt;
}

std::string_view ToString(ScriptedAdMode mode) {
    switch (mode) {
        case ScriptedAdMode::Ready: return "ready";
        case ScriptedAdMode::None: return "none";
        case ScriptedAdMode::Fail: return "fail";
        case ScriptedAdMode::ClosedEarly: return "closed-early";
    }
    return "";
}

void ScriptedAdNetwork::ShowRewardedVideo() {
    // Counts requests, including those that fail below.
    ++shownCount_;
    // A real network answers a show request without a video with a failure, too.
    if (!IsRewardedVideoAvailable() || mode_ == ScriptedAdMode::Fail) {
        // Fail needs its own test above because it passes the availability check. A failed show
        // sends neither opened nor closed.
        Fire(events_.showFailed, AdError{509, "no video to show"});
        return;
    }
    Fire(events_.opened);
    Fire(events_.started);
    // The reward precedes closed; ClosedEarly differs from Ready only in leaving it out.
    if (mode_ == ScriptedAdMode::Ready) Fire(events_.rewarded, AdPlacement{"DefaultRewardedVideo", "reward", 1});
    Fire(events_.closed);
}

}  // namespace zelvint
