/*
 * Plays animation clips on an object tree, once per frame. A system in the animation phase calls
 * UpdateAll, which runs Advance on the enabled animators in the order they were enabled. Advance
 * moves the state machine forward, writes the sampled curves into the bound properties, tells
 * components whose fields changed, and then delivers events and state callbacks. Curves reach
 * their targets through bindings, which are looked up by path, type and property and cached until
 * Rebind. Writes and callbacks can run other components' code, so Ref handles are tested
 * afterwards to see whether the animator still exists.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/io/log.h"

namespace engine {
namespace {

// The type index lets BuildBehaviours read the settings into the object that the factory made.
struct BehaviourType {
    std::type_index type;
    StateMachineBehaviour::Factory factory;
};

// Created on first use, so static initializers in other source files can register in whatever
// order they run. It is not deleted, which keeps it usable during shutdown as well.
std::map<std::string, BehaviourType>& BehaviourTypes() {
    static auto* m = new std::map<std::string, BehaviourType>();
    return *m;
}

struct ColorAccess {
    std::function<Color(const Component&)> get;
    std::function<void(Component&, Color)> set;
};

std::map<std::string, ColorAccess>& ColorTypes() {
    static auto* m = new std::map<std::string, ColorAccess>();
    return *m;
}

// Walks from the component's own type up through its bases, so a derived type uses its base's
// colour access unless it registered its own. The returned pointer stays valid when more types are
// added, as std::map does not move its entries.
const ColorAccess* ColorAccessFor(const Component& c) {
    for (const TypeInfo* t = c.typeInfo(); t; t = t->base)
        if (auto it = ColorTypes().find(t->name); it != ColorTypes().end()) return &it->second;
    return nullptr;
}

// Active animators, in the order they were enabled; holes are compacted after each pass.
std::vector<Animator*>& ActiveList() {
    // Animators leave by setting their slot to null, not by erasing it; erasing would shift the
    // others under the loop in UpdateAll and make their listIndex_ wrong.
    static auto* v = new std::vector<Animator*>();
    return *v;
}

// A no-reference context: behaviour settings live in an asset and cannot point into a scene.
struct AssetContext : LoadContext {
    std::string file;
    GameObject* ResolveObject(const std::string&) override { return nullptr; }
    const std::string& fileName() const override { return file; }
    // This context keeps no queue, so deferred work runs at once.
    void Defer(std::function<void()> fn) override { fn(); }
};

// Set only while an event's method is being called, and null otherwise.
const AnimationEvent* g_currentEvent = nullptr;

const bool kAnimationPhase = [] {
    Engine::AddSystem(Phase::Animation, 0, [] { Animator::UpdateAll(); });
    return true;
}();

}  // namespace

// Keeps only the part after the last "::", so "game::ui::Fade" is found in controllers as "Fade".
// Two types with the same short name share one entry, and the later registration wins.
void StateMachineBehaviour::Register(const std::string& typeName, std::type_index type, Factory factory) {
    auto colon = typeName.rfind("::");
    std::string name = colon == std::string::npos ? typeName : typeName.substr(colon + 2);
    // operator[] would not compile here, because std::type_index has no default constructor.
    BehaviourTypes().insert_or_assign(name, BehaviourType{type, std::move(factory)});
}

// The name must equal the TypeInfo name of the component, since ColorAccessFor looks it up
// unchanged; no namespace is stripped here.
void RegisterAnimatableColor(const std::string& typeName, std::function<Color(const Component&)> get,
                             std::function<void(Component&, Color)> set) {
    ColorTypes()[typeName] = ColorAccess{std::move(get), std::move(set)};
}

// One animated property of one object, shared by every clip that animates it.
struct Animator::Binding {
    AnimatedProperty kind = AnimatedProperty::Field;
    bool discrete = false;
    // False means that the target was not found or does not fit. Such a binding is kept too, so
    // the search is not repeated every frame.
    bool resolved = false;
    // Holds the target for Active only; the other kinds use component.
    Ref<GameObject> object;
    Ref<Component> component;
    const FieldInfo* field = nullptr;
    const ColorAccess* color = nullptr;
    bool notifies = false;  // the component wants OnDidApplyAnimationProperties

    // Marks the writes that can run enable and disable hooks, after which the animator itself may
    // be gone.
    bool runsCode() const { return kind == AnimatedProperty::Active || kind == AnimatedProperty::Enabled; }
    bool alive() const {
        return kind == AnimatedProperty::Active ? static_cast<bool>(object) : static_cast<bool>(component);
    }

    // Needs a binding that is both resolved and alive, because the pointers and casts below are
    // not checked again. Flags read as 0 or 1 so that they pass through the same float path as
    // other values.
    float Read() const {
        switch (kind) {
            case AnimatedProperty::Active: return object->activeSelf() ? 1.0f : 0.0f;
            case AnimatedProperty::Enabled: return static_cast<Behaviour*>(component.get())->enabled() ? 1.0f : 0.0f;
            case AnimatedProperty::Field: return static_cast<float>(field->getNumber(component.get()));
            default: break;
        }
        if (kind >= AnimatedProperty::ColorR && kind <= AnimatedProperty::ColorA) {
            Color c = color->get(*component);
            const float ch[4] = {c.r, c.g, c.b, c.a};
            // Relies on ColorR to ColorA standing next to each other in the enum, in the order of
            // the array: ColorB gives index 2.
            return ch[static_cast<int>(kind) - static_cast<int>(AnimatedProperty::ColorR)];
        }
        if (kind >= AnimatedProperty::AnchoredPositionX && kind <= AnimatedProperty::SizeDeltaY) {
            auto* rt = static_cast<RectTransform*>(component.get());
            switch (kind) {
                case AnimatedProperty::AnchoredPositionX: return rt->anchoredPosition.x;
                case AnimatedProperty::AnchoredPositionY: return rt->anchoredPosition.y;
                case AnimatedProperty::SizeDeltaX: return rt->sizeDelta.x;
                default: return rt->sizeDelta.y;
            }
        }
        // What remains are the nine transform kinds. The enum lists x, y and z in a row for
        // position, angles and scale, so the distance from the x entry is the axis.
        auto* t = static_cast<Transform*>(component.get());
        Vector3 v;
        int axis = 0;
        switch (kind) {
            case AnimatedProperty::LocalPositionX:
            case AnimatedProperty::LocalPositionY:
            case AnimatedProperty::LocalPositionZ:
                v = t->localPosition();
                axis = static_cast<int>(kind) - static_cast<int>(AnimatedProperty::LocalPositionX);
                break;
            case AnimatedProperty::LocalEulerX:
            case AnimatedProperty::LocalEulerY:
            case AnimatedProperty::LocalEulerZ:
                v = t->localEulerAngles();
                axis = static_cast<int>(kind) - static_cast<int>(AnimatedProperty::LocalEulerX);
                break;
            default:
                v = t->localScale();
                axis = static_cast<int>(kind) - static_cast<int>(AnimatedProperty::LocalScaleX);
        }
        return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
    }

    // The counterpart of Read, with the same preconditions. Values made of several numbers are
    // read whole, changed in one part and set whole, so the other parts keep what they had.
    void Write(float value) const {
        switch (kind) {
            case AnimatedProperty::Active: {
                bool on = value > 0.5f;
                // Setting only on a change keeps a curve that holds a flag steady from calling the
                // setter every frame.
                if (object->activeSelf() != on) object->SetActive(on);
                return;
            }
            case AnimatedProperty::Enabled: {
                auto* b = static_cast<Behaviour*>(component.get());
                bool on = value > 0.5f;
                if (b->enabled() != on) b->SetEnabled(on);
                return;
            }
            case AnimatedProperty::Field: field->setNumber(component.get(), value); return;
            default: break;
        }
        if (kind >= AnimatedProperty::ColorR && kind <= AnimatedProperty::ColorA) {
            Color c = color->get(*component);
            float* ch[4] = {&c.r, &c.g, &c.b, &c.a};
            *ch[static_cast<int>(kind) - static_cast<int>(AnimatedProperty::ColorR)] = value;
            color->set(*component, c);
            return;
        }
        if (kind >= AnimatedProperty::AnchoredPositionX && kind <= AnimatedProperty::SizeDeltaY) {
            auto* rt = static_cast<RectTransform*>(component.get());
            Vector2 ap = rt->anchoredPosition, sd = rt->sizeDelta;
            switch (kind) {
                case AnimatedProperty::AnchoredPositionX: ap.x = value; break;
                case AnimatedProperty::AnchoredPositionY: ap.y = value; break;
                case AnimatedProperty::SizeDeltaX: sd.x = value; break;
                default: sd.y = value;
            }
            // Only the vector that was changed goes back through its setter.
            if (kind <= AnimatedProperty::AnchoredPositionY)
                rt->SetAnchoredPosition(ap);
            else
                rt->SetSizeDelta(sd);
            return;
        }
        auto* t = static_cast<Transform*>(component.get());
        // Takes the vector by value and returns it with one axis replaced.
        auto set = [&](Vector3 v, int axis) {
            (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
            return v;
        };
        switch (kind) {
            case AnimatedProperty::LocalPositionX:
            case AnimatedProperty::LocalPositionY:
            case AnimatedProperty::LocalPositionZ:
                t->SetLocalPosition(set(t->localPosition(),
                                        static_cast<int>(kind) - static_cast<int>(AnimatedProperty::LocalPositionX)));
                break;
            case AnimatedProperty::LocalEulerX:
            case AnimatedProperty::LocalEulerY:
            case AnimatedProperty::LocalEulerZ:
                t->SetLocalEulerAngles(set(t->localEulerAngles(),
                                           static_cast<int>(kind) - static_cast<int>(AnimatedProperty::LocalEulerX)));
                break;
            default:
                t->SetLocalScale(
                    set(t->localScale(), static_cast<int>(kind) - static_cast<int>(AnimatedProperty::LocalScaleX)));
        }
    }
};

// The machine exists from the start, with a null controller, so the forwarding methods below can
// use machine_ without a null check.
Animator::Animator() : machine_(std::make_unique<AnimatorStateMachine>(nullptr)) {}

Animator::~Animator() {
    // OnDisable sets listIndex_ to -1, so this acts only if the animator is still listed.
    if (listIndex_ >= 0) ActiveList()[static_cast<size_t>(listIndex_)] = nullptr;
}

void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
    controller_ = std::move(controller);
    machine_ = std::make_unique<AnimatorStateMachine>(controller_);
    // This cache is keyed by clip address, and a new clip could land at the address of a freed
    // one. The bindings themselves stay, since they depend on the property and not on the clip.
    clipBindings_.clear();
    BuildBehaviours();
}

// Creates this animator's own behaviour objects, in a table indexed by layer and then state, as in
// the controller. It is built as a new object, so a Dispatch in progress keeps using the table it
// copied.
void Animator::BuildBehaviours() {
    behaviours_.reset();
    behaviourList_.clear();
    if (!controller_) return;
    // Shared by all animators, so an unknown type is reported once per controller name and not
    // once per animator.
    static std::set<std::string> warned;
    auto table = std::make_shared<BehaviourTable>();
    table->resize(controller_->layers.size());
    for (size_t l = 0; l < controller_->layers.size(); ++l) {
        const auto& layer = controller_->layers[l];
        (*table)[l].resize(layer.states.size());
        for (size_t s = 0; s < layer.states.size(); ++s) {
            for (const auto& def : layer.states[s].behaviours) {
                auto it = BehaviourTypes().find(def.type);
                if (it == BehaviourTypes().end()) {
                    if (warned.insert(controller_->name + "/" + def.type).second)
                        Log::Warning("Animator (" + controller_->name + "): no state behaviour type \"" + def.type +
                                     "\"");
                    continue;
                }
                std::shared_ptr<StateMachineBehaviour> b = it->second.factory();
                if (def.settings && !def.settings->empty()) {
                    AssetContext ctx;
                    ctx.file = controller_->name;
                    // Bad settings are logged, and the behaviour still joins the table.
                    try {
                        ReadRegisteredStruct(it->second.type, b.get(), *def.settings, ctx);
                    } catch (const FieldError& e) {
                        Log::Error("Animator (" + controller_->name + "): state \"" + layer.states[s].name + "\" " +
                                   def.type + ": " + e.what());
                    }
                }
                (*table)[l][s].push_back(b);
                behaviourList_.push_back(std::move(b));
            }
        }
    }
    // Without behaviours the table stays null, and Dispatch passes over state notices.
    if (!behaviourList_.empty()) behaviours_ = std::move(table);
}

void Animator::SetTrigger(int hash) { machine_->SetTrigger(hash); }
void Animator::ResetTrigger(int hash) { machine_->ResetTrigger(hash); }
void Animator::SetBool(int hash, bool v) { machine_->SetBool(hash, v); }
bool Animator::GetBool(int hash) const { return machine_->GetBool(hash); }
void Animator::SetFloat(int hash, float v) { machine_->SetFloat(hash, v); }
float Animator::GetFloat(int hash) const { return machine_->GetFloat(hash); }
void Animator::SetInteger(int hash, int v) { machine_->SetInteger(hash, v); }
int Animator::GetInteger(int hash) const { return machine_->GetInteger(hash); }
void Animator::Play(int stateHash, int layer, float normalizedTime) {
    machine_->Play(stateHash, layer, normalizedTime);
}
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    return machine_->GetCurrentAnimatorStateInfo(layer);
}
AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    return machine_->GetNextAnimatorStateInfo(layer);
}
bool Animator::IsInTransition(int layer) const { return machine_->IsInTransition(layer); }
int Animator::layerCount() const { return machine_->layerCount(); }
float Animator::GetLayerWeight(int layer) const { return machine_->GetLayerWeight(layer); }
void Animator::SetLayerWeight(int layer, float weight) { machine_->SetLayerWeight(layer, weight); }
const std::vector<AnimatorControllerParameter>& Animator::parameters() const {
    return machine_->controller().parameters;
}

// The three containers must be emptied together: the two caches hold indexes into bindings_. The
// next use of a clip looks its targets up again.
void Animator::Rebind() {
    bindings_.clear();
    bindingByKey_.clear();
    clipBindings_.clear();
}

void Animator::OnEnable() {
    auto& list = ActiveList();
    // The position has to be remembered so that OnDisable and the destructor can clear the right
    // slot.
    listIndex_ = static_cast<int>(list.size());
    list.push_back(this);
}

void Animator::OnDisable() {
    // Leaves a hole, which UpdateAll compacts at the end of its next pass.
    if (listIndex_ >= 0) ActiveList()[static_cast<size_t>(listIndex_)] = nullptr;
    listIndex_ = -1;
    if (!keepAnimatorStateOnDisable) machine_->Reset();
}

const AnimationEvent* Animator::currentEvent() { return g_currentEvent; }

// Goes by index rather than iterator, because an animator enabled by a callback is appended and
// may make the vector reallocate.
void Animator::UpdateAll() {
    auto& list = ActiveList();
    // Animators enabled during this pass wait for the next frame.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Animator* a = list[i];
        // The slot is empty if an earlier animator's callbacks disabled or destroyed this one
        // during the same pass.
        if (!a || !a->isActiveAndEnabled()) continue;
        float dt = a->updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
        a->Advance(dt * a->speed);
    }
    // Compact, keeping order.
    size_t w = 0;
    // Covers the whole list, including animators added during the pass. From [A, null, B], B moves
    // to slot 1 and its listIndex_ must follow, or it would later clear the wrong slot.
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        list[i]->listIndex_ = static_cast<int>(w);
        list[w++] = list[i];
    }
    list.resize(w);
}

// Appends a binding in every case, also when nothing was found; BindingsOf relies on this when it
// takes the last index as the new one.
Animator::Binding* Animator::Resolve(const AnimationCurveBinding& curve) {
    auto b = std::make_unique<Binding>();
    b->kind = curve.kind;
    b->discrete = curve.discrete;
    Transform* t = curve.path.empty() ? transform() : transform()->Find(curve.path);
    if (t) {
        GameObject* go = t->gameObject();
        if (curve.kind == AnimatedProperty::Active) {
            b->object = go;
        } else if (curve.type == "Transform" || (curve.type == "RectTransform" && t->isRectTransform())) {
            b->component = Ref<Component>(t);
        } else if (Component* c = go->GetComponent(curve.type)) {
            b->component = c;
        }
        bool ok = b->object || b->component;
        // Read and Write cast the component to Behaviour for this kind, so anything else has to be
        // refused here.
        if (ok && curve.kind == AnimatedProperty::Enabled) ok = b->component->isBehaviour();
        if (ok && curve.kind == AnimatedProperty::Field) {
            b->field = b->component->typeInfo() ? b->component->typeInfo()->FindField(curve.field) : nullptr;
            // A field without numeric access cannot be animated and leaves the binding unresolved.
            ok = b->field && b->field->getNumber && b->field->setNumber;
            // Looked up once here rather than on every write, and only for plain fields; the other
            // kinds change their component through setters.
            b->notifies = ok && b->component->typeInfo()->FindMethod("OnDidApplyAnimationProperties");
        }
        if (ok && curve.kind >= AnimatedProperty::ColorR && curve.kind <= AnimatedProperty::ColorA) {
            b->color = ColorAccessFor(*b->component);
            ok = b->color != nullptr;
        }
        b->resolved = ok;
    }
    if (!b->resolved) {
        // Missing targets are skipped (an object a scene left out). Said once per object path and
        // curve, so a hundred copies of one template do not repeat it.
        static std::set<std::string> told;
        const std::string where = gameObject()->path();
        if (told.insert(where + "\x1f" + curve.key()).second)
            Log::Warning("Animator on \"" + where + "\": nothing to animate at \"" + curve.path + "\" " + curve.type +
                         "." + curve.property);
    }
    bindings_.push_back(std::move(b));
    return bindings_.back().get();
}

// Returns one binding index for each curve, in curve order, so ids[i] belongs to clip.curves[i].
// Two clips that animate the same property get the same index, which is how ApplyClips pairs their
// values in a transition.
const std::vector<int>& Animator::BindingsOf(const AnimationClip& clip) {
    auto it = clipBindings_.find(&clip);
    if (it != clipBindings_.end()) return it->second;
    std::vector<int> ids;
    ids.reserve(clip.curves.size());
    for (const auto& c : clip.curves) {
        std::string key = c.key();
        auto k = bindingByKey_.find(key);
        if (k == bindingByKey_.end()) {
            Resolve(c);
            k = bindingByKey_.emplace(key, static_cast<int>(bindings_.size()) - 1).first;
        }
        ids.push_back(k->second);
    }
    return clipBindings_.emplace(&clip, std::move(ids)).first->second;
}

namespace {
// Maps the time since the state began to a time within the clip. With a looping clip of length
// 0.5, 1.25 gives 0.25, while 1.0 gives 0.5 and not 0. A clip that does not loop holds its last
// frame. Length 0 is handled first, since fmod by zero gives NaN.
float ClipTime(const AnimationClip& clip, double t) {
    if (clip.length <= 0) return 0.0f;
    if (clip.loop) {
        double r = std::fmod(t, static_cast<double>(clip.length));
        // The very end of a pass shows the last frame, not the first of the next.
        if (r < 1e-7 && t > 0) r = clip.length;
        return static_cast<float>(r);
    }
    return static_cast<float>(std::clamp(t, 0.0, static_cast<double>(clip.length)));
}
}  // namespace

// Applies one state's clip without a transition. Below full weight the result lies between the
// present value and the curve: present 10, curve 20 and weight 0.25 give 12.5. A discrete property
// takes the curve's value from weight 0.5 on and keeps its present one below that.
void Animator::ApplyState(const AnimatorState& state, double time, float weight) {
    if (!state.motion || weight <= 0) return;
    Ref<Animator> self(this);
    const AnimationClip& clip = *state.motion;
    const auto& ids = BindingsOf(clip);
    const float t = ClipTime(clip, time);
    for (size_t i = 0; i < ids.size(); ++i) {
        Binding& b = *bindings_[static_cast<size_t>(ids[i])];
        // A target can be destroyed after it was bound, so this is tested on every pass.
        if (!b.resolved || !b.alive()) continue;
        float v = clip.curves[i].curve.Evaluate(t);
        if (weight < 1.0f) {
            const float base = b.Read();
            v = b.discrete ? (weight >= 0.5f ? v : base) : base + (v - base) * weight;
        }
        b.Write(v);
        if (b.notifies) Touched(b);
        // Switching an object or component on or off runs its hooks, which may remove us.
        if (b.runsCode() && !self) return;
    }
}

void Animator::Touched(const Binding& b) {
    Component* c = b.component.get();
    // Several curves may drive fields of one component, which should be told only once.
    if (std::find(touched_.begin(), touched_.end(), c) == touched_.end()) touched_.push_back(c);
}

// Writes the states that were cut off first, then the present state of every layer in order. A
// later layer blends with what earlier ones have just written, because Read returns the property's
// current value.
void Animator::ApplyClips(const std::vector<AnimatorNotice>& notices) {
    Ref<Animator> self(this);
    // A state left during this update first shows where it ended, so its last keys are reached
    // even when the frame carried past them into the next state.
    for (const AnimatorNotice& n : notices) {
        if (n.kind != AnimatorNotice::Kind::StateExit || !n.cut) continue;
        const auto& layer = controller_->layers[static_cast<size_t>(n.layer)];
        const AnimatorState& st = layer.states[static_cast<size_t>(n.state)];
        // normalizedTime counts in clip lengths, so multiplying by the length gives seconds: 1.0
        // of a 0.5 second state is 0.5.
        ApplyState(st, static_cast<double>(n.info.normalizedTime) * st.length(), machine_->View(n.layer).weight);
        if (!self) return;
    }
    // The buffer is kept between frames; taken out while in use, because writing a flag runs
    // other components' code, which might advance this animator again.
    std::vector<Sample> samples;
    samples.swap(samples_);
    for (int li = 0; li < machine_->layerCount(); ++li) {
        const auto view = machine_->View(li);
        if (view.weight <= 0) continue;
        // Outside a transition there is nothing to pair up, so the state is applied directly.
        if (!view.next) {
            if (view.current) ApplyState(*view.current, view.currentTime, view.weight);
            if (!self) return;
            continue;
        }
        samples.clear();
        // Collects the values of one side of the transition, a for the current state and b for the
        // next. Curves of the same property meet in one sample by their binding index. Nothing is
        // written until both sides are in, so a property gets one blended write instead of two.
        auto gather = [&](const AnimatorState* s, double time, bool second) {
            if (!s || !s->motion) return;
            const AnimationClip& clip = *s->motion;
            const auto& ids = BindingsOf(clip);
            const float t = ClipTime(clip, time);
            for (size_t i = 0; i < ids.size(); ++i) {
                const float v = clip.curves[i].curve.Evaluate(t);
                auto it =
                    std::find_if(samples.begin(), samples.end(), [&](const Sample& x) { return x.binding == ids[i]; });
                if (it == samples.end()) {
                    samples.push_back(Sample{ids[i], 0, 0, false, false});
                    it = samples.end() - 1;
                }
                (second ? it->b : it->a) = v;
                (second ? it->hasB : it->hasA) = true;
            }
        };
        gather(view.current, view.currentTime, false);
        gather(view.next, view.nextTime, true);
        for (const Sample& s : samples) {
            Binding& b = *bindings_[static_cast<size_t>(s.binding)];
            if (!b.resolved || !b.alive()) continue;
            // A property only one side animates blends with its present value.
            const float base = (!s.hasA || !s.hasB) ? b.Read() : 0.0f;
            const float a = s.hasA ? s.a : base;
            const float bb = s.hasB ? s.b : base;
            // Going from 2 to 6 at blend 0.25 gives 3. A discrete property switches from one side
            // to the other at blend 0.5.
            float v = b.discrete ? (view.blend >= 0.5f ? bb : a) : a + (bb - a) * view.blend;
            // The layer's weight comes second and mixes the blended value with what the property
            // holds now.
            if (view.weight < 1.0f) {
                const float cur = b.Read();
                v = b.discrete ? (view.weight >= 0.5f ? v : cur) : cur + (v - cur) * view.weight;
            }
            b.Write(v);
            if (b.notifies) Touched(b);
            if (b.runsCode() && !self) return;
        }
    }
    if (self) {
        // Clearing keeps the capacity, so the next frame can usually collect its samples without
        // allocating.
        samples.clear();
        samples_.swap(samples);
    }
}

// Delivers the notices in the order the state machine queued them, after the curves are written,
// so receivers see the properties of this frame.
void Animator::Dispatch(std::vector<AnimatorNotice>& notices) {
    if (notices.empty()) return;
    Ref<Animator> self(this);
    // Keep the controller (and so the events' clips) alive even if a callback replaces it.
    auto controller = machine_->controllerPtr();
    const auto table = behaviours_;  // a callback may replace the controller
    GameObject* go = gameObject();
    // Tested beside self, because a callback may destroy the game object whose SendMessage is used
    // below.
    Ref<GameObject> object(go);
    for (const AnimatorNotice& n : notices) {
        if (!self || !object) return;
        if (n.kind == AnimatorNotice::Kind::Event) {
            const AnimationEvent& e = *n.event;
            MethodArg arg;
            switch (e.arg) {
                case AnimationEvent::Arg::None: arg = MethodArg::None(); break;
                case AnimationEvent::Arg::String: arg = MethodArg::String(e.stringParameter); break;
                case AnimationEvent::Arg::Int: arg = MethodArg::Int(e.intParameter); break;
                case AnimationEvent::Arg::Float: arg = MethodArg::Float(e.floatParameter); break;
            }
            // Every value travels along, for receivers that read more than one.
            arg.s = e.stringParameter;
            arg.i = e.intParameter;
            arg.f = e.floatParameter;
            // A called method may cause another dispatch, so the outer event is put back
            // afterwards rather than null.
            const AnimationEvent* outer = g_currentEvent;
            g_currentEvent = &e;
            go->SendMessage(e.functionName, arg);
            g_currentEvent = outer;
            continue;
        }
        // Also covers notices whose layer or state has no row in the copied table.
        if (!table || static_cast<size_t>(n.layer) >= table->size() ||
            static_cast<size_t>(n.state) >= (*table)[static_cast<size_t>(n.layer)].size())
            continue;
        for (const auto& b : (*table)[static_cast<size_t>(n.layer)][static_cast<size_t>(n.state)]) {
            // An earlier behaviour of the same state may have removed the animator, which the
            // calls below pass by reference.
            if (!self) return;
            switch (n.kind) {
                case AnimatorNotice::Kind::StateEnter: b->OnStateEnter(*this, n.info, n.layer); break;
                case AnimatorNotice::Kind::StateUpdate: b->OnStateUpdate(*this, n.info, n.layer); break;
                case AnimatorNotice::Kind::StateExit: b->OnStateExit(*this, n.info, n.layer); break;
                default: break;
            }
        }
    }
}

// Runs one step in a fixed order: state machine, curves, change messages, callbacks. Without a
// controller nothing happens.
void Animator::Advance(float dt) {
    if (!controller_) return;
    std::vector<AnimatorNotice> notices;
    // Takes the buffer out of the member, so a callback that advances this animator again works on
    // a different vector and does not disturb the loop over this one.
    notices.swap(notices_);
    notices.clear();
    machine_->Update(dt, notices);
    touched_.clear();
    ApplyClips(notices);
    Ref<Animator> self(this);
    // Components whose fields were animated hear of it once, after all are written.
    if (!touched_.empty()) {
        // Copied into Ref handles before the first call, since one component's handler may destroy
        // another in the list or cause touched_ to change.
        std::vector<Ref<Component>> touched(touched_.begin(), touched_.end());
        for (auto& c : touched)
            if (c) InvokeMethod(*c, "OnDidApplyAnimationProperties", MethodArg::None());
        if (!self) return;
    }
    Dispatch(notices);
    if (self) {
        notices.clear();
        notices_.swap(notices);  // keep the buffer
    }
}

// Both controller names lead to SetController, so loading either one also builds the state machine
// and the behaviours. The remaining entries are plain fields and have no such effect.
ENGINE_REGISTER(Animator, Behaviour,
                .Property("controller", &Animator::SetController)
                    .Property("runtimeAnimatorController", &Animator::SetController)
                    .Field("speed", &Animator::speed)
                    .Field("updateMode", &Animator::updateMode)
                    .Field("keepAnimatorStateOnDisable", &Animator::keepAnimatorStateOnDisable))

}  // namespace engine
