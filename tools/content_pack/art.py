"""Vector art of the content pack: every picture is authored here as SVG text, in the game's one
look (flat fills with one soft shade, dark-brown 4 px outlines with rounded joins, chunky shapes,
faces of two dots and a mouth). 100 SVG pixels are one world unit."""

OUT = "#5A2A1A"
CHAR = "#3B2F2F"
CREAM = "#FBF3E4"
EMBER = "#F26B38"
LINE = f'stroke="{OUT}" stroke-width="4" stroke-linejoin="round" stroke-linecap="round"'


def svg(w, h, body, pivot="0.5 0.5"):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}" '
            f'data-pivot="{pivot}">\n{body}\n</svg>\n')


# ------------------------------------------------------------------ mushroom caps (100 x 70)
CAP_SHAPES = {
    "dome": "M6 56 C6 18 28 4 50 4 C72 4 94 18 94 56 Q50 66 6 56 Z",
    "flat": "M3 54 C6 28 26 14 50 14 C74 14 94 28 97 54 Q50 64 3 54 Z",
    "small": "M22 58 C20 28 34 12 50 12 C66 12 80 28 78 58 Q50 66 22 58 Z",
    "cone": "M14 58 C16 30 34 6 50 6 C66 6 84 30 86 58 Q50 66 14 58 Z",
    "round": "M14 40 C14 16 30 6 50 6 C70 6 86 16 86 40 C86 58 70 64 50 64 C30 64 14 58 14 40 Z",
    "funnel": "M4 18 Q18 30 30 20 Q42 30 54 20 Q68 30 80 20 Q90 26 96 18 L70 58 Q50 66 30 58 Z",
    "ear": "M8 44 C2 22 24 8 44 14 C56 4 84 8 92 28 C100 46 86 60 66 56 C54 66 28 66 18 58 C10 56 8 50 8 44 Z",
    "bun": "M4 52 C4 16 26 2 50 2 C74 2 96 16 96 52 Q96 62 50 62 Q4 62 4 52 Z",
}


def cap(shape, fill, shade, extra=""):
    body = (f'<path d="{CAP_SHAPES[shape]}" fill="{fill}" {LINE}/>\n'
            f'<path d="M16 52 Q50 60 84 52 Q84 57 82 57 Q50 64 18 57 Z" fill="{shade}" opacity="0.55"/>\n'
            f'{extra}')
    return svg(100, 70, body)


def spots(points, color="#FFFFFF"):
    return "".join(f'<ellipse cx="{x}" cy="{y}" rx="{r}" ry="{r * 0.8:.1f}" fill="{color}"/>' for x, y, r in points)


def shine(x=28, y=18):
    return f'<path d="M{x} {y + 14} Q{x + 2} {y} {x + 16} {y - 2}" fill="none" stroke="#FFFFFF" stroke-width="5" stroke-linecap="round" opacity="0.7"/>'


