// Curves and gradients of the particle modules ("random between two curves" and the like) and how
// scene files spell them.
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/io/log.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

// Looks at key values alone and does not sample between them. An empty curve gives 0.
float CurveMax(const AnimationCurve& c) {
    float m = 0;
    bool any = false;
    for (const auto& k : c.keys()) {
        // The first key replaces the starting 0, so a curve wholly below zero keeps its true
        // maximum: keys -3 and -1 give -1, not 0.
        m = any ? std::max(m, k.value) : k.value;
        any = true;
    }
    return m;
}

}  // namespace

// ---- MinMaxCurve and gradients ------------------------------------------------------------

MinMaxCurve MinMaxCurve::TwoConstants(float lo, float hi) {
    // The bounds are stored as given, without sorting, since Evaluate can lerp from the first to
    // the second in either direction.
    MinMaxCurve c;
    c.mode = ParticleSystemCurveMode::TwoConstants;
    c.constantMin = lo;
    c.constantMax = hi;
    return c;
}

// The multiplier scales values, not time: a key of 0.5 with multiplier 5 evaluates to 2.5.
MinMaxCurve MinMaxCurve::Curve(AnimationCurve curve, float multiplier) {
    MinMaxCurve c;
    c.mode = ParticleSystemCurveMode::Curve;
    c.curve = std::move(curve);
    c.curveMultiplier = multiplier;
    return c;
}

MinMaxCurve MinMaxCurve::TwoCurves(AnimationCurve lo, AnimationCurve hi, float multiplier) {
    MinMaxCurve c;
    c.mode = ParticleSystemCurveMode::TwoCurves;
    c.curveMin = std::move(lo);
    c.curveMax = std::move(hi);
    c.curveMultiplier = multiplier;
    return c;
}

// t is the place along the curve and lerp the random pick between the two bounds. A caller must
// pass the same lerp each time if a particle is to keep its choice. TwoConstants 2 and 6 with lerp
// 0.25 gives 3, whatever t is.
float MinMaxCurve::Evaluate(float t, float lerp) const {
    switch (mode) {
        case ParticleSystemCurveMode::Constant: return constant;
        case ParticleSystemCurveMode::Curve: return curve.Evaluate(t) * curveMultiplier;
        // Both curves are read at the same t, mixed, and scaled once: values 1 and 3 with lerp 0.5
        // and multiplier 2 give 4.
        case ParticleSystemCurveMode::TwoCurves:
            return Mathf::LerpUnclamped(curveMin.Evaluate(t), curveMax.Evaluate(t), lerp) * curveMultiplier;
        case ParticleSystemCurveMode::TwoConstants: return Mathf::LerpUnclamped(constantMin, constantMax, lerp);
    }
    return constant;
}

float MinMaxCurve::Max() const {
    switch (mode) {
        case ParticleSystemCurveMode::Constant: return constant;
        case ParticleSystemCurveMode::Curve: return CurveMax(curve) * curveMultiplier;
        case ParticleSystemCurveMode::TwoCurves:
            return std::max(CurveMax(curveMin), CurveMax(curveMax)) * curveMultiplier;
        // Takes the larger of the two because the pair may be stored high first.
        case ParticleSystemCurveMode::TwoConstants: return std::max(constantMin, constantMax);
    }
    return constant;
}

namespace {
// Linear between the keys around t (sorted by time), clamped outside them.
template <typename Key, typename V, typename Get, typename Lerp>
V EvaluateKeys(std::vector<Key> keys, float t, Get get, Lerp lerp) {
    // keys is a copy, so the sort leaves the caller's list alone. The sort is stable, so keys
    // sharing a time keep their written order. There must be at least one key, because front() and
    // back() are read next; Gradient::Evaluate checks that.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            // With keys at 0.2 and 0.6, t = 0.3 gives a quarter of the way. Two keys at the same
            // time make a hard step: exactly at that time the first one's value is returned, just
            // after it blending starts from the second.
            const float span = keys[i].time - keys[i - 1].time;
            return lerp(get(keys[i - 1]), get(keys[i]), span > 0 ? (t - keys[i - 1].time) / span : 1.0f);
        }
    return get(keys.back());
}
}  // namespace

Color Gradient::Evaluate(float t) const {
    // Colour and alpha are separate tracks with their own key times; with neither, the result is
    // opaque white.
    Color c = Color::white();
    if (!colorKeys.empty())
        c = EvaluateKeys<ColorKey, Color>(
            colorKeys, t, [](const ColorKey& k) { return k.color; },
            [](Color a, Color b, float f) { return Color::Lerp(a, b, f); });
    // Without alpha keys, the alpha that came with the colour keys stays.
    if (!alphaKeys.empty())
        c.a = EvaluateKeys<AlphaKey, float>(
            alphaKeys, t, [](const AlphaKey& k) { return k.alpha; },
            [](float a, float b, float f) { return Mathf::Lerp(a, b, f); });
    return c;
}

