// Captures the screen to a PNG in the data folder, reads it back, and shares it.
#pragma once

#include <memory>
#include <string>

#include "engine/core/routine.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "foundation/action_extensions.h"
#include "foundation/singleton_behaviour.h"

namespace zelvint {

class ScreenShotManager : public SingletonBehaviour<ScreenShotManager> {
public:
    std::string shareImageFileName = "ScreenShot.png";
    // The picture GetTexture gives when no usable screenshot can be read.
    std::shared_ptr<engine::Texture2D> defaultScreenShotTexture;

    // "<data folder>/<shareImageFileName>".
    std::string ImagePath() const;
    bool ExistsScreenShot() const;

    // Deletes an old screenshot, lets justBeforeAction arrange the screen, captures the frame
    // after it is drawn, lets justAfterAction restore the screen, and calls callback once the
    // file is there. Returns at once.
    void CaptureScreenShot(Action justBeforeAction, Action justAfterAction, Action callback);
    // The screenshot decoded, or defaultScreenShotTexture.
    std::shared_ptr<engine::Texture2D> GetTexture() const;
    // GetTexture() as a sprite over the whole texture, pivot at its lower-left corner.
    std::shared_ptr<engine::Sprite> GetSprite() const;

    void ShareTwitter(const std::string& message, ActionBool callback);
    // The message is not passed on.
    void ShareFacebook(const std::string& message, ActionBool callback);

    void Awake() override;

private:
    engine::Routine CaptureRoutine(Action justBeforeAction, Action justAfterAction, Action callback);
};

}  // namespace zelvint
