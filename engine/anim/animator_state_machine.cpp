/*
 * Steps the states of an animator controller through time and records what happens as a list of
 * notices. The controller stays constant; the changing parameter values and layer states sit in
 * vectors that Reset sizes to match it, so one index serves both sides. Play, CrossFade and Reset
 * change a layer at once but queue their notices in pending_, which Update hands over ahead of its
 * own. UpdateLayer advances a layer, emits the events crossed and, outside a blend, asks Holds
 * which transition fires; Consume then clears its triggers before the cut or blend begins. Layers
 * run in index order and share the parameters.
 */
#include "engine/anim/animator_state_machine.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/io/log.h"

namespace engine {
namespace {

// Times within this of an event or exit point count as reaching it, so frame times that sum to
// a key time up to rounding land on it rather than one frame later. Applied on both ends of a
// range, so nothing fires twice.
constexpr double kEps = 1e-6;
// A looping clip much shorter than a frame would otherwise fire its events without bound.
constexpr int kMaxPassesPerUpdate = 64;
// Chained zero-length transitions (A → B → C …) within one update.
constexpr int kMaxTransitionsPerUpdate = 8;

// The set lives as long as the process and is keyed by controller name and message, so animators
// whose controllers share a name also share one warning. The separator keeps "ab" + "c" apart from
// "a" + "bc".
void WarnOnce(const std::string& controller, const std::string& what) {
    static std::set<std::string> seen;
    if (seen.insert(controller + "\x1f" + what).second) Log::Warning("Animator (" + controller + "): " + what);
}

const char* TypeName(AnimatorControllerParameterType t) {
    switch (t) {
        case AnimatorControllerParameterType::Float: return "Float";
        case AnimatorControllerParameterType::Int: return "Int";
        case AnimatorControllerParameterType::Bool: return "Bool";
        case AnimatorControllerParameterType::Trigger: return "Trigger";
    }
    return "?";
}

}  // namespace

AnimatorStateMachine::AnimatorStateMachine(std::shared_ptr<const AnimatorController> controller)
    : controller_(std::move(controller)) {
    // An empty controller stands in for null, so the other methods can dereference controller_
    // unchecked; with no layers, the range checks turn layer calls into no-ops or default results.
    if (!controller_) controller_ = std::make_shared<AnimatorController>();
    Reset();
}

// Starts over without raising StateExit for the states that were running, and drops notices not
// yet taken. What remains queued is one StateEnter per layer, delivered by the next Update or
// TakePending.
void AnimatorStateMachine::Reset() {
    params_.assign(controller_->parameters.size(), Param{});
    for (size_t i = 0; i < params_.size(); ++i) {
        const auto& p = controller_->parameters[i];
        params_[i] = Param{p.defaultFloat, p.defaultInt, p.defaultBool};
    }
    layers_.assign(controller_->layers.size(), Layer{});
    pending_.clear();
    for (size_t i = 0; i < layers_.size(); ++i) {
        const auto& cl = controller_->layers[i];
        Layer& l = layers_[i];
        // An out-of-range default is pulled to the nearest state: 7 among 3 states becomes 2. The
        // layer needs at least one state, since clamp requires its lower bound not to exceed the
        // upper.
        l.current = std::clamp(cl.defaultState, 0, static_cast<int>(cl.states.size()) - 1);
        l.weight = cl.defaultWeight;
        Notice(AnimatorNotice::Kind::StateEnter, static_cast<int>(i), l.current, 0, pending_);
    }
}

// Finds a parameter and checks that its type is a or b; callers that accept a single type pass it
// twice. The index is written even when the type is wrong, so callers must test the returned
// pointer and not the index.
const AnimatorControllerParameter* AnimatorStateMachine::Lookup(int hash, int& index, AnimatorControllerParameterType a,
                                                                AnimatorControllerParameterType b,
                                                                const char* what) const {
    index = controller_->FindParameter(hash);
    if (index < 0) {
        WarnOnce(controller_->name, "no parameter with hash " + std::to_string(hash));
        return nullptr;
    }
    const auto& p = controller_->parameters[static_cast<size_t>(index)];
    if (p.type != a && p.type != b) {
        WarnOnce(controller_->name, "parameter \"" + p.name + "\" is a " + TypeName(p.type) + ", not " + what);
        return nullptr;
    }
    return &p;
}

void AnimatorStateMachine::SetFloat(int hash, float v) {
    int i;
    // NaN and infinity are stored as 0, which keeps later comparisons and speed products
    // meaningful.
    if (Lookup(hash, i, AnimatorControllerParameterType::Float, AnimatorControllerParameterType::Float, "a Float"))
        params_[static_cast<size_t>(i)].f = std::isfinite(v) ? v : 0.0f;
}
void AnimatorStateMachine::SetInteger(int hash, int v) {
    int i;
    if (Lookup(hash, i, AnimatorControllerParameterType::Int, AnimatorControllerParameterType::Int, "an Int"))
        params_[static_cast<size_t>(i)].i = v;
}
void AnimatorStateMachine::SetBool(int hash, bool v) {
    int i;
    // Triggers share the bool slot, which is how SetTrigger and ResetTrigger work through here. A
    // set trigger stays true until Consume clears it, it is reset by hand, or the machine is
    // Reset.
    if (Lookup(hash, i, AnimatorControllerParameterType::Bool, AnimatorControllerParameterType::Trigger, "a Bool"))
        params_[static_cast<size_t>(i)].b = v;
}
void AnimatorStateMachine::SetTrigger(int hash) { SetBool(hash, true); }
void AnimatorStateMachine::ResetTrigger(int hash) { SetBool(hash, false); }

float AnimatorStateMachine::GetFloat(int hash) const {
    int i;
    return Lookup(hash, i, AnimatorControllerParameterType::Float, AnimatorControllerParameterType::Float, "a Float")
               ? params_[static_cast<size_t>(i)].f
               : 0.0f;
}
int AnimatorStateMachine::GetInteger(int hash) const {
    int i;
    return Lookup(hash, i, AnimatorControllerParameterType::Int, AnimatorControllerParameterType::Int, "an Int")
               ? params_[static_cast<size_t>(i)].i
               : 0;
}
bool AnimatorStateMachine::GetBool(int hash) const {
    int i;
    return Lookup(hash, i, AnimatorControllerParameterType::Bool, AnimatorControllerParameterType::Trigger, "a Bool")
               ? params_[static_cast<size_t>(i)].b
               : false;
}

float AnimatorStateMachine::GetLayerWeight(int layer) const {
    return layer >= 0 && layer < layerCount() ? layers_[static_cast<size_t>(layer)].weight : 0.0f;
}
void AnimatorStateMachine::SetLayerWeight(int layer, float w) {
    // Layer 0 is excluded because View shows the base layer at full weight whatever is stored. A
    // non-finite weight leaves the old one in place.
    if (layer > 0 && layer < layerCount() && std::isfinite(w))
        layers_[static_cast<size_t>(layer)].weight = std::clamp(w, 0.0f, 1.0f);
}

// Combines the authored speed with the current parameter value, so a change to the parameter takes
// effect at the next step. The result is finite and at least 0, which lets layer time move only
// forward and lets Holds divide by it after a zero check.
float AnimatorStateMachine::StateSpeed(const AnimatorState& s) const {
    float v = s.speed;
    if (s.speedParameter >= 0) v *= params_[static_cast<size_t>(s.speedParameter)].f;
    // Reverse play is not supported: a negative speed holds the state.
    return std::isfinite(v) && v > 0 ? v : 0.0f;
}

AnimatorStateInfo AnimatorStateMachine::Info(int layer, int state, double time) const {
    AnimatorStateInfo info;
    const auto& s = controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
    info.fullPathHash = s.fullPathHash;
    info.shortNameHash = s.nameHash;
    info.tagHash = s.tagHash;
    // The raw clip length is reported here, which may be 0, while the division below uses length()
    // with its lower bound. Normalized time is not wrapped: 1.5 s into a 0.5 s clip gives 3.0.
    info.length = s.motion ? s.motion->length : 1.0f;
    info.normalizedTime = static_cast<float>(time / s.length());
    info.speed = s.speed;
    info.loop = s.loop();
    return info;
}

// During a cross-fade this still describes the source state; the destination takes its place once
// the blend has run its full duration.
AnimatorStateInfo AnimatorStateMachine::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const Layer& l = layers_[static_cast<size_t>(layer)];
    return Info(layer, l.current, l.time);
}

