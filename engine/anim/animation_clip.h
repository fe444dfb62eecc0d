// Animation clips: curves that drive properties of an object tree, and events that call methods
// by name at given times.
//
// A clip is a JSON asset ("Animations/Dialog/Hide" → resources/Animations/Dialog/Hide.anim):
//   {
//     "length": 0.5,            // optional: defaults to the last key or event
//     "loop": false,
//     "curves": [
//       {"path": "", "property": "localScale.x", "keys": [[0, 1], [0.5, 0]]},
//       {"path": "Panel/Icon", "type": "Image", "property": "color.a", "keys": [[0, 1], [0.3, 0]]},
//       {"path": "Effect", "property": "active", "keys": [[0, 0, "constant"], [0.2, 1]]},
//       {"path": "", "type": "Rocket", "property": "power", "keys": [[0, 0], [1, 5]]}
//     ],
//     "events": [{"time": 0.5, "function": "OnHided"}, {"time": 0.1, "function": "OnPlaySE", "string":
//     "se_pop"}]
//   }
// "path" is relative to the animator's object ("" is the object itself). Transform properties
// are localPosition.x|y|z, localEulerAngles.x|y|z (also localRotation.z) and localScale.x|y|z,
// interface elements also have anchoredPosition.x|y and sizeDelta.x|y (type RectTransform);
// "active" is the object's active flag; "enabled" a behaviour's enabled flag; "color.r|g|b|a"
// the colour of sprites, images and texts; any other property names a numeric field of the
// component type.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/animation_curve.h"

namespace engine {

enum class AnimatedProperty {
    LocalPositionX,
    LocalPositionY,
    LocalPositionZ,
    LocalEulerX,
    LocalEulerY,
    LocalEulerZ,
    LocalScaleX,
    LocalScaleY,
    LocalScaleZ,
    AnchoredPositionX,
    AnchoredPositionY,
    SizeDeltaX,
    SizeDeltaY,
    Active,
    Enabled,
    ColorR,
    ColorG,
    ColorB,
    ColorA,
    Field,
};

struct AnimationCurveBinding {
    std::string path;      // object path below the animator's object
    std::string type;      // component type ("Transform", "GameObject", "Image", "Rocket", …)
    std::string property;  // as written in the file
    AnimatedProperty kind = AnimatedProperty::Field;
    std::string field;  // for Field: the field name
    AnimationCurve curve;
    bool discrete = false;  // flags and whole numbers do not blend

    // The key shared by every clip that animates the same property.
    std::string key() const { return path + "\x1f" + type + "\x1f" + property; }
};

// An event: calls `functionName` on every component of the animator's object that has it.
// The method receives the argument of the kind it takes; every given value is passed along.
struct AnimationEvent {
    float time = 0;
    std::string functionName;
    std::string stringParameter;
    int intParameter = 0;
    float floatParameter = 0;
    enum class Arg { None, String, Int, Float } arg = Arg::None;
};

class AnimationClip {
public:
    static std::shared_ptr<AnimationClip> FromJson(std::string_view text, std::string name,
                                                   std::string* error = nullptr);

    std::string name;
    float length = 0;   // seconds
    bool loop = false;  // loops when played by a state
    float frameRate = 60;
    std::vector<AnimationCurveBinding> curves;
    std::vector<AnimationEvent> events;  // sorted by time

    // Clamps times into [0, length] and sorts the events; call after building a clip in code.
    void Finish();
};

// Parses the clip's JSON object (used for clips written inline in a controller too).
std::shared_ptr<AnimationClip> ParseAnimationClip(const nlohmann::json& j, std::string name, std::string* error);

}  // namespace engine
