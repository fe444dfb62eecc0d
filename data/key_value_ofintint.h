// One entry of a stored int→int map in the record's XML.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelvint {

struct KeyValueOfintint {
    static constexpr std::string_view ContractName = "KeyValueOfintint";

    int32_t Key = 0;
    int32_t Value = 0;

    template <class Self, class Visit>
    static void ContractMembers(Self& self, Visit&& visit) {
        visit("Key", self.Key);
        visit("Value", self.Value);
    }
    bool operator==(const KeyValueOfintint&) const = default;
};

}  // namespace zelvint
