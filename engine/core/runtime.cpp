/*
 * Holds the live scenes and moves objects and components through their lives, from activation by
 * way of hooks to teardown and freeing. Activation wakes and enables components and queues their
 * Start, which FlushStarts runs later. CallHook then walks one list per hook, skipping whatever
 * has not started or is switched off. Destruction can be queued or immediate; both end in
 * DestroyNow, which runs the teardown hooks before it frees memory. Hooks may create, disable or
 * destroy things at nearly every step, so the loops go by index and recheck flags and Refs after
 * calling out.
 */
#include "engine/core/internal/runtime.h"

#include <algorithm>
#include <exception>
#include <typeinfo>

#include "engine/core/type_info.h"
#include "engine/io/log.h"

namespace engine {
namespace {

// A teardown hook (OnDisable, OnDestroy) that throws must not stop the rest of the teardown: the
// other components' hooks (the record's save among them) still run, and the tree is still freed.
template <class Hook>
void RunTeardownHook(Component* c, const char* hook, Hook&& run) {
    const char* why = nullptr;
    std::string what;
    try {
        run();
        return;
    } catch (const std::exception& e) {
        // The exception object may be gone once its handler ends, so the text is copied and why
        // points into the copy.
        what = e.what();
        why = what.c_str();
    } catch (...) {
        why = "an exception of an unknown type";
    }
    // typeid on the dereferenced pointer gives the run-time class, so the log names the derived
    // component; an unregistered type yields null and the general wording.
    const TypeInfo* info = TypeInfoFor(typeid(*c));
    Log::Error(std::string(hook) + " of " + (info ? info->name : std::string("a component")) + " on \"" + c->name() +
               "\" failed (" + why + "); the teardown goes on.");
}

}  // namespace

Runtime& Runtime::Get() {
    static Runtime* rt = new Runtime();  // lives for the process; never destroyed at exit
    return *rt;
}

// The persistent scene takes index 0 and stays there; persistent() and the index arithmetic in
// SceneManager rely on it. It counts as loaded from the start, so objects instantiated into it can
// become active at once.
Runtime::Runtime() {
    auto s = std::make_unique<Scene>();
    s->name_ = "DontDestroyOnLoad";
    s->handle_ = -1;
    s->loaded_ = true;
    scenes.push_back(std::move(s));
}

Scene* Runtime::persistent() { return scenes.front().get(); }

// ---- Hook lists -----------------------------------------------------------------------------
void Runtime::AddToLists(Component* c) {
    for (int k = 0; k < kHookCount; ++k) {
        // One bit per hook: hooks_ of binary 101 puts the component in lists 0 and 2. The index is
        // kept in slot_ so that removal needs no search.
        if (c->hooks_ & (1u << k)) {
            c->slot_[k] = static_cast<int>(lists_[k].size());
            lists_[k].push_back(c);
        }
    }
}

void Runtime::RemoveFromLists(Component* c) {
    for (int k = 0; k < kHookCount; ++k) {
        int s = c->slot_[k];
        // The entry is set to null, not erased, because CallHook may be walking this list and the
        // other components' slot_ values must stay right. CallHook closes the gaps afterwards.
        // Checking that the slot still holds c turns a repeated removal into a mere reset.
        if (s >= 0 && s < static_cast<int>(lists_[k].size()) && lists_[k][s] == c) {
            lists_[k][s] = nullptr;
            listsDirty_[k] = true;
        }
        c->slot_[k] = -1;
    }
}

void Runtime::CallHook(Hook hook) {
    const int k = static_cast<int>(hook);
    auto& list = lists_[k];
    iterating_[k] = true;
    // The length is fixed up front: a component added by a hook during this pass gets its first
    // call in the next one. Access stays by index because such an addition can reallocate the
    // vector.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // A null entry was removed, possibly moments ago by an earlier hook in this pass. The
        // started_ test keeps Update and its siblings from running before Start.
        if (!c || !c->activeAndEnabled_ || !c->started_) continue;
        auto* b = static_cast<Behaviour*>(c);
        switch (hook) {
            case Hook::Update: b->Update(); break;
            case Hook::FixedUpdate: b->FixedUpdate(); break;
            case Hook::LateUpdate: b->LateUpdate(); break;
            case Hook::OnGUI: b->OnGUI(); break;
        }
    }
    iterating_[k] = false;
    if (listsDirty_[k]) {
        // Compaction keeps the order and renews the slots: [A, null, B] becomes [A, B], with B's
        // slot going from 2 to 1.
        size_t w = 0;
        for (size_t r = 0; r < list.size(); ++r) {
            if (!list[r]) continue;
            list[r]->slot_[k] = static_cast<int>(w);
            list[w++] = list[r];
        }
        list.resize(w);
        listsDirty_[k] = false;
    }
}

