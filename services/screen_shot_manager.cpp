/*
 * Runs a capture as a coroutine spread over several frames, with the picture file on disk as the
 * link between capturing, reading back and sharing. GetTexture and GetSprite decode whatever file
 * is there when they are called, and the share methods hand on its path without opening it. Code
 * that needs the new picture therefore waits for the capture's callback.
 */
#include "services/screen_shot_manager.h"

#include <filesystem>

#include "engine/core/application.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/render/render_system.h"
#include "foundation/texture_extensions.h"
#include "services/share_manager.h"

namespace zelvint {

void ScreenShotManager::Awake() { CheckInstance(); }

std::string ScreenShotManager::ImagePath() const {
    return engine::Application::persistentDataPath() + "/" + shareImageFileName;
}

bool ScreenShotManager::ExistsScreenShot() const {
    std::error_code ec;
    // The error_code form makes a failed lookup count as no file instead of throwing.
    return std::filesystem::is_regular_file(ImagePath(), ec);
}

void ScreenShotManager::CaptureScreenShot(Action justBeforeAction, Action justAfterAction, Action callback) {
    // The routine calls all three actions unchecked, so empty ones are replaced before it starts.
    StartCoroutine(
        CaptureRoutine(justBeforeAction ? std::move(justBeforeAction) : Action(ActionExtensions::EmptyAction),
                       justAfterAction ? std::move(justAfterAction) : Action(ActionExtensions::EmptyAction),
                       callback ? std::move(callback) : Action(ActionExtensions::EmptyAction)));
}

// The actions are taken by value so that the coroutine owns them; references would dangle once
// CaptureScreenShot has returned.
engine::Routine ScreenShotManager::CaptureRoutine(Action justBeforeAction, Action justAfterAction, Action callback) {
    const std::string path = ImagePath();
    std::error_code ec;
    // The old picture goes first, so the wait below is for the new one.
    if (ExistsScreenShot()) std::filesystem::remove(path, ec);
    co_await engine::WaitForNextFrame();
    justBeforeAction();
    // The changes made by justBeforeAction must be drawn before they can be captured, so the
    // capture waits for the end of this same frame.
    co_await engine::WaitForEndOfFrame();
    // Written beside and renamed into place, so the file never exists half-written.
    const std::string part = path + ".part";
    if (engine::RenderSystem::CaptureFrame(part)) {
        std::filesystem::rename(part, path, ec);
        if (ec) engine::Log::Error("Screenshot: cannot move the picture to " + path + ": " + ec.message());
    } else {
        std::filesystem::remove(part, ec);
        engine::Log::Error("Screenshot: the frame could not be captured to " + path);
    }
    co_await engine::WaitForNextFrame();
    // Reached after a failed capture too, so the screen is put back either way.
    justAfterAction();
    while (!ExistsScreenShot()) co_await engine::WaitForNextFrame();
    callback();
}

std::shared_ptr<engine::Texture2D> ScreenShotManager::GetTexture() const {
    auto bytes = engine::ReadFileBytes(ImagePath());
    if (!bytes || bytes->empty()) return defaultScreenShotTexture;
    auto texture = std::make_shared<engine::Texture2D>(2, 2);
    // Bytes that do not decode and a decoded texture that isBogus rejects both give the default
    // picture. That one may itself be null, which is why GetSprite checks before converting.
    if (!texture->LoadImage(bytes->data(), bytes->size()) || TextureExtensions::isBogus(texture))
        return defaultScreenShotTexture;
    return texture;
}

std::shared_ptr<engine::Sprite> ScreenShotManager::GetSprite() const {
    auto texture = GetTexture();
    return texture ? Texture2DExtensions::ToSprite(texture) : nullptr;
}

void ScreenShotManager::ShareTwitter(const std::string& message, ActionBool callback) {
    if (ShareManager* share = ShareManager::Instance()) share->ShareTwitter(message, ImagePath(), std::move(callback));
}

void ScreenShotManager::ShareFacebook(const std::string& message, ActionBool callback) {
    if (ShareManager* share = ShareManager::Instance()) share->ShareFacebook(message, ImagePath(), std::move(callback));
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::ScreenShotManager, engine::Behaviour,
                .Field("shareImageFileName", &zelvint::ScreenShotManager::shareImageFileName))
