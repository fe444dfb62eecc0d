/*
 * Registers Goal and ResultFood with the engine, each with one named field.
 */
#include "game/goal.h"

#include "engine/core/reflection.h"

ENGINE_REGISTER(zelvint::Goal, engine::Behaviour, .Field("goal", &zelvint::Goal::goal))
ENGINE_REGISTER(zelvint::ResultFood, engine::Behaviour, .Field("resultPivot", &zelvint::ResultFood::resultPivot))
