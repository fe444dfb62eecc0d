/*
 * Turns the JSON of an animation clip into an AnimationClip. FromJson parses the text and hands
 * the object to ParseAnimationClip, which runs ParseCurve and ParseEvent over the lists, works out
 * the length and calls Finish. The first entry found wrong ends the parse with a null clip and a
 * reason in the error string, if the caller gave one. A static initializer registers FromJson as
 * the loader for ".anim" assets.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "engine/anim/json_asset_loader.h"
#include "engine/core/reflection.h"
#include "engine/io/resources.h"

namespace engine {
namespace {

// One row of the table that maps a property name in the file to its kind. A null type means that
// several component types can have the property, so the file must name one.
struct PropertyName {
    const char* name;
    AnimatedProperty kind;
    const char* type;  // implied component type, or null
    bool discrete;
};

constexpr PropertyName kProperties[] = {
    {"localPosition.x", AnimatedProperty::LocalPositionX, "Transform", false},
    {"localPosition.y", AnimatedProperty::LocalPositionY, "Transform", false},
    {"localPosition.z", AnimatedProperty::LocalPositionZ, "Transform", false},
    {"localEulerAngles.x", AnimatedProperty::LocalEulerX, "Transform", false},
    {"localEulerAngles.y", AnimatedProperty::LocalEulerY, "Transform", false},
    {"localEulerAngles.z", AnimatedProperty::LocalEulerZ, "Transform", false},
    {"localRotation.z", AnimatedProperty::LocalEulerZ, "Transform", false},
    {"localScale.x", AnimatedProperty::LocalScaleX, "Transform", false},
    {"localScale.y", AnimatedProperty::LocalScaleY, "Transform", false},
    {"localScale.z", AnimatedProperty::LocalScaleZ, "Transform", false},
    {"anchoredPosition.x", AnimatedProperty::AnchoredPositionX, "RectTransform", false},
    {"anchoredPosition.y", AnimatedProperty::AnchoredPositionY, "RectTransform", false},
    {"sizeDelta.x", AnimatedProperty::SizeDeltaX, "RectTransform", false},
    {"sizeDelta.y", AnimatedProperty::SizeDeltaY, "RectTransform", false},
    {"active", AnimatedProperty::Active, "GameObject", true},
    {"enabled", AnimatedProperty::Enabled, nullptr, true},
    {"color.r", AnimatedProperty::ColorR, nullptr, false},
    {"color.g", AnimatedProperty::ColorG, nullptr, false},
    {"color.b", AnimatedProperty::ColorB, nullptr, false},
    {"color.a", AnimatedProperty::ColorA, nullptr, false},
};

// Returns false so that a parser can report and leave in one statement. The error pointer may be
// null.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

bool ParseEvent(const nlohmann::json& e, AnimationEvent& ev, std::string* error) {
    if (!e.is_object()) return Fail(error, "an event is an object");
    auto t = e.find("time");
    auto f = e.find("function");
    // The finite check is made on the float, since a JSON number can be finite as a double and
    // still not fit.
    if (t == e.end() || !t->is_number() || !std::isfinite(t->get<float>())) return Fail(error, "an event needs a time");
    if (f == e.end() || !f->is_string() || f->get<std::string>().empty())
        return Fail(error, "an event needs a function name");
    ev.time = t->get<float>();
    ev.functionName = f->get<std::string>();
    // The first given kind is what a one-argument method gets; an "arg" member may choose.
    if (auto s = e.find("string"); s != e.end()) {
        if (!s->is_string()) return Fail(error, "event \"" + ev.functionName + "\": string is not a text");
        ev.stringParameter = s->get<std::string>();
        ev.arg = AnimationEvent::Arg::String;
    }
    // The order of these checks, not the order in the file, decides the kind: {"int": 3, "string":
    // "a"} gets Arg::String and still keeps intParameter 3.
    if (auto i = e.find("int"); i != e.end()) {
        if (!i->is_number_integer()) return Fail(error, "event \"" + ev.functionName + "\": int is not a whole number");
        ev.intParameter = i->get<int>();
        if (ev.arg == AnimationEvent::Arg::None) ev.arg = AnimationEvent::Arg::Int;
    }
    if (auto fl = e.find("float"); fl != e.end()) {
        if (!fl->is_number()) return Fail(error, "event \"" + ev.functionName + "\": float is not a number");
        ev.floatParameter = fl->get<float>();
        if (ev.arg == AnimationEvent::Arg::None) ev.arg = AnimationEvent::Arg::Float;
    }
    // This overrides the kind chosen above. It may name a kind whose value was not given, in which
    // case the method receives the default, 0 or an empty string.
    if (auto a = e.find("arg"); a != e.end()) {
        if (*a == "string")
            ev.arg = AnimationEvent::Arg::String;
        else if (*a == "int")
            ev.arg = AnimationEvent::Arg::Int;
        else if (*a == "float")
            ev.arg = AnimationEvent::Arg::Float;
        else if (*a == "none")
            ev.arg = AnimationEvent::Arg::None;
        else
            return Fail(error, "event \"" + ev.functionName + "\": arg is none, string, int or float");
    }
    return true;
}

// Fills b step by step and may leave it half filled on failure; the caller then drops the whole
// clip.
bool ParseCurve(const nlohmann::json& c, AnimationCurveBinding& b, std::string* error) {
    if (!c.is_object()) return Fail(error, "a curve is an object");
    auto prop = c.find("property");
    if (prop == c.end() || !prop->is_string() || prop->get<std::string>().empty())
        return Fail(error, "a curve needs a property");
    b.property = prop->get<std::string>();
    if (auto p = c.find("path"); p != c.end()) {
        if (!p->is_string()) return Fail(error, "curve " + b.property + ": path is not a text");
        b.path = p->get<std::string>();
    }
    std::string type;
    if (auto t = c.find("type"); t != c.end()) {
        if (!t->is_string()) return Fail(error, "curve " + b.property + ": type is not a text");
        type = t->get<std::string>();
    }
    // Stays null for a name outside the table, which makes the curve a plain field of a component.
    const PropertyName* known = nullptr;
    for (const auto& p : kProperties)
        if (b.property == p.name) known = &p;
    if (known) {
        b.kind = known->kind;
        b.discrete = known->discrete;
        // Filling in the implied type makes "localScale.x" with and without "type": "Transform"
        // yield the same key(), so clips written either way share one binding. Naming another
        // type, such as "Image", is an error.
        if (known->type && (type.empty() || type == known->type))
            type = known->type;
        else if (known->type)
            return Fail(error, "curve " + b.property + " belongs to " + known->type + ", not " + type);
        // Reached with an empty type only by the rows without an implied one: "enabled" and the
        // colour channels.
        if (type.empty()) return Fail(error, "curve " + b.property + " needs the component type");
    } else {
        // Whether the component really has such a numeric field is not known yet; the animator
        // finds out when it binds the curve to an object.
        if (type.empty()) return Fail(error, "curve " + b.property + " needs the component type");
        b.kind = AnimatedProperty::Field;
        b.field = b.property;
        if (auto d = c.find("discrete"); d != c.end() && d->is_boolean()) b.discrete = d->get<bool>();
    }
    b.type = type;
    auto keys = c.find("keys");
    if (keys == c.end()) return Fail(error, "curve " + b.property + " has no keys");
    std::string why;
    if (!AnimationCurve::FromJson(*keys, b.curve, &why)) return Fail(error, "curve " + b.property + ": " + why);
    // An empty key list can parse without error, so it is turned down separately.
    if (b.curve.empty()) return Fail(error, "curve " + b.property + " has no keys");
    return true;
}

}  // namespace

void AnimationClip::Finish() {
    // This must come first: std::clamp below needs an upper bound that is not less than 0.
    if (!std::isfinite(length) || length < 0) length = 0;
    for (auto& e : events) e.time = std::clamp(e.time, 0.0f, length);
    // The stable sort keeps events with equal times in the order they were listed, including those
    // the clamp has just moved to the same time.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

std::shared_ptr<AnimationClip> ParseAnimationClip(const nlohmann::json& j, std::string name, std::string* error) {
    if (!j.is_object()) {
        Fail(error, "a clip is a JSON object");
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    // The name in the file wins over the one passed in.
    if (auto n = j.find("name"); n != j.end() && n->is_string()) clip->name = n->get<std::string>();
    if (auto l = j.find("loop"); l != j.end()) {
        if (!l->is_boolean()) {
            Fail(error, "loop is true or false");
            return nullptr;
        }
        clip->loop = l->get<bool>();
    }
    // Unlike a wrong "loop", an unusable frame rate is no error; the default of 60 stays.
    if (auto fr = j.find("frameRate"); fr != j.end() && fr->is_number() && fr->get<float>() > 0)
        clip->frameRate = fr->get<float>();
    // The latest key or event time seen so far. Keys up to 0.5 and an event at 0.8 give a default
    // length of 0.8.
    float last = 0;
    if (auto cs = j.find("curves"); cs != j.end()) {
        if (!cs->is_array()) {
            Fail(error, "curves is a list");
            return nullptr;
        }
        for (const auto& c : *cs) {
            AnimationCurveBinding b;
            if (!ParseCurve(c, b, error)) return nullptr;
            last = std::max(last, b.curve.lastTime());
            clip->curves.push_back(std::move(b));
        }
    }
    if (auto es = j.find("events"); es != j.end()) {
        if (!es->is_array()) {
            Fail(error, "events is a list");
            return nullptr;
        }
        for (const auto& e : *es) {
            AnimationEvent ev;
            if (!ParseEvent(e, ev, error)) return nullptr;
            last = std::max(last, ev.time);
            clip->events.push_back(std::move(ev));
        }
    }
    clip->length = last;
    // A given length replaces the computed one and may be shorter. With "length": 0.5, an event at
    // 0.8 is moved to 0.5 by Finish, while the curve keys stay as they are.
    if (auto l = j.find("length"); l != j.end()) {
        if (!l->is_number() || !std::isfinite(l->get<float>()) || l->get<float>() < 0) {
            Fail(error, "length is a number of seconds, 0 or more");
            return nullptr;
        }
        clip->length = l->get<float>();
    }
    clip->Finish();
    return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(std::string_view text, std::string name, std::string* error) {
    // The last argument turns exceptions off, so bad text comes back as a discarded value instead.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        Fail(error, "not valid JSON");
        return nullptr;
    }
    return ParseAnimationClip(j, std::move(name), error);
}

namespace {
// The constant exists for its initializer, which registers the loader during static
// initialization.
const bool kClipLoader = [] {
    RegisterJsonAssetLoader<AnimationClip>(".anim", "AnimationClip",
                                           [](std::string_view text, std::string name, std::string* why) {
                                               return AnimationClip::FromJson(text, std::move(name), why);
                                           });
    return true;
}();
}  // namespace

}  // namespace engine
