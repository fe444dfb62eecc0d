/*
 * Blends one picture into another by driving the mix value of a material chosen in Awake. A timed
 * Change puts the target in "_SubTex" and lets a routine raise the mix to 1, while changeCallback
 * holds the finishing step. That step runs when the routine ends or when the object is disabled,
 * whichever comes first, and makes the target the main texture.
 */
#include "ui/custom_fade_material.h"

#include "engine/core/reflection.h"
#include "engine/ui/graphic.h"

namespace zelvint {

namespace {
constexpr const char* kMixShader = "Zelvint/TextureMix";

std::shared_ptr<engine::Texture2D> TextureOf(const std::shared_ptr<engine::Sprite>& sprite) {
    return sprite ? sprite->texture() : nullptr;
}
}  // namespace

void CustomFadeMaterial::Awake() {
    material_TexLerp = engine::Material::PropertyToID("_TexLerp");
    if (auto* image = GetComponent<engine::Image>()) {
        if (!image->material) image->material = std::make_shared<engine::Material>(engine::Shader::Find(kMixShader));
        material = image->material;
    }
    // Checked after the image, so on an object with both components the renderer's material is the
    // one that fades.
    if (auto* renderer = GetComponent<engine::SpriteRenderer>()) {
        spriteRenderer = renderer;
        if (!renderer->sharedMaterial)
            renderer->SetMaterial(std::make_shared<engine::Material>(engine::Shader::Find(kMixShader)));
        material = renderer->material();  // the renderer's own copy, so other users keep theirs
    }
}

void CustomFadeMaterial::OnDisable() {
    // An interrupted cross-fade ends on its target picture, and its callback still runs.
    BehaviourExtensions::SafeStopRoutine(this, routine);
    routine = nullptr;
    RunChangeCallback();
}

void CustomFadeMaterial::RunChangeCallback() {
    // Taken out first: the finishing action may start the next cross-fade.
    Action finish = std::move(changeCallback);
    // A moved-from function has an unspecified value, so the slot is reset explicitly; a later
    // OnDisable then finds nothing left to finish.
    changeCallback = ActionExtensions::EmptyAction;
    if (finish) finish();
}

void CustomFadeMaterial::Change(const SpritePtr& sprite, float duration) {
    Change(sprite, duration, ActionExtensions::EmptyAction);
}

void CustomFadeMaterial::Change(const SpritePtr& sprite, float duration, Action callback) {
    if (!callback) callback = ActionExtensions::EmptyAction;
    BehaviourExtensions::SafeStopRoutine(this, routine);
    routine = nullptr;
    if (!gameObject()->activeInHierarchy() || !material) {
        Change(sprite);
        callback();
        return;
    }
    material->SetTexture("_SubTex", TextureOf(sprite));
    // Starts from the current mix rather than 0: from 0.4, a t of 0.5 gives 0.4 + 0.6 * 0.5 = 0.7,
    // and a t of 1 gives 1.
    const float start = material->GetFloat(material_TexLerp);
    engine::Ref<CustomFadeMaterial> self(this);
    // At mix 1 the target already shows, so making it the main texture and returning the mix to 0
    // changes nothing on screen. The callback comes last because it may start another fade.
    changeCallback = [self, sprite, callback] {
        if (!self) return;
        self->material->SetMainTexture(TextureOf(sprite));
        self->material->SetFloat(self->material_TexLerp, 0.0f);
        if (self->spriteRenderer) self->spriteRenderer->sprite = sprite;
        callback();
    };
    routine = BehaviourExtensions::CallLerpSmooth(
        this, duration,
        [self, start](float t) {
            if (self) self->material->SetFloat(self->material_TexLerp, start + (1.0f - start) * t);
        },
        [self] {
            if (self) self->RunChangeCallback();
        });
}

// Both textures get the picture, so it shows whole at whatever mix a running fade has reached.
void CustomFadeMaterial::Change(const SpritePtr& sprite) {
    if (material) {
        material->SetTexture("_SubTex", TextureOf(sprite));
        material->SetMainTexture(TextureOf(sprite));
    }
    if (spriteRenderer) spriteRenderer->sprite = sprite;
}

void CustomFadeMaterial::ChangeImmidiate(const SpritePtr& sprite) {
    BehaviourExtensions::SafeStopRoutine(this, routine);
    routine = nullptr;
    // The dropped cross-fade must not come back later (on disable) and undo this picture.
    changeCallback = ActionExtensions::EmptyAction;
    Change(sprite);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::CustomFadeMaterial, engine::Behaviour)
