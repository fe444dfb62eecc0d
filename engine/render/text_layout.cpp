/*
 * Turns UTF-8 text with optional colour tags into positioned glyphs, and draws the result. Parsing
 * first gives a flat list of characters with their colours; layout walks that list once, moving a
 * pen and closing a line at a newline or when the next glyph would pass the box's width. During
 * that walk pen x is relative to the line's start and y stays zero. A second pass over the
 * finished lines adds alignment offsets and baselines, and after it the lines that do not fit are
 * cut off. Drawing uses the stored pens as they are, so one layout can be drawn at several
 * origins.
 */
#include "engine/render/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/render/renderer.h"

namespace engine {
namespace {

// Accepts a # followed by 3, 4, 6 or 8 hex digits; out is written only on success, so the caller
// can try another reading of the same string.
bool ParseHexColor(const std::string& s, Color& out) {
    if (s.size() != 7 && s.size() != 9 && s.size() != 4 && s.size() != 5) return false;
    if (s[0] != '#') return false;
    for (size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    auto hex = [&](size_t pos, size_t len) { return std::strtoul(s.substr(pos, len).c_str(), nullptr, 16); };
    if (s.size() >= 7) {
        out = {hex(1, 2) / 255.0f, hex(3, 2) / 255.0f, hex(5, 2) / 255.0f, s.size() == 9 ? hex(7, 2) / 255.0f : 1.0f};
    } else {
        // Times 17 doubles the digit: 8 becomes 136, which is 0x88, and f becomes 255.
        auto one = [&](size_t pos) { return hex(pos, 1) * 17 / 255.0f; };
        out = {one(1), one(2), one(3), s.size() == 5 ? one(4) : 1.0f};
    }
    return true;
}

// Names match exactly, including case. As in CSS, green is the half-bright one and lime is full
// green.
bool NamedColor(const std::string& n, Color& out) {
    static const std::pair<const char*, Color> names[] = {
        {"black", {0, 0, 0, 1}},         {"white", {1, 1, 1, 1}},       {"red", {1, 0, 0, 1}},
        {"green", {0, 0.5f, 0, 1}},      {"lime", {0, 1, 0, 1}},        {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 1, 0, 1}},        {"orange", {1, 0.647f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},        {"magenta", {1, 0, 1, 1}},
        {"clear", {0, 0, 0, 0}},
    };
    for (auto& [k, c] : names)
        if (n == k) {
            out = c;
            return true;
        }
    return false;
}

bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

// Characters a line must not start with (closing marks, small kana, punctuation).
bool NoLineStart(char32_t c) {
    static const std::u32string s =
        U"、。，．・：；？！ー）」』】〕〉》ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮ!),.:;?]}%";
    return s.find(c) != std::u32string::npos;
}

}  // namespace

std::vector<RichChar> ParseRichText(const std::string& text, Color base, bool richText) {
    const std::u32string cps = DecodeUtf8(text);
    std::vector<RichChar> out;
    out.reserve(cps.size());
    if (!richText) {
        for (char32_t c : cps) out.push_back({c, base});
        return out;
    }
    // The base colour sits at the bottom and is never popped, because a closing tag needs more
    // than one entry; back() is therefore valid throughout.
    std::vector<Color> stack{base};
    size_t i = 0;
    while (i < cps.size()) {
        if (cps[i] == U'<') {
            size_t close = cps.find(U'>', i);
            // The search for the closing bracket may run far ahead, so a tag counts only with at
            // most 62 characters between the brackets.
            if (close != std::u32string::npos && close - i < 64) {
                std::string tag = EncodeUtf8(cps.substr(i + 1, close - i - 1));
                Color c;
                if (tag.rfind("color=", 0) == 0) {
                    std::string v = tag.substr(6);
                    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                        v = v.substr(1, v.size() - 2);
                    if (ParseHexColor(v, c) || NamedColor(v, c)) {
                        stack.push_back(c);
                        i = close + 1;
                        continue;
                    }
                } else if (tag == "/color" && stack.size() > 1) {
                    stack.pop_back();
                    i = close + 1;
                    continue;
                }
            }
        }
        // A rejected tag lands here too: only its '<' is emitted and the scan resumes at the next
        // character, so a valid tag later in the same text is still found.
        out.push_back({cps[i], stack.back()});
        ++i;
    }
    return out;
}

TextLayout LayoutText(const std::string& text, const TextSettings& st) {
    TextLayout out;
    const Font& font = st.font ? *st.font : *Font::Default();
    const int size = std::clamp(st.fontSize, 1, 512);
    const std::vector<RichChar> chars = ParseRichText(text, st.color, st.richText);
    const float ascent = static_cast<float>(font.Ascent(size));
    const float lineHeight = static_cast<float>(font.LineHeight(size)) * st.lineSpacing;
    const bool wrap = st.horizontalOverflow == HorizontalWrapMode::Wrap && st.extents.x > 0;
    const float maxWidth = st.extents.x;

    struct Line {
        size_t begin, end;  // glyph range in out.glyphs
        float width;
    };
    std::vector<Line> lines;
    std::vector<LaidGlyph>& g = out.glyphs;
    g.reserve(chars.size());

    size_t lineStart = 0;
    float penX = 0;
    int lineNo = 0;
    auto endLine = [&](size_t end) {
        // Trailing spaces do not count toward the line's width.
        float w = 0;
        // The width is the right edge of the last glyph that is not a space, so inner spaces count
        // and a line of spaces alone has width 0.
        for (size_t k = lineStart; k < end; ++k) {
            char32_t c = g[k].glyph->codepoint;
            if (c != U' ' && c != U'\u3000') w = std::max(w, g[k].pen.x + g[k].glyph->advance);
        }
        lines.push_back({lineStart, end, w});
        lineStart = end;
        ++lineNo;
    };

    for (size_t ci = 0; ci < chars.size(); ++ci) {
        const char32_t c = chars[ci].codepoint;
        if (c == U'\r') continue;
        if (c == U'\n') {
            endLine(g.size());
            penX = 0;
            continue;
        }
        const Glyph& gl = FontLibrary::GetGlyph(font, size, c);
        // A line must already hold a glyph before it can wrap, so a box narrower than one
        // character still gets one per line. Spaces never trigger a wrap; they hang past the edge.
        if (wrap && penX + gl.advance > maxWidth + 0.01f && g.size() > lineStart && c != U' ') {
            // Find a break: after the last space, or between CJK characters.
            size_t brk = g.size();  // no break found: the long word breaks here
            // Searches backwards for the latest break, where k is the first glyph to move down.
            // With "ab cd" placed and 'e' not fitting, k = 5 and 4 fail and k = 3 follows the
            // space, so "cd" moves. The first step compares against c, which is not in g yet.
            for (size_t k = g.size(); k > lineStart; --k) {
                char32_t prev = g[k - 1].glyph->codepoint;
                char32_t next = k < g.size() ? g[k].glyph->codepoint : c;
                if (prev == U' ' || ((IsCjk(prev) || IsCjk(next)) && !NoLineStart(next))) {
                    brk = k;
                    break;
                }
            }
            // Must come before the move: it advances lineNo, which the carried glyphs then take.
            endLine(brk);
            // Move the carried-over glyphs to the new line.
            float shift = brk < g.size() ? g[brk].pen.x : 0;
            for (size_t k = brk; k < g.size(); ++k) {
                g[k].pen.x -= shift;
                g[k].line = lineNo;
            }
            // The pen resumes after the last carried glyph, or at 0 when nothing was carried.
            penX = g.empty() || brk == g.size() ? 0 : g.back().pen.x + g.back().glyph->advance;
        }
        // charIndex also counts the skipped \r and \n, so "a\nb" gives 0 and 2.
        g.push_back({&gl, {penX, 0}, chars[ci].color, static_cast<int>(ci), lineNo});
        penX += gl.advance;
    }
    // Closes the last line even when it is empty: empty text has one line, and text ending in a
    // newline has an extra blank one.
    endLine(g.size());

    // The line count and width are taken before truncation, so they include lines dropped below.
    out.lineCount = static_cast<int>(lines.size());
    for (auto& l : lines) out.width = std::max(out.width, l.width);
    out.height = lineHeight * (out.lineCount - 1) + static_cast<float>(font.Ascent(size) + font.Descent(size));

    // Truncate lines that do not fit the box.
    size_t keepLines = lines.size();
    if (st.verticalOverflow == VerticalWrapMode::Truncate && st.extents.y > 0) {
        keepLines = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Line spacing scales the step between lines but not the last line's own height. With
            // a step of 20 and a glyph height of 16, bottoms are 16, 36 and 56, so a box 40 high
            // keeps two lines. The first line is kept even if it is too tall.
            float bottom =
                lineHeight * static_cast<float>(i) + static_cast<float>(font.Ascent(size) + font.Descent(size));
            if (bottom > st.extents.y + 0.5f && i > 0) break;
            keepLines = i + 1;
        }
    }

