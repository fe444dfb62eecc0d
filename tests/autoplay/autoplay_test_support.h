// A fresh game process in miniature for bot runs: the world, the record, the storage and the tag
// cache reset, the game's real resources, a private data folder and the seeds fixed, so a run
// started here is the one `zelvint --headless --autoplay` would play.
#pragma once

#include <gtest/gtest.h>
#include "tests/support/temp_path.h"

#include <filesystem>
#include <string>

#include <unistd.h>

#include "data/game_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/player_prefs.h"
#include "engine/io/resources.h"
#include "engine/render/render_system.h"
#include "foundation/local_cache_manager.h"
#include "game/autoplay/autoplay_session.h"
#include "game/play_report.h"

namespace autoplaytest {

class AutoplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir_ = testsupport::TestTempPath("zelvint_autoplay");
        Fresh();
        engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
        engine::Log::SetQuiet(true);
        // Drawing is not needed to play; the soak switches it on for some frames itself.
        engine::RenderSystem::SetEnabled(false);
    }
    void TearDown() override {
        Clean();
        engine::RenderSystem::SetEnabled(true);
        engine::Log::SetQuiet(false);
    }

    // As at process start: nothing loaded, an empty data folder, the seeds of a --seed run.
    void Fresh(int seed = 0) {
        Clean();
        std::filesystem::create_directories(dataDir_);
        engine::Application::SetPersistentDataPath(dataDir_.string());
        engine::Random::SeedClock(seed);
        engine::Random::SeedShared(seed);
    }

    // Plays until the bot is done (or the frame cap is spent) and returns its report.
    std::string Play(zelvint::autoplay::AutoplayBot& bot, int maxFrames = 60 * 60 * 10,
                     engine::platform::RunOptions options = {}) {
        options.frames = maxFrames;
        zelvint::autoplay::RunAutoplaySession(bot, options);
        return bot.ReportJson();
    }

    std::filesystem::path dataDir_;

private:
    void Clean() {
        engine::Engine::ResetWorld();
        engine::Resources::ResetRootsToDefault();
        engine::Resources::ClearCache();
        engine::RenderSystem::DropHeadlessTarget();
        engine::Time::SetRealtimeSource(nullptr);
        engine::Time::SetTimeScale(1);
        zelvint::GameDataManager::Unload();
        zelvint::TavloStorageManager::Reset();
        engine::PlayerPrefs::Close();  // the record's backup copy lives there
        zelvint::LocalCacheManager::Clear();
        zelvint::PlayReport::Reset();
        if (!dataDir_.empty()) std::filesystem::remove_all(dataDir_);
    }
};

}  // namespace autoplaytest
