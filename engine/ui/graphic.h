// Interface graphics: the base Graphic (colour, hit-test target, tint cross-fade), Image,
// RawImage and Text.
#pragma once

#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"
#include "engine/render/text_layout.h"
#include "engine/ui/canvas.h"

namespace engine {

class Renderer;

class Graphic : public Behaviour {
public:
    Color color = Color::white();
    bool raycastTarget = true;
    std::shared_ptr<Material> material;

    RectTransform* rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }
    Canvas* canvas() const;

    // The tint of controls' transitions, multiplied with color (the canvas renderer's colour).
    Color tintColor() const { return tint_; }
    void SetTintColor(Color c) { tint_ = c; }
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

    // Whether a screen point hits this graphic (inside its rectangle by default).
    virtual bool Raycast(Vector2 screen) const;
    // Draws with the layout state (local → screen) into the target.
    virtual void Draw(Renderer& r, const UIElementState& s, float alpha) {}

    // Advances running cross-fades (the interface's animation pass).
    static void UpdateTweens();

private:
    Color tint_ = Color::white();
};

class Image : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1 };

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    bool preserveAspect = false;
    bool fillCenter = true;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // 0: left / bottom, 1: right / top
    float fillAmount = 1;
    float pixelsPerUnitMultiplier = 1;

    // The size the sprite has at the canvas's reference density.
    void SetNativeSize();
    void Draw(Renderer& r, const UIElementState& s, float alpha) override;
};

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture2D> texture;
    Rect uvRect{0, 0, 1, 1};  // (0, 0) is the texture's lower-left corner

    void Draw(Renderer& r, const UIElementState& s, float alpha) override;
};

class Text : public Graphic {
public:
    Text() { color = Color(0.196f, 0.196f, 0.196f, 1); }

    std::string text;
    std::shared_ptr<Font> font;
    int fontSize = 14;
    float lineSpacing = 1;
    bool supportRichText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;  // kept for scene data; text is never resized

    const std::string& GetText() const { return text; }
    virtual void SetText(const std::string& t) { text = t; }
    // Size the text needs at its font size, in canvas units (width unbounded / at the rect's width).
    float preferredWidth() const;
    float preferredHeight() const;
    // The layout as last drawn (pixels of the target).
    const TextLayout& lastLayout() const { return layout_; }

    void Draw(Renderer& r, const UIElementState& s, float alpha) override;

private:
    TextSettings Settings(float pixelScale, Vector2 extents) const;
    TextLayout layout_;
    std::string layoutKey_;
};

}  // namespace engine
