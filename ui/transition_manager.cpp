/*
 * Stacks the game's scenes on top of each other and keeps loadedSceneList as the record of which
 * ones are in. LoadScene swaps every entry not marked ManualUnloadOnly for one new scene,
 * LoadSceneAdditive adds one, and UnloadScene removes one and then runs a callback. The work
 * happens in coroutines, so a request is generally not finished when the call returns. A replacing
 * scene is listed as soon as its load is requested, an additive one only after its load has
 * succeeded; until then it is in loadingScenes_.
 */
#include "ui/transition_manager.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "ui/dialog_manager.h"
#include "ui/overlap_dialog_manager.h"

namespace zelvint {

// These texts are the names by which scenes are loaded, found and unloaded, so they must match the
// scenes' own names. A value outside the enum gives an empty text.
std::string_view ToString(GameScenes scene) {
    switch (scene) {
        case GameScenes::TransitionManager: return "TransitionManager";
        case GameScenes::Main: return "Main";
        case GameScenes::AvatarDialog: return "AvatarDialog";
        case GameScenes::GetAvatarDialog: return "GetAvatarDialog";
        case GameScenes::TimeSaleDialog: return "TimeSaleDialog";
        case GameScenes::UnableWatchVideoDialog: return "UnableWatchVideoDialog";
        case GameScenes::SettingsDialog: return "SettingsDialog";
        case GameScenes::SaveFailedDialog: return "SaveFailedDialog";
        case GameScenes::ApplicationExitConfirmDialog: return "ApplicationExitConfirmDialog";
        case GameScenes::DebugOption: return "DebugOption";
    }
    return "";
}

const std::vector<GameScenes>& AllGameScenes() {
    // Kept by hand: a new enum value needs an entry here as well as a case in ToString.
    static const std::vector<GameScenes> all = {GameScenes::TransitionManager,
                                                GameScenes::Main,
                                                GameScenes::AvatarDialog,
                                                GameScenes::GetAvatarDialog,
                                                GameScenes::TimeSaleDialog,
                                                GameScenes::UnableWatchVideoDialog,
                                                GameScenes::SettingsDialog,
                                                GameScenes::SaveFailedDialog,
                                                GameScenes::ApplicationExitConfirmDialog,
                                                GameScenes::DebugOption};
    return all;
}

namespace {
std::string SceneName(GameScenes scene) { return std::string(ToString(scene)); }
}  // namespace

void TransitionManager::Awake() {
    // When CheckInstance returns true this object stops here and does not request Main.
    if (CheckInstance()) return;
    StartCoroutine(LoadSceneRoutine(GameScenes::Main));
}

void TransitionManager::LoadScene(GameScenes scene) { StartCoroutine(LoadSceneRoutine(scene)); }

void TransitionManager::LoadSceneAdditive(GameScenes scene, SceneType sceneType) {
    StartCoroutine(LoadSceneAdditiveRoutine(scene, sceneType));
}

void TransitionManager::UnloadScene(GameScenes scene) { UnloadScene(scene, ActionExtensions::EmptyAction); }

void TransitionManager::UnloadScene(GameScenes scene, Action callback) {
    StartCoroutine(UnloadSceneRoutine(scene, std::move(callback)));
}

// Answers from the list, not the engine, so a replacing scene counts while it is still loading.
bool TransitionManager::Exists(GameScenes scene) const {
    for (const auto& [type, s] : loadedSceneList)
        if (s == scene) return true;
    return false;
}

engine::Routine TransitionManager::LoadSceneRoutine(GameScenes scene) {
    // The scenes go at the end of the frame: the caller is often an object of the very scene
    // being replaced, and must not be freed while its own code is still running.
    co_await engine::WaitForEndOfFrame();
    const std::string name = SceneName(scene);
    // The same replacement asked for twice in one frame (two taps, a death during the goal) is
    // made once: the first request's scene is still loading and cannot be unloaded yet.
    const bool alreadyUnderWay = replacingFrame_ == engine::Time::frameCount() && replacingScene_ == scene &&
                                 !loadedSceneList.empty() &&
                                 loadedSceneList.back() == std::pair{SceneType::Default, scene};
    if (!alreadyUnderWay) {
        replacingFrame_ = engine::Time::frameCount();
        replacingScene_ = scene;
        ReplaceContent(scene);
    }

    // Active once the engine has finished loading it; until then, try again each frame.
    for (;;) {
        co_await engine::WaitForNextFrame();
        if (engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName(name))) break;
    }
}