    // Anchors are numbered row by row, three to a row: MiddleRight is 5, giving column 2 and row
    // 1.
    const int h = static_cast<int>(st.alignment) % 3;  // 0 left, 1 centre, 2 right
    const int v = static_cast<int>(st.alignment) / 3;  // 0 upper, 1 middle, 2 lower
    const float shownHeight = keepLines ? lineHeight * static_cast<float>(keepLines - 1) +
                                              static_cast<float>(font.Ascent(size) + font.Descent(size))
                                        : 0;
    // Text taller than the box gives a negative top when centred or lower-aligned, so it spills
    // over the upper edge.
    const float top = v == 0 ? 0 : v == 1 ? (st.extents.y - shownHeight) * 0.5f : st.extents.y - shownHeight;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        const float x0 = h == 0 ? 0 : h == 1 ? (st.extents.x - l.width) * 0.5f : st.extents.x - l.width;
        const float baseline = top + ascent + lineHeight * static_cast<float>(li);
        for (size_t k = l.begin; k < l.end; ++k) {
            // Rounding after the offset is added puts pens on whole pixels within the box.
            g[k].pen.x = std::round(g[k].pen.x + x0);
            g[k].pen.y = std::round(baseline);
            g[k].line = static_cast<int>(li);
        }
    }
    // Lines cover consecutive glyph ranges, so cutting at the first dropped line removes all later
    // ones. The loop above indexes every line's glyphs, so the cut has to follow it.
    if (keepLines < lines.size()) g.resize(lines[keepLines].begin);
    out.height = shownHeight;
    return out;
}

void DrawTextLayout(Renderer& r, const TextLayout& layout, Vector2 origin, Color tint) {
    for (const auto& lg : layout.glyphs) {
        const Glyph& g = *lg.glyph;
        if (!g.visible()) continue;
        Color c = lg.color * tint;
        if (c.a <= 0.002f) continue;
        const float x = origin.x + lg.pen.x + g.rect.x, y = origin.y + lg.pen.y + g.rect.y;
        const Vector2 corners[4] = {
            {x, y}, {x + g.rect.width, y}, {x + g.rect.width, y + g.rect.height}, {x, y + g.rect.height}};
        // Same order as the corners, clockwise from the top left, so that each corner gets its own
        // texture coordinate.
        const Vector2 uvs[4] = {g.uvMin, {g.uvMax.x, g.uvMin.y}, g.uvMax, {g.uvMin.x, g.uvMax.y}};
        r.DrawQuad(g.atlas, corners, uvs, c);
    }
}

}  // namespace engine
