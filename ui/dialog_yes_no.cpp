/*
 * Registers an empty marker component so that scene data can name it.
 */
#include "ui/dialog_yes_no.h"

#include "engine/core/reflection.h"

ENGINE_REGISTER(zelvint::DialogYesNo, engine::Behaviour)
