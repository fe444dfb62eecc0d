// Keyed curves: values over time with linear, constant or smooth (tangent) segments.
//
// Used by animation clips and by particle systems (start lifetimes, sizes), so it lives in the
// core module, below both, and is header-only.
//
// JSON form, as clips and scene fields write it:
//   [[0, 0], [0.5, 1]]                       linear keys (time, value)
//   [[0, 0, "constant"], [0.2, 1]]           the segment after a "constant" key holds its value
//   [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 0}, …]   smooth (Hermite) keys
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/reflection.h"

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
        return AnimationCurve(
            {Keyframe(timeStart, valueStart, 0, slope), Keyframe(timeEnd, valueEnd, slope, 0)});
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
        auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                                   [](float v, const Keyframe& k) { return v < k.time; });
        const Keyframe& a = *(it - 1);
        const Keyframe& b = *it;
        float dt = b.time - a.time;
        if (dt <= 0) return b.value;
        if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
        float s = (t - a.time) / dt;
        float s2 = s * s, s3 = s2 * s;
        float m0 = a.outTangent * dt, m1 = b.inTangent * dt;
        return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * b.value +
               (s3 - s2) * m1;
    }

    float firstTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
    float lastTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

    // Parses the JSON form above; false (with a reason) on anything else.
    static bool FromJson(const nlohmann::json& j, AnimationCurve& out, std::string* error = nullptr) {
        auto fail = [&](const std::string& why) {
            if (error) *error = why;
            return false;
        };
        const nlohmann::json* list = &j;
        if (j.is_object() && j.contains("keys")) list = &j["keys"];
        if (!list->is_array()) return fail("a curve is a list of keys");
        std::vector<Keyframe> keys;
        std::vector<int> mode;  // 0 linear, 1 constant, 2 explicit tangents
        for (const auto& k : *list) {
            Keyframe key;
            int m = 0;
            if (k.is_array()) {
                if (k.size() < 2 || k.size() > 3 || !k[0].is_number() || !k[1].is_number())
                    return fail("a key is [time, value] or [time, value, \"constant\"|\"linear\"]");
                key.time = k[0].get<float>();
                key.value = k[1].get<float>();
                if (k.size() == 3) {
                    if (!k[2].is_string()) return fail("a key's mode is \"constant\" or \"linear\"");
                    std::string s = k[2].get<std::string>();
                    if (s == "constant")
                        m = 1;
                    else if (s != "linear")
                        return fail("unknown key mode \"" + s + "\"");
                }
            } else if (k.is_object()) {
                auto num = [&](const char* name, float& v) {
                    auto it = k.find(name);
                    if (it == k.end()) return true;
                    if (!it->is_number()) return false;
                    v = it->get<float>();
                    return true;
                };
                if (!k.contains("time") || !k.contains("value"))
                    return fail("a key needs a time and a value");
                if (!num("time", key.time) || !num("value", key.value))
                    return fail("a key's time and value are numbers");
                bool hasTangent = k.contains("inTangent") || k.contains("outTangent");
                if (!num("inTangent", key.inTangent) || !num("outTangent", key.outTangent))
                    return fail("tangents are numbers");
                m = hasTangent ? 2 : 0;
                if (auto it = k.find("mode"); it != k.end()) {
                    if (*it == "constant")
                        m = 1;
                    else if (*it != "linear" && *it != "smooth")
                        return fail("unknown key mode");
                }
            } else {
                return fail("a key is a list or an object");
            }
            if (!std::isfinite(key.time) || !std::isfinite(key.value))
                return fail("a key holds a non-finite number");
            keys.push_back(key);
            mode.push_back(m);
        }
        // Stable by time, so equal times keep their written order (a step).
        std::vector<size_t> order(keys.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return keys[a].time < keys[b].time; });
        std::vector<Keyframe> sorted;
        std::vector<int> sortedMode;
        for (size_t i : order) {
            sorted.push_back(keys[i]);
            sortedMode.push_back(mode[i]);
        }
        const float inf = std::numeric_limits<float>::infinity();
        for (size_t i = 0; i + 1 < sorted.size(); ++i) {
            Keyframe& a = sorted[i];
            Keyframe& b = sorted[i + 1];
            if (sortedMode[i] == 1) {
                a.outTangent = inf;
                if (sortedMode[i + 1] != 2) b.inTangent = inf;
                continue;
            }
            float dt = b.time - a.time;
            float slope = dt > 0 ? (b.value - a.value) / dt : 0.0f;
            if (sortedMode[i] == 0) a.outTangent = slope;
            if (sortedMode[i + 1] == 0) b.inTangent = slope;
        }
        out = AnimationCurve();
        out.keys_ = std::move(sorted);
        return true;
    }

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
    static void Read(const Json& j, AnimationCurve& v, LoadContext&) {
        std::string why;
        if (!AnimationCurve::FromJson(j, v, &why)) throw FieldError(why);
    }
};

}  // namespace engine
