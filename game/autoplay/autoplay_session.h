// The game started in this process on the headless runner with the bot playing, the way
// `zelvint --headless --autoplay` runs it, for the soak test and the benchmarks that watch it
// from inside. The caller sets the data folder and the seeds first and resets the world after.
#pragma once

#include "engine/platform/platform.h"
#include "game/autoplay/autoplay_bot.h"

namespace zelvint::autoplay {

// Runs the start-up hook, loads the boot scene and runs frames until the bot is done (or
// options.frames have run). The options' own per-frame hooks run after the bot's input is given
// and after the frame, before the bot looks at it. Returns the runner's exit code.
int RunAutoplaySession(AutoplayBot& bot, engine::platform::RunOptions options);

}  // namespace zelvint::autoplay
