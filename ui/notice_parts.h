// Small pieces shared by the notices the game builds in code (the damaged-data panel, the
// could-not-open notice): a UI word with a fallback, and a rectangle stretched between anchors.
#pragma once

#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/render/font.h"
#include "engine/ui/canvas.h"

namespace zelvint::notice_parts {

// The UI word `id` in the language in force; `fallback` (English) when the words cannot be read.
std::string WordOr(int id, const char* fallback);

// The language's font, or null for the default one.
std::shared_ptr<engine::Font> LanguageFont();

// Gives the object's rectangle the anchors min..max with no offset, and returns it.
engine::RectTransform* StretchBetween(engine::GameObject* go, engine::Vector2 min, engine::Vector2 max);

}  // namespace zelvint::notice_parts
