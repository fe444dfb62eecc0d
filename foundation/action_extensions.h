// Shared do-nothing callbacks, the defaults of every callback field and argument, so that a
// callback is never empty when it is called.
#pragma once

#include <functional>

namespace zelvint {

using Action = std::function<void()>;
using ActionFloat = std::function<void(float)>;
using ActionInt = std::function<void(int)>;
using ActionBool = std::function<void(bool)>;

struct ActionExtensions {
    // Plain callable objects rather than std::function globals: they are constant-initialised, so
    // a component built during static initialisation can already copy them into its fields.
    struct EmptyActionType {
        constexpr void operator()() const {}
    };
    struct EmptyActionFloatType {
        constexpr void operator()(float) const {}
    };
    static constexpr EmptyActionType EmptyAction{};
    static constexpr EmptyActionFloatType EmptyActionFloat{};
};

}  // namespace zelvint
