// Marks a dialog's yes/no button pair in the scene data; it has no behaviour of its own.
#pragma once

#include "engine/core/object.h"

namespace zelvint {

class DialogYesNo : public engine::Behaviour {};

}  // namespace zelvint
