/*
 * Small scene behaviours that work on their own object: touch effects, a length-limited trail,
 * timers that switch off or destroy particle objects, animator state kept across disabling,
 * sibling order driven by a float, and a one-time shader reassignment. They share almost no state;
 * the common parts are a walk over an object and its descendants, and waits started through
 * BehaviourExtensions. Most set themselves up in Awake or Start and then act from OnEnable, Update
 * or LateUpdate. Animator resume needs a set order: a parameter asset is parsed from JSON, a save
 * fills the snapshot, and the next enabling plays it back. The end of the code registers the asset
 * loader and the classes with the engine.
 */
#include "presentation/visual_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/json_asset_loader.h"
#include "engine/core/input.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/io/log.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "foundation/transform_extensions.h"
#include "presentation/particle_lifetime.h"

namespace zelvint {

namespace {
// The object's own first component of type T and those of all its descendants.
template <class T, class F>
void ForSelfAndDescendants(engine::Transform* t, F&& f) {
    TransformExtensions::FindComponent<T>(t, f);
    TransformExtensions::FindAllChildrensComponent<T>(t, f);
}
}  // namespace

// ---- TouchEffectManager ----

void TouchEffectManager::Awake() { duplicate_ = CheckInstance(); }

// Null without a template. Update passes this object's own transform as the parent, and
// AllDestroyEffects relies on that, since it looks only among direct children.
engine::GameObject* TouchEffectManager::InstantiateEffect(engine::Vector3 position, engine::Transform* parent) {
    if (!effectTemplate) return nullptr;
    return engine::Instantiate(*effectTemplate, position, 0.0f, parent);
}

// Instances are recognised by name: a child goes when its name contains the template's root name
// anywhere, so a clone with a prefix or suffix still matches. An unrelated child whose name
// contains that text would go too.
void TouchEffectManager::AllDestroyEffects() {
    if (!effectTemplate) return;
    const std::string name = effectTemplate->rootName();
    for (const auto& child : gameObject()->children())
        if (child->name().find(name) != std::string::npos) engine::Destroy(child.get());
}

// With one camera or none this is the main camera. With several, the greatest depth above -10 wins
// and the comparison is strict, so for depths -1, 0, 0 the first camera of depth 0 is taken. If
// none lies above -10, the main camera stays the answer.
engine::Camera* TouchEffectManager::EffectCamera() {
    engine::Camera* camera = engine::Camera::main();
    const auto cameras = engine::Camera::allCameras();
    if (cameras.size() > 1) {
        float depth = -10.0f;
        for (engine::Camera* c : cameras)
            if (c->depth > depth) {
                depth = c->depth;
                camera = c;
            }
    }
    return camera;
}

// On false, world is left untouched and the caller must not use it. That happens when there is no
// camera, or when the touch hits a graphic whose name contains "shareButton", so pressing that
// button spawns no effect.
bool TouchEffectManager::EffectPosition(engine::Vector2 screen, engine::Vector3& world) {
    engine::Camera* camera = EffectCamera();
    if (!camera) return false;
    if (engine::EventSystem::current()) {
        // The result list is a member reused between touches; hits from an earlier touch must not
        // block this one.
        raycastResults.clear();
        engine::RaycastAllGraphics(screen, raycastResults);
        for (const auto& hit : raycastResults)
            if (hit.gameObject && hit.gameObject->name().find("shareButton") != std::string::npos) return false;
    }
    world = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    // The effect is put on the z = 0 plane, whatever depth the camera conversion gave.
    world.z = 0;
    return true;
}

// Acts only in the frame the button goes down, so holding it adds no further effects. An instance
// that CheckInstance marked as a duplicate in Awake ignores input, otherwise one touch would spawn
// two effects.
void TouchEffectManager::Update() {
    if (duplicate_ || !engine::Input::GetMouseButtonDown(0)) return;
    const engine::Vector3 p = engine::Input::mousePosition();
    engine::Vector3 world;
    if (EffectPosition({p.x, p.y}, world)) InstantiateEffect(world, transform());
}

// ---- LimitTrailRenderer ----

void LimitTrailRenderer::OnEnable() { worldList.clear(); }

// The float is stored as the point's age in seconds. The point goes to the end of the list, the
// newest place, so insert points from oldest to newest: the trimming in Step looks only at the
// front.
void LimitTrailRenderer::InsertPosition(engine::Vector3 position, float deltaTime) {
    worldList.emplace_back(deltaTime, position);
}

// Shifts the whole recorded path by an offset, for example when the world is moved under the
// object. The renderers show it after the next Step, which rebuilds localList.
void LimitTrailRenderer::AddPosition(engine::Vector3 value) {
    for (auto& point : worldList) point.second = point.second + value;
}

void LimitTrailRenderer::LateUpdate() { Step(engine::Time::deltaTime()); }

// Ages the stored points, adds the current position with age 0, drops old points, then rebuilds
// localList from newest to oldest and hands it to the renderers. With time 0.5 and ages 0.7, 0.6,
// 0.3, 0, the first point goes because the second is over 0.5; then 0.3 is in second place and the
// 0.6 point stays as the tail.
void LimitTrailRenderer::Step(float deltaTime) {
    for (auto& point : worldList) point.first += deltaTime;
    const engine::Vector3 p = transform()->position();
    worldList.emplace_back(0.0f, p);
    // The oldest point goes once the one after it is too old; the two newest always stay.
    while (worldList.size() >= 3 && worldList[1].first > time) worldList.erase(worldList.begin());

    localList.clear();
    float s = 0;
    const float limit = length * length;
    for (auto it = worldList.rbegin(); it != worldList.rend(); ++it) {
        // Tested before the push, so the point that takes the sum past the limit is still included
        // and the list ends with it.
        if (s > limit) break;
        localList.push_back(it->second);
        const engine::Vector3 d = it->second - p;
        s += d.x * d.x + d.y * d.y + d.z * d.z;
    }

    if (localList.size() > 1) {
        float total = 0;
        // The bound i + 2 leaves out the last segment: with four points only the first two
        // segments are summed. With two points the total is 0.
        for (size_t i = 0; i + 2 < localList.size(); ++i)
            total += engine::Vector3::Distance(localList[i], localList[i + 1]);
        if (total > length) {
            const engine::Vector3 a = localList[localList.size() - 2];
            const engine::Vector3 d = localList.back() - a;
            const float span = std::sqrt(s) - total;
            // A degenerate span (all extent in the kept segments) leaves the last point as it is.
            if (std::isfinite(span) && std::fabs(span) > 1e-6f) localList.back() = a + d * ((length - total) / span);
        }
    }

    for (const auto& line : lineRendererArray)
        if (line) line->SetPositions(localList);
}

// ---- Particle timers ----

void ParticleDisabler::Awake() {
    // The wait is the longest lifetime plus duration over all the systems found, with trail
    // lifetime added where trails are on: lifetime 2, trail 1 and duration 5 give 8 seconds. The
    // maximum starts from the interval already held, so a larger value there survives.
    ForSelfAndDescendants<engine::ParticleSystem>(transform(), [this](engine::ParticleSystem& ps) {
        using ParticleLifetime::TwoConstants;
        float l = ParticleLifetime::Largest(ps.main.startLifetime, TwoConstants::Upper).value_or(0.0f);
        if (ps.trails.enabled) l += ParticleLifetime::Largest(ps.trails.lifetime, TwoConstants::Upper).value_or(0.0f);
        interval = std::max(interval, l + ps.main.duration);
    });
}

// The wait starts anew at each enabling, so an object that is switched on again also switches
// itself off again. The callback checks its reference because the component may be gone by then.
void ParticleDisabler::OnEnable() {
    engine::Ref<ParticleDisabler> self = this;
    BehaviourExtensions::CallWaitForSeconds(this, interval, [self] {
        if (self) self->gameObject()->SetActive(false);
    });
}

// Unlike ParticleDisabler, this counts only the start lifetime, not duration or trails. With no
// particle systems the wait is 0.
void ParticleDestroyer::Start() {
    lifetime_ = 0;
    ForSelfAndDescendants<engine::ParticleSystem>(transform(), [this](engine::ParticleSystem& ps) {
        lifetime_ = std::max(lifetime_, ParticleLifetime::LargestConstant(ps.main.startLifetime));
    });
    engine::Ref<ParticleDestroyer> self = this;
    BehaviourExtensions::CallWaitForSeconds(this, lifetime_, [self] {
        if (!self) return;
        // The callback may destroy this component, so the callback is copied and the object
        // referenced beforehand; self is not touched after run(). The object is checked again
        // because the callback may have destroyed it already.
        Action run = self->callback;
        engine::Ref<engine::GameObject> go = self->gameObject();
        run();
        if (go) engine::Destroy(go.get());
    });
}

void ParticleSystemSortingOrder::Awake() { OnValidate(); }

void ParticleSystemSortingOrder::OnValidate() {
    if (auto* r = GetComponent<engine::ParticleSystemRenderer>()) r->sortingOrder = sortingOrder;
}

// ---- Animator resume ----

std::shared_ptr<AnimatorParameter> AnimatorParameter::FromJson(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AnimatorParameter> {
        if (error) *error = why;
        return nullptr;
    };
    // The false argument turns exceptions off: malformed text comes back as a discarded value,
    // which the next line turns into an error message.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    auto asset = std::make_shared<AnimatorParameter>();
    // A missing, empty or non-string path is accepted and leaves the controller null. Only a path
    // that is given but fails to load rejects the asset.
    if (auto c = j.find("animatorController"); c != j.end() && c->is_string() && !c->get<std::string>().empty()) {
        asset->animatorController = engine::Resources::Load<engine::AnimatorController>(c->get<std::string>());
        if (!asset->animatorController) return fail("no animation controller at \"" + c->get<std::string>() + "\"");
    }
    auto infos = j.find("parameterInfos");
    // An asset without a parameter list is valid; Save and Restore then handle layers only.
    if (infos == j.end()) return asset;
    if (!infos->is_array()) return fail("\"parameterInfos\" is not a list");
    for (size_t i = 0; i < infos->size(); ++i) {
        const auto& e = (*infos)[i];
        const std::string at = "parameterInfos[" + std::to_string(i) + "]";
        if (!e.is_object()) return fail(at + " is not an object");
        AnimatorParameterInfo info;
        if (auto t = e.find("type"); t != e.end()) {
            if (!t->is_number_integer()) return fail(at + ": type is not a whole number");
            // The number is not checked against the known types. An unknown one is loaded as it
            // is, and the switches in Save and Restore pass over it.
            info.type = static_cast<ParameterType>(t->get<int>());
        }
        if (auto n = e.find("name"); n != e.end() && n->is_string()) info.name = n->get<std::string>();
        // A hash stored in the file wins over the name; without one it is computed from the name,
        // which is empty if the entry has none.
        if (auto h = e.find("hashName"); h != e.end() && h->is_number_integer())
            info.hashName = h->get<int>();
        else
            info.hashName = engine::Animator::StringToHash(info.name);
        asset->parameterInfos.push_back(std::move(info));
    }
    return asset;
}

void ResumeAnimator::Awake() {
    anim = GetComponent<engine::Animator>();
    // One blank entry per layer. The max keeps a negative count from turning into a huge size, and
    // without an animator the list is empty.
    layerInfo.assign(anim ? static_cast<size_t>(std::max(0, anim->layerCount())) : 0u, LayerInfo{});
}

// Overwrites the previous snapshot: state hash and normalized time per layer, then the value of
// each listed parameter. Without a parameter asset only the layers are recorded.
void ResumeAnimator::Save() {
    if (!anim) return;
    for (size_t l = 0; l < layerInfo.size(); ++l) {
        const auto info = anim->GetCurrentAnimatorStateInfo(static_cast<int>(l));
        layerInfo[l] = {info.fullPathHash, info.normalizedTime};
    }
    if (!parameter) return;
    // Sized only on the first save. The loops here and in Restore therefore stop at the shorter of
    // the two lists, in case the asset's list has a different length later.
    if (parameters.empty()) parameters.resize(parameter->parameterInfos.size());
    for (size_t i = 0; i < parameter->parameterInfos.size() && i < parameters.size(); ++i) {
        const auto& p = parameter->parameterInfos[i];
        switch (p.type) {
            case ParameterType::FLOAT: parameters[i] = anim->GetFloat(p.hashName); break;
            case ParameterType::INT: parameters[i] = anim->GetInteger(p.hashName); break;
            case ParameterType::BOOL:
            case ParameterType::TRIGGER: parameters[i] = anim->GetBool(p.hashName); break;
            default: break;
        }
    }
}

// Layers first, then parameters. The snapshot is not cleared, so each enabling replays the same
// one until the next Save. On the first enabling nothing has been saved and the animator is left
// alone.
void ResumeAnimator::Restore() {
    if (!anim) return;
    for (size_t l = 0; l < layerInfo.size(); ++l)
        // Hash 0 is a layer never saved: it stays in the state it starts in.
        if (layerInfo[l].nameHash != 0) anim->Play(layerInfo[l].nameHash, static_cast<int>(l), layerInfo[l].time);
    if (!parameter || parameters.empty()) return;
    for (size_t i = 0; i < parameter->parameterInfos.size() && i < parameters.size(); ++i) {
        const auto& p = parameter->parameterInfos[i];
        const Value& v = parameters[i];
        if (std::holds_alternative<std::monostate>(v)) continue;
        switch (p.type) {
            case ParameterType::FLOAT:
                // get_if yields null when the saved value is of another type than the asset now
                // lists, so a mismatch is skipped rather than thrown.
                if (auto* f = std::get_if<float>(&v)) anim->SetFloat(p.hashName, *f);
                break;
            case ParameterType::INT:
                if (auto* n = std::get_if<int>(&v)) anim->SetInteger(p.hashName, *n);
                break;
            case ParameterType::BOOL:
            case ParameterType::TRIGGER:
                if (auto* b = std::get_if<bool>(&v)) anim->SetBool(p.hashName, *b);
                break;
            default: break;
        }
    }
}

void ResumeAnimator::OnEnable() { Restore(); }

// Only saves, despite the name: it takes a snapshot of each ResumeAnimator found under target, and
// each one restores itself when next enabled. Call it while the animators still hold the state to
// be kept.
void ResumeAnimator::RestoreAnimator(engine::Transform* target) {
    ForSelfAndDescendants<ResumeAnimator>(target, [](ResumeAnimator& r) { r.Save(); });
}

// ---- AnimateHierarchyOrder ----

int AnimateHierarchyOrder::RoundHalfToEven(float v) {
    // NaN and infinities give 0, and the clamp keeps the value within int range, since casting an
    // out-of-range float is undefined. 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, -1.0e9f, 1.0e9f)));  // the default mode rounds halves to even
}

// Starts from the present index, so an update before anything changes the value moves nothing.
void AnimateHierarchyOrder::Awake() { siblingOrder = static_cast<float>(transform()->GetSiblingIndex()); }

void AnimateHierarchyOrder::UpdateOrder(int order) {
    siblingOrder = static_cast<float>(order);
    UpdateOrder();
}

// Snaps the float to a whole index and moves the object only when that differs from its present
// place. The index is read back after the move, so siblingOrder holds the place really taken even
// if the requested one was out of range.
void AnimateHierarchyOrder::UpdateOrder() {
    const int order = RoundHalfToEven(siblingOrder);
    siblingOrder = static_cast<float>(order);
    if (order != transform()->GetSiblingIndex()) {
        transform()->SetSiblingIndex(order);
        siblingOrder = static_cast<float>(transform()->GetSiblingIndex());
    }
}

// ---- ShaderResetter ----

void ShaderResetter::Reset() {
    for (const auto& target : resetTargets) {
        auto shader = engine::Shader::Find(target.shaderName);
        if (!shader) {
            engine::Log::Warning(target.shaderName + " not exists shader.");
            // A missing shader skips only this target; the remaining ones are still handled.
            continue;
        }
        for (const auto& r : target.renderers) {
            if (!r) continue;
            // The shader is written to the shared material, so other renderers using that material
            // change as well. A renderer without one gets a new material to carry the shader.
            if (!r->sharedMaterial) r->sharedMaterial = std::make_shared<engine::Material>();
            r->sharedMaterial->shader = shader;
        }
        for (const auto& image : target.images) {
            if (!image) continue;
            if (!image->material) image->material = std::make_shared<engine::Material>();
            image->material->shader = shader;
        }
    }
    // Set even if some shaders were not found, so Awake does not try those again.
    reseted = true;
}

void ShaderResetter::Awake() {
    if (!reseted) Reset();
    // The component removes itself once its work is done, or at once if reseted was already true;
    // the object stays.
    engine::Destroy(this);
}

}  // namespace zelvint

