/*
 * Reveals a label's text in step with the real-time clock. The BeginChangingCaption overloads all
 * end in the one taking a text and a callback, which stores the full text, the total duration and
 * the start time. Update turns the elapsed share into a character count and calls the subclass's
 * UpdateText only when that count changes. At the full count ImmidiateEnd stops the reveal, runs
 * the listeners and writes the plain text.
 */
#include "ui/text_with_caption_speed.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflection.h"
#include "engine/core/time.h"

namespace zelvint {

namespace {

// In UTF-8 the bytes after a character's first have the form 10xxxxxx: of 0xC3 0xA9 only 0xA9
// matches, so the pair counts as one character.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

int TextWithCaptionSpeedParent::Length(const std::string& text) {
    int n = 0;
    for (unsigned char c : text) n += IsContinuation(c) ? 0 : 1;
    return n;
}

std::string TextWithCaptionSpeedParent::Prefix(const std::string& text, int characters) {
    if (characters <= 0) return {};
    int seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
        // Cuts at the first byte of the character after the last one wanted: "aéb" with 2 stops at
        // byte 3 and keeps "aé" whole.
        if (seen == characters) return text.substr(0, i);
        ++seen;
    }
    return text;
}

void TextWithCaptionSpeedParent::BeginChangingCaption(const std::string& t, float interval) {
    BeginChangingCaption(t, interval, ActionExtensions::EmptyAction);
}
void TextWithCaptionSpeedParent::BeginChangingCaption(const std::string& t, float interval, Action callback) {
    // The interval is stored, so later reveals that name none use it too.
    intervalForCharacterDisplay = interval;
    BeginChangingCaption(t, std::move(callback));
}
void TextWithCaptionSpeedParent::BeginChangingCaption(float interval) {
    BeginChangingCaption(interval, ActionExtensions::EmptyAction);
}
void TextWithCaptionSpeedParent::BeginChangingCaption(float interval, Action callback) {
    intervalForCharacterDisplay = interval;
    BeginChangingCaption(text, std::move(callback));
}
void TextWithCaptionSpeedParent::BeginChangingCaption(const std::string& t) {
    BeginChangingCaption(t, ActionExtensions::EmptyAction);
}
void TextWithCaptionSpeedParent::BeginChangingCaption() { BeginChangingCaption(text, ActionExtensions::EmptyAction); }
void TextWithCaptionSpeedParent::BeginChangingCaption(Action callback) {
    BeginChangingCaption(text, std::move(callback));
}

void TextWithCaptionSpeedParent::BeginChangingCaption(const std::string& t, Action callback) {
    const std::string full = t;  // t may be this label's own text
    currentText = full;
    isChangingCaption = true;
    if (callback) onEndChangingCaption.AddListener(std::move(callback));
    textLength = Length(full);
    timeUntilDisplay = intervalForCharacterDisplay * static_cast<float>(textLength);
    timeElapsed = engine::Time::realtimeSinceStartup();
    // No count equals -1, so the first Update writes even when the count is 0; an empty text has a
    // duration of 0, gets share 1 and ends on that Update.
    lastUpdateCharacter = -1;
}

void TextWithCaptionSpeedParent::Update() {
    if (!isChangingCaption) return;
    const float now = engine::Time::realtimeSinceStartup();
    // A zero (or negative) length shows everything at once.
    const float share = timeUntilDisplay > 0 ? std::clamp((now - timeElapsed) / timeUntilDisplay, 0.0f, 1.0f) : 1.0f;
    // Rounded down, so a character appears only when its time is full: share 0.37 of 10 characters
    // shows 3.
    const int n = static_cast<int>(std::floor(share * static_cast<float>(textLength)));
    if (n == lastUpdateCharacter) return;
    UpdateText(currentText, n);
    lastUpdateCharacter = n;
    if (n == Length(currentText)) ImmidiateEnd();
}

void TextWithCaptionSpeedParent::ImmidiateEnd() {
    // Cleared before the listeners run, so they see IsChangingCaption() as false.
    isChangingCaption = false;
    onEndChangingCaption.Invoke();
    SetText(currentText);
}

void TextWithCaptionSpeed::UpdateText(const std::string& full, int n) { SetText(Prefix(full, n)); }

void RichTextWithCaptionSpeed::UpdateText(const std::string& full, int n) {
    const std::string shown = Prefix(full, n);
    // Prefix returns the leading bytes unchanged, so its size is where the hidden rest begins:
    // "abc" with 1 gives "a", then "bc" inside the transparent tag.
    SetText(shown + HiddenOpen + full.substr(shown.size()) + HiddenClose);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::TextWithCaptionSpeedParent, engine::Text,
                .Field("onEndChangingCaption", &zelvint::TextWithCaptionSpeedParent::onEndChangingCaption)
                    .Field("intervalForCharacterDisplay",
                           &zelvint::TextWithCaptionSpeedParent::intervalForCharacterDisplay))
ENGINE_REGISTER(zelvint::TextWithCaptionSpeed, zelvint::TextWithCaptionSpeedParent)
ENGINE_REGISTER(zelvint::RichTextWithCaptionSpeed, zelvint::TextWithCaptionSpeedParent)
