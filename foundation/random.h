// The generator lives in the engine (the particle system needs it too); game code may include
// either header.
#pragma once

#include "engine/core/random.h"
