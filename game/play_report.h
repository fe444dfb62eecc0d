// What a headless run reports at exit: frames run, the play state of the last main scene, and
// the deaths and goals counted over the whole run (across scene reloads).
#pragma once

#include <string>

#include "engine/core/math.h"
#include "game/game_state.h"

namespace zelvint {

class PlayReport {
public:
    static void CountDeath() { ++deaths_; }
    static void CountGoal() { ++goals_; }
    static int deaths() { return deaths_; }
    static int goals() { return goals_; }

    // Taken from the live scene when there is one, else the last values seen.
    static std::string ToJson(int frames);
    static bool Write(const std::string& path, int frames);
    // The report with "timeValidation" (the result of the last finished clock check) added when a
    // check has finished in this run.
    static std::string WithTimeValidation(std::string json);
    static void Reset();

    // The play controller keeps these current.
    static void Observe(GameState gameState, MushroomState mushroomState, engine::Vector2 centerJoint);

private:
    static inline int deaths_ = 0;
    static inline int goals_ = 0;
    static inline GameState gameState_ = GameState::None;
    static inline MushroomState mushroomState_ = MushroomState::ConnectableAll;
    static inline engine::Vector2 centerJoint_{};
};

}  // namespace zelvint
