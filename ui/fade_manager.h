// A full-screen colour overlay that fades in (covered → clear) or out (clear → covered).
//
// The fade advances while the overlay is drawn (OnGUI), by the unscaled frame time, so it also
// runs while the game's time scale is 0. A fade started while another runs replaces it; the
// replaced fade's callback never runs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"
#include "foundation/action_extensions.h"
#include "foundation/singleton_behaviour.h"

namespace zelvint {

class FadeManager : public SingletonBehaviour<FadeManager> {
public:
    ~FadeManager() override;
    void Awake() override;
    void Start() override;
    void OnGUI() override;
    void OnDestroy() override;
    // This frame's overlay will paint the whole screen opaque (known before anything is drawn).
    bool CoversScreen() const;

    void FadeIn(float interval);
    void FadeIn(float interval, Action callback);
    void FadeOut(float interval, Action callback);
    void FadeOut(float interval, Action callback, engine::Color color);
    // Fades out, then loads sceneName as the only scene.
    void FadeOutToTransition(float interval, const std::string& sceneName);
    void Show() { fadeAlpha = 1; }
    void Hide() { fadeAlpha = 0; }
    bool IsFading() const { return isFading; }

    bool isAutoFadeIn = true;
    engine::Color fadeColor = engine::Color::black();
    engine::Event<> onFadeInEnd;
    engine::Event<> onFadeOutEnd;
    std::shared_ptr<engine::Texture2D> texture;
    float fadeAlpha = 0;
    bool isFading = false;
    float timer = 0;
    std::function<void(float)> fadeFunc = ActionExtensions::EmptyActionFloat;

private:
    bool duplicate_ = false;
    bool started_ = false;  // OnGUI is called from the frame after Start on
    int coverId_ = 0;
};

}  // namespace zelvint
