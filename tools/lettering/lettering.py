#!/usr/bin/env python3
"""Writes the pictures that carry words (the goal banner in each language) with the letters as
outlines taken from the font files, so the art never depends on the fonts of the machine that
shows it. Needs fontTools (Debian: python3-fonttools) and the full fonts (Debian: fonts-klee,
fonts-lxgw-wenkai; the game itself ships only cut-down copies, so bootstrap installs neither).

    python3 tools/lettering/lettering.py [RESOURCES_DIR]
"""
import os
import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

KLEE = "/usr/share/fonts/truetype/klee/KleeOne-SemiBold.ttf"
WENKAI = "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Bold.ttf"

# The scene shows the Japanese banner; the others are its localized swaps.
BANNERS = [
    ("goal_banner", "ゴール！", KLEE),
    ("goal_banner_en", "GOAL!", KLEE),
    ("goal_banner_zh_cn", "到达终点！", WENKAI),
    ("goal_banner_zh_tw", "到達終點！", WENKAI),
]

SHAPE = "M20 40 L580 40 L550 100 L580 160 L20 160 L50 100 Z"


def text_path(font_file, text, centre_x, baseline, size, max_width):
    """SVG path data of `text` centred on centre_x, scaled down to fit max_width."""
    font = TTFont(font_file)
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    upm = font["head"].unitsPerEm
    names = [cmap[ord(ch)] for ch in text]
    # Centre the ink, not the advances: a full-width "！" carries its own space to the right.
    bounds = BoundsPen(glyphs)
    pos = 0
    for n in names:
        glyphs[n].draw(TransformPen(bounds, (1, 0, 0, 1, pos, 0)))
        pos += font["hmtx"][n][0]
    ink_left, _, ink_right, _ = bounds.bounds
    scale = min(size / upm, max_width / (ink_right - ink_left))
    x = centre_x - (ink_left + ink_right) * scale / 2
    pen = SVGPathPen(glyphs, ntos=lambda v: ("%.1f" % v).rstrip("0").rstrip("."))
    for n in names:
        # Font units point up; the picture's y points down.
        glyphs[n].draw(TransformPen(pen, (scale, 0, 0, -scale, x, baseline)))
        x += font["hmtx"][n][0] * scale
    return pen.getCommands()


def banner(text, font_file):
    d = text_path(font_file, text, 300, 132, 96, 440)
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="600" height="200" viewBox="0 0 600 200" '
        'data-pivot="0.5 0.5">\n'
        f'<path d="{SHAPE}" fill="#F26B38" stroke="#5A2A1A" stroke-width="4" stroke-linejoin="round" '
        'stroke-linecap="round"/>\n'
        f'<path d="{d}" fill="#FFFFFF" stroke="#5A2A1A" stroke-width="10" stroke-linejoin="round" '
        'paint-order="stroke"/>\n'
        "</svg>\n"
    )


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "resources")
    for name, text, font_file in BANNERS:
        with open(os.path.join(root, "Sprites", "UI", name + ".svg"), "w", encoding="utf-8") as f:
            f.write(banner(text, font_file))


if __name__ == "__main__":
    main()
