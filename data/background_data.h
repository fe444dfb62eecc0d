// One background of the background sheet: shown up to `stage`, then the rows repeat.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace zelvint {

struct BackgroundData {
    static constexpr std::string_view ClassName = "BackgroundData";
    static constexpr std::string_view SpriteFolder = "Backgrounds/";

    int id = 0;
    int stage = 0;
    int loop = 0;
    std::optional<std::string> spriteName;  // absent: no picture
    std::string color;                      // camera background, HTML colour
    std::string spriteColor;                // picture tint, HTML colour

    // Any text counts as present, the empty text included.
    bool HasSprite() const { return spriteName.has_value(); }
    std::string SpritePath() const { return std::string(SpriteFolder) + spriteName.value_or(""); }
    // The picture from the resource folder; null when there is none.
    std::shared_ptr<engine::Sprite> GetSprite() const;
    engine::Color GetColor() const { return StringToColor(color); }
    engine::Color GetSpriteColor() const { return StringToColor(spriteColor); }
    // Opaque white when the text is not an HTML colour.
    static engine::Color StringToColor(std::string_view text);

    template <class Self, class Visit>
    static void Columns(Self& self, Visit&& visit) {
        visit("id", self.id);
        visit("stage", self.stage);
        visit("loop", self.loop);
        visit("spriteName", self.spriteName);
        visit("color", self.color);
        visit("spriteColor", self.spriteColor);
    }
};

}  // namespace zelvint
