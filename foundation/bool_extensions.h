// Bool helpers.
#pragma once

namespace zelvint {

class BoolExtensions {
public:
    static constexpr int ToInt(bool b) { return b ? 1 : 0; }
};

}  // namespace zelvint
