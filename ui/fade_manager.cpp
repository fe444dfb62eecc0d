#include "ui/fade_manager.h"

#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "foundation/behaviour_extensions.h"

namespace zelvint {

namespace {
constexpr float kAutoFadeInSeconds = 0.5f;
constexpr int kAutoFadeInDelayFrames = 2;

float Progress(float timer, float interval) {
    if (!(interval > 0)) return 1.0f;
    return std::clamp(timer / interval, 0.0f, 1.0f);
}
}  // namespace

void FadeManager::Awake() {
    if (CheckInstance()) {
        duplicate_ = true;
        return;
    }
    if (isAutoFadeIn) {
        fadeAlpha = 1;
        isFading = true;  // the step does nothing yet: the screen stays covered
        BehaviourExtensions::CallWaitForFrame(this, kAutoFadeInDelayFrames, [this] { FadeIn(kAutoFadeInSeconds); });
    }
    texture = std::make_shared<engine::Texture2D>(2, 2, engine::TextureFormat::RGBA32);
    texture->name = "FadeTexture";
    texture->SetPixels32(std::vector<engine::Color32>(4, engine::Color32{255, 255, 255, 255}));
    texture->Apply();
    // A full fade hides the whole frame: what lies under it need not be drawn (a start's first
    // frames, a scene change).
    coverId_ = engine::RenderSystem::AddScreenCover([this] { return CoversScreen(); });
}

void FadeManager::Start() { started_ = true; }

void FadeManager::OnDestroy() {
    if (coverId_) engine::RenderSystem::RemoveScreenCover(coverId_);
    coverId_ = 0;
}

FadeManager::~FadeManager() { OnDestroy(); }

bool FadeManager::CoversScreen() const {
    // OnGUI will draw this frame, with an opaque texture...
    if (duplicate_ || !started_ || !isActiveAndEnabled() || !texture || !texture->isOpaque() || !(fadeAlpha > 0))
        return false;
    // ...at full alpha: a running fade steps first, so only the hold before the automatic fade-in
    // (a step that does nothing) keeps fadeAlpha as it is; without a fade the colour's own alpha is drawn.
    if (isFading) return fadeFunc.target<ActionExtensions::EmptyActionFloatType>() != nullptr && fadeAlpha >= 1;
    return fadeColor.a >= 1;
}

void FadeManager::FadeIn(float interval) { FadeIn(interval, ActionExtensions::EmptyAction); }

void FadeManager::FadeIn(float interval, Action callback) {
    timer = 0;
    isFading = true;
    fadeFunc = [this, interval, callback = std::move(callback)](float t) {
        fadeAlpha = 1.0f - Progress(t, interval);
        if (t >= interval) {
            isFading = false;
            Action done = callback;  // the hooks may start another fade, which replaces this step
            onFadeInEnd.Invoke();
            done();
        }
    };
}

void FadeManager::FadeOut(float interval, Action callback) { FadeOut(interval, std::move(callback), fadeColor); }

void FadeManager::FadeOut(float interval, Action callback, engine::Color color) {
    timer = 0;
    isFading = true;
    fadeColor = color;
    fadeFunc = [this, interval, callback = std::move(callback)](float t) {
        fadeAlpha = Progress(t, interval);
        if (t >= interval) {
            isFading = false;
            Action done = callback;
            onFadeOutEnd.Invoke();
            done();
        }
    };
}

void FadeManager::FadeOutToTransition(float interval, const std::string& sceneName) {
    FadeOut(interval, [sceneName] { engine::SceneManager::LoadScene(sceneName, engine::LoadSceneMode::Single); });
}

void FadeManager::OnGUI() {
    if (duplicate_) return;
    if (isFading) {
        timer += engine::Time::unscaledDeltaTime();
        auto step = fadeFunc;  // kept alive while it runs, even if it installs a new fade
        step(timer);
        fadeColor.a = fadeAlpha;
    }
    if (fadeAlpha <= 0 || !texture) return;
    engine::Renderer* r = engine::Renderer::Current();
    if (!r) return;
    const float w = static_cast<float>(r->width());
    const float h = static_cast<float>(r->height());
    const engine::Vector2 corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    // Texel centres only: sampling out to the texture's edge blends in the transparent border, and
    // the screen's edges would stay half visible at full fade.
    const engine::Vector2 uvs[4] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}};
    r->DrawQuad(texture.get(), corners, uvs, fadeColor);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::FadeManager, engine::Behaviour,
                .Field("isAutoFadeIn", &zelvint::FadeManager::isAutoFadeIn)
                    .Field("fadeColor", &zelvint::FadeManager::fadeColor)
                    .Field("onFadeInEnd", &zelvint::FadeManager::onFadeInEnd)
                    .Field("onFadeOutEnd", &zelvint::FadeManager::onFadeOutEnd)
                    .Method("Show", &zelvint::FadeManager::Show)
                    .Method("Hide", &zelvint::FadeManager::Hide))
