/*
 * Takes over the language manager's font after the base start, keeping the present one for Japan
 * or when no manager or font exists.
 */
#include "ui/text_with_font_changer.h"

#include "engine/core/reflection.h"
#include "ui/language_manager.h"

namespace zelvint {

void TextWithFontChanger::Start() {
    engine::Text::Start();
    LanguageManager* lm = LanguageManager::Instance();
    if (!lm || lm->GetDeviceLanguageDataType() == LanguageDataType::Japan) return;
    if (lm->Font()) font = lm->Font();
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::TextWithFontChanger, engine::Text)