CAP_EXTRAS = {
    "nameko": shine(26, 24) + '<ellipse cx="68" cy="30" rx="5" ry="3" fill="#FFFFFF" opacity="0.6"/>',
    "shimeji": spots([(40, 26, 6), (58, 22, 4), (52, 38, 5)], "#C9B8A4"),
    "matsutake": '<path d="M30 30 Q50 22 70 30 M26 44 Q50 36 74 44" fill="none" stroke="#6B4028" stroke-width="3" stroke-linecap="round" opacity="0.6"/>',
    "amanita": spots([(28, 30, 10), (54, 16, 7), (76, 36, 9), (46, 44, 5), (64, 50, 4)]),
    "truffle": spots([(34, 22, 3), (56, 16, 3), (70, 30, 3), (44, 40, 3), (62, 48, 3), (28, 44, 3)], "#5E4A42"),
    "glow": spots([(30, 30, 6), (54, 18, 5), (74, 36, 6), (48, 44, 4)], "#FFF6A8") +
            '<path d="M10 56 C10 20 30 8 50 8 C70 8 90 20 90 56" fill="none" stroke="#E6FFF8" stroke-width="3" opacity="0.8"/>',
    "king": spots([(30, 36, 6), (70, 36, 6), (50, 46, 4)], "#FFE9F6") +
            f'<path d="M30 14 L34 -2 L42 8 L50 -6 L58 8 L66 -2 L70 14 Z" fill="#F5C242" {LINE} transform="translate(0 6)"/>'
            '<circle cx="50" cy="8" r="3" fill="#E8553D"/>',
    "golden": shine(24, 20) + '<path d="M72 14 l3 7 7 3 -7 3 -3 7 -3 -7 -7 -3 7 -3 Z" fill="#FFFFFF"/>'
              '<path d="M44 30 l2 4 4 2 -4 2 -2 4 -2 -4 -4 -2 4 -2 Z" fill="#FFF6D0"/>',
    "kikurage": '<path d="M30 30 Q50 44 72 28" fill="none" stroke="#3E2620" stroke-width="4" stroke-linecap="round" opacity="0.6"/>',
    "porcini": shine(22, 18),
    "chanterelle": '<path d="M36 34 L48 56 M56 32 L54 56 M70 30 L60 54" stroke="#D98612" stroke-width="3" stroke-linecap="round" opacity="0.7"/>',
    "hiratake": '<path d="M20 48 Q50 30 80 48" fill="none" stroke="#6F6B67" stroke-width="3" stroke-linecap="round" opacity="0.5"/>',
    "snowman": spots([(34, 26, 4), (62, 20, 3), (72, 38, 4)], "#CFE8F5") +
               f'<path d="M50 6 L54 -6 M54 -2 L60 -6" fill="none" stroke="#7A4A2A" stroke-width="4" stroke-linecap="round" transform="translate(0 4)"/>',
    "panda": f'<circle cx="20" cy="22" r="10" fill="{CHAR}" {LINE}/><circle cx="80" cy="22" r="10" fill="{CHAR}" {LINE}/>',
    "bee": '<path d="M16 32 Q50 22 84 32 L88 42 Q50 32 12 42 Z M8 50 Q50 40 92 50 L93 55 Q50 48 7 55 Z" fill="#3B2F2F"/>'
           '<ellipse cx="26" cy="8" rx="12" ry="7" fill="#DFF2FB" stroke="#5A2A1A" stroke-width="3" transform="rotate(-25 26 8)"/>'
           '<ellipse cx="74" cy="8" rx="12" ry="7" fill="#DFF2FB" stroke="#5A2A1A" stroke-width="3" transform="rotate(25 74 8)"/>',
    "proto": '<path d="M20 40 L80 40 M30 26 L70 26" stroke="#8C8C8C" stroke-width="3" stroke-dasharray="6 5" stroke-linecap="round"/>'
             '<circle cx="24" cy="48" r="3" fill="#8C8C8C"/><circle cx="76" cy="48" r="3" fill="#8C8C8C"/>',
}


# ------------------------------------------------------------------ stems (50 x 40), foot (54 x 34)
def stem(fill, extra=""):
    return svg(50, 40, f'<rect x="4" y="3" width="42" height="34" rx="14" fill="{fill}" {LINE}/>'
                       f'<rect x="10" y="8" width="8" height="22" rx="4" fill="#FFFFFF" opacity="0.45"/>{extra}')