Color MinMaxGradient::Evaluate(float t, float lerp) const {
    switch (mode) {
        case ParticleSystemGradientMode::Color: return color;
        case ParticleSystemGradientMode::Gradient: return gradient.Evaluate(t);
        // This mode and RandomColor ignore t, so the colour holds through a particle's life as
        // long as lerp does.
        case ParticleSystemGradientMode::TwoColors: return Color::Lerp(colorMin, colorMax, lerp);
        case ParticleSystemGradientMode::RandomColor: return gradient.Evaluate(lerp);
    }
    return color;
}

// ---- Field codecs ---------------------------------------------------------------------------

void FieldCodec<MinMaxCurve>::Read(const Json& j, MinMaxCurve& v, LoadContext& ctx) {
    if (j.is_number()) {
        v = MinMaxCurve(j.get<float>());
        return;
    }
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
        v = MinMaxCurve::TwoConstants(j[0].get<float>(), j[1].get<float>());
        return;
    }
    if (!j.is_object()) throw FieldError("expected a number, [min, max] or a curve object");
    // Filled on the side and assigned at the end, so an error leaves v untouched, and members
    // absent from the file get their defaults instead of v's old values.
    MinMaxCurve c;
    bool modeGiven = j.contains("mode");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        try {
            if (k == "mode") {
                // Checked before the cast, so no number outside the enum gets into mode and past
                // the switches above.
                if (!it->is_number_integer() || it->get<int>() < 0 || it->get<int>() > 3)
                    throw FieldError("0 constant, 1 curve, 2 two curves, 3 two constants");
                c.mode = static_cast<ParticleSystemCurveMode>(it->get<int>());
            } else if (k == "constant" || k == "constantMin" || k == "constantMax" || k == "curveMultiplier") {
                float f = 0;
                FieldCodec<float>::Read(*it, f, ctx);
                (k == "constant"      ? c.constant
                 : k == "constantMin" ? c.constantMin
                 : k == "constantMax" ? c.constantMax
                                      : c.curveMultiplier) = f;
            } else if (k == "curve" || k == "curveMin" || k == "curveMax") {
                FieldCodec<AnimationCurve>::Read(*it,
                                                 k == "curve"      ? c.curve
                                                 : k == "curveMin" ? c.curveMin
                                                                   : c.curveMax,
                                                 ctx);
            } else {
                // A misspelt member is an error here rather than being silently dropped.
                throw FieldError("unknown member");
            }
        } catch (const FieldError& e) {
            // Puts the member's name in front, so the message tells which part of the curve is
            // bad.
            throw FieldError(k + ": " + e.what());
        }
    }
    // Without a mode, the members present decide, two curves before one curve before two
    // constants. {"curve": ..., "curveMultiplier": 3} becomes a single curve; a lone "constant"
    // leaves the default mode.
    if (!modeGiven) {
        if (j.contains("curveMin") || j.contains("curveMax"))
            c.mode = ParticleSystemCurveMode::TwoCurves;
        else if (j.contains("curve"))
            c.mode = ParticleSystemCurveMode::Curve;
        else if (j.contains("constantMin") || j.contains("constantMax"))
            c.mode = ParticleSystemCurveMode::TwoConstants;
    }
    v = std::move(c);
}

void FieldCodec<MinMaxGradient>::Read(const Json& j, MinMaxGradient& v, LoadContext& ctx) {
    // The short forms: a string or an array is read as one plain colour.
    if (j.is_string() || j.is_array()) {
        Color c;
        FieldCodec<Color>::Read(j, c, ctx);
        v = MinMaxGradient(c);
        return;
    }
    if (!j.is_object()) throw FieldError("expected a colour or a gradient object");
    MinMaxGradient g;
    bool modeGiven = j.contains("mode");
    if (modeGiven) {
        int m = 0;
        FieldCodec<int>::Read(j["mode"], m, ctx);
        // The accepted numbers skip 3, so a simple range check would not do.
        if (m != 0 && m != 1 && m != 2 && m != 4)
            throw FieldError("mode: 0 colour, 1 gradient, 2 two colours, 4 random colour");
        g.mode = static_cast<ParticleSystemGradientMode>(m);
    }
    if (j.contains("color")) FieldCodec<Color>::Read(j["color"], g.color, ctx);
    if (j.contains("colorMin")) FieldCodec<Color>::Read(j["colorMin"], g.colorMin, ctx);
    if (j.contains("colorMax")) FieldCodec<Color>::Read(j["colorMax"], g.colorMax, ctx);
    if (j.contains("gradient")) FieldCodec<Gradient>::Read(j["gradient"], g.gradient, ctx);
    // A gradient wins over a colour pair. Random colour has to be asked for by mode, since its
    // members look the same as a plain gradient's.
    if (!modeGiven) {
        if (j.contains("gradient"))
            g.mode = ParticleSystemGradientMode::Gradient;
        else if (j.contains("colorMin") || j.contains("colorMax"))
            g.mode = ParticleSystemGradientMode::TwoColors;
    }
    v = std::move(g);
}

}  // namespace engine