namespace {
// The constant exists for its initializer, which registers the loader during static
// initialization. Parse errors reach the loader through why.
const bool kAnimatorParameterLoader = [] {
    engine::RegisterJsonAssetLoader<zelvint::AnimatorParameter>(
        ".animparams", "AnimatorParameter", [](std::string_view text, std::string, std::string* why) {
            return zelvint::AnimatorParameter::FromJson(text, why);
        });
    return true;
}();
}  // namespace

// The strings are the names the fields are registered under, so they must be kept in step with
// whatever refers to them. ParticleDisabler and ParticleDestroyer list no fields; their waits are
// worked out in Awake and Start.
ENGINE_REGISTER(zelvint::TouchEffectManager, engine::Behaviour,
                .Field("effectTemplate", &zelvint::TouchEffectManager::effectTemplate))

ENGINE_REGISTER(zelvint::LimitTrailRenderer, engine::Behaviour,
                .Field("time", &zelvint::LimitTrailRenderer::time)
                    .Field("length", &zelvint::LimitTrailRenderer::length)
                    .Field("lineRendererArray", &zelvint::LimitTrailRenderer::lineRendererArray))

ENGINE_REGISTER(zelvint::ParticleDisabler, engine::Behaviour)

ENGINE_REGISTER(zelvint::ParticleDestroyer, engine::Behaviour)

