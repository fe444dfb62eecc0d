// Cross-fades the picture of a sprite or interface image to another one through the two
// textures of its material ("_MainTex" shown, "_SubTex" faded to, "_TexLerp" the mix).
#pragma once

#include <memory>

#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/renderers.h"
#include "engine/render/sprite.h"
#include "foundation/action_extensions.h"
#include "foundation/behaviour_extensions.h"

namespace zelvint {

class CustomFadeMaterial : public engine::Behaviour {
public:
    using SpritePtr = std::shared_ptr<engine::Sprite>;

    void Awake() override;
    void OnDisable() override;

    void Change(const SpritePtr& sprite, float duration);
    // Fades to sprite over duration seconds, then runs callback. On an inactive object the
    // sprite shows at once and callback runs before the call returns.
    void Change(const SpritePtr& sprite, float duration, Action callback);
    // Shows sprite at once; a running cross-fade goes on.
    void Change(const SpritePtr& sprite);
    // Drops a running cross-fade without finishing it (its callback never runs), then shows sprite.
    void ChangeImmidiate(const SpritePtr& sprite);

    int material_TexLerp = -1;
    std::shared_ptr<engine::Material> material;
    RoutineHandle routine;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    Action changeCallback = ActionExtensions::EmptyAction;

private:
    void RunChangeCallback();
};

}  // namespace zelvint
