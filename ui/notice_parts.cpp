/*
 * Helpers for notices built in code, written to work without a LanguageManager: each checks that
 * one exists before using it and otherwise returns a fallback.
 */
#include "ui/notice_parts.h"

#include "ui/language_manager.h"

namespace zelvint::notice_parts {

std::string WordOr(int id, const char* fallback) {
    // Searches the list directly instead of calling GetWordUI, which would log an error and return
    // \" \", leaving no sign that the fallback is needed.
    if (LanguageManager::ExistsInstance())
        for (const auto& row : LanguageManager::Instance()->UILangDatalist)
            if (row && row->id == id) return row->word;
    return fallback;
}

std::shared_ptr<engine::Font> LanguageFont() {
    if (LanguageManager::ExistsInstance() && LanguageManager::Instance()->Font())
        return LanguageManager::Instance()->Font();
    return nullptr;
}

engine::RectTransform* StretchBetween(engine::GameObject* go, engine::Vector2 min, engine::Vector2 max) {
    auto* rt = dynamic_cast<engine::RectTransform*>(go->transform());
    if (!rt) return nullptr;
    rt->anchorMin = min;
    rt->anchorMax = max;
    // With no size offset the rectangle is exactly the anchored area: anchors (0.06, 0.17) to
    // (0.94, 0.26) cover 88% of the parent's width and 9% of its height.
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    return rt;
}

}  // namespace zelvint::notice_parts
