// A fresh install inside one bench process, as `zelvint --headless --data-dir <empty>` starts it.
#pragma once

#include <filesystem>

#include "data/game_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/io/player_prefs.h"
#include "foundation/local_cache_manager.h"

namespace bench {

// Ends the world and every store the last run opened, empties the data folder and seeds both
// random sources, so each measured run starts where a new player's first start does.
inline void ResetToFreshInstall(const std::filesystem::path& data, int seed) {
    engine::Engine::ResetWorld();
    engine::Time::SetRealtimeSource(nullptr);
    zelvint::GameDataManager::Unload();
    zelvint::TavloStorageManager::Reset();
    engine::PlayerPrefs::Close();
    zelvint::LocalCacheManager::Clear();
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    engine::Random::SeedClock(seed);
    engine::Random::SeedShared(seed);
}

}  // namespace bench
