/*
 * Builds trees of volume groups from JSON and finds groups by name or path. FromJson fills a mixer
 * that already has its Master group, using FindGroup to resolve parents and catch duplicates as it
 * goes. LoadGroup splits a resource path into a mixer asset and a group path, loading the asset
 * through the loader registered at the bottom, which calls FromJson. Links run only from child to
 * parent, so EffectiveVolume walks upward to get the gain the software mixer applies.
 */
#include "engine/audio/audio_mixer.h"

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"

namespace engine {

// The parent is set here and has no setter, so a group can hang only under one that already
// exists. The child shares ownership of its parent, which keeps the whole chain alive even after
// the mixer itself is gone.
std::shared_ptr<AudioMixerGroup> AudioMixerGroup::Create(std::string name, std::shared_ptr<AudioMixerGroup> parent) {
    auto g = std::make_shared<AudioMixerGroup>();
    g->name_ = std::move(name);
    g->parent_ = std::move(parent);
    return g;
}

// A group at 0.5 under a master at 0.8 gives 0.4. A negative or non-finite volume counts as 0 and
// so silences the groups below it too; the walk covers at most 64 levels.
float AudioMixerGroup::EffectiveVolume() const {
    float v = 1.0f;
    int depth = 0;
    for (const AudioMixerGroup* g = this; g && depth < 64; g = g->parent_.get(), ++depth) {
        if (g->mute) return 0.0f;
        v *= (std::isfinite(g->volume) && g->volume > 0.0f) ? g->volume : 0.0f;
    }
    return v;
}

// Master must stay the first entry, because master() returns the front of the list.
AudioMixer::AudioMixer() { groups_.push_back(AudioMixerGroup::Create("Master")); }

std::shared_ptr<AudioMixer> AudioMixer::FromJson(std::string_view text, std::string name, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AudioMixer> {
        if (error) *error = why;
        return nullptr;
    };
    // With exceptions turned off, bad text comes back as a discarded value, which the next line
    // turns into an ordinary failure.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    auto mixer = std::make_shared<AudioMixer>();
    mixer->name_ = std::move(name);
    // A missing level or one of the wrong type is skipped, leaving the group's default in place.
    auto readLevels = [](const nlohmann::json& g, AudioMixerGroup& group) {
        if (auto v = g.find("volume"); v != g.end() && v->is_number()) group.volume = v->get<float>();
        if (auto m = g.find("mute"); m != g.end() && m->is_boolean()) group.mute = m->get<bool>();
    };
    if (auto m = j.find("master"); m != j.end() && m->is_object()) readLevels(*m, *mixer->groups_.front());
    auto groups = j.find("groups");
    if (groups == j.end()) return mixer;
    if (!groups->is_array()) return fail("\"groups\" is not a list");
    // Parents must come before their children, so a file cannot build a cycle.
    for (const auto& g : *groups) {
        if (!g.is_object() || !g.contains("name") || !g["name"].is_string()) return fail("a group without a name");
        std::string gname = g["name"].get<std::string>();
        // A slash inside a name would make the group unreachable, since FindGroup splits its
        // argument there.
        if (gname.empty() || gname.find('/') != std::string::npos) return fail("bad group name \"" + gname + "\"");
        std::shared_ptr<AudioMixerGroup> parent = mixer->master();
        if (auto p = g.find("parent"); p != g.end()) {
            if (!p->is_string()) return fail("group \"" + gname + "\": parent is not a name");
            // Searches only the groups added so far, which is what enforces the order.
            parent = mixer->FindGroup(p->get<std::string>());
            if (!parent)
                return fail("group \"" + gname + "\": parent \"" + p->get<std::string>() +
                            "\" is not defined before it");
        }
        // Master already exists, so an entry with its name only adjusts its levels, and these win
        // over the "master" object read earlier.
        if (gname == "Master") {
            readLevels(g, *mixer->groups_.front());
            continue;
        }
        if (mixer->FindGroup(gname)) return fail("group \"" + gname + "\" defined twice");
        auto group = AudioMixerGroup::Create(gname, parent);
        readLevels(g, *group);
        mixer->groups_.push_back(std::move(group));
    }
    return mixer;
}

// Matches the last segment first, then compares the earlier ones with the parents. For
// "Master/Voice/Radio" it finds Radio, then checks that its parent is Voice and the next one up is
// Master. The check ends when the segments run out, so a partial path such as "Voice/Radio"
// matches as well.
std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(std::string_view nameOrPath) const {
    auto slash = nameOrPath.rfind('/');
    std::string_view leaf = slash == std::string_view::npos ? nameOrPath : nameOrPath.substr(slash + 1);
    for (const auto& g : groups_) {
        if (g->name() != leaf) continue;
        if (slash == std::string_view::npos) return g;
        // Check the path upward.
        std::string_view rest = nameOrPath.substr(0, slash);
        const AudioMixerGroup* a = g->parent().get();
        bool ok = true;
        while (!rest.empty()) {
            auto s = rest.rfind('/');
            std::string_view seg = s == std::string_view::npos ? rest : rest.substr(s + 1);
            if (!a || a->name() != seg) {
                ok = false;
                break;
            }
            a = a->parent().get();
            rest = s == std::string_view::npos ? std::string_view{} : rest.substr(0, s);
        }
        if (ok) return g;
    }
    return nullptr;
}

// For "Audio/MainMixer/Voice/Radio" it tries "Audio/MainMixer/Voice" as a mixer, then
// "Audio/MainMixer", and looks up "Voice/Radio" there. The first mixer that loads decides the
// result, even if that is null. A path that names a mixer itself gives its master group.
std::shared_ptr<AudioMixerGroup> AudioMixer::LoadGroup(const std::string& resourcePath) {
    // Try the longest prefix that names a mixer; the rest is the group path.
    for (auto cut = resourcePath.rfind('/'); cut != std::string::npos && cut > 0;
         cut = resourcePath.rfind('/', cut - 1)) {
        if (auto mixer = Resources::Load<AudioMixer>(resourcePath.substr(0, cut)))
            return mixer->FindGroup(resourcePath.substr(cut + 1));
        if (cut == 0) break;
    }
    if (auto mixer = Resources::Load<AudioMixer>(resourcePath)) return mixer->master();
    return nullptr;
}

namespace {
// The constant exists for its initializer, which registers the loader during static
// initialization, before main asks for an asset.
const bool kMixerLoader = [] {
    Resources::RegisterLoader<AudioMixer>(
        {".mixer"}, [](const std::filesystem::path& f, const std::string& p) -> std::shared_ptr<AudioMixer> {
            auto bytes = ReadFileBytes(f);
            if (!bytes) {
                Log::Error("AudioMixer: cannot read " + f.string());
                return nullptr;
            }
            std::string why;
            auto m = AudioMixer::FromJson(*bytes, f.stem().string(), &why);
            if (!m) Log::Error("AudioMixer: " + p + ": " + why);
            return m;
        });
    return true;
}();
}  // namespace

void FieldCodec<std::shared_ptr<AudioMixerGroup>>::Read(const Json& j, std::shared_ptr<AudioMixerGroup>& v,
                                                        LoadContext&) {
    // Null or an empty string means no group, so the source plays without group scaling.
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) throw FieldError("expected a mixer group path");
    v = AudioMixer::LoadGroup(j.get<std::string>());
    // By now v is already null, so a failed read does not keep the earlier group.
    if (!v) throw FieldError("no mixer group at \"" + j.get<std::string>() + "\"");
}

}  // namespace engine