FACES = {
    "dots": f'<circle cx="18" cy="16" r="3.2" fill="{OUT}"/><circle cx="32" cy="16" r="3.2" fill="{OUT}"/>'
            f'<path d="M20 24 Q25 29 30 24" fill="none" stroke="{OUT}" stroke-width="3" stroke-linecap="round"/>',
    "happy": f'<path d="M14 18 Q18 12 22 18 M28 18 Q32 12 36 18" fill="none" stroke="{OUT}" stroke-width="3" stroke-linecap="round"/>'
             f'<path d="M20 23 Q25 30 30 23 Z" fill="{OUT}"/>',
    "blush": f'<circle cx="18" cy="15" r="3.2" fill="{OUT}"/><circle cx="32" cy="15" r="3.2" fill="{OUT}"/>'
             f'<ellipse cx="12" cy="22" rx="4" ry="2.5" fill="#F29A8E"/><ellipse cx="38" cy="22" rx="4" ry="2.5" fill="#F29A8E"/>'
             f'<path d="M21 23 Q25 27 29 23" fill="none" stroke="{OUT}" stroke-width="3" stroke-linecap="round"/>',
    "sleepy": f'<path d="M14 17 L22 17 M28 17 L36 17" stroke="{OUT}" stroke-width="3" stroke-linecap="round"/>'
              f'<circle cx="25" cy="26" r="2.5" fill="{OUT}"/>',
    "panda": f'<ellipse cx="17" cy="17" rx="6" ry="7" fill="{CHAR}" transform="rotate(-20 17 17)"/>'
             f'<ellipse cx="33" cy="17" rx="6" ry="7" fill="{CHAR}" transform="rotate(20 33 17)"/>'
             '<circle cx="18" cy="16" r="2" fill="#FFFFFF"/><circle cx="32" cy="16" r="2" fill="#FFFFFF"/>'
             f'<path d="M21 26 Q25 29 29 26" fill="none" stroke="{OUT}" stroke-width="3" stroke-linecap="round"/>',
    "carrot": f'<circle cx="17" cy="15" r="3.2" fill="{OUT}"/><circle cx="33" cy="15" r="3.2" fill="{OUT}"/>'
              '<path d="M24 20 L36 24 L24 26 Z" fill="#F26B38" stroke="#5A2A1A" stroke-width="2" stroke-linejoin="round"/>'
              f'<path d="M17 29 Q22 32 27 30" fill="none" stroke="{OUT}" stroke-width="2.5" stroke-linecap="round"/>',
    "visor": '<rect x="11" y="11" width="28" height="10" rx="5" fill="#8FD3F4" stroke="#5A2A1A" stroke-width="3"/>'
             f'<path d="M21 27 L29 27" stroke="{OUT}" stroke-width="3" stroke-linecap="round"/>',
}


def foot(fill):
    return svg(54, 34, f'<path d="M5 8 Q27 2 49 8 L47 24 Q27 34 7 24 Z" fill="{fill}" {LINE}/>')


STEM_EXTRAS = {
    "stripes": '<path d="M6 14 L44 14 M6 26 L44 26" stroke="#3B2F2F" stroke-width="5"/>',
    "fiber": '<path d="M16 8 L14 32 M26 6 L26 34 M36 8 L36 32" stroke="#B08A62" stroke-width="2" stroke-linecap="round" opacity="0.7"/>',
    "skirt": '<path d="M2 8 Q25 18 48 8 L44 16 Q25 24 6 16 Z" fill="#FFFFFF" stroke="#5A2A1A" stroke-width="3" stroke-linejoin="round"/>',
    "scarf": '<path d="M3 12 Q25 20 47 12 L47 22 Q25 30 3 22 Z" fill="#E8553D" stroke="#5A2A1A" stroke-width="3" stroke-linejoin="round"/>'
             '<path d="M34 22 L40 36 L32 36 Z" fill="#E8553D" stroke="#5A2A1A" stroke-width="3" stroke-linejoin="round"/>',
    "bolts": '<circle cx="12" cy="20" r="3" fill="#8C8C8C"/><circle cx="38" cy="20" r="3" fill="#8C8C8C"/>',
    "glow": '<circle cx="32" cy="26" r="3" fill="#FFF6A8"/><circle cx="20" cy="30" r="2" fill="#FFF6A8"/>',
}


def avatar_icon(shape, fill, shade, extra, stem_fill, face):
    """The collection icon: the cap over a short stem with the face, on a cream tile."""
    body = (f'<rect x="4" y="4" width="152" height="152" rx="30" fill="{CREAM}" {LINE}/>'
            f'<g transform="translate(40 86)">'
            f'<rect x="4" y="3" width="72" height="50" rx="20" fill="{stem_fill}" {LINE}/>'
            f'<g transform="translate(15 6)">{FACES[face]}</g></g>'
            f'<g transform="translate(14 26) scale(1.32)">'
            f'<path d="{CAP_SHAPES[shape]}" fill="{fill}" {LINE}/>'
            f'<path d="M16 52 Q50 60 84 52 Q84 57 82 57 Q50 64 18 57 Z" fill="{shade}" opacity="0.55"/>{extra}</g>')
    return svg(160, 160, body)


