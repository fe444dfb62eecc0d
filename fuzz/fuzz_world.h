// The quiet headless world a fuzz target builds objects in: its own temporary resource folder as
// the only root (nothing shipped is read), no drawing, no log output, a virtual clock.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/render/render_system.h"

namespace fuzzworld {

inline double virtualTime = 0;

// Empties and returns the target's folder (with Scenes/ and data/) and sets the world up.
inline std::filesystem::path Start(const std::string& name) {
    const auto root = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Scenes");
    std::filesystem::create_directories(root / "data");
    engine::Log::SetQuiet(true);
    engine::RenderSystem::SetEnabled(false);
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Application::SetPersistentDataPath((root / "data").string());
    engine::Resources::SetRoots({root});
    engine::Time::SetRealtimeSource([] { return virtualTime; });
    return root;
}

// Frames of dt seconds on the virtual clock.
inline void Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) {
        virtualTime += dt;
        engine::Engine::Frame(dt);
    }
}

}  // namespace fuzzworld