ENGINE_REGISTER(zelvint::ParticleSystemSortingOrder, engine::Behaviour,
                .Field("sortingOrder", &zelvint::ParticleSystemSortingOrder::sortingOrder))

ENGINE_REGISTER(zelvint::ResumeAnimator, engine::Behaviour, .Field("parameter", &zelvint::ResumeAnimator::parameter))

ENGINE_REGISTER(zelvint::AnimateHierarchyOrder, engine::Behaviour,
                .Field("siblingOrder", &zelvint::AnimateHierarchyOrder::siblingOrder)
                    .Method("OnDidApplyAnimationProperties",
                            &zelvint::AnimateHierarchyOrder::OnDidApplyAnimationProperties))

ENGINE_REGISTER_STRUCT(zelvint::ShaderResetter::ResetTarget,
                       .Field("shaderName", &zelvint::ShaderResetter::ResetTarget::shaderName)
                           .Field("renderers", &zelvint::ShaderResetter::ResetTarget::renderers)
                           .Field("images", &zelvint::ShaderResetter::ResetTarget::images))

ENGINE_REGISTER(
    zelvint::ShaderResetter, engine::Behaviour,
    .Field("resetTargets", &zelvint::ShaderResetter::resetTargets).Field("reseted", &zelvint::ShaderResetter::reseted))
