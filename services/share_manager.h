// Hands a picture with a message to the device's Twitter or Facebook sharing, which the app's
// host activity carries out; the host answers later with "0" for a share that went through.
#pragma once

#include <memory>
#include <string>

#include "engine/render/texture.h"
#include "foundation/action_extensions.h"
#include "foundation/singleton_behaviour.h"
#include "services/device_bridge.h"

namespace zelvint {

class ShareManager : public SingletonBehaviour<ShareManager> {
public:
    // The picture the texture forms write before sharing.
    const std::string& TexturePath() const { return texturePath; }

    void ShareTwitter(const std::string& message, const std::string& path, ActionBool callback);
    void ShareFacebook(const std::string& message, const std::string& path, ActionBool callback);
    // Write the texture as PNG to TexturePath first; nothing is posted when that fails.
    void ShareTwitter(const std::string& message, const std::shared_ptr<engine::Texture2D>& texture,
                      ActionBool callback);
    void ShareFacebook(const std::string& message, const std::shared_ptr<engine::Texture2D>& texture,
                       ActionBool callback);

    // Invoked by the host, by name, when a share ends: "0" is success, any other text failure.
    void OnShareManagerResult(const std::string& result);
    // Replaces the stored callback, as every request does.
    void SetCallback(ActionBool c) {
        callback = c ? std::move(c) : ActionBool([](bool) {});
    }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Post(bool twitter, const std::string& message, const std::string& path);
    bool SaveTexture(const std::shared_ptr<engine::Texture2D>& texture, const std::string& path);

    ActionBool callback = [](bool) {};
    std::string texturePath;
    PlatformHandle worker = 0;
};

}  // namespace zelvint
