// Text: glyph-by-glyph fallback across fonts, wrapping, alignment and colour tags.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/render/text_layout.h"

using namespace engine;

namespace {

std::shared_ptr<Font> Latin() { return Font::FromJson(R"({"families": ["DejaVu Sans"]})", "Latin"); }

// The Japanese font the game ships (only the characters its words use).
const std::string kKana = std::string("file:") + ZELVINT_RESOURCE_DIR + "/Fonts/KleeOne-Regular-Subset.ttf";
std::shared_ptr<Font> Kana() { return Font::FromFamilies({kKana}, "Kana"); }

TextSettings Settings(const Font* f, float width, int size = 20) {
    TextSettings s;
    s.font = f;
    s.fontSize = size;
    s.extents = {width, 400};
    return s;
}

}  // namespace

TEST(FontTest, MixedScriptsFallBackGlyphByGlyph) {
    // The CJK face comes first but carries its own Latin; a Latin-first font must still find kana
    // and hanzi in the fallback.
    auto font = Font::FromFamilies({"DejaVu Sans", kKana}, "Mixed");
    ASSERT_GE(font->files().size(), 2u);
    std::set<int> faces;
    for (char32_t c : std::u32string(U"12あア七中国")) {
        const Glyph& g = FontLibrary::GetGlyph(*font, 24, c);
        EXPECT_GE(g.fileIndex, 0) << static_cast<uint32_t>(c);
        EXPECT_TRUE(g.visible()) << static_cast<uint32_t>(c);
        faces.insert(g.fileIndex);
    }
    EXPECT_EQ(faces.size(), 2u);
    EXPECT_EQ(FontLibrary::GetGlyph(*font, 24, U'1').fileIndex, 0);  // Latin digits from the primary
}

TEST(FontTest, EverySizeSharesOneOpenFacePerFile) {
    // Text scaled by an animation passes through every pixel size. Each file stays open once,
    // switched between sizes, and what a size gives must not depend on the sizes used before.
    auto font = Font::FromFamilies({"DejaVu Sans", kKana}, "Sweep");
    ASSERT_GE(font->files().size(), 2u);
    struct Seen {
        int ascent, descent, lineHeight;
        float latinAdvance, kanaAdvance;
        Rect latinRect, kanaRect;
        bool operator==(const Seen&) const = default;
    };
    auto look = [&](int size) {
        const Glyph& h = FontLibrary::GetGlyph(*font, size, U'H');
        const Glyph& a = FontLibrary::GetGlyph(*font, size, U'あ');
        return Seen{
            font->Ascent(size), font->Descent(size), font->LineHeight(size), h.advance, a.advance, h.rect, a.rect};
    };
    const std::vector<int> sizes = {11, 24, 37, 96, 300, 512};
    std::vector<Seen> alone;
    for (int size : sizes) {
        FontLibrary::Clear();  // each size on faces opened at that size
        alone.push_back(look(size));
    }
    FontLibrary::Clear();
    for (int size = 1; size <= 200; ++size) LayoutText("Hあ", Settings(font.get(), 0, size));
    EXPECT_EQ(FontLibrary::openFaceCount(), 2u);
    for (size_t i = sizes.size(); i-- > 0;) {
        const Seen s = look(sizes[i]);
        EXPECT_TRUE(s == alone[i]) << sizes[i] << " px";
        // Glyphs too large for a shared atlas page still get a page of their own.
        EXPECT_TRUE(FontLibrary::GetGlyph(*font, sizes[i], U'あ').visible()) << sizes[i] << " px";
    }
    EXPECT_EQ(FontLibrary::openFaceCount(), 2u);
}

