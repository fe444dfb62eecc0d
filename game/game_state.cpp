/*
 * Turns the two state enums into fixed text. The views point at string literals, so they stay
 * valid for the whole run.
 */
#include "game/game_state.h"

namespace zelvint {

std::string_view ToString(GameState state) {
    switch (state) {
        case GameState::None: return "None";
        case GameState::Waiting: return "Waiting";
        case GameState::Jumping: return "Jumping";
        case GameState::Goal: return "Goal";
    }
    // A value outside the enumerators, such as a cast 7, reads as None.
    return "None";
}

std::string_view ToString(MushroomState state) {
    switch (state) {
        case MushroomState::Connecting: return "Connecting";
        case MushroomState::UnConnectable: return "UnConnectable";
        case MushroomState::Connectable: return "Connectable";
        case MushroomState::ConnectableAll: return "ConnectableAll";
    }
    // Here an out-of-range value reads as ConnectableAll.
    return "ConnectableAll";
}

}  // namespace zelvint
