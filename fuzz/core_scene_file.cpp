// Scene and template files: any text is loaded as the scene "Fuzz" and, the same bytes, as the
// template "Fuzz/Self" (so a file can name itself as a template), then runs a few frames with
// every component it created. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/render/render_system.h"
#include "foundation/local_cache_manager.h"

namespace {

std::filesystem::path Root() {
    static const std::filesystem::path root = [] {
        auto r = std::filesystem::temp_directory_path() / "zelvint_fuzz_scene";
        std::filesystem::remove_all(r);
        std::filesystem::create_directories(r / "Scenes");
        std::filesystem::create_directories(r / "Fuzz");
        std::filesystem::create_directories(r / "data");
        return r;
    }();
    return root;
}

void Write(const std::filesystem::path& p, const uint8_t* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

double virtualTime = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool init = [] {
        engine::Log::SetQuiet(true);
        engine::RenderSystem::SetEnabled(false);
        engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
        engine::Application::SetPersistentDataPath((Root() / "data").string());
        engine::Resources::SetRoots({Root()});
        engine::Time::SetRealtimeSource([] { return virtualTime; });
        return true;
    }();
    (void)init;

    Write(Root() / "Scenes" / "Fuzz.json", data, size);
    Write(Root() / "Fuzz" / "Self.json", data, size);
    engine::Resources::ClearCache();

    engine::SceneManager::LoadSceneImmediate("Fuzz", engine::LoadSceneMode::Single);
    if (engine::Scene* s = engine::SceneManager::GetSceneByName("Fuzz")) engine::SceneManager::SetActiveScene(s);
    // Whatever the file made also gets its lifecycle: creation, a physics step, updates, a reload.
    for (int i = 0; i < 3; ++i) {
        virtualTime += 1.0 / 60.0;
        engine::Engine::Frame(1.0f / 60.0f);
    }
    engine::Engine::ResetWorld();
    zelvint::LocalCacheManager::Clear();
    return 0;
}