# ------------------------------------------------------------------ grill stands (240 x 170, top edge at y 34)
def legs(color=CHAR):
    return (f'<rect x="40" y="118" width="14" height="46" rx="4" fill="{color}" {LINE}/>'
            f'<rect x="186" y="118" width="14" height="46" rx="4" fill="{color}" {LINE}/>')


def grate(y=34):
    bars = "".join(f'<line x1="{x}" y1="{y - 6}" x2="{x}" y2="{y + 6}"/>' for x in range(40, 201, 40))
    return f'<g stroke="#8C8C8C" stroke-width="5" stroke-linecap="round"><line x1="14" y1="{y}" x2="226" y2="{y}"/>{bars}</g>'


def coals(y=72):
    return (f'<circle cx="70" cy="{y}" r="10" fill="#FFB45C"/><circle cx="120" cy="{y + 8}" r="12" fill="#FFB45C"/>'
            f'<circle cx="170" cy="{y - 2}" r="9" fill="#FFB45C"/>')


BRAZIER_ART = {
    "bbq": legs("#C0392B") + f'<path d="M14 40 L226 40 Q220 120 120 126 Q20 120 14 40 Z" fill="#E8553D" {LINE}/>'
           '<path d="M30 52 L210 52 Q200 100 120 104 Q40 100 30 52 Z" fill="#F26B38" opacity="0.85"/>' + coals() + grate()
           + '<path d="M30 62 Q60 54 80 64" fill="none" stroke="#FFFFFF" stroke-width="5" stroke-linecap="round" opacity="0.5"/>',
    "takoyaki": legs() + f'<rect x="12" y="40" width="216" height="72" rx="18" fill="#3B2F2F" {LINE}/>'
                + "".join(f'<circle cx="{x}" cy="{y}" r="13" fill="#F4C27A" stroke="#5A2A1A" stroke-width="3"/>'
                          f'<path d="M{x - 7} {y - 3} Q{x} {y - 9} {x + 7} {y - 3}" fill="none" stroke="#7A3E1E" stroke-width="3" stroke-linecap="round"/>'
                          for x in range(48, 200, 36) for y in (62, 92))
                + f'<rect x="12" y="36" width="216" height="10" rx="5" fill="#8C8C8C" {LINE}/>',
    "donabe": f'<ellipse cx="120" cy="150" rx="80" ry="14" fill="{CHAR}" {LINE}/>'
              f'<path d="M26 58 Q26 140 120 146 Q214 140 214 58 Z" fill="#A0522D" {LINE}/>'
              '<path d="M40 74 Q120 92 200 74" fill="none" stroke="#F6E7C8" stroke-width="6" stroke-linecap="round"/>'
              f'<path d="M20 58 Q120 20 220 58 Z" fill="#7A4A2A" {LINE}/>'
              f'<rect x="104" y="20" width="32" height="16" rx="8" fill="#F6E7C8" {LINE}/>'
              f'<rect x="10" y="34" width="220" height="10" rx="5" fill="#8C8C8C" {LINE}/>',
    "oven": f'<path d="M14 164 L14 92 Q14 40 120 40 Q226 40 226 92 L226 164 Z" fill="#C9B8A4" {LINE}/>'
            '<g fill="none" stroke="#A8927A" stroke-width="4" stroke-linecap="round"><path d="M30 120 L80 120 M110 140 L170 140 M190 110 L214 110 M40 80 L70 80 M160 70 L200 70"/></g>'
            f'<path d="M74 164 L74 120 Q74 94 120 94 Q166 94 166 120 L166 164 Z" fill="{CHAR}" {LINE}/>'
            '<path d="M90 160 Q120 110 150 160 Z" fill="#F26B38"/><path d="M104 160 Q120 130 136 160 Z" fill="#FFB45C"/>'
            f'<rect x="10" y="34" width="220" height="10" rx="5" fill="#8C8C8C" {LINE}/>',
    "stall": legs("#7A4A2A") + f'<rect x="16" y="44" width="208" height="80" rx="10" fill="#D9A066" {LINE}/>'
             '<g stroke="#B07A44" stroke-width="4"><line x1="16" y1="70" x2="224" y2="70"/><line x1="16" y1="96" x2="224" y2="96"/></g>'
             f'<rect x="70" y="80" width="100" height="34" rx="6" fill="#FBF3E4" {LINE}/>'
             '<circle cx="120" cy="97" r="9" fill="#E8553D"/>'
             + grate(),
    "hotplate": f'<rect x="18" y="112" width="204" height="40" rx="14" fill="#F6E7C8" {LINE}/>'
                '<circle cx="60" cy="132" r="8" fill="#F26B38" stroke="#5A2A1A" stroke-width="3"/>'
                '<circle cx="180" cy="132" r="8" fill="#8FD3F4" stroke="#5A2A1A" stroke-width="3"/>'
                f'<rect x="10" y="40" width="220" height="76" rx="16" fill="{CHAR}" {LINE}/>'
                '<path d="M30 60 Q80 52 130 60" fill="none" stroke="#8C8C8C" stroke-width="5" stroke-linecap="round"/>'
                f'<rect x="6" y="34" width="228" height="14" rx="7" fill="#8C8C8C" {LINE}/>',
    "kamado": f'<path d="M20 164 L20 56 L220 56 L220 164 Z" fill="#E9DCC6" {LINE}/>'
              '<path d="M20 92 L220 92 M20 128 L220 128 M80 56 L80 92 M160 56 L160 92 M120 92 L120 128 M60 128 L60 164 M180 128 L180 164" stroke="#C9B8A4" stroke-width="4"/>'
              f'<path d="M88 164 L88 134 Q88 112 120 112 Q152 112 152 134 L152 164 Z" fill="{CHAR}" {LINE}/>'
              '<path d="M100 160 Q120 124 140 160 Z" fill="#F26B38"/>'
              f'<ellipse cx="120" cy="50" rx="70" ry="16" fill="#3B2F2F" {LINE}/>'
              f'<rect x="10" y="34" width="220" height="10" rx="5" fill="#8C8C8C" {LINE}/>',
    "irori": f'<rect x="6" y="100" width="228" height="60" rx="10" fill="#B07A44" {LINE}/>'
             f'<rect x="30" y="108" width="180" height="40" rx="8" fill="#E9DCC6" {LINE}/>'
             + coals(128).replace("r=\"10\"", "r=\"8\"") +
             f'<path d="M120 0 L120 40" stroke="{CHAR}" stroke-width="6"/>'
             f'<path d="M60 40 Q60 96 120 100 Q180 96 180 40 Z" fill="{CHAR}" {LINE}/>'
             '<path d="M76 52 Q120 60 164 52" fill="none" stroke="#8C8C8C" stroke-width="5" stroke-linecap="round"/>'
             f'<rect x="10" y="34" width="220" height="10" rx="5" fill="#8C8C8C" {LINE}/>',
}


