/*
 * Keeps the render resolution tied to the display's size and tells listeners when it changes.
 * SetSize, SetResolution and ResetResolution each work out a size and hand it to Apply, which
 * stores it and runs the listeners. The scale fractions carry a requested resolution from one
 * display size to the next. No lock guards this shared state, so calls must not overlap across
 * threads.
 */
#include "engine/core/screen.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {
namespace {
struct Listener {
    int id;
    std::function<void(int, int)> fn;
};
std::vector<Listener>& Listeners() {
    static std::vector<Listener> l;
    return l;
}
int g_nextId = 1;
}  // namespace

Rect Screen::safeArea() {
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    if (hasInsets_) {
        // The insets are display pixels; insets larger than the screen leave an empty area, never
        // a negative one.
        const float kx = static_cast<float>(width_) / static_cast<float>(std::max(1, nativeWidth_));
        // With a 1334 pixel high display rendered at 667, ky is 0.5, so a top inset of 88 takes 44
        // render pixels.
        const float ky = static_cast<float>(height_) / static_cast<float>(std::max(1, nativeHeight_));
        const float left = std::min(insets_[2] * kx, w), right = std::min(insets_[3] * kx, w - left);
        const float bottom = std::min(insets_[1] * ky, h), top = std::min(insets_[0] * ky, h - bottom);
        return {left, bottom, w - left - right, h - bottom - top};
    }
    // A rectangle from SetSafeArea is returned as it was given, without scaling.
    return hasSafeArea_ ? safeArea_ : Rect{0, 0, w, h};
}

void Screen::SetSafeAreaInsets(float top, float bottom, float left, float right) {
    insets_[0] = std::max(0.0f, top);
    insets_[1] = std::max(0.0f, bottom);
    insets_[2] = std::max(0.0f, left);
    insets_[3] = std::max(0.0f, right);
    hasInsets_ = true;
    hasSafeArea_ = false;
}

void Screen::Apply(int w, int h) {
    // An unchanged resolution notifies nobody, even if the display's size did change.
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    // Iterates over a copy, so a listener may add or remove listeners while it runs; one removed
    // during the round is still called in it.
    for (auto& l : std::vector<Listener>(Listeners())) l.fn(w, h);
}

void Screen::SetSize(int w, int h) {
    nativeWidth_ = w;
    nativeHeight_ = h;
    if (scaleX_ == 1 && scaleY_ == 1) return Apply(w, h);
    Apply(std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scaleX_))),
          std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scaleY_))));
}

void Screen::SetResolution(int w, int h, bool fullScreen) {
    fullScreen_ = fullScreen;
    // At least 1, so that the clamps have a valid range and the divisions no zero.
    const int nw = std::max(1, nativeWidth_), nh = std::max(1, nativeHeight_);
    w = std::clamp(w, 1, nw);
    h = std::clamp(h, 1, nh);
    // Taken after the clamp: a request above the display's size gives 1, and the resolution then
    // follows the display.
    scaleX_ = static_cast<float>(w) / static_cast<float>(nw);
    scaleY_ = static_cast<float>(h) / static_cast<float>(nh);
    Apply(w, h);
}

void Screen::ResetResolution() {
    scaleX_ = scaleY_ = 1;
    Apply(nativeWidth_, nativeHeight_);
}

int Screen::AddResolutionListener(std::function<void(int, int)> fn) {
    Listeners().push_back({g_nextId, std::move(fn)});
    // Ids count up and are not reused, so a stale id removes nothing.
    return g_nextId++;
}

void Screen::RemoveResolutionListener(int id) {
    std::erase_if(Listeners(), [id](const Listener& l) { return l.id == id; });
}

}  // namespace engine
