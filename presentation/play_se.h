// Effects placed on scene objects and timelines: PlaySE plays its list each time it is enabled,
// each entry after its own delay of game time; a timeline's PlaySE clip plays its effect when the
// clock reaches it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/timeline.h"
#include "engine/core/object.h"
#include "presentation/sound_manager.h"

namespace zelvint {

class PlaySE : public engine::Behaviour {
public:
    std::vector<SEInfo> seInfoArray;
    // Set when the component goes: pending plays then do nothing. Disabling does not cancel them.
    bool isDestroyed = false;

    void OnEnable() override;
    void OnDestroy() override;
};

class PlaySEPlayableBehaviour : public engine::PlayableBehaviour {
public:
    std::string playSEFilename;
    void OnBehaviourPlay() override;
};

class PlaySEPlayableAsset : public engine::PlayableAsset {
public:
    std::string playSEFilename;
    std::unique_ptr<engine::PlayableBehaviour> CreatePlayable(engine::GameObject* owner) override;
};

}  // namespace zelvint
