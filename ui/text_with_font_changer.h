// A text label that takes the language's font when it starts, unless the language is Japanese
// (the scenes are drawn with the Japanese font already).
#pragma once

#include "engine/ui/graphic.h"

namespace zelvint {

class TextWithFontChanger : public engine::Text {
public:
    void Start() override;
};

}  // namespace zelvint
