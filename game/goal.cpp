#include "game/goal.h"

ENGINE_REGISTER(zelvint::Goal, engine::Behaviour, .Field("goal", &zelvint::Goal::goal))
ENGINE_REGISTER(zelvint::ResultFood, engine::Behaviour, .Field("resultPivot", &zelvint::ResultFood::resultPivot))