// ---- Lifecycle ------------------------------------------------------------------------------
// Brings one component of an active object into play: Awake once, then, if enabled, the engine
// activation, OnEnable and a pending Start. Hooks may destroy it or deactivate its object.
void Runtime::EnterPlay(Component* c) {
    GameObject* go = c->gameObject_;
    // Tells after each hook whether c still exists; it must be tested before c or its object is
    // touched again.
    Ref<Component> keep(c);
    // Plain components have no enabled flag to consult here and get neither Awake nor Start, just
    // the engine activation.
    if (!c->isBehaviour()) {
        c->awakened_ = true;
        c->activeAndEnabled_ = true;
        c->everEnabled_ = true;
        c->OnEngineActivate();
        return;
    }
    auto* b = static_cast<Behaviour*>(c);
    if (!b->awakened_) {
        b->awakened_ = true;
        b->Awake();
        // If Awake switched the object off, awakened_ stays set, so the next activation goes on
        // from OnEnable without a second Awake.
        if (!keep || !go->activeInHierarchy_) return;
    }
    // A disabled behaviour has had its Awake by now; OnEnable and Start wait for
    // SetBehaviourEnabled.
    if (!b->enabled_) return;
    // Set before OnEnable, so that a hook which deactivates its own object is seen as active by
    // Deactivate and gets the matching OnDisable.
    b->activeAndEnabled_ = true;
    b->everEnabled_ = true;
    b->OnEngineActivate();
    b->OnEnable();
    // startPending_ keeps a behaviour that is toggled several times before its Start from being
    // queued twice.
    if (keep && !b->started_ && !b->startPending_) {
        b->startPending_ = true;
        pendingStart_.push_back(b);
    }
}

void Runtime::OnComponentAdded(Component* c) {
    // Joins the lists even on an inactive object; the flags tested in CallHook hold the calls back
    // until it is in play.
    AddToLists(c);
    if (c->gameObject_->activeInHierarchy_) EnterPlay(c);
}

void Runtime::Activate(GameObject* go) {
    if (go->destroying_) return;
    Ref<GameObject> keep(go);
    // Set before the components are visited, because EnterPlay gives up after Awake when it finds
    // this false.
    go->activeInHierarchy_ = true;
    // Index loops: hooks may add components or children.
    for (size_t i = 0; i < go->components_.size(); ++i) {
        if (!keep || !go->activeInHierarchy_) return;
        Component* c = go->components_[i].get();
        // A component added by a hook during this loop has already entered play through
        // OnComponentAdded, and is skipped when the index reaches it.
        if (!c->activeAndEnabled_) EnterPlay(c);
    }
    for (size_t i = 0; i < go->children_.size(); ++i) {
        if (!keep || !go->activeInHierarchy_) return;
        GameObject* ch = go->children_[i].get();
        // A child switched off by itself stays inactive together with its whole subtree.
        if (ch->activeSelf_ && !ch->activeInHierarchy_) Activate(ch);
    }
}

void Runtime::Deactivate(GameObject* go) {
    Ref<GameObject> keep(go);
    go->activeInHierarchy_ = false;
    for (size_t i = 0; i < go->components_.size(); ++i) {
        if (!keep) return;
        Component* c = go->components_[i].get();
        // Comes before the activity test because a disabled behaviour can still own routines:
        // SetBehaviourEnabled does not stop them itself.
        if (c->isBehaviour()) RoutineScheduler::StopAllOf(static_cast<Behaviour*>(c));
        if (!c->activeAndEnabled_) continue;
        // Cleared before the hook, so a nested deactivation or destruction does not call OnDisable
        // a second time.
        c->activeAndEnabled_ = false;
        if (c->isBehaviour()) {
            auto* b = static_cast<Behaviour*>(c);
            RunTeardownHook(b, "OnDisable", [b] { b->OnDisable(); });
        }
        c->OnEngineDeactivate();
    }
    for (size_t i = 0; i < go->children_.size(); ++i) {
        if (!keep) return;
        GameObject* ch = go->children_[i].get();
        if (ch->activeInHierarchy_) Deactivate(ch);
    }
}

