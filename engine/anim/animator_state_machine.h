// The running state of one animator: parameter values and, per layer, the current state, its
// time and any cross-fade in progress. Knows nothing of objects: it reports what happened (state
// enter/update/exit, animation events crossed) as notices, and the Animator component applies
// the clips and dispatches the notices.
//
// Timing rules:
// - An event fires in the update whose time range crosses it: the first update of a state covers
//   [start, t1], later ones (t0, t1]. Each pass of a looping clip fires it once; a clip that does
//   not loop fires it once per entry, even when one update is longer than the whole clip.
// - Transitions are checked after the state advanced: any-state transitions first, then the
//   state's own, in written order; the first that holds fires. A trigger used by the firing
//   transition is consumed. Time left over past an exit time carries into the next state.
// - No new transition starts while a cross-fade is running.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"

namespace engine {

struct AnimatorStateInfo {
    int fullPathHash = 0;
    int shortNameHash = 0;
    int tagHash = 0;
    float normalizedTime = 0;  // whole part = completed loops
    float length = 0;          // seconds
    float speed = 1;
    bool loop = false;

    bool IsName(std::string_view name) const {
        int h = StringToHash(name);
        return h == fullPathHash || h == shortNameHash;
    }
    bool IsTag(std::string_view tag) const { return StringToHash(tag) == tagHash; }
};

struct AnimatorNotice {
    enum class Kind { StateEnter, StateUpdate, StateExit, Event };
    Kind kind = Kind::Event;
    int layer = 0;
    int state = 0;
    const AnimationEvent* event = nullptr;  // for Event; owned by the controller's clip
    bool cut = false;                       // StateExit by a transition without blending: the state's last pose counts
    AnimatorStateInfo info;
};

class AnimatorStateMachine {
public:
    explicit AnimatorStateMachine(std::shared_ptr<const AnimatorController> controller);

    const AnimatorController& controller() const { return *controller_; }
    const std::shared_ptr<const AnimatorController>& controllerPtr() const { return controller_; }

    // Parameters. Unknown names and mismatched types are ignored (and logged once).
    // A trigger may be set and read through the bool accessors as well.
    void SetFloat(int hash, float v);
    void SetInteger(int hash, int v);
    void SetBool(int hash, bool v);
    void SetTrigger(int hash);
    void ResetTrigger(int hash);
    float GetFloat(int hash) const;
    int GetInteger(int hash) const;
    bool GetBool(int hash) const;

    // Jumps to a state (by short name or full path hash); layer -1 takes the first layer that has
    // it. Cancels a cross-fade. The next update starts there; at normalized time 0 events at the
    // clip's start fire, later than 0 only events after that time.
    bool Play(int stateHash, int layer = -1, float normalizedTime = 0);
    // Blends from the present state into another over `duration` seconds (fixed) or that fraction
    // of the present state's length, starting it at normalizedOffset.
    bool CrossFade(int stateHash, float duration, bool fixedDuration, int layer = -1, float normalizedOffset = 0);

    // Advances every layer by dt seconds of animator time; notices are appended in order.
    void Update(float dt, std::vector<AnimatorNotice>& notices);
    // Notices raised outside Update (by Play and at start) wait here for the next update.
    void TakePending(std::vector<AnimatorNotice>& notices);

    // Back to the default states and parameter values.
    void Reset();

    int layerCount() const { return static_cast<int>(layers_.size()); }
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float w);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    // For sampling clips: the states a layer shows and the weight of the next one.
    struct LayerView {
        const AnimatorState* current = nullptr;
        double currentTime = 0;  // seconds into the state, unwrapped
        const AnimatorState* next = nullptr;
        double nextTime = 0;
        float blend = 0;  // weight of next, 0..1
        float weight = 1;
    };
    LayerView View(int layer) const;

private:
    struct Param {
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct Layer {
        int current = 0;
        double time = 0;
        bool fresh = true;
        int next = -1;
        double nextTime = 0;
        bool nextFresh = true;
        double elapsed = 0;
        double duration = 0;
        float weight = 1;
    };

    bool FindState(int stateHash, int layer, int& li, int& si, const char* what) const;
    const AnimatorControllerParameter* Lookup(int hash, int& index, AnimatorControllerParameterType a,
                                              AnimatorControllerParameterType b, const char* what) const;
    float StateSpeed(const AnimatorState& s) const;
    AnimatorStateInfo Info(int layer, int state, double time) const;
    bool Holds(const AnimatorStateTransition& t, const Layer& l, double prev, double& overshoot) const;
    void Consume(const AnimatorStateTransition& t);
    void EmitEvents(int layer, int state, double from, double to, bool inclusive,
                    std::vector<AnimatorNotice>& out) const;
    void Notice(AnimatorNotice::Kind k, int layer, int state, double time, std::vector<AnimatorNotice>& out) const;
    void UpdateLayer(int index, double dt, std::vector<AnimatorNotice>& out);

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<Param> params_;
    std::vector<Layer> layers_;
    std::vector<AnimatorNotice> pending_;
};

}  // namespace engine
