// Scenes and templates from JSON files, and the scene manager.
//
// A scene is resources/Scenes/<Name>.json; a template is any JSON file under the resource folder
// loaded by its resource path without extension ("GimmickGroups/gg_001"). Both describe an object
// tree:
//
//   { "objects": [ {                       // a scene: a list of roots; a template: "root": {…}
//       "name": "Canvas", "active": true, "layer": 5, "tag": "Untagged",
//       "transform": {"position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1]},
//       "rectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
//                         "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
//       "components": [ {"type": "Button", "enabled": true, "fields": {"interactable": true}} ],
//       "children": [ … ],
//       // or, for an instance of another template (fields override the instance root's components):
//       "template": "GimmickGroups/gg_001"
//   } ] }
//
// References inside a file are paths from the file's root ("Canvas/HomeButton",
// "Bones/bone_kinoko_2#Rigidbody2D"); assets are resource paths. Loading errors name the file, the
// object path and the field, are logged, and never stop the rest of the file from loading.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/type_info.h"

namespace engine {

class Scene {
public:
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    int handle() const { return handle_; }
    int rootCount() const { return static_cast<int>(roots_.size()); }
    std::vector<GameObject*> GetRootGameObjects() const;

private:
    friend class Runtime;
    friend class SceneManager;
    friend class SceneLoader;
    friend class GameObject;
    friend class Transform;
    friend void DontDestroyOnLoad(GameObject*);
    friend std::vector<GameObject*> AllRootObjects();
    std::string name_;
    int handle_ = 0;
    bool loaded_ = false;
    bool unloading_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

// A load or unload in progress. Completes on a later frame; then `completed` runs.
class AsyncOperation {
public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : 0.0f; }
    // Runs when the operation completes (at once if it already has).
    void OnCompleted(std::function<void()> fn);
    // Lets a routine wait for it: co_await op->Wait();
    WaitAwaiter Wait() const;

private:
    friend class SceneManager;
    friend class Runtime;
    void Complete();
    bool done_ = false;
    std::vector<std::function<void()>> completed_;
};

enum class LoadSceneMode { Single = 0, Additive = 1 };

class SceneManager {
public:
    // Synchronous: the scene's objects are created at the end of the current frame (Single mode
    // unloads every other scene but the persistent one then).
    static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    // Loads now, inside the call (tools and tests).
    static Scene* LoadSceneImmediate(const std::string& name, LoadSceneMode mode = LoadSceneMode::Additive);
    // Completes on a later frame.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                          LoadSceneMode mode = LoadSceneMode::Additive);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);
    // Unloads now (OnDisable/OnDestroy run inside the call). False when no such scene is loaded.
    static bool UnloadScene(const std::string& name);

    static Scene* GetActiveScene();
    // Fails (false) until the scene has loaded.
    static bool SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(const std::string& name);
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    // The scene that DontDestroyOnLoad moves objects into.
    static Scene* persistentScene();

    // Called after a scene has loaded / before one unloads.
    static void AddSceneLoadedListener(std::function<void(Scene*)> fn);
    static void AddSceneUnloadedListener(std::function<void(const std::string&)> fn);
};

// A template asset: the parsed file, instantiated on demand.
class Prefab {
public:
    const std::string& path() const { return path_; }
    const Json& json() const { return *json_; }
    // The root object's name in the file.
    std::string rootName() const;

    static std::shared_ptr<Prefab> FromJson(std::string path, Json j);
    std::shared_ptr<const Json> json_ptr() const { return json_; }

private:
    std::string path_;
    std::shared_ptr<Json> json_;
};

// Creates an instance of a template under parent (or as a root of the active scene). The local
// pose of the file is kept relative to the parent. Returns null (error logged) on a broken file.
GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& prefab, Vector3 position, float zDegrees, Transform* parent = nullptr);
// Copies an object that was loaded from a file (re-created from its file data).
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);

// Builds an object tree from JSON (the loader behind scenes and templates).
class SceneLoader {
public:
    // Loads a scene file's objects into the scene. Returns false when the file is missing or
    // not a scene; errors inside it are logged and skipped.
    static bool LoadInto(Scene* scene, const std::string& sceneName);
    static GameObject* InstantiateJson(const std::shared_ptr<const Json>& root, const std::string& file,
                                       Transform* parent, Scene* scene);
    // The file data an object was loaded from (null for objects made at run time).
    static std::shared_ptr<const Json> SourceOf(const GameObject& go);

private:
    struct Impl;
};

}  // namespace engine
