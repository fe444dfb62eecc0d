// The play controller's states and the character's sticking states.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelvint {

enum class GameState : int32_t { None = 0, Waiting = 1, Jumping = 2, Goal = 3 };

enum class MushroomState : int32_t { Connecting = 0, UnConnectable = 1, Connectable = 2, ConnectableAll = 3 };

std::string_view ToString(GameState state);
std::string_view ToString(MushroomState state);

}  // namespace zelvint