def brazier(kind):
    return svg(240, 170, BRAZIER_ART[kind], pivot="0.5 0.8")


def brazier_icon(kind):
    return svg(160, 160, f'<rect x="4" y="4" width="152" height="152" rx="30" fill="{CREAM}" {LINE}/>'
                         f'<g transform="translate(14 30) scale(0.55)">{BRAZIER_ART[kind]}</g>')


# ------------------------------------------------------------------ result dishes
DISH_ART = {
    "dish_bento": (320, 110, f'<rect x="14" y="30" width="292" height="70" rx="16" fill="#C0392B" {LINE}/>'
                   f'<rect x="30" y="22" width="260" height="30" rx="10" fill="{CHAR}" {LINE}/>'
                   '<ellipse cx="100" cy="34" rx="56" ry="10" fill="#FFFFFF"/><circle cx="100" cy="32" r="7" fill="#E8553D"/>'
                   '<ellipse cx="200" cy="34" rx="40" ry="9" fill="#F5C242"/><ellipse cx="250" cy="34" rx="22" ry="8" fill="#7BB661"/>'
                   '<path d="M30 80 Q160 92 290 80" fill="none" stroke="#8E2A1E" stroke-width="5" stroke-linecap="round"/>'),
    "dish_leaf": (340, 90, f'<path d="M10 50 Q90 6 190 16 Q290 24 330 50 Q290 78 190 84 Q90 92 10 50 Z" fill="#7BB661" {LINE}/>'
                  '<path d="M24 50 Q170 44 316 50 M120 48 L90 26 M120 50 L92 72 M200 48 L176 24 M200 50 L178 76 M270 50 L254 32 M270 50 L254 68" '
                  'fill="none" stroke="#5E9A48" stroke-width="4" stroke-linecap="round"/>'),
    "dish_board": (340, 80, f'<rect x="10" y="22" width="270" height="44" rx="12" fill="#D9A066" {LINE}/>'
                   f'<rect x="276" y="32" width="56" height="24" rx="12" fill="#D9A066" {LINE}/><circle cx="312" cy="44" r="5" fill="{OUT}"/>'
                   '<path d="M30 36 Q90 30 150 36 M60 52 Q140 46 220 52" fill="none" stroke="#B07A44" stroke-width="4" stroke-linecap="round"/>'),
    "dish_skillet": (360, 100, f'<rect x="270" y="36" width="86" height="20" rx="10" fill="{CHAR}" {LINE}/>'
                     f'<ellipse cx="140" cy="52" rx="132" ry="38" fill="{CHAR}" {LINE}/>'
                     '<ellipse cx="140" cy="46" rx="108" ry="24" fill="#5E4A42"/>'
                     '<ellipse cx="110" cy="44" rx="30" ry="12" fill="#FFFFFF"/><circle cx="114" cy="43" r="8" fill="#F5C242"/>'),
    "dish_zaru": (320, 80, f'<ellipse cx="160" cy="46" rx="150" ry="28" fill="#E3C58E" {LINE}/>'
                  '<g fill="none" stroke="#C9A468" stroke-width="3"><ellipse cx="160" cy="44" rx="120" ry="18"/>'
                  '<ellipse cx="160" cy="42" rx="84" ry="11"/><ellipse cx="160" cy="40" rx="44" ry="5"/></g>'),
}