// With no cross-fade running the result is a default info, whose name hashes are 0.
AnimatorStateInfo AnimatorStateMachine::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const Layer& l = layers_[static_cast<size_t>(layer)];
    return l.next >= 0 ? Info(layer, l.next, l.nextTime) : AnimatorStateInfo{};
}

bool AnimatorStateMachine::IsInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && layers_[static_cast<size_t>(layer)].next >= 0;
}

// The state pointers refer into the controller, so they must not outlive it. An invalid layer
// yields null pointers, which callers need to check.
AnimatorStateMachine::LayerView AnimatorStateMachine::View(int layer) const {
    LayerView v;
    if (layer < 0 || layer >= layerCount()) return v;
    const Layer& l = layers_[static_cast<size_t>(layer)];
    const auto& states = controller_->layers[static_cast<size_t>(layer)].states;
    v.current = &states[static_cast<size_t>(l.current)];
    v.currentTime = l.time;
    v.weight = layer == 0 ? 1.0f : l.weight;
    if (l.next >= 0) {
        v.next = &states[static_cast<size_t>(l.next)];
        v.nextTime = l.nextTime;
        // The clamp matters because time carried past an exit point can make elapsed exceed
        // duration before the next update completes the blend.
        v.blend = l.duration > 0 ? static_cast<float>(std::clamp(l.elapsed / l.duration, 0.0, 1.0)) : 1.0f;
    }
    return v;
}

