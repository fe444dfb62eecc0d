// Adaptive rendering resolution: a measuring instance samples the frame time once, after the
// splash screen and a short wait, and when the median frame rate is under 50 it lowers the
// resolution by a fifth as it goes (with its scene) and remembers the step in the settings file,
// so the next launch starts at it. The resolution never drops below half the starting size. A
// lowered step comes back up one step when a play measures 58 frames a second or more, never past
// the display's own resolution.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace zelvint {

class ResolutionAdjustment : public engine::Behaviour {
public:
    bool isLoadOnly = false;         // only applies the saved step, never measures
    float offsetTime = 2;            // seconds of game time to wait before measuring
    int measurementFrameCount = 90;  // frames sampled
    bool downResolution = false;     // the measurement found the game too slow
    bool upResolution = false;       // the measurement found a lowered game fast again

    static inline const std::string SavedRateTag = "SavedRate";
    static inline const std::string DefaultScreenHalfHeightTag = "DefaultScreenHalfHeight";
    static inline const std::string DefaultScreenHalfWidthTag = "DefaultScreenHalfWidth";
    static inline bool isLoadedRate = false;  // the saved step has been applied in this process

    void Start() override;
    void OnDestroy() override;

    // Scales the current resolution by rate, never below the cached half of the starting size.
    static void ChangeResolution(float rate);
    // The frame time at index count / 2 of the sorted samples (0 for none).
    static float MedianFrameTime(std::vector<float> samples);
    // Whether samples whose median is this slow should lower the resolution.
    static bool IsTooSlow(const std::vector<float>& samples);
    // Whether samples this quick may bring a lowered resolution one step back up.
    static bool IsFastAgain(const std::vector<float>& samples);
    // The saved rate, 1 when none is saved or the stored value is unusable.
    static float SavedRate();

private:
    engine::Routine Measure();
    static void ApplySavedRate();
    static bool CanStepDown();
};

}  // namespace zelvint
