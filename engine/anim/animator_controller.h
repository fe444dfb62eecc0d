// Animation controllers: parameters, layers of states with clips, and the transitions between
// them. A controller is a JSON asset ("Animations/Dialog/Dialog" → .controller):
//   {
//     "parameters": [{"name": "Hide", "type": "Trigger"}, {"name": "IsConnecting", "type": "Bool", "default":
//     false}], "layers": [{
//       "name": "Base Layer",               // optional; the first layer's default name
//       "defaultState": "Show",             // optional; the first state otherwise
//       "states": [
//         {"name": "Show", "clip": "Animations/Dialog/Show", "speed": 1,
//          "behaviours": [{"type": "SMBEventReceiver"}],
//          "transitions": [{"to": "Hide", "conditions": [{"parameter": "Hide", "mode": "If"}]}]},
//         {"name": "Hide", "clip": {"curves": […], "events": […]}}     // a clip may be written inline
//       ],
//       "anyStateTransitions": [{"to": "Show", "conditions": [{"parameter": "Show", "mode": "If"}]}]
//     }]
//   }
// Transition fields: "to", "conditions" (modes If, IfNot, Greater, Less, Equals, NotEqual with a
// "threshold"), "hasExitTime" (default false), "exitTime" (normalized, default 1), "duration"
// (default 0; normalized to the source state unless "fixedDuration" is true), "offset"
// (normalized start in the destination), "canTransitionToSelf" (any-state only, default false).
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"

namespace engine {

// The hash used for parameter and state names (CRC-32 of the UTF-8 text).
int StringToHash(std::string_view name);

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
    std::string name;
    int nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    int parameter = -1;  // index into the controller's parameters
    float threshold = 0;
};

struct AnimatorStateTransition {
    int destination = -1;  // state index in the layer
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0;
    bool hasFixedDuration = false;
    float offset = 0;
    bool canTransitionToSelf = false;
};

// A state behaviour as written in the controller: its type and its settings.
struct StateBehaviourDef {
    std::string type;
    std::shared_ptr<const nlohmann::json> settings;  // none: no settings
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;
    int fullPathHash = 0;
    std::string tag;
    int tagHash = 0;
    std::shared_ptr<AnimationClip> motion;  // may be empty: the state then lasts one second
    float speed = 1;
    int speedParameter = -1;  // a float parameter multiplying the speed
    std::vector<AnimatorStateTransition> transitions;
    std::vector<StateBehaviourDef> behaviours;

    // A state without a clip lasts one second; a zero-length clip counts as a sliver, so that
    // normalized time stays finite.
    float length() const { return motion ? (motion->length > 1e-4f ? motion->length : 1e-4f) : 1.0f; }
    bool loop() const { return motion && motion->loop; }
};

struct AnimatorControllerLayer {
    std::string name;
    float defaultWeight = 1;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> anyStateTransitions;

    int FindState(int hash) const;  // by short name or full path hash; -1 when absent
};

class AnimatorController {
public:
    // Clips named by path are loaded through Resources; a clip that cannot be loaded is an error.
    static std::shared_ptr<AnimatorController> FromJson(std::string_view text, std::string name,
                                                        std::string* error = nullptr);

    std::string name;
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorControllerLayer> layers;

    int FindParameter(int hash) const;
    int FindParameter(std::string_view name) const { return FindParameter(StringToHash(name)); }
    // Every clip used by any state, each once.
    std::vector<std::shared_ptr<AnimationClip>> animationClips() const;
};

}  // namespace engine