TEST(FontTest, GlyphPagesOverTheirBudgetAreDroppedBetweenFrames) {
    auto font = Kana();
    FontLibrary::Clear();
    EXPECT_FALSE(FontLibrary::TrimToBudget());  // nothing kept: nothing to drop
    // A long run of sizes, as text growing through an animation rasterises.
    const std::u32string text = U"あいうえおかきくけこさしすせそ七中国会天";
    int size = 30;
    for (; size <= 512 && FontLibrary::atlasPageCount() <= FontLibrary::kAtlasPageBudget; ++size)
        for (char32_t c : text) FontLibrary::GetGlyph(*font, size, c);
    ASSERT_GT(FontLibrary::atlasPageCount(), FontLibrary::kAtlasPageBudget);
    // This frame's glyphs stay until the frame is over.
    EXPECT_TRUE(FontLibrary::GetGlyph(*font, size - 1, U'七').visible());
    const uint64_t before = FontLibrary::generation();
    const size_t faces = FontLibrary::openFaceCount();
    EXPECT_TRUE(FontLibrary::TrimToBudget());
    EXPECT_EQ(FontLibrary::atlasPageCount(), 0u);
    EXPECT_EQ(FontLibrary::cachedGlyphCount(), 0u);
    EXPECT_NE(FontLibrary::generation(), before);  // layouts made before are laid out again
    EXPECT_EQ(FontLibrary::openFaceCount(), faces);
    EXPECT_FALSE(FontLibrary::TrimToBudget());
    EXPECT_TRUE(FontLibrary::GetGlyph(*font, 24, U'七').visible());
    EXPECT_EQ(FontLibrary::atlasPageCount(), 1u);
}

TEST(FontTest, UnknownFamiliesAndBadAssetsFallBackToTheDefaults) {
    auto font = Font::FromJson(R"({"families": ["No Such Family 123"]})", "Missing");
    EXPECT_FALSE(font->files().empty());
    auto bad = Font::FromJson("{not json", "Bad");
    EXPECT_FALSE(bad->files().empty());
    auto wrong = Font::FromJson(R"({"families": "DejaVu Sans"})", "Wrong");
    EXPECT_FALSE(wrong->files().empty());
}

TEST(FontTest, AnAssetsFilesComeFirstAndStayInItsFolder) {
    const std::string folder = std::string(ZELVINT_RESOURCE_DIR) + "/Fonts";
    auto font =
        Font::FromJson(R"({"files": ["KleeOne-Regular-Subset.ttf"], "families": ["DejaVu Sans"]})", "Shipped", folder);
    ASSERT_EQ(font->shippedFiles().size(), 1u);
    EXPECT_EQ(font->files().at(0).path, folder + "/KleeOne-Regular-Subset.ttf");
    EXPECT_EQ(FontLibrary::GetGlyph(*font, 24, U'あ').fileIndex, 0);
    // Names that leave the folder, or are no names, are skipped: the families and last resort remain.
    for (const char* files : {R"(["../KleeOne-Regular-Subset.ttf"])", R"(["Fonts/x.ttf"])", R"([3])", R"([".."])"}) {
        auto bad = Font::FromJson(std::string(R"({"files": )") + files + "}", "Bad", folder);
        EXPECT_TRUE(bad->shippedFiles().empty()) << files;
        EXPECT_FALSE(bad->files().empty()) << files;
    }
    auto notAList = Font::FromJson(R"({"files": "KleeOne-Regular-Subset.ttf"})", "NotAList", folder);
    EXPECT_TRUE(notAList->shippedFiles().empty());
    EXPECT_FALSE(notAList->files().empty());
}

TEST(TextLayoutTest, WrapsAtSpacesAndBetweenCjkCharacters) {
    auto font = Latin();
    const float wordW = LayoutText("hello", Settings(font.get(), 0)).width;
    auto lay = LayoutText("hello hello hello", Settings(font.get(), wordW * 2.2f));
    EXPECT_EQ(lay.lineCount, 2);
    EXPECT_LE(lay.width, wordW * 2.2f + 0.5f);
    // The third word starts the second line at the left edge.
    const LaidGlyph& h3 = lay.glyphs[12];
    EXPECT_EQ(h3.line, 1);
    EXPECT_FLOAT_EQ(h3.pen.x, 0);

    auto cjk = Kana();
    const float one = LayoutText("あ", Settings(cjk.get(), 0)).width;
    auto j = LayoutText("あいうえおかきくけこ", Settings(cjk.get(), one * 4.5f));
    EXPECT_EQ(j.lineCount, 3);  // 4 + 4 + 2, no spaces needed
    // A line never starts with a closing mark: the break moves back one character.
    auto k = LayoutText("あいう。", Settings(cjk.get(), one * 3.5f));
    EXPECT_EQ(k.glyphs[3].line, 1);
    EXPECT_EQ(k.glyphs[2].line, 1);

    // One word longer than the box breaks inside itself instead of overflowing forever.
    auto longWord = LayoutText("abcdefghijklmnopqrstuvwxyz", Settings(font.get(), wordW));
    EXPECT_GT(longWord.lineCount, 2);
    // Explicit newlines.
    EXPECT_EQ(LayoutText("a\nb\n\nc", Settings(font.get(), 500)).lineCount, 4);
}

