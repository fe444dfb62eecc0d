/*
 * Sends share requests to a host object through the device bridge and turns the host's later text
 * message into a bool for the caller. Awake obtains the host object, a share stores its callback
 * and then posts, and Update delivers host messages so that the answer can arrive. One callback is
 * held at a time, so a new request displaces that of an earlier one still waiting.
 */
#include "services/share_manager.h"

#include "engine/core/application.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"

namespace zelvint {

void ShareManager::Awake() {
    if (CheckInstance()) return;
    texturePath = engine::Application::persistentDataPath() + "/SNSTexture.png";
    try {
        // If this throws, worker stays 0, which Post reads as having no host.
        worker = DeviceBridge::Current().NewObject(DesktopDeviceBridge::HostActivityClass, {});
    } catch (const DeviceBridgeError& e) {
        engine::Log::Error(std::string("Share: the host cannot share (") + e.what() + ")");
    }
}

void ShareManager::Update() { DeviceBridge::DeliverHostMessages(); }

void ShareManager::OnDestroy() {
    if (worker != 0) DeviceBridge::Current().Release(worker);
    // Zeroed so that a later Post cannot call through the released handle.
    worker = 0;
}

void ShareManager::ShareTwitter(const std::string& message, const std::string& path, ActionBool c) {
    // Stored before posting, because a refused request calls it from inside Post.
    SetCallback(std::move(c));
    Post(true, message, path);
}

void ShareManager::ShareFacebook(const std::string& /*message*/, const std::string& path, ActionBool c) {
    SetCallback(std::move(c));
    Post(false, "", path);
}

void ShareManager::ShareTwitter(const std::string& message, const std::shared_ptr<engine::Texture2D>& texture,
                                ActionBool c) {
    SetCallback(std::move(c));
    // The file must be complete before its path is posted. The texture forms share this one path,
    // so each successful write replaces the previous picture.
    if (SaveTexture(texture, texturePath)) Post(true, message, texturePath);
}

void ShareManager::ShareFacebook(const std::string& /*message*/, const std::shared_ptr<engine::Texture2D>& texture,
                                 ActionBool c) {
    SetCallback(std::move(c));
    if (SaveTexture(texture, texturePath)) Post(false, "", texturePath);
}

// Only the exact text "0" counts as success; an empty text gives false. The callback needs no
// check, since SetCallback swaps an empty one for a function that does nothing.
void ShareManager::OnShareManagerResult(const std::string& result) { callback(result == "0"); }

void ShareManager::Post(bool twitter, const std::string& message, const std::string& path) {
    if (worker == 0) {
        engine::Log::Error("Share: the host cannot share");
        return;
    }
    try {
        DeviceBridge::Current().Call(worker, "postTwitterOrFacebook",
                                     {BridgeValue::Bool(twitter), BridgeValue::String(message), BridgeValue::String(""),
                                      BridgeValue::String(path)});
    } catch (const DeviceBridgeError& e) {
        // The host never answers a request it refused: the caller hears "not shared" now.
        engine::Log::Error(std::string("Share: the host refused the request (") + e.what() + ")");
        callback(false);
    }
}

bool ShareManager::SaveTexture(const std::shared_ptr<engine::Texture2D>& texture, const std::string& path) {
    // A null texture yields no bytes and so fails the same way as one that cannot be encoded.
    const std::vector<uint8_t> png = texture ? texture->EncodeToPNG() : std::vector<uint8_t>{};
    if (png.empty() ||
        !engine::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
        engine::Log::Error("Share: the picture could not be written to " + path + "; nothing is shared");
        return false;
    }
    return true;
}

}  // namespace zelvint

// The host finds the method by this text, so renaming it here breaks the delivery of results.
ENGINE_REGISTER(zelvint::ShareManager, engine::Behaviour,
                .Method("OnShareManagerResult", &zelvint::ShareManager::OnShareManagerResult))
