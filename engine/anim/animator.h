// The Animator component: runs an animation controller on its object.
//
// Once per frame, in the animation phase (after Update and the frame's routines, before
// LateUpdate), every enabled animator on an active object advances by the frame's scaled time
// (or unscaled, with UnscaledTime), writes the animated properties of its clips, then tells the
// state behaviours what happened and fires the animation events it crossed, in order. An event
// calls its method on every component of the animator's object that has one of that name.
// A component whose numeric fields a clip wrote this frame gets OnDidApplyAnimationProperties
// (when its type registers that method), once, before the events. Deactivating the object or
// disabling the animator stops it; unless keepAnimatorStateOnDisable
// is set, it comes back in the default state with default parameters (save and Play to resume).
//
// Scene fields: "controller" (resource path of a .controller), "speed", "updateMode" (0 Normal,
// 2 UnscaledTime), "keepAnimatorStateOnDisable".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/anim/animator_state_machine.h"
#include "engine/core/object.h"
#include "engine/core/type_info.h"

namespace engine {

class Animator;

// Code attached to animation states. One instance per animator and state entry in the
// controller; settings come from the controller file (fields registered with
// ENGINE_REGISTER_STRUCT). Root motion and inverse kinematics do not exist in this engine, so
// OnStateMove and OnStateIK are never called by the animator; they exist for code that relays
// every notification.
class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) {}
    virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) {}
    virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) {}
    virtual void OnStateMove(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) {}
    virtual void OnStateIK(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) {}

    using Factory = std::function<std::unique_ptr<StateMachineBehaviour>()>;
    static void Register(const std::string& typeName, std::type_index type, Factory factory);
};

enum class AnimatorUpdateMode { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };

class Animator : public Behaviour {
public:
    Animator();
    ~Animator() override;

    static int StringToHash(std::string_view name) { return engine::StringToHash(name); }

    // The controller; setting it starts over in the default states.
    const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return controller_; }
    void SetController(std::shared_ptr<AnimatorController> controller);

    float speed = 1.0f;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    bool keepAnimatorStateOnDisable = false;

    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(int hash);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    void ResetTrigger(int hash);
    void SetBool(std::string_view name, bool v) { SetBool(StringToHash(name), v); }
    void SetBool(int hash, bool v);
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    bool GetBool(int hash) const;
    void SetFloat(std::string_view name, float v) { SetFloat(StringToHash(name), v); }
    void SetFloat(int hash, float v);
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    float GetFloat(int hash) const;
    void SetInteger(std::string_view name, int v) { SetInteger(StringToHash(name), v); }
    void SetInteger(int hash, int v);
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    int GetInteger(int hash) const;

    // Jumps to a state; layer -1 is the first layer that has it.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0) {
        Play(StringToHash(stateName), layer, normalizedTime);
    }
    void Play(int stateHash, int layer = -1, float normalizedTime = 0);
    // Blends into a state over a fraction of the present state's length / over seconds.
    void CrossFade(std::string_view stateName, float normalizedDuration, int layer = -1, float normalizedOffset = 0) {
        machine_->CrossFade(StringToHash(stateName), normalizedDuration, false, layer, normalizedOffset);
    }
    void CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer = -1, float normalizedOffset = 0) {
        machine_->CrossFade(StringToHash(stateName), seconds, true, layer, normalizedOffset);
    }

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    int layerCount() const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    const std::vector<AnimatorControllerParameter>& parameters() const;
    int parameterCount() const { return static_cast<int>(parameters().size()); }

    // The first state behaviour of type T in the controller, or null.
    template <typename T>
    T* GetBehaviour() const {
        for (const auto& b : behaviourList_)
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetBehaviours() const {
        std::vector<T*> out;
        for (const auto& b : behaviourList_)
            if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
        return out;
    }

    // Advances by dt seconds now (the frame loop calls it; tests and tools may too).
    void Advance(float dt);
    // Forgets the resolved property targets (after the object tree changed).
    void Rebind();

    void OnEnable() override;
    void OnDisable() override;

    // Advances every active animator (the animation phase of the frame).
    static void UpdateAll();

    // While an animation event's method runs: that event (every value it carries, for receivers
    // that read more than their one argument, such as a file name and a count); null otherwise.
    static const AnimationEvent* currentEvent();

private:
    struct Binding;
    // One property's values from the two states of a cross-fade.
    struct Sample {
        int binding;
        float a;
        float b;
        bool hasA;
        bool hasB;
    };
    void BuildBehaviours();
    const std::vector<int>& BindingsOf(const AnimationClip& clip);
    Binding* Resolve(const AnimationCurveBinding& curve);
    void ApplyClips(const std::vector<AnimatorNotice>& notices);
    void ApplyState(const AnimatorState& state, double time, float weight);
    void Dispatch(std::vector<AnimatorNotice>& notices);
    void Touched(const Binding& b);

    std::shared_ptr<AnimatorController> controller_;
    std::unique_ptr<AnimatorStateMachine> machine_;
    // [layer][state] → behaviours, and all of them in controller order.
    using BehaviourTable = std::vector<std::vector<std::vector<std::shared_ptr<StateMachineBehaviour>>>>;
    std::shared_ptr<const BehaviourTable> behaviours_;
    std::vector<std::shared_ptr<StateMachineBehaviour>> behaviourList_;
    std::vector<std::unique_ptr<Binding>> bindings_;
    std::unordered_map<std::string, int> bindingByKey_;
    std::unordered_map<const AnimationClip*, std::vector<int>> clipBindings_;
    std::vector<AnimatorNotice> notices_;
    std::vector<Component*> touched_;
    std::vector<Sample> samples_;
    int listIndex_ = -1;
};

// Colour access for the animation of "color.r|g|b|a" on component types that have a colour
// (sprites, images, texts). Each type registers how to read and write it.
void RegisterAnimatableColor(const std::string& typeName, std::function<Color(const Component&)> get,
                             std::function<void(Component&, Color)> set);

}  // namespace engine

// Registers a state behaviour type under its bare name, so controller files can name it.
#define ENGINE_REGISTER_STATE_BEHAVIOUR(Type)                                                                  \
    namespace {                                                                                                \
    [[maybe_unused]] const bool ENGINE_CONCAT(engine_state_behaviour_, __LINE__) = [] {                        \
        ::engine::StateMachineBehaviour::Register(                                                             \
            #Type, typeid(Type), [] { return std::unique_ptr<::engine::StateMachineBehaviour>(new Type()); }); \
        return true;                                                                                           \
    }();                                                                                                       \
    }
