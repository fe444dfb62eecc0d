#include "game/sound.h"

#include "presentation/sound_manager.h"

namespace zelvint::GameSound {

void PlaySE(const std::string& path) {
    if (SoundManager::ExistsInstance()) SoundManager::Instance()->PlaySE(path, 0, 1.0f, 1.0f);
}

void PlaySELoop(const std::string& path) {
    if (SoundManager::ExistsInstance()) SoundManager::Instance()->PlaySELoop(path, 1.0f, 1.0f);
}

void StopSELoop(const std::string& path) {
    if (SoundManager::ExistsInstance()) SoundManager::Instance()->StopSELoop(path);
}

}  // namespace zelvint::GameSound
