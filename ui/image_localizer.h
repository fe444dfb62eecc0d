// Swaps pictures that carry writing for the language in force, once, when the scene starts.
// The scene shows the Japanese pictures; each entry lists the others in the order English,
// Simplified Chinese, Traditional Chinese.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"

namespace zelvint {

struct ImageLocalizeData {
    engine::Ref<engine::Image> image;
    std::vector<std::shared_ptr<engine::Sprite>> localizeSpriteArray;
};

class ImageLocalizer : public engine::Behaviour {
public:
    void Start() override;

    std::vector<ImageLocalizeData> localizeDataArray;
};

}  // namespace zelvint
