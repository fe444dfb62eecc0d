// One word of a language sheet.
#pragma once

#include <string>
#include <string_view>

namespace zelvint {

struct LanguageData {
    static constexpr std::string_view ClassName = "LanguageData";

    int id = 0;
    std::string word;

    template <class Self, class Visit>
    static void Columns(Self& self, Visit&& visit) {
        visit("id", self.id);
        visit("word", self.word);
    }
};

}  // namespace zelvint