// Resolves a hash to layer li and state si. With a negative layer the search stops at the first
// match, leaving li on that layer; on failure li has no useful meaning and si is -1.
bool AnimatorStateMachine::FindState(int stateHash, int layer, int& li, int& si, const char* what) const {
    li = layer;
    si = -1;
    if (layer < 0) {
        for (int i = 0; i < layerCount() && si < 0; ++i) {
            si = controller_->layers[static_cast<size_t>(i)].FindState(stateHash);
            li = i;
        }
    } else if (layer < layerCount()) {
        si = controller_->layers[static_cast<size_t>(layer)].FindState(stateHash);
    }
    if (si < 0)
        WarnOnce(controller_->name, std::string(what) + ": no state with hash " + std::to_string(stateHash) +
                                        " on layer " + std::to_string(layer));
    return si >= 0;
}

bool AnimatorStateMachine::CrossFade(int stateHash, float duration, bool fixedDuration, int layer,
                                     float normalizedOffset) {
    int li, si;
    if (!FindState(stateHash, layer, li, si, "CrossFade")) return false;
    Layer& l = layers_[static_cast<size_t>(li)];
    const auto& states = controller_->layers[static_cast<size_t>(li)].states;
    // A normalized duration is scaled to seconds by the current state's length: 0.25 of a 2 s
    // state blends for 0.5 s. Zero, negative and non-finite values end up as a plain Play.
    const double d = std::isfinite(duration) && duration > 0
                         ? (fixedDuration ? duration : duration * states[static_cast<size_t>(l.current)].length())
                         : 0.0;
    const float off = std::isfinite(normalizedOffset) && normalizedOffset > 0 ? normalizedOffset : 0.0f;
    if (d <= 0) return Play(stateHash, li, off);
    // The old source exits here, but its replacement gets no StateEnter, because that was raised
    // when its own blend began.
    if (l.next >= 0) {
        // A blend already running: its destination becomes where we blend from.
        Notice(AnimatorNotice::Kind::StateExit, li, l.current, l.time, pending_);
        l.current = l.next;
        l.time = l.nextTime;
    }
    l.next = si;
    l.nextTime = static_cast<double>(off) * states[static_cast<size_t>(si)].length();
    // Starting at offset 0 makes the first event range include its start, so an event at time 0
    // fires; a later offset excludes events at exactly that time.
    l.nextFresh = off <= 0;
    l.elapsed = 0;
    l.duration = d;
    Notice(AnimatorNotice::Kind::StateEnter, li, si, l.nextTime, pending_);
    return true;
}

