// Mixer groups: named buses with their own volume and mute, nested under a master group.
//
// A mixer is an asset ("Audio/MainMixer" → resources/Audio/MainMixer.mixer, JSON):
//   {"groups": [{"name": "BGM", "volume": 1.0}, {"name": "Voice", "parent": "Master", "mute": false}]}
// Every mixer has a "Master" group; a group without a parent hangs under it. Sources routed to a
// group are scaled by the product of the volumes of the group and all its ancestors.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/type_info.h"

namespace engine {

class AudioMixer;

class AudioMixerGroup {
public:
    static std::shared_ptr<AudioMixerGroup> Create(std::string name, std::shared_ptr<AudioMixerGroup> parent = nullptr);

    const std::string& name() const { return name_; }
    const std::shared_ptr<AudioMixerGroup>& parent() const { return parent_; }

    // Linear gain 0..1 (values above 1 amplify; negative counts as 0).
    float volume = 1.0f;
    bool mute = false;

    // Product of the volumes of this group and its ancestors; 0 when any of them is muted.
    float EffectiveVolume() const;

private:
    std::string name_;
    std::shared_ptr<AudioMixerGroup> parent_;
};

class AudioMixer {
public:
    AudioMixer();
    // Parses a mixer file; null with a reason on damaged input.
    static std::shared_ptr<AudioMixer> FromJson(std::string_view text, std::string name, std::string* error = nullptr);

    const std::string& name() const { return name_; }
    const std::shared_ptr<AudioMixerGroup>& master() const { return groups_.front(); }
    const std::vector<std::shared_ptr<AudioMixerGroup>>& groups() const { return groups_; }
    // By name ("BGM") or by path from the master ("Master/BGM"); null when absent.
    std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view nameOrPath) const;

    // Resolves "Audio/MainMixer/BGM": the mixer asset at the parent path, then its group.
    static std::shared_ptr<AudioMixerGroup> LoadGroup(const std::string& resourcePath);

private:
    std::string name_;
    std::vector<std::shared_ptr<AudioMixerGroup>> groups_;
};

// Scene fields holding a group name it by resource path: "Audio/MainMixer/BGM".
template <>
struct FieldCodec<std::shared_ptr<AudioMixerGroup>> {
    static void Read(const Json& j, std::shared_ptr<AudioMixerGroup>& v, LoadContext& ctx);
};

}  // namespace engine
