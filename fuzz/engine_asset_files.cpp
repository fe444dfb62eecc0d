// Asset files of the engine that come from the resource folder or the command line: animation
// clips and controllers (played on an object for a few frames), mixer files, WAV and OGG sounds,
// materials, HTML colour texts and headless input scripts. The first byte picks the kind.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/engine.h"
#include "engine/io/html_color.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/platform/platform.h"
#include "engine/render/material.h"
#include "engine/render/render_system.h"
#include "fuzz/fuzz_world.h"

namespace {

const std::filesystem::path& Root() {
    static const std::filesystem::path root = [] {
        auto r = fuzzworld::Start("zelvint_fuzz_assets");
        std::ofstream(r / "Scenes" / "Empty.json") << R"({"objects": []})";
        return r;
    }();
    return root;
}

// A controller (or a lone clip wrapped in one state) runs on a fresh object for a few frames.
void Play(std::shared_ptr<engine::AnimatorController> controller) {
    engine::SceneManager::LoadSceneImmediate("Empty", engine::LoadSceneMode::Single);
    engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName("Empty"));
    engine::GameObject* go = engine::GameObject::Create("Animated");
    engine::GameObject::Create("Child", go->transform());
    auto* animator = go->AddComponent<engine::Animator>();
    animator->SetController(std::move(controller));
    for (const auto& p : animator->parameters()) {
        animator->SetTrigger(p.name);
        animator->SetBool(p.name, true);
    }
    fuzzworld::Frames(4, 0.25f);
    engine::Engine::ResetWorld();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)Root();
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string why;
    switch (data[0] % 8) {
        case 0:
            if (auto clip = engine::AnimationClip::FromJson(text, "fuzz", &why)) {
                const std::string wrapped = R"({"layers": [{"states": [{"name": "S", "clip": "Clip"}]}]})";
                std::ofstream(Root() / "Clip.anim", std::ios::trunc) << text;
                engine::Resources::ClearCache();
                if (auto c = engine::AnimatorController::FromJson(wrapped, "wrap", &why)) Play(c);
            }
            break;
        case 1:
            if (auto c = engine::AnimatorController::FromJson(text, "fuzz", &why)) Play(c);
            break;
        case 2:
            if (auto m = engine::AudioMixer::FromJson(text, "fuzz", &why)) {
                for (const auto& g : m->groups()) (void)g->EffectiveVolume();
            }
            break;
        case 3:
            if (auto clip = engine::DecodeWav(text, "fuzz", &why)) (void)clip->length();
            break;
        case 4:
            if (auto clip = engine::DecodeOgg(text, "fuzz", &why)) (void)clip->length();
            break;
        case 5: {
            std::ofstream(Root() / "Material.json", std::ios::trunc) << text;
            engine::Resources::ClearCache();
            (void)engine::Resources::Load<engine::Material>("Material");
            break;
        }
        case 6: (void)engine::ParseHtmlColor(text); break;
        case 7: {
            std::vector<engine::platform::ScriptedInput> events;
            (void)engine::platform::ParseInputScript(std::string(text), events, why);
            break;
        }
    }
    return 0;
}
