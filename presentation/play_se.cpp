/*
 * Plays effects from scene objects and timelines. PlaySE starts one delayed call per list entry
 * and goes to the sound manager directly with the entry's own path and cap, while the timeline
 * clip hands its file name to SoundHooks, which adds the folder.
 */
#include "presentation/play_se.h"

#include "engine/core/reflection.h"
#include "foundation/behaviour_extensions.h"
#include "presentation/event_receivers.h"

namespace zelvint {

void PlaySE::OnEnable() {
    for (const SEInfo& info : seInfoArray) {
        // Disabling the component leaves its routines running; deactivating its object ends them.
        engine::Ref<PlaySE> self = this;
        // Path and cap are copied into the call, because info refers into seInfoArray, which may
        // have changed when the delay ends.
        const std::string path = info.Filename();
        const int maxCount = info.MaxCount();
        BehaviourExtensions::CallWaitForSeconds(this, info.Delay(), [self, path, maxCount] {
            if (!self || self->isDestroyed || !SoundManager::ExistsInstance()) return;
            SoundManager::Instance()->PlaySE(path, maxCount, 1.0f, 1.0f);
        });
    }
}

void PlaySE::OnDestroy() { isDestroyed = true; }

void PlaySEPlayableBehaviour::OnBehaviourPlay() { SoundHooks::PlaySE(playSEFilename); }

std::unique_ptr<engine::PlayableBehaviour> PlaySEPlayableAsset::CreatePlayable(engine::GameObject*) {
    auto b = std::make_unique<PlaySEPlayableBehaviour>();
    b->playSEFilename = playSEFilename;
    return b;
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::PlaySE, engine::Behaviour, .Field("seInfoArray", &zelvint::PlaySE::seInfoArray))

ENGINE_REGISTER_STRUCT(zelvint::PlaySEPlayableAsset,
                       .Field("playSEFilename", &zelvint::PlaySEPlayableAsset::playSEFilename))
ENGINE_REGISTER_PLAYABLE_ASSET(zelvint::PlaySEPlayableAsset)
