#include "services/resolution_adjustment.h"

#include <algorithm>
#include <cmath>

#include "data/tavlo_storage_manager.h"
#include "engine/core/application.h"
#include "engine/core/reflection.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "foundation/local_cache_manager.h"

namespace zelvint {
namespace {
constexpr float kStepRate = 0.8f;
constexpr float kSlowFrameRate = 50;
// A lowered rate steps back up only at nearly the full 60 frames a second, well clear of the slow
// mark, so a play at the edge does not swing the resolution back and forth.
constexpr float kFastFrameRate = 58;
constexpr auto kSettings = TavloStorageFilename::Settings_Data;
}  // namespace

void ResolutionAdjustment::ChangeResolution(float rate) {
    const int halfHeight = LocalCacheManager::Load<int>(DefaultScreenHalfHeightTag, 0);
    const int halfWidth = LocalCacheManager::Load<int>(DefaultScreenHalfWidthTag, 0);
    // From 1080 high with a floor of 540, steps of 0.8 give 864, 691, 552 and then 540, because
    // 441 would fall below the floor.
    const int h = std::max(static_cast<int>(static_cast<float>(engine::Screen::height()) * rate), halfHeight);
    const int w = std::max(static_cast<int>(static_cast<float>(engine::Screen::width()) * rate), halfWidth);
    engine::Screen::SetResolution(w, h, false);
}

float ResolutionAdjustment::MedianFrameTime(std::vector<float> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // The default 90 samples give index 45, the upper of the two middle values. A few very long
    // frames do not move it as they would an average.
    return samples[samples.size() / 2];
}

bool ResolutionAdjustment::IsTooSlow(const std::vector<float>& samples) {
    const float median = MedianFrameTime(samples);
    // A zero median (a frozen clock) says nothing about speed.
    return median > 0 && 1.0f / median < kSlowFrameRate;
}

bool ResolutionAdjustment::IsFastAgain(const std::vector<float>& samples) {
    const float median = MedianFrameTime(samples);
    return median > 0 && 1.0f / median >= kFastFrameRate;
}

float ResolutionAdjustment::SavedRate() {
    const float rate = TavloStorageManager::ReadSetting<float>(SavedRateTag, 1.0f);
    // The step only ever shrinks from 1; anything else in the file is not ours.
    return std::isfinite(rate) && rate > 0 && rate <= 1 ? rate : 1.0f;
}

void ResolutionAdjustment::ApplySavedRate() {
    if (isLoadedRate || !TavloStorageManager::Exists(kSettings, SavedRateTag)) return;
    ChangeResolution(SavedRate());
    isLoadedRate = true;
}

void ResolutionAdjustment::Start() {
    if (!LocalCacheManager::Exists(DefaultScreenHalfHeightTag)) {
        LocalCacheManager::Save(DefaultScreenHalfHeightTag, engine::Screen::height() / 2);
        LocalCacheManager::Save(DefaultScreenHalfWidthTag, engine::Screen::width() / 2);
    }
    if (isLoadOnly) return;
    ApplySavedRate();
    // Measured when the resolution can still go down, or when a lowered one may come back.
    if (CanStepDown() || SavedRate() < 1) StartCoroutine(Measure());
}

engine::Routine ResolutionAdjustment::Measure() {
    while (engine::Application::isShowingSplashScreen()) co_await engine::WaitForNextFrame();
    co_await engine::WaitForSeconds(offsetTime);
    std::vector<float> samples;
    samples.reserve(static_cast<size_t>(std::max(0, measurementFrameCount)));
    for (int i = 0; i < measurementFrameCount; ++i) {
        if (i > 0) co_await engine::WaitForNextFrame();
        samples.push_back(engine::Time::deltaTime());
    }
    if (IsTooSlow(samples))
        downResolution = CanStepDown();
    else if (IsFastAgain(samples) && SavedRate() < 1)
        upResolution = true;
}

bool ResolutionAdjustment::CanStepDown() {
    return LocalCacheManager::Load<int>(DefaultScreenHalfHeightTag, 0) < engine::Screen::height();
}

void ResolutionAdjustment::OnDestroy() {
    if (isLoadOnly) {
        ApplySavedRate();
    } else if (downResolution) {
        ChangeResolution(kStepRate);
        // A step that cannot be stored still holds for this run; the next launch measures again.
        TavloStorageManager::TrySave(kSettings, SavedRateTag, SavedRate() * kStepRate);
        // The screen already stands at the saved step: applying it again in this process (the
        // next scene's instance) would shrink the screen twice for one slow play.
        isLoadedRate = true;
    } else if (upResolution) {
        // One step back up, to the size the new rate gives the display (never below the floor).
        // Float steps do not divide back exactly (0.64 / 0.8 is a hair under 0.8): the display's
        // size is rounded, and a rate within a hair of 1 is 1.
        float rate = SavedRate() / kStepRate;
        if (rate > 0.9999f) rate = 1;
        const int halfHeight = LocalCacheManager::Load<int>(DefaultScreenHalfHeightTag, 0);
        const int halfWidth = LocalCacheManager::Load<int>(DefaultScreenHalfWidthTag, 0);
        engine::Screen::SetResolution(
            std::max(static_cast<int>(std::lround(static_cast<float>(engine::Screen::nativeWidth()) * rate)),
                     halfWidth),
            std::max(static_cast<int>(std::lround(static_cast<float>(engine::Screen::nativeHeight()) * rate)),
                     halfHeight),
            false);
        TavloStorageManager::Save(kSettings, SavedRateTag, rate);
        isLoadedRate = true;
    }
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::ResolutionAdjustment, engine::Behaviour,
                .Field("isLoadOnly", &zelvint::ResolutionAdjustment::isLoadOnly)
                    .Field("offsetTime", &zelvint::ResolutionAdjustment::offsetTime)
                    .Field("measurementFrameCount", &zelvint::ResolutionAdjustment::measurementFrameCount))
