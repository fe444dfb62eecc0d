// Finding objects of loaded scenes by path in the dialog tests.
#pragma once

#include <string>

#include "engine/core/engine.h"

namespace dialogtest {

// "Root/Child/…" below a root object of the scene; nullptr when the scene or the object is not there.
inline engine::GameObject* FindIn(const std::string& scene, const std::string& path) {
    engine::Scene* s = engine::SceneManager::GetSceneByName(scene);
    if (!s) return nullptr;
    const auto slash = path.find('/');
    for (engine::GameObject* root : s->GetRootGameObjects()) {
        if (root->name() != path.substr(0, slash)) continue;
        if (slash == std::string::npos) return root;
        engine::Transform* t = root->transform()->Find(path.substr(slash + 1));
        return t ? t->gameObject() : nullptr;
    }
    return nullptr;
}

}  // namespace dialogtest
