// Scene and template files: any text is loaded as the scene "Fuzz" and, the same bytes, as the
// template "Fuzz/Self" (so a file can name itself as a template), then runs a few frames with
// every component it created. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/local_cache_manager.h"
#include "fuzz/fuzz_world.h"

namespace {

const std::filesystem::path& Root() {
    static const std::filesystem::path root = [] {
        auto r = fuzzworld::Start("zelvint_fuzz_scene");
        std::filesystem::create_directories(r / "Fuzz");
        return r;
    }();
    return root;
}

void Write(const std::filesystem::path& p, const uint8_t* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Write(Root() / "Scenes" / "Fuzz.json", data, size);
    Write(Root() / "Fuzz" / "Self.json", data, size);
    engine::Resources::ClearCache();

    engine::SceneManager::LoadSceneImmediate("Fuzz", engine::LoadSceneMode::Single);
    if (engine::Scene* s = engine::SceneManager::GetSceneByName("Fuzz")) engine::SceneManager::SetActiveScene(s);
    // Whatever the file made also gets its lifecycle: creation, a physics step, updates, a reload.
    fuzzworld::Frames(3, 1.0f / 60.0f);
    engine::Engine::ResetWorld();
    zelvint::LocalCacheManager::Clear();
    return 0;
}
