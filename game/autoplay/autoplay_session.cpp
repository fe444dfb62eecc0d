/*
 * Puts the bot's input ahead of the caller's hook before each frame and its quit check behind the
 * caller's hook afterwards, then hands control to the headless runner.
 */
#include "game/autoplay/autoplay_session.h"

#include <string>
#include <utility>

#include "engine/core/engine.h"
#include "ui/initialize_engine_settings.h"
#include "ui/transition_manager.h"

namespace zelvint::autoplay {

int RunAutoplaySession(AutoplayBot& bot, engine::platform::RunOptions options) {
    // Taken out first because the fields are overwritten below; either hook may be empty.
    auto before = std::move(options.beforeFrame);
    auto after = std::move(options.afterFrame);
    options.headless = true;
    options.beforeFrame = [&bot, before] {
        bot.BeforeFrame();
        if (before) before();
    };
    options.afterFrame = [&bot, after](int frame) {
        if (after) after(frame);
        bot.AfterFrame();
    };
    InitializeEngineSettings::Initialize();
    engine::SceneManager::LoadScene(std::string(ToString(GameScenes::TransitionManager)));
    return engine::platform::RunHeadless(options);
}

}  // namespace zelvint::autoplay