TEST(TextLayoutTest, ColourTagsRecolourWithoutMovingCharacters) {
    auto font = Latin();
    auto plain = LayoutText("Stage clear", Settings(font.get(), 120));
    auto tagged = LayoutText("Stage<color=#ffffff00> clear</color>", Settings(font.get(), 120));
    ASSERT_EQ(plain.glyphs.size(), tagged.glyphs.size());
    for (size_t i = 0; i < plain.glyphs.size(); ++i) {
        EXPECT_EQ(plain.glyphs[i].pen, tagged.glyphs[i].pen) << i;
        EXPECT_EQ(plain.glyphs[i].line, tagged.glyphs[i].line) << i;
    }
    EXPECT_FLOAT_EQ(tagged.glyphs[0].color.a, 1);
    EXPECT_FLOAT_EQ(tagged.glyphs[6].color.a, 0);

    auto chars = ParseRichText("<color=#ff000080>a<color=blue>b</color>c</color>d", Color::black(), true);
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(chars[0].color, Color(1, 0, 0, 128 / 255.0f));
    EXPECT_EQ(chars[1].color, Color::blue());
    EXPECT_EQ(chars[2].color, Color(1, 0, 0, 128 / 255.0f));
    EXPECT_EQ(chars[3].color, Color::black());
    // Tags that are not understood stay visible; rich text off shows tags literally.
    EXPECT_EQ(ParseRichText("<color=#zz>x</b>", Color::black(), true).size(), 16u);
    EXPECT_EQ(ParseRichText("<color=red>x</color>", Color::black(), false).size(), 20u);
}

TEST(TextLayoutTest, AlignmentPlacesLinesInTheBox) {
    auto font = Latin();
    TextSettings s = Settings(font.get(), 200);
    s.extents = {200, 100};
    s.alignment = TextAnchor::UpperLeft;
    auto ul = LayoutText("ab", s);
    s.alignment = TextAnchor::MiddleCenter;
    auto mc = LayoutText("ab", s);
    s.alignment = TextAnchor::LowerRight;
    auto lr = LayoutText("ab", s);
    EXPECT_FLOAT_EQ(ul.glyphs[0].pen.x, 0);
    EXPECT_NEAR(mc.glyphs[0].pen.x, (200 - ul.width) / 2, 1);
    EXPECT_NEAR(lr.glyphs[0].pen.x, 200 - ul.width, 1);
    EXPECT_LT(ul.glyphs[0].pen.y, mc.glyphs[0].pen.y);
    EXPECT_LT(mc.glyphs[0].pen.y, lr.glyphs[0].pen.y);
    EXPECT_LE(lr.glyphs[0].pen.y, 100);
}

TEST(TextLayoutTest, DrawnTextInksItsBoxInItsColour) {
    auto font = Latin();
    auto r = Renderer::CreateHeadless(120, 40);
    r->BeginFrame(Color::white());
    TextSettings s = Settings(font.get(), 120, 28);
    s.color = Color(1, 0, 0);
    DrawTextLayout(*r, LayoutText("HHHH", s), {0, 0});
    int red = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            Color32 p = r->ReadPixel(x, y);
            if (p.r > 200 && p.g < 60) ++red;
        }
    EXPECT_GT(red, 100);
}