void Runtime::SetBehaviourEnabled(Behaviour* b, bool enabled) {
    if (b->enabled_ == enabled) return;
    b->enabled_ = enabled;
    GameObject* go = b->gameObject_;
    // On an inactive or dying object the flag alone changes; EnterPlay reads it when the object is
    // next activated.
    if (!go || !go->activeInHierarchy_ || go->destroying_) return;
    if (enabled) {
        // Activation wakes disabled behaviours too, so this applies when, say, a sibling's Awake
        // enables one that Activate has not reached yet. Activate then finds it active and passes
        // over it.
        if (!b->awakened_) {
            b->awakened_ = true;
            b->Awake();
        }
        b->activeAndEnabled_ = true;
        b->everEnabled_ = true;
        b->OnEngineActivate();
        b->OnEnable();
        if (!b->started_ && !b->startPending_) {
            b->startPending_ = true;
            pendingStart_.push_back(b);
        }
    } else {
        b->activeAndEnabled_ = false;
        b->OnDisable();
        b->OnEngineDeactivate();
    }
}

void Runtime::FlushStarts() {
    // Starts may create components that need starting too: loop until none is left.
    while (!pendingStart_.empty()) {
        std::vector<Ref<Component>> batch;
        // Swapping leaves pendingStart_ free for whatever the Start calls queue, while this batch
        // is walked undisturbed.
        batch.swap(pendingStart_);
        bool progressed = false;
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c) continue;
            if (c->started_) {
                c->startPending_ = false;
                continue;
            }
            if (!c->activeAndEnabled_) {
                pendingStart_.push_back(r);  // starts when it is next enabled and active
                continue;
            }
            // Set before the call, so a behaviour that disables and enables itself inside Start is
            // not queued again.
            c->started_ = true;
            c->startPending_ = false;
            static_cast<Behaviour*>(c)->Start();
            progressed = true;
        }
        // Inactive components go back in the queue on each pass. With one of them as the sole
        // entry, the queue never empties, and this break is what ends the loop.
        if (!progressed) break;
    }
}

// ---- Destruction ------------------------------------------------------------------------------
void Runtime::QueueDestroy(Object* o) {
    if (!o || !o->IsAlive()) return;
    destroyQueue_.emplace_back(o);
}

void Runtime::FlushDestroys() {
    // Teardown hooks may queue further destructions, which the next round picks up.
    while (!destroyQueue_.empty()) {
        std::vector<Ref<Object>> q;
        q.swap(destroyQueue_);
        for (auto& r : q)
            if (Object* o = r.get()) DestroyNow(o);
    }
}

void Runtime::DestroyComponent(Component* c, bool removeFromOwner) {
    GameObject* go = c->gameObject_;
    if (c->isBehaviour()) {
        auto* b = static_cast<Behaviour*>(c);
        RoutineScheduler::StopAllOf(b);
        if (b->activeAndEnabled_) {
            b->activeAndEnabled_ = false;
            RunTeardownHook(b, "OnDisable", [b] { b->OnDisable(); });
            b->OnEngineDeactivate();
        }
        // A behaviour that was never enabled gets no OnDestroy, for instance one on an object that
        // was loaded inactive and never switched on.
        if (b->everEnabled_) RunTeardownHook(b, "OnDestroy", [b] { b->OnDestroy(); });
    } else if (c->activeAndEnabled_) {
        c->activeAndEnabled_ = false;
        c->OnEngineDeactivate();
    }
    RemoveFromLists(c);
    c->OnEngineDestroy();
    c->MarkDead();
    // Has to be last, as the erase frees c. Whole-object teardown passes false: the components
    // then stay in the list its loop is indexing, and go when the object is freed.
    if (removeFromOwner && go) {
        auto& list = go->components_;
        auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
        if (it != list.end()) list.erase(it);  // frees the component
    }
}

