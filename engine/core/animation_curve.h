// Keyed curves: values over time with linear, constant or smooth (tangent) segments.
//
// Used by animation clips and by particle systems (start lifetimes, sizes), so it lives in the
// core module, below both. Evaluation is inline; the JSON reading is in animation_curve.cpp.
//
// JSON form, as clips and scene fields write it:
//   [[0, 0], [0.5, 1]]                       linear keys (time, value)
//   [[0, 0, "constant"], [0.2, 1]]           the segment after a "constant" key holds its value
//   [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 0}, …]   smooth (Hermite) keys
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/type_info.h"

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    constexpr Keyframe() = default;
    constexpr Keyframe(float t, float v, float in = 0, float out = 0)
        : time(t), value(v), inTangent(in), outTangent(out) {}
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { Sort(); }

    static AnimationCurve Constant(float timeStart, float timeEnd, float value) {
        return AnimationCurve({Keyframe(timeStart, value), Keyframe(timeEnd, value)});
    }
    // Straight line between two points (tangents are the slope).
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
        float slope = timeEnd != timeStart ? (valueEnd - valueStart) / (timeEnd - timeStart) : 0.0f;
        return AnimationCurve({Keyframe(timeStart, valueStart, 0, slope), Keyframe(timeEnd, valueEnd, slope, 0)});
    }
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
        return AnimationCurve({Keyframe(timeStart, valueStart), Keyframe(timeEnd, valueEnd)});
    }

    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }
    bool empty() const { return keys_.empty(); }
    void AddKey(Keyframe k) {
        keys_.push_back(k);
        Sort();
    }

    // Clamped outside the keys; 0 without keys.
    float Evaluate(float t) const {
        if (keys_.empty()) return 0.0f;
        if (t <= keys_.front().time || keys_.size() == 1) return keys_.front().value;
        if (t >= keys_.back().time) return keys_.back().value;
        auto it =
            std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
        const Keyframe& a = *(it - 1);
        const Keyframe& b = *it;
        float dt = b.time - a.time;
        if (dt <= 0) return b.value;
        if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
        float s = (t - a.time) / dt;
        float s2 = s * s, s3 = s2 * s;
        float m0 = a.outTangent * dt, m1 = b.inTangent * dt;
        return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * m1;
    }

    float firstTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
    float lastTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

    // Parses the JSON form above; false (with a reason) on anything else.
    static bool FromJson(const nlohmann::json& j, AnimationCurve& out, std::string* error = nullptr);

private:
    void Sort() {
        std::stable_sort(keys_.begin(), keys_.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    }
    std::vector<Keyframe> keys_;
};

// Scene fields of curve type take the JSON form above.
template <>
struct FieldCodec<AnimationCurve> {
    static void Read(const Json& j, AnimationCurve& v, LoadContext& ctx);
};

}  // namespace engine
