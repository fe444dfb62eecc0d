/*
 * Walks the groups of word entries once at start and writes each word into the labels listed for
 * it; grouping has no effect on the result.
 */
#include "ui/text_localizer.h"

#include "engine/core/reflection.h"
#include "ui/language_manager.h"

namespace zelvint {

void TextLocalizer::Start() {
    LanguageManager* lm = LanguageManager::Instance();
    // Without a language manager the labels keep the text they already have.
    if (!lm) return;
    for (const TextFontLocalizeData& group : localizeDataArray)
        for (const TextLocalizeData& data : group.textLocalizeDataArray) {
            // Looked up once per entry, so its labels get the same word; empty label slots are
            // skipped below.
            const std::string word = lm->GetWordUI(data.localizeTextId);
            for (const auto& label : data.textArray)
                if (label) label->SetText(word);
        }
}

}  // namespace zelvint

ENGINE_REGISTER_STRUCT(zelvint::TextLocalizeData, .Field("localizeTextId", &zelvint::TextLocalizeData::localizeTextId)
                                                      .Field("textArray", &zelvint::TextLocalizeData::textArray))
ENGINE_REGISTER_STRUCT(zelvint::TextFontLocalizeData,
                       .Field("textLocalizeDataArray", &zelvint::TextFontLocalizeData::textLocalizeDataArray))
ENGINE_REGISTER(zelvint::TextLocalizer, engine::Behaviour,
                .Field("localizeDataArray", &zelvint::TextLocalizer::localizeDataArray))