def dish(name):
    w, h, body = DISH_ART[name]
    return svg(w, h, body)


# ------------------------------------------------------------------ backgrounds: 400 x 1334 tiles that repeat sideways
BACKGROUND_ART = {
    "bg_market": '<rect width="400" height="1334" fill="#FFFFFF"/>'
                 '<rect y="0" width="400" height="700" fill="#EDE4F6"/>'
                 '<path d="M0 120 Q100 190 200 120 Q300 190 400 120" fill="none" stroke="#D9C9EA" stroke-width="6"/>'
                 + "".join(f'<g transform="translate({x} {y})"><rect x="-16" y="0" width="32" height="44" rx="14" fill="#FFD6C2"/>'
                           f'<rect x="-10" y="-6" width="20" height="8" rx="3" fill="#E9D6CF"/></g>'
                           for x, y in ((50, 150), (150, 165), (250, 150), (350, 165)))
                 + '<rect y="880" width="400" height="454" fill="#F3E3C6"/>'
                   '<g fill="#EBD5AC"><rect x="20" y="760" width="160" height="120" rx="10"/><rect x="220" y="740" width="160" height="140" rx="10"/></g>'
                   '<g fill="#F9EEDC"><path d="M10 760 L190 760 L180 720 L20 720 Z"/><path d="M210 740 L390 740 L380 700 L220 700 Z"/></g>',
    "bg_forest": '<rect width="400" height="1334" fill="#FFFFFF"/>'
                 '<rect width="400" height="880" fill="#E8F5E0"/>'
                 + "".join(f'<g transform="translate({x} 0)"><rect x="-10" y="{top}" width="20" height="{900 - top}" fill="#E3D3BD"/>'
                           f'<circle cx="0" cy="{top}" r="70" fill="#D4ECC6"/><circle cx="-40" cy="{top + 40}" r="46" fill="#D4ECC6"/>'
                           f'<circle cx="44" cy="{top + 36}" r="50" fill="#D4ECC6"/></g>'
                           for x, top in ((100, 380), (290, 300)))
                 + '<rect y="880" width="400" height="454" fill="#E2EFD4"/>'
                   '<g fill="#F6DCD6"><path d="M160 880 Q160 850 178 850 Q196 850 196 880 Z"/><path d="M330 880 Q330 860 342 860 Q354 860 354 880 Z"/></g>'
                   '<path d="M0 880 L400 880" stroke="#CFE3BC" stroke-width="8"/>',
    "bg_sunset": '<rect width="400" height="1334" fill="#FFFFFF"/>'
                 '<rect width="400" height="820" fill="#FDE3CF"/>'
                 '<circle cx="200" cy="520" r="110" fill="#FCD1B0"/>'
                 '<path d="M0 760 L0 660 L60 660 L60 600 L130 600 L130 680 L200 680 L200 620 L260 580 L320 620 L320 660 L400 660 L400 760 Z" fill="#F4C9B3"/>'
                 '<g fill="#FBE9DE"><rect x="80" y="616" width="14" height="18"/><rect x="280" y="630" width="14" height="18"/></g>'
                 '<rect y="820" width="400" height="514" fill="#F7E2D0"/>'
                 '<path d="M0 820 L400 820" stroke="#EFCDB4" stroke-width="8"/>',
}


