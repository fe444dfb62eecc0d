// Scene transitions: the boot scene's manager loads the main scene and the dialog scenes next to
// it and keeps the list of what it loaded, each with its unload rule.
//
// Every operation returns at once; the work runs in a routine of the transition manager itself,
// so it goes on after the caller's scene is gone. Content scenes are replaced at the end of the
// frame in which LoadScene was asked for, never under the code that asked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/routine.h"
#include "foundation/action_extensions.h"
#include "foundation/singleton_behaviour.h"

namespace zelvint {

// The scenes by number; each scene file is named exactly like its member.
enum class GameScenes : int32_t {
    TransitionManager = 0,
    Main = 1,
    AvatarDialog = 2,
    GetAvatarDialog = 3,
    TimeSaleDialog = 4,
    UnableWatchVideoDialog = 5,
    SettingsDialog = 6,
    SaveFailedDialog = 9,
    ApplicationExitConfirmDialog = 10,
    DebugOption = 11,
};
// The member's name, which is the scene's name; "" for a value that is no member.
std::string_view ToString(GameScenes scene);
// Every member, in order.
const std::vector<GameScenes>& AllGameScenes();

// When a loaded scene may be unloaded.
enum class SceneType : int32_t {
    Default = 0,           // by the next LoadScene (and ResetSceneRoutine), or explicitly
    ManualUnloadOnly = 1,  // only by UnloadScene
};

class TransitionManager : public SingletonBehaviour<TransitionManager> {
public:
    void Awake() override;

    // Unloads every listed Default scene and loads `scene` in their place.
    void LoadScene(GameScenes scene);
    // Adds a scene on top of what is loaded.
    void LoadSceneAdditive(GameScenes scene, SceneType sceneType);
    void UnloadScene(GameScenes scene);
    // callback runs once the scene is gone and its entry is out of the list.
    void UnloadScene(GameScenes scene, Action callback);
    bool Exists(GameScenes scene) const;
    // An additive load of scene has been asked for and has not completed yet.
    bool IsLoading(GameScenes scene) const;

    // The routines behind the operations; callers may start them on the manager directly.
    engine::Routine LoadSceneRoutine(GameScenes scene);
    engine::Routine LoadSceneAdditiveRoutine(GameScenes scene, SceneType sceneType);
    engine::Routine UnloadSceneRoutine(GameScenes scene, Action callback);
    engine::Routine ResetSceneRoutine();

    // What this manager loaded, in load order; the boot scene is never in it.
    std::vector<std::pair<SceneType, GameScenes>> loadedSceneList;

private:
    // Unloads the listed Default scenes and loads scene in their place.
    void ReplaceContent(GameScenes scene);
    engine::Routine UnloadWhenLoaded(std::string sceneName);
    int replacingFrame_ = -1;
    GameScenes replacingScene_ = GameScenes::TransitionManager;
    std::vector<GameScenes> loadingScenes_;
};

}  // namespace zelvint
