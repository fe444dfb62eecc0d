/*
 * Turns the JSON form of a curve into sorted keys whose tangents alone tell Evaluate how to draw
 * each segment. Parsing keeps a mode beside each key, sorts both by time, then writes slopes or
 * infinities into the tangents, after which the modes are thrown away. The caller's curve changes
 * only once the whole list has been accepted, and the field codec turns a refusal into an
 * exception.
 */
#include "engine/core/animation_curve.h"

#include <nlohmann/json.hpp>

#include "engine/core/reflection.h"

namespace engine {

bool AnimationCurve::FromJson(const nlohmann::json& j, AnimationCurve& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const nlohmann::json* list = &j;
    // An object without "keys" stays as it is and is refused by the array test below.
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
            // A missing name passes and leaves the field's default; only a present value of
            // another type fails.
            auto num = [&](const char* name, float& v) {
                auto it = k.find(name);
                if (it == k.end()) return true;
                if (!it->is_number()) return false;
                v = it->get<float>();
                return true;
            };
            if (!k.contains("time") || !k.contains("value")) return fail("a key needs a time and a value");
            if (!num("time", key.time) || !num("value", key.value)) return fail("a key's time and value are numbers");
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
        // NaN times would break the ordering the sort relies on. A number such as 1e39 is valid
        // JSON but too large for a float, so the test follows the conversion.
        if (!std::isfinite(key.time) || !std::isfinite(key.value)) return fail("a key holds a non-finite number");
        keys.push_back(key);
        mode.push_back(m);
    }
    // Stable by time, so equal times keep their written order (a step).
    std::vector<size_t> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indices are sorted, not keys, so that each mode can follow its key.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a].time < keys[b].time; });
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
            // Evaluate holds a's value when either tangent facing the segment is infinite, so this
            // one is enough and an explicit in-tangent on b can stay.
            a.outTangent = inf;
            if (sortedMode[i + 1] != 2) b.inTangent = inf;
            continue;
        }
        float dt = b.time - a.time;
        // Linear keys [0, 0] and [0.5, 1] both get slope 2, which makes the Hermite segment a
        // straight line. Keys at the same time get 0 instead of a division by zero.
        float slope = dt > 0 ? (b.value - a.value) / dt : 0.0f;
        if (sortedMode[i] == 0) a.outTangent = slope;
        if (sortedMode[i + 1] == 0) b.inTangent = slope;
    }
    out = AnimationCurve();
    out.keys_ = std::move(sorted);
    return true;
}

void FieldCodec<AnimationCurve>::Read(const Json& j, AnimationCurve& v, LoadContext&) {
    std::string why;
    if (!AnimationCurve::FromJson(j, v, &why)) throw FieldError(why);
}

}  // namespace engine
