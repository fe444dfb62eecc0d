// Text layout: rich-text colour tags, line wrapping and alignment, in pixels.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/font.h"

namespace engine {

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

// One visible character with its colour after the tags are applied.
struct RichChar {
    char32_t codepoint;
    Color color;
};

// Applies <color=#rrggbbaa> / <color=#rrggbb> / <color=name> … </color> tags (nesting). Tags
// that are not understood, or not closed properly, stay as literal text.
std::vector<RichChar> ParseRichText(const std::string& text, Color baseColor, bool richText);

struct TextSettings {
    const Font* font = nullptr;  // null: the default font
    int fontSize = 14;           // pixels
    float lineSpacing = 1.0f;
    bool richText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    Vector2 extents;  // the box in pixels (width, height)
    Color color = Color::black();
};

struct LaidGlyph {
    const Glyph* glyph;  // cached in FontLibrary
    Vector2 pen;         // pen position (x, baseline) in the box, pixels, y down from the top
    Color color;
    int charIndex;  // index among the visible characters
    int line;
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;  // every visible character, including spaces
    int lineCount = 0;
    float width = 0;   // widest line, pixels
    float height = 0;  // all lines, pixels
};

TextLayout LayoutText(const std::string& text, const TextSettings& settings);

class Renderer;
// Draws laid-out glyphs with the box's top-left corner at origin (pixels); colours are multiplied
// by tint. Fully transparent glyphs are skipped but keep their place.
void DrawTextLayout(Renderer& renderer, const TextLayout& layout, Vector2 origin, Color tint = Color::white());

}  // namespace engine
