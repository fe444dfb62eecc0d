// Uniform random choice over arrays (std::array, std::vector, C arrays, spans).
#pragma once

#include <iterator>
#include <ranges>
#include <type_traits>

#include "foundation/list_extensions.h"
#include "foundation/random.h"

namespace zelvint {

class ArrayExtensions {
public:
    // Element rand.Next(length). An empty array is logged and gives a default element.
    template <std::ranges::random_access_range A>
    static auto RandomChoose(const A& array, engine::Random& rand) {
        using T = std::remove_cvref_t<std::ranges::range_value_t<A>>;
        const auto size = static_cast<int>(std::ranges::size(array));
        if (size <= 0) {
            list_detail::ReportEmpty("ArrayExtensions.RandomChoose");
            return T{};
        }
        return T(std::ranges::begin(array)[rand.Next(size)]);
    }
    // From the process-wide generator.
    template <std::ranges::random_access_range A>
    static auto RandomChoose(const A& array) {
        return RandomChoose(array, engine::Random::Shared());
    }
};

}  // namespace zelvint