def background(name):
    return svg(400, 1334, BACKGROUND_ART[name])


# ------------------------------------------------------------------ graffiti (white chalk on the board)
CHALK = 'fill="none" stroke="#FFFFFF" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"'
GRAFFITI_ART = {
    "graffiti_003": f'<g {CHALK}><path d="M30 70 C30 34 52 22 74 22 C96 22 118 34 118 70 Q74 80 30 70 Z"/>'
                    '<path d="M58 76 L58 104 Q74 110 90 104 L90 76"/><circle cx="66" cy="90" r="2"/><circle cx="82" cy="90" r="2"/>'
                    '<path d="M140 60 L180 60 M166 46 L180 60 L166 74"/></g>',
    "graffiti_004": f'<g {CHALK}><path d="M40 80 Q40 44 70 44 Q90 44 96 60 Q120 56 120 80 Q120 100 80 100 Q40 100 40 80 Z"/>'
                    '<path d="M70 44 L66 30 L76 36 L80 24 L86 38"/><path d="M120 72 L134 76 L120 82"/><circle cx="102" cy="70" r="2"/>'
                    '<path d="M150 40 l6 12 12 4 -12 4 -6 12 -6 -12 -12 -4 12 -4 Z"/></g>',
    "graffiti_005": f'<g {CHALK}><path d="M24 90 Q60 20 100 60 T176 40"/><path d="M160 28 L178 40 L160 54"/>'
                    '<circle cx="40" cy="40" r="12"/><path d="M36 38 L36 38 M44 38 L44 38"/><path d="M34 46 Q40 50 46 46"/></g>',
}


def graffiti(name):
    return svg(200, 120, GRAFFITI_ART[name])


