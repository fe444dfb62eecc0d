/*
 * Replaces the sprites of the listed images with those of the language in force, asking
 * LanguageManager once in Start. Without a manager, or in Japanese, the scene's own pictures stay.
 */
#include "ui/image_localizer.h"

#include "engine/core/reflection.h"
#include "ui/language_manager.h"

namespace zelvint {

void ImageLocalizer::Start() {
    LanguageManager* lm = LanguageManager::Instance();
    if (!lm) return;
    const LanguageDataType lang = lm->GetDeviceLanguageDataType();
    // Must come before the subtraction below: Japan is 0, and 0 - 1 would turn into a huge
    // unsigned index.
    if (lang == LanguageDataType::Japan) return;
    // The sprite arrays have no Japanese slot, so they sit one below the language number: English
    // (1) reads slot 0, ChinaTw (3) reads slot 2.
    const size_t index = static_cast<size_t>(ToIndex(lang) - 1);
    for (const ImageLocalizeData& data : localizeDataArray) {
        // An entry without a picture for this language keeps the Japanese one.
        if (!data.image || index >= data.localizeSpriteArray.size() || !data.localizeSpriteArray[index]) continue;
        data.image->sprite = data.localizeSpriteArray[index];
    }
}

}  // namespace zelvint

ENGINE_REGISTER_STRUCT(zelvint::ImageLocalizeData,
                       .Field("image", &zelvint::ImageLocalizeData::image)
                           .Field("localizeSpriteArray", &zelvint::ImageLocalizeData::localizeSpriteArray))
ENGINE_REGISTER(zelvint::ImageLocalizer, engine::Behaviour,
                .Field("localizeDataArray", &zelvint::ImageLocalizer::localizeDataArray))
