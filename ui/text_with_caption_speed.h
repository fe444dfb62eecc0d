// Labels that reveal their text character by character in real time (a frozen game does not
// stop them): TextWithCaptionSpeed shows the first characters, RichTextWithCaptionSpeed lays out
// the whole text with the rest transparent, so lines do not move while it grows.
#pragma once

#include <string>

#include "engine/core/event.h"
#include "engine/ui/graphic.h"
#include "foundation/action_extensions.h"

namespace zelvint {

class TextWithCaptionSpeedParent : public engine::Text {
public:
    void BeginChangingCaption(const std::string& text, float interval);
    void BeginChangingCaption(const std::string& text, float interval, Action callback);
    void BeginChangingCaption(float interval);
    void BeginChangingCaption(float interval, Action callback);
    void BeginChangingCaption(const std::string& text);
    void BeginChangingCaption();
    void BeginChangingCaption(Action callback);
    // Callbacks stay: one added by an earlier reveal runs again at the end of every later one.
    void BeginChangingCaption(const std::string& text, Action callback);
    // Shows the whole text now and runs the end hook.
    void ImmidiateEnd();

    bool IsChangingCaption() const { return isChangingCaption; }
    float TimeUnitlDisplay() const { return timeUntilDisplay; }

    void Update() override;

    // Characters are code points, so a reveal never splits a letter of a non-Latin script.
    static int Length(const std::string& text);
    static std::string Prefix(const std::string& text, int characters);

    engine::Event<> onEndChangingCaption;
    float intervalForCharacterDisplay = 0.05f;
    bool isChangingCaption = false;
    float timeUntilDisplay = 0;
    std::string currentText;
    float timeElapsed = 1;
    int lastUpdateCharacter = -1;
    int textLength = 0;

protected:
    virtual void UpdateText(const std::string& currentText, int displayCharacterCount) = 0;
};

class TextWithCaptionSpeed : public TextWithCaptionSpeedParent {
protected:
    void UpdateText(const std::string& currentText, int displayCharacterCount) override;
};

class RichTextWithCaptionSpeed : public TextWithCaptionSpeedParent {
public:
    static constexpr const char* HiddenOpen = "<color=#ffffff00>";
    static constexpr const char* HiddenClose = "</color>";

protected:
    void UpdateText(const std::string& currentText, int displayCharacterCount) override;
};

}  // namespace zelvint
