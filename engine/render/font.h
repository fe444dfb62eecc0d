// Fonts: a font asset names font families (found through fontconfig); glyphs missing from the
// first family are taken from the next one that has them, glyph by glyph, so a label mixing
// Latin digits, kana and Chinese characters shows every character.
//
// A font asset is "Fonts/<Name>.json":
//   {"files": ["KleeOne-Regular-Subset.ttf"], "families": ["Klee One"], "fallback": ["Noto Sans CJK JP"]}.
// "files" (font files beside the asset, by bare name: the fonts the game ships) come first, then
// "families", then "fallback" (both found through fontconfig), then the engine's last resort
// (DejaVu Sans).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

struct FontFile {
    std::string path;
    int index = 0;  // face index inside a collection (.ttc)
    std::string family;
};

class Font {
public:
    // Parses a font asset; throws nothing: bad JSON gives a font of the last-resort families.
    // "files" are looked for in `folder` (the asset's own folder when loaded as a resource).
    static std::shared_ptr<Font> FromJson(const std::string& json, const std::string& name,
                                          const std::filesystem::path& folder = {});
    static std::shared_ptr<Font> FromFamilies(std::vector<std::string> families, const std::string& name = {});
    // The engine's default font (a label without a font uses it).
    static std::shared_ptr<Font> Default();

    std::string name;
    std::vector<std::string> families;  // the order glyphs are looked up in

    // The font files the families resolved to (families fontconfig does not know are skipped).
    const std::vector<FontFile>& files() const;
    // The files the asset ships ("files"), without looking anything up.
    std::vector<FontFile> shippedFiles() const;

    // Metrics of the primary face at a pixel size.
    int Ascent(int pixelSize) const;
    int Descent(int pixelSize) const;  // positive, below the baseline
    int LineHeight(int pixelSize) const;

private:
    mutable std::vector<FontFile> files_;
    mutable bool resolved_ = false;
};

// One rasterised glyph in a glyph atlas page.
struct Glyph {
    char32_t codepoint = 0;
    int fileIndex = -1;  // index into Font::files(), -1 when no face has it
    float advance = 0;   // pixels
    Rect rect;           // where the bitmap goes, relative to (pen x, baseline), y down
    Texture2D* atlas = nullptr;
    Vector2 uvMin, uvMax;  // in the atlas
    bool visible() const { return atlas != nullptr && rect.width > 0 && rect.height > 0; }
};

class FontLibrary {
public:
    // Finds a family's file through fontconfig; nullopt-like empty path when unknown.
    static FontFile FindFamily(const std::string& family);
    // Has fontconfig read its configuration on another thread, and match there the families of
    // the fonts made from now on, so the first text drawn does not wait for either. The first
    // lookup waits for that thread. Does nothing once fontconfig is loaded.
    static void PrepareInBackground();
    // The glyph of a codepoint at a pixel size, rasterised once and cached.
    static const Glyph& GetGlyph(const Font& font, int pixelSize, char32_t codepoint);
    // Whether any face of the font has the codepoint.
    static bool HasGlyph(const Font& font, char32_t codepoint);
    // Whether one file of a font has the codepoint (false when the file cannot be opened).
    static bool FileHasGlyph(const FontFile& file, char32_t codepoint);
    static size_t cachedGlyphCount();
    static size_t atlasPageCount();
    // Font files held open: one face per file, whatever sizes text is drawn at.
    static size_t openFaceCount();
    // Glyph pages (512 x 512, each with a premultiplied copy once drawn scaled) kept before the
    // glyphs are dropped: a page beyond it makes TrimToBudget, between frames, drop every glyph
    // (faces and line metrics stay). True when it dropped them.
    static constexpr size_t kAtlasPageBudget = 4;
    static bool TrimToBudget();
    // Drops every cached face and glyph (tests, low memory). Layouts made before hold dangling
    // glyphs: compare generation() to know when to lay out again.
    static void Clear();
    static uint64_t generation();
};

// UTF-8 to code points; invalid bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& s);
std::string EncodeUtf8(const std::u32string& s);

}  // namespace engine
