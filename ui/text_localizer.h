// Fills scene labels with UI words of the language in force, once, when the scene starts.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "ui/text_with_font_changer.h"

namespace zelvint {

// One UI word and the labels that show it.
struct TextLocalizeData {
    int localizeTextId = 0;
    std::vector<engine::Ref<TextWithFontChanger>> textArray;
};

struct TextFontLocalizeData {
    std::vector<TextLocalizeData> textLocalizeDataArray;
};

class TextLocalizer : public engine::Behaviour {
public:
    void Start() override;

    std::vector<TextFontLocalizeData> localizeDataArray;
};

}  // namespace zelvint
