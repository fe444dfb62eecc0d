#include "game/sound.h"

#include <map>

#include "presentation/sound_manager.h"

namespace zelvint::GameSound {
namespace {
std::map<std::string, int>& Holders() {
    static std::map<std::string, int> holders;
    return holders;
}
}  // namespace

void PlaySE(const std::string& path) {
    if (SoundManager::ExistsInstance()) SoundManager::Instance()->PlaySE(path, 0, 1.0f, 1.0f);
}

void PlaySELoop(const std::string& path) {
    if (SoundManager::ExistsInstance()) SoundManager::Instance()->PlaySELoop(path, 1.0f, 1.0f);
}

void StopSELoop(const std::string& path) {
    if (SoundManager::ExistsInstance()) SoundManager::Instance()->StopSELoop(path);
}

void HoldSELoop(const std::string& path) {
    ++Holders()[path];
    // Asked every time: a loop already playing under the key is kept as it is, and one that
    // something else stopped meanwhile starts again.
    PlaySELoop(path);
}

void ReleaseSELoop(const std::string& path) {
    auto it = Holders().find(path);
    if (it == Holders().end()) return;
    if (--it->second > 0) return;
    Holders().erase(it);
    StopSELoop(path);
}

int SELoopHolders(const std::string& path) {
    auto it = Holders().find(path);
    return it == Holders().end() ? 0 : it->second;
}

}  // namespace zelvint::GameSound