void TransitionManager::ReplaceContent(GameScenes scene) {
    // Runs backwards because erasing shifts only the later entries, which have been visited
    // already. The test comes before the decrement: three entries give 2, 1, 0, and an empty list
    // gives no pass.
    for (size_t i = loadedSceneList.size(); i-- > 0;) {
        if (loadedSceneList[i].first == SceneType::ManualUnloadOnly) continue;
        const std::string old = SceneName(loadedSceneList[i].second);
        // A scene asked for earlier in this frame is still loading: it goes once it is there.
        if (!engine::SceneManager::UnloadScene(old) && old != SceneName(scene)) StartCoroutine(UnloadWhenLoaded(old));
        loadedSceneList.erase(loadedSceneList.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Comes after the unloads, so assets that only the old scenes used can be released before the
    // new scene loads.
    engine::Resources::UnloadUnusedAssets();
    engine::SceneManager::LoadScene(SceneName(scene), engine::LoadSceneMode::Additive);
    // Listed before loading is done, so that a second request in the same frame finds it at the
    // back of the list.
    loadedSceneList.emplace_back(SceneType::Default, scene);
}

// The name is taken by value: the coroutine resumes a frame later, when the caller's local string
// is gone.
engine::Routine TransitionManager::UnloadWhenLoaded(std::string sceneName) {
    co_await engine::WaitForNextFrame();
    engine::SceneManager::UnloadScene(sceneName);
}

bool TransitionManager::IsLoading(GameScenes scene) const {
    for (GameScenes s : loadingScenes_)
        if (s == scene) return true;
    return false;
}

engine::Routine TransitionManager::LoadSceneAdditiveRoutine(GameScenes scene, SceneType sceneType) {
    const std::string name = SceneName(scene);
    loadingScenes_.push_back(scene);
    auto op = engine::SceneManager::LoadSceneAsync(name, engine::LoadSceneMode::Additive);
    co_await op->Wait();
    // The same scene may be loading more than once; each routine removes one entry for the one it
    // pushed, so the search finds a match.
    loadingScenes_.erase(std::find(loadingScenes_.begin(), loadingScenes_.end(), scene));
    if (!engine::SceneManager::GetSceneByName(name)) {
        // A dialog that never comes up never calls HideDialog: free its queue here, or every
        // later dialog of that queue would wait for it for ever.
        engine::Log::Error("Transition: the scene " + name + " could not be loaded");
        // Each dialog scene must free the queue it was shown from, so a new queued dialog needs a
        // case here. Scenes under default release nothing, and a failed scene is never listed.
        switch (scene) {
            case GameScenes::AvatarDialog:
            case GameScenes::SettingsDialog:
            case GameScenes::SaveFailedDialog:
            case GameScenes::ApplicationExitConfirmDialog: DialogManager::HideDialog(); break;
            case GameScenes::GetAvatarDialog:
            case GameScenes::TimeSaleDialog: OverlapDialogManager::HideDialog(); break;
            default: break;
        }
        co_return;
    }
    loadedSceneList.emplace_back(sceneType, scene);
}

engine::Routine TransitionManager::UnloadSceneRoutine(GameScenes scene, Action callback) {
    const std::string name = SceneName(scene);
    // A scene the engine does not have skips the unload, but its list entry is still removed and
    // the callback still runs.
    if (engine::SceneManager::GetSceneByName(name)) {
        auto op = engine::SceneManager::UnloadSceneAsync(name);
        co_await op->Wait();
    }
    for (auto it = loadedSceneList.begin(); it != loadedSceneList.end(); ++it) {
        if (it->second == scene) {
            loadedSceneList.erase(it);
            // Only the first matching entry goes, and the loop must stop here because erase
            // invalidates the iterator.
            break;
        }
    }
    // Runs after the list is updated, so a callback that asks Exists sees the entry gone.
    if (callback) callback();
}

engine::Routine TransitionManager::ResetSceneRoutine() {
    std::vector<engine::RoutineHandle> unloading;
    for (size_t i = loadedSceneList.size(); i-- > 0;) {
        if (loadedSceneList[i].first == SceneType::ManualUnloadOnly) continue;
        unloading.push_back(
            StartCoroutine(UnloadSceneRoutine(loadedSceneList[i].second, ActionExtensions::EmptyAction)));
        loadedSceneList.erase(loadedSceneList.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // The unloads were all started above and overlap, so waiting for them in turn takes about as
    // long as the slowest. The handle is copied into the lambda, which is checked again in later
    // frames.
    for (const auto& h : unloading)
        if (h.IsRunning()) co_await engine::WaitUntil([h] { return !h.IsRunning(); });
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::TransitionManager, engine::Behaviour)