# ------------------------------------------------------------------ new world pieces for the gimmick groups
WORLD_ART = {
    "pan": (220, 50, f'<rect x="150" y="14" width="66" height="16" rx="8" fill="{CHAR}" {LINE}/>'
                     f'<rect x="4" y="8" width="156" height="34" rx="14" fill="#5E4A42" {LINE}/>'
                     '<path d="M18 20 Q80 14 146 20" fill="none" stroke="#8C7A72" stroke-width="4" stroke-linecap="round"/>'),
    "cutting_board": (200, 40, f'<rect x="4" y="4" width="192" height="32" rx="10" fill="#D9A066" {LINE}/>'
                               '<path d="M20 16 Q60 12 100 16 M90 26 Q130 22 180 26" fill="none" stroke="#B07A44" stroke-width="3" stroke-linecap="round"/>'),
    "skewer": (40, 300, '<rect x="16" y="4" width="8" height="292" rx="4" fill="#E3C58E" stroke="#5A2A1A" stroke-width="3"/>'
                        + "".join(f'<rect x="4" y="{y}" width="32" height="30" rx="10" fill="#C27A46" {LINE}/>'
                                  f'<path d="M10 {y + 10} Q20 {y + 6} 30 {y + 10}" fill="none" stroke="#8E4E26" stroke-width="3" stroke-linecap="round"/>'
                                  for y in (40, 80, 120, 160))),
    "bun": (120, 80, f'<path d="M8 70 Q4 20 60 10 Q116 20 112 70 Z" fill="#FFF8EE" {LINE}/>'
                     '<path d="M44 22 Q60 32 76 22" fill="none" stroke="#E9D6BC" stroke-width="4" stroke-linecap="round"/>'
                     '<circle cx="42" cy="48" r="3" fill="#5A2A1A"/><circle cx="78" cy="48" r="3" fill="#5A2A1A"/>'
                     '<path d="M54 56 Q60 60 66 56" fill="none" stroke="#5A2A1A" stroke-width="3" stroke-linecap="round"/>'),
    "lantern": (60, 90, '<line x1="30" y1="0" x2="30" y2="12" stroke="#5A2A1A" stroke-width="4"/>'
                        f'<rect x="6" y="12" width="48" height="66" rx="20" fill="#E8553D" {LINE}/>'
                        '<path d="M10 34 L50 34 M10 56 L50 56" stroke="#B23A26" stroke-width="3"/>'
                        f'<rect x="16" y="76" width="28" height="10" rx="3" fill="{CHAR}"/>'),
    "kettle": (130, 110, f'<path d="M20 100 Q10 40 65 36 Q120 40 110 100 Z" fill="#8FD3F4" {LINE}/>'
                         f'<path d="M110 70 L128 52" stroke="{OUT}" stroke-width="10" stroke-linecap="round"/>'
                         f'<path d="M40 36 Q65 0 90 36" fill="none" stroke="{CHAR}" stroke-width="6" stroke-linecap="round"/>'
                         '<circle cx="50" cy="70" r="4" fill="#5A2A1A"/><circle cx="80" cy="70" r="4" fill="#5A2A1A"/>'),
}


def world(name):
    w, h, body = WORLD_ART[name]
    return svg(w, h, body)


def starter_brazier(body_fill):
    """A starter grill stand as worn under the title: the clay grill with its body and legs in the
    stand's own colour (the same colour as its icon), the embers and the grate as on the first."""
    return svg(240, 170,
               f'<rect x="40" y="118" width="14" height="46" rx="4" fill="{body_fill}" {LINE}/>\n'
               f'<rect x="186" y="118" width="14" height="46" rx="4" fill="{body_fill}" {LINE}/>\n'
               f'<path d="M12 40 L228 40 L206 124 Q120 140 34 124 Z" fill="{body_fill}" {LINE}/>\n'
               f'<path d="M30 52 L210 52 L200 92 Q120 104 40 92 Z" fill="{EMBER}" opacity="0.85"/>\n'
               '<circle cx="70" cy="70" r="10" fill="#FFB45C"/><circle cx="120" cy="78" r="12" fill="#FFB45C"/>'
               '<circle cx="170" cy="68" r="9" fill="#FFB45C"/>\n'
               '<g stroke="#8C8C8C" stroke-width="5" stroke-linecap="round"><line x1="14" y1="34" x2="226" y2="34"/>'
               + "".join(f'<line x1="{x}" y1="28" x2="{x}" y2="40"/>' for x in (40, 80, 120, 160, 200)) + '</g>',
               pivot="0.5 0.8")


def starter_brazier_icon(body_fill):
    """The icon of a starter grill stand: the clay grill in the stand's own tint."""
    return svg(160, 160, f'<rect x="4" y="4" width="152" height="152" rx="30" fill="{CREAM}" {LINE}/>'
                         f'<path d="M24 60 L136 60 L124 110 Q80 120 36 110 Z" fill="{body_fill}" {LINE}/>'
                         f'<path d="M40 70 L120 70 L114 96 Q80 104 46 96 Z" fill="{EMBER}"/>'
                         f'<rect x="46" y="110" width="10" height="30" fill="{body_fill}"/><rect x="104" y="110" width="10" height="30" fill="{body_fill}"/>')