bool AnimatorStateMachine::Play(int stateHash, int layer, float normalizedTime) {
    int li, si;
    if (!FindState(stateHash, layer, li, si, "Play")) return false;
    Layer& l = layers_[static_cast<size_t>(li)];
    const auto& st = controller_->layers[static_cast<size_t>(li)].states[static_cast<size_t>(si)];
    // Both sides of a running blend have been entered, so both must exit before the new state
    // enters. These notices have to be raised before the fields below are overwritten, as they
    // record the old times.
    if (l.next >= 0) Notice(AnimatorNotice::Kind::StateExit, li, l.next, l.nextTime, pending_);
    Notice(AnimatorNotice::Kind::StateExit, li, l.current, l.time, pending_);
    float nt = std::isfinite(normalizedTime) && normalizedTime > 0 ? normalizedTime : 0.0f;
    l.current = si;
    l.time = static_cast<double>(nt) * st.length();
    l.fresh = nt <= 0;
    l.next = -1;
    l.elapsed = l.duration = 0;
    Notice(AnimatorNotice::Kind::StateEnter, li, si, l.time, pending_);
    return true;
}

void AnimatorStateMachine::TakePending(std::vector<AnimatorNotice>& notices) {
    notices.insert(notices.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

// Captures the state info at the given time, so the notice stays correct when the layer moves on
// before it is dispatched.
void AnimatorStateMachine::Notice(AnimatorNotice::Kind k, int layer, int state, double time,
                                  std::vector<AnimatorNotice>& out) const {
    AnimatorNotice n;
    n.kind = k;
    n.layer = layer;
    n.state = state;
    n.info = Info(layer, state, time);
    out.push_back(n);
}

// Reports the clip events between from and to, both in unwrapped seconds since the state's start.
// Inclusive also admits events at from itself, as needed on the first step of a state.
void AnimatorStateMachine::EmitEvents(int layer, int state, double from, double to, bool inclusive,
                                      std::vector<AnimatorNotice>& out) const {
    const auto& s = controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
    if (!s.motion || s.motion->events.empty() || to < from) return;
    const AnimationClip& clip = *s.motion;
    // The same tolerance on both ends makes successive ranges meet without overlap. If an update
    // stops at 0.4999999, an event at 0.5 fires now, and the next range, starting there, excludes
    // it.
    auto inRange = [&](double t) { return (inclusive ? t >= from - kEps : t > from + kEps) && t <= to + kEps; };
    auto emit = [&](const AnimationEvent& e, double t) {
        AnimatorNotice n;
        n.kind = AnimatorNotice::Kind::Event;
        n.layer = layer;
        n.state = state;
        n.event = &e;
        n.info = Info(layer, state, t);
        out.push_back(n);
    };
    const double len = clip.length;
    if (!clip.loop || len <= 1e-6) {
        for (const auto& e : clip.events)
            if (inRange(e.time)) emit(e, e.time);
        return;
    }
    // Pass k shifts the event times by k clip lengths. For a 1 s clip going from 0.9 to 2.1,
    // passes 0 to 2 are tried and an event at 0.5 fires once, at 1.5.
    long long k0 = static_cast<long long>(std::floor((from - kEps) / len));
    long long k1 = static_cast<long long>(std::floor((to + kEps) / len));
    // When too many passes fit, the earliest are dropped and the latest kept.
    k0 = std::max(k0, k1 - kMaxPassesPerUpdate);
    for (long long k = k0; k <= k1; ++k)
        for (const auto& e : clip.events) {
            double t = e.time + static_cast<double>(k) * len;
            if (inRange(t)) emit(e, t);
        }
}

// Tells whether a transition may fire after the layer advanced from prev to l.time. With an exit
// time, overshoot returns the seconds left since that point; otherwise it is 0, so nothing carries
// over.
bool AnimatorStateMachine::Holds(const AnimatorStateTransition& t, const Layer& l, double prev,
                                 double& overshoot) const {
    overshoot = 0;
    // The layer's index comes from its address, so l must be an element of layers_ and not a copy.
    const auto& layer = controller_->layers[static_cast<size_t>(&l - layers_.data())];
    const AnimatorState& s = layer.states[static_cast<size_t>(l.current)];
    if (t.hasExitTime) {
        const double len = s.length();
        const double n = l.time / len, pn = prev / len;
        double point;
        if (!s.loop() || t.exitTime >= 1.0f) {
            if (n < t.exitTime - kEps / len) return false;
            // Only an exit point crossed in this update leaves time over. If it was passed earlier
            // and the conditions hold only now, the point is the present and overshoot is 0.
            point = pn < t.exitTime ? t.exitTime : n;
        } else {
            // A looping state reaches an exit time below 1 once per loop.
            double k = std::floor(n - t.exitTime + kEps / len);
            double kp = std::floor(pn - t.exitTime + kEps / len);
            // With exit time 0.75, moving from 0.7 to 0.8 raises the floor from -1 to 0, a
            // crossing. A state that starts right on the point shows no such rise, hence the fresh
            // case. The crossing lasts one update: if the conditions fail then, the transition
            // waits for another loop.
            bool crossed = k > kp || (l.fresh && std::fabs(pn - t.exitTime) < kEps);
            if (!crossed) return false;
            point = t.exitTime + k;
        }
        const float spd = StateSpeed(s);
        // Converts normalized time back to real seconds. A 2 s state at speed 1 going from 1.9 s
        // to 2.1 s with exit time 1 leaves (1.05 - 1) * 2 = 0.1 s.
        overshoot = spd > 0 ? std::max(0.0, (n - point) * len / spd) : 0.0;
    }
    // The conditions must hold together; an empty list passes. Each parameter index must be valid,
    // as it is not checked here.
    for (const auto& c : t.conditions) {
        const Param& p = params_[static_cast<size_t>(c.parameter)];
        const auto type = controller_->parameters[static_cast<size_t>(c.parameter)].type;
        double v = type == AnimatorControllerParameterType::Float ? p.f : static_cast<double>(p.i);
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = p.b; break;
            case AnimatorConditionMode::IfNot: ok = !p.b; break;
            case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
            case AnimatorConditionMode::Less: ok = v < c.threshold; break;
            // The integer value is compared with the threshold rounded to the nearest whole
            // number, so 2.6 matches 3.
            case AnimatorConditionMode::Equals: ok = p.i == static_cast<int>(std::lround(c.threshold)); break;
            case AnimatorConditionMode::NotEqual: ok = p.i != static_cast<int>(std::lround(c.threshold)); break;
        }
        if (!ok) return false;
    }
    return true;
}

// Runs only for the transition that fires, so triggers tested by others stay set. As parameters
// are shared, a trigger cleared by one layer is already false when the layers after it are
// checked.
void AnimatorStateMachine::Consume(const AnimatorStateTransition& t) {
    for (const auto& c : t.conditions)
        if (controller_->parameters[static_cast<size_t>(c.parameter)].type == AnimatorControllerParameterType::Trigger)
            params_[static_cast<size_t>(c.parameter)].b = false;
}

// Each pass of the loop spends budget, in seconds before state speed is applied. A pass ends the
// update unless a cut leaves time over, which the next pass plays in the new state; what remains
// after the last allowed pass is dropped.
void AnimatorStateMachine::UpdateLayer(int li, double dt, std::vector<AnimatorNotice>& out) {
    Layer& l = layers_[static_cast<size_t>(li)];
    const auto& layer = controller_->layers[static_cast<size_t>(li)];
    double budget = dt;
    for (int step = 0; step < kMaxTransitionsPerUpdate; ++step) {
        const AnimatorState& s = layer.states[static_cast<size_t>(l.current)];
        const double prev = l.time;
        l.time += budget * StateSpeed(s);
        EmitEvents(li, l.current, prev, l.time, l.fresh, out);

        if (l.next >= 0) {
            const AnimatorState& n = layer.states[static_cast<size_t>(l.next)];
            const double prevNext = l.nextTime;
            l.nextTime += budget * StateSpeed(n);
            EmitEvents(li, l.next, prevNext, l.nextTime, l.nextFresh, out);
            l.nextFresh = false;
            l.fresh = false;
            l.elapsed += budget;
            Notice(AnimatorNotice::Kind::StateUpdate, li, l.current, l.time, out);
            Notice(AnimatorNotice::Kind::StateUpdate, li, l.next, l.nextTime, out);
            // The destination has already advanced by the whole budget, so it takes over with its
            // time intact. Its own transitions are first checked in the next update.
            if (l.elapsed >= l.duration) {
                Notice(AnimatorNotice::Kind::StateExit, li, l.current, l.time, out);
                l.current = l.next;
                l.time = l.nextTime;
                l.next = -1;
                l.elapsed = l.duration = 0;
            }
            return;
        }
        Notice(AnimatorNotice::Kind::StateUpdate, li, l.current, l.time, out);

        const AnimatorStateTransition* fired = nullptr;
        double overshoot = 0;
        for (const auto& t : layer.anyStateTransitions) {
            // Without this skip, a condition that stays true, such as a bool, would re-enter the
            // same state at every check.
            if (t.destination == l.current && !t.canTransitionToSelf) continue;
            if (Holds(t, l, prev, overshoot)) {
                fired = &t;
                break;
            }
        }
        if (!fired)
            for (const auto& t : s.transitions)
                if (Holds(t, l, prev, overshoot)) {
                    fired = &t;
                    break;
                }
        // Cleared only after the checks above, because Holds reads it to recognise a state that
        // starts on its exit point.
        l.fresh = false;
        if (!fired) return;

        Consume(*fired);
        const AnimatorState& dest = layer.states[static_cast<size_t>(fired->destination)];
        const double start = std::max(0.0f, fired->offset) * dest.length();
        const double duration = fired->hasFixedDuration ? fired->duration : fired->duration * s.length();
        if (duration <= 0) {
            Notice(AnimatorNotice::Kind::StateExit, li, l.current, l.time, out);
            out.back().cut = true;
            l.current = fired->destination;
            l.time = start;
            // Makes the first step in the new state include events at its start time, whether that
            // step is the next pass or the next update.
            l.fresh = true;
            Notice(AnimatorNotice::Kind::StateEnter, li, l.current, l.time, out);
            if (overshoot <= 0) return;
            budget = overshoot;  // the rest of this update plays in the new state
            continue;
        }
        l.next = fired->destination;
        // The blend began at the exit point, so the destination and the elapsed time are moved on
        // by the overshoot. The source has already played the full step.
        l.nextTime = start + overshoot * StateSpeed(dest);
        l.elapsed = overshoot;
        l.duration = duration;
        Notice(AnimatorNotice::Kind::StateEnter, li, l.next, start, out);
        // Start events must fire once: with time carried over they are emitted here and the next
        // range excludes its start; without it, the next update emits them.
        l.nextFresh = overshoot <= 0;
        if (!l.nextFresh) EmitEvents(li, l.next, start, l.nextTime, true, out);
        return;
    }
}

void AnimatorStateMachine::Update(float dt, std::vector<AnimatorNotice>& notices) {
    TakePending(notices);
    // A bad or negative step counts as 0 and the layers are still processed, so condition-only
    // transitions can fire and events at a fresh state's start are reported even while time stands
    // still.
    const double d = std::isfinite(dt) && dt > 0 ? dt : 0.0;
    for (int i = 0; i < layerCount(); ++i) UpdateLayer(i, d, notices);
}

}  // namespace engine