void Runtime::DestroyObjectTree(GameObject* go) {
    if (go->destroying_) return;
    // Hooks first, on the whole tree: OnDisable while it is still intact, then OnDestroy.
    if (go->activeInHierarchy_) Deactivate(go);
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->destroying_ = true;
        order.push_back(g);
        // Children are pushed in reverse so that they pop in list order. For R with children A and
        // B, and C under A, the order is R, A, C, B.
        for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it) stack.push_back(it->get());
    }
    // The whole tree is marked destroying_ by now, so a hook that activates or destroys one of
    // these objects is turned away and the raw pointers in order stay good.
    for (GameObject* g : order) {
        for (size_t i = 0; i < g->components_.size(); ++i) DestroyComponent(g->components_[i].get(), false);
        g->MarkDead();
    }
}

// DestroyNow returns at once for an object marked destroying_, so the leftovers are handled here:
// components still alive are destroyed, those already done are skipped.
void Runtime::FinishTree(GameObject* go) {
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->destroying_ = true;
        for (size_t i = 0; i < g->components_.size(); ++i)
            if (g->components_[i]->IsAlive()) DestroyComponent(g->components_[i].get(), false);
        g->MarkDead();
        for (auto& child : g->children_) stack.push_back(child.get());
    }
}

void Runtime::DestroyNow(Object* o) {
    if (!o || !o->IsAlive()) return;
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        // A teardown further up the call stack is already at work on this object and will free it.
        if (go->destroying_) return;
        DestroyObjectTree(go);
        // Free it: take it out of its owner.
        std::vector<std::unique_ptr<GameObject>>* list = nullptr;
        if (go->parent_)
            list = &go->parent_->children_;
        else if (go->scene_)
            list = &go->scene_->roots_;
        if (list) {
            auto it = std::find_if(list->begin(), list->end(), [go](const auto& p) { return p.get() == go; });
            if (it != list->end()) {
                // Ownership is taken out first, so the list is whole again before the destructor
                // runs at the end of this block.
                std::unique_ptr<GameObject> dead = std::move(*it);
                list->erase(it);
            }
        }
        return;
    }
    auto* c = dynamic_cast<Component*>(o);
    if (!c) return;
    if (dynamic_cast<Transform*>(c)) {
        Log::Error("Destroy: a transform cannot be destroyed; destroy its object instead");
        return;
    }
    DestroyComponent(c, true);
}

void Runtime::DestroyRoots(Scene* s) {
    auto& roots = s->roots_;
    // Back to front, as the tree was built. A root that is still there after its destruction
    // (its teardown left early) is taken out all the same: the loop must always end.
    while (!roots.empty()) {
        GameObject* root = roots.back().get();
        DestroyNow(root);
        // Compares addresses without reading root, which a normal teardown has freed.
        if (!roots.empty() && roots.back().get() == root) {
            Log::Error("Destroy: the object \"" + root->name() + "\" outlived its teardown; it is finished now.");
            FinishTree(root);
            std::unique_ptr<GameObject> dead = std::move(roots.back());
            roots.pop_back();
        }
    }
}

// ---- Scenes -------------------------------------------------------------------------------
Scene* Runtime::CreateScene(const std::string& name) {
    auto s = std::make_unique<Scene>();
    s->name_ = name;
    s->handle_ = nextSceneHandle++;
    // The scene lives on the heap, so this pointer stays good when the vector of scenes grows.
    Scene* raw = s.get();
    scenes.push_back(std::move(s));
    return raw;
}

void Runtime::UnloadSceneNow(Scene* s) {
    if (!s || s == persistent()) return;
    s->unloading_ = true;
    // Copied because the scene is freed before the listeners are told its name.
    std::string name = s->name_;
    DestroyRoots(s);
    s->loaded_ = false;
    auto it = std::find_if(scenes.begin(), scenes.end(), [s](const auto& p) { return p.get() == s; });
    if (activeScene == s) activeScene = nullptr;
    if (it != scenes.end()) scenes.erase(it);
    // The first loaded scene in list order takes over; if the persistent scene alone is left,
    // there is no active scene.
    if (!activeScene) {
        for (auto& sc : scenes)
            if (sc.get() != persistent() && sc->loaded_) {
                activeScene = sc.get();
                break;
            }
    }
    // Walks a copy, so a listener may register another one during the call.
    for (auto& fn : std::vector<std::function<void(const std::string&)>>(sceneUnloaded)) fn(name);
}

}  // namespace engine
