// Self-driven presentation components: the touch effect, a trail limited in age and length,
// particle hide and destroy timers, particle draw order, an animator that resumes where it was,
// an animatable place among siblings and a fix-up that re-assigns shaders by name. Game logic
// never calls them; they act when created, enabled, first updated, once a frame, or when their
// animated properties are applied.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/scene.h"
#include "engine/render/renderers.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "foundation/action_extensions.h"
#include "foundation/behaviour_extensions.h"
#include "foundation/singleton_behaviour.h"

namespace engine {
class Camera;
}

namespace zelvint {

// A touch effect wherever the primary pointer goes down (not on the share button).
class TouchEffectManager : public SingletonBehaviour<TouchEffectManager> {
public:
    std::shared_ptr<engine::Prefab> effectTemplate;
    std::vector<engine::RaycastResult> raycastResults;

    engine::GameObject* InstantiateEffect(engine::Vector3 position, engine::Transform* parent);
    void AllDestroyEffects();

    // The camera the effect is placed with: the main camera, or with several cameras the deepest
    // (the first of equal depths); null without a camera.
    static engine::Camera* EffectCamera();
    // Where a press at this screen point puts the effect, or nothing (no camera, share button).
    bool EffectPosition(engine::Vector2 screen, engine::Vector3& world);

    void Awake() override;
    void Update() override;

private:
    bool duplicate_ = false;
};

// Draws the path its object took into line renderers, no older than `time` seconds and no
// longer than about `length` world units.
class LimitTrailRenderer : public engine::Behaviour {
public:
    float time = 1.0f;
    float length = 10.0f;
    std::vector<engine::Ref<engine::LineRenderer>> lineRendererArray;
    std::vector<std::pair<float, engine::Vector3>> worldList;  // age, world position; oldest first
    std::vector<engine::Vector3> localList;                    // drawn this frame, newest first

    void InsertPosition(engine::Vector3 position, float deltaTime);
    void AddPosition(engine::Vector3 value);
    // One frame of the trail with this frame time (LateUpdate runs it with the scaled time).
    void Step(float deltaTime);

    void OnEnable() override;
    void LateUpdate() override;
};

// Hides its object once its particle effects have played out, each time it is enabled.
class ParticleDisabler : public engine::Behaviour {
public:
    float interval = 0;
    void Awake() override;
    void OnEnable() override;
};

// Destroys its object once its particles have lived out (after `callback`).
class ParticleDestroyer : public engine::Behaviour {
public:
    Action callback = ActionExtensions::EmptyAction;
    void SetCallback(Action c) { callback = c ? std::move(c) : Action(ActionExtensions::EmptyAction); }
    void Start() override;
    float lifetime() const { return lifetime_; }

private:
    float lifetime_ = 0;
};

// The draw order of the particle renderer on the same object.
class ParticleSystemSortingOrder : public engine::Behaviour {
public:
    int sortingOrder = 0;
    void Awake() override;
    // After an edit of sortingOrder.
    void OnValidate();
};

enum class ParameterType : int32_t { NONE = 0, BOOL = 1, FLOAT = 2, INT = 3, TRIGGER = 4 };

struct AnimatorParameterInfo {
    ParameterType type = ParameterType::NONE;
    int hashName = 0;
    std::string name;
};

// Which parameters of an animation controller a ResumeAnimator keeps (an asset:
// "Animations/Dialogs/DialogParameters" → .animparams, JSON {"animatorController": path,
// "parameterInfos": [{"type": 1, "name": "Show"}, …]}; a missing hashName is the name's hash).
class AnimatorParameter {
public:
    std::shared_ptr<engine::AnimatorController> animatorController;
    std::vector<AnimatorParameterInfo> parameterInfos;
    static std::shared_ptr<AnimatorParameter> FromJson(std::string_view text, std::string* error = nullptr);
};

// Saves an animator's states and parameters and plays them again when re-enabled.
class ResumeAnimator : public engine::Behaviour {
public:
    struct LayerInfo {
        int nameHash = 0;
        float time = 0;
    };
    using Value = std::variant<std::monostate, bool, float, int>;

    engine::Ref<engine::Animator> anim;
    std::vector<LayerInfo> layerInfo;
    std::vector<Value> parameters;
    std::shared_ptr<AnimatorParameter> parameter;

    void Save();
    void Restore();
    // Save() on every ResumeAnimator in target and its descendants.
    static void RestoreAnimator(engine::Transform* target);

    void Awake() override;
    void OnEnable() override;
};

// An animatable place among the object's siblings.
class AnimateHierarchyOrder : public engine::Behaviour {
public:
    float siblingOrder = 0;
    void UpdateOrder(int order);
    void UpdateOrder();
    // Halves go to the even neighbour: 2.5 → 2, 3.5 → 4, −2.5 → −2.
    static int RoundHalfToEven(float v);

    void Awake() override;
    void OnDidApplyAnimationProperties() { UpdateOrder(); }
    void OnValidate() { UpdateOrder(); }
};

// Re-assigns shaders by name once, when created, then removes itself.
class ShaderResetter : public engine::Behaviour {
public:
    struct ResetTarget {
        std::string shaderName;
        std::vector<engine::Ref<engine::Renderer2D>> renderers;
        std::vector<engine::Ref<engine::Image>> images;
    };
    std::vector<ResetTarget> resetTargets;
    bool reseted = false;

    void Reset();
    void Awake() override;
};

}  // namespace zelvint
