// Helpers over lists, including the game's random choices: uniform (RandomChoose) and weighted
// by the `ratio` of master-data rows (RandomChooseRatio).
//
// Weighted operations take lists of rows that have a float `ratio` (ChooseData and its
// subclasses), held by value or through a pointer (std::shared_ptr<const AvatarData>, raw
// pointers). A null pointer in the list weighs 0.
#pragma once

#include <concepts>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/random.h"

namespace zelvint {

namespace list_detail {
void ReportEmpty(std::string_view operation);

template <class E>
concept HasRatio = requires(const E& e) {
    { e.ratio } -> std::convertible_to<float>;
};
template <class E>
concept PointsToRatio = requires(const E& e) {
    { e->ratio } -> std::convertible_to<float>;
    { e == nullptr } -> std::convertible_to<bool>;
};
template <class E>
concept Weighted = HasRatio<E> || PointsToRatio<E>;

template <Weighted E>
float WeightOf(const E& e) {
    if constexpr (HasRatio<E>)
        return static_cast<float>(e.ratio);
    else
        return e == nullptr ? 0.0f : static_cast<float>(e->ratio);
}

// The index chosen by weight, or -1 (empty list, or every weight 0).
template <Weighted E>
std::ptrdiff_t ChooseIndex(const std::vector<E>& items, engine::Random& rand) {
    float total = 0.0f;
    for (const E& e : items) total += WeightOf(e);
    const float threshold = total * static_cast<float>(rand.NextDouble());
    float sum = 0.0f;
    for (size_t i = 0; i < items.size(); ++i) {
        sum += WeightOf(items[i]);
        if (sum > threshold) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}
}  // namespace list_detail

class ListExtensions {
public:
    // Element 0 / the last element. An empty list is the caller's mistake: logged, and a
    // default-constructed element comes back.
    template <class T>
    static T Front(const std::vector<T>& list) {
        if (list.empty()) return Fallback<T>("ListExtensions.Front");
        return list.front();
    }
    template <class T>
    static T Back(const std::vector<T>& list) {
        if (list.empty()) return Fallback<T>("ListExtensions.Back");
        return list.back();
    }
    template <class T>
    static bool Empty(const std::vector<T>& list) {
        return list.empty();
    }

    // In place (Fisher–Yates from the back); returns the same list.
    template <class T>
    static std::vector<T>& Shuffle(std::vector<T>& list, engine::Random& rand) {
        int n = static_cast<int>(list.size());
        while (n > 1) {
            const int k = rand.Next(n);
            --n;
            std::swap(list[static_cast<size_t>(k)], list[static_cast<size_t>(n)]);
        }
        return list;
    }
    template <class T>
    static std::vector<T>& Shuffle(std::vector<T>& list) {
        engine::Random rand;
        return Shuffle(list, rand);
    }

    // Element rand.Next(count), each with equal chance. Without a generator a fresh clock-seeded
    // one is used; with a seed, the same seed always gives the same element.
    template <class T>
    static T RandomChoose(const std::vector<T>& list, engine::Random& rand) {
        if (list.empty()) return Fallback<T>("ListExtensions.RandomChoose");
        return list[static_cast<size_t>(rand.Next(static_cast<int>(list.size())))];
    }
    template <class T>
    static T RandomChoose(const std::vector<T>& list, int seed) {
        engine::Random rand(seed);
        return RandomChoose(list, rand);
    }
    template <class T>
    static T RandomChoose(const std::vector<T>& list) {
        engine::Random rand;
        return RandomChoose(list, rand);
    }

    // One element chosen by weight: an element's chance is its ratio over the total, and one of
    // weight 0 never comes. "Nothing" (an empty list, or all weights 0) is a null pointer: the
    // element itself for lists of pointers, a pointer into the list for lists of rows by value.
    template <list_detail::Weighted T>
    static auto RandomChooseRatio(const std::vector<T>& items, engine::Random& rand) {
        const std::ptrdiff_t i = list_detail::ChooseIndex(items, rand);
        if constexpr (list_detail::PointsToRatio<T>) {
            return i < 0 ? T{} : items[static_cast<size_t>(i)];
        } else {
            return i < 0 ? static_cast<const T*>(nullptr) : &items[static_cast<size_t>(i)];
        }
    }
    template <list_detail::Weighted T>
    static auto RandomChooseRatio(const std::vector<T>& items) {
        engine::Random rand;
        return RandomChooseRatio(items, rand);
    }

    // `count` elements chosen by weight without repetition, in the order chosen. A list of fewer
    // than `count` elements comes back unchanged (not shuffled). Picks stop early when only
    // elements of weight 0 are left.
    template <list_detail::Weighted T>
    static std::vector<T> RandomChooseRatio(const std::vector<T>& list, int count, engine::Random& rand) {
        if (static_cast<long long>(list.size()) < count) return list;
        std::vector<T> copy = list;
        std::vector<T> result;
        result.reserve(static_cast<size_t>(count > 0 ? count : 0));
        for (int n = 0; n < count; ++n) {
            const std::ptrdiff_t i = list_detail::ChooseIndex(copy, rand);
            if (i < 0) break;
            auto at = copy.begin() + i;
            if constexpr (std::equality_comparable<T>) at = FirstEqual(copy, *at);
            result.push_back(*at);
            copy.erase(at);
        }
        return result;
    }
    template <list_detail::Weighted T>
    static std::vector<T> RandomChooseRatio(const std::vector<T>& list, int count) {
        engine::Random rand;
        return RandomChooseRatio(list, count, rand);
    }

private:
    template <class T>
    static T Fallback(std::string_view operation) {
        list_detail::ReportEmpty(operation);
        return T{};
    }
    template <class T>
    static typename std::vector<T>::iterator FirstEqual(std::vector<T>& list, const T& value) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (*it == value) return it;
        return list.end();
    }
};

}  // namespace zelvint
