// Internal state of the engine world: scenes, per-hook lists, the destroy queue.
// Engine modules may include it; game code uses engine.h.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/engine.h"

namespace engine {

class Runtime {
public:
    static Runtime& Get();

    // Lifecycle of components and objects.
    void OnComponentAdded(Component* c);  // object active: Awake/OnEnable now
    void EnterPlay(Component* c);
    void Activate(GameObject* go);    // object became active in hierarchy
    void Deactivate(GameObject* go);  // object became inactive in hierarchy
    void SetBehaviourEnabled(Behaviour* b, bool enabled);
    void QueueDestroy(Object* o);
    void DestroyNow(Object* o);
    void FlushDestroys();
    // Destroys every root of the scene; always ends with none left.
    void DestroyRoots(Scene* s);
    void FlushStarts();

    // Hook lists.
    void AddToLists(Component* c);
    void RemoveFromLists(Component* c);
    void CallHook(Hook hook);

    // Scenes.
    Scene* CreateScene(const std::string& name);
    void UnloadSceneNow(Scene* s);
    std::vector<std::unique_ptr<Scene>> scenes;  // [0] is the persistent scene
    Scene* activeScene = nullptr;
    int nextSceneHandle = 1;

    struct PendingLoad {
        std::string name;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> op;
        int readyFrame;
        bool unload = false;
    };
    std::vector<PendingLoad> pendingLoads;
    std::vector<std::function<void(Scene*)>> sceneLoaded;
    std::vector<std::function<void(const std::string&)>> sceneUnloaded;
    void ProcessPendingLoads();

    Scene* persistent();

    bool pausePending = false;
    bool pauseValue = false;
    double fixedAccumulator = 0;
    std::vector<std::function<void()>> resetListeners;

private:
    Runtime();
    void DestroyObjectTree(GameObject* go);
    // Tears down what is still alive in a tree whose destruction stopped half-way.
    void FinishTree(GameObject* go);
    void DestroyComponent(Component* c, bool removeFromOwner);
    std::vector<Component*> lists_[kHookCount];  // by Hook
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Object>> destroyQueue_;
    bool iterating_[kHookCount] = {};
    bool listsDirty_[kHookCount] = {};
    friend class Engine;
};

}  // namespace engine
