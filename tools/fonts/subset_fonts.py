#!/usr/bin/env python3
"""Cuts the game's two fonts down to the characters its words use and writes them into
resources/Fonts, so the game ships its fonts instead of installing the font packages.

    python3 tools/fonts/subset_fonts.py [--check]

The characters are every printable ASCII character (digits, Latin names, numbers the code
formats), every character of every string in the word sheets (content/sheets) and in the
resources' JSON files (scene and template labels), and the few the auto-hinter measures. The full fonts come from Debian's packages
(fonts-klee, fonts-lxgw-wenkai) at the versions pinned below: the installed file when it is the
pinned one, else the package fetched with `apt-get download` into a scratch folder. hb-subset
(Debian: libharfbuzz-bin) cuts them, keeping hinting and layout tables, so a glyph draws exactly
as it does from the full font.

Run it after changing any words; `zelvint-data content check` (run by the build and the tests)
fails while a word needs a character a shipped font lacks. --check only reports whether the
committed subsets hold every character, without fetching or writing anything.
"""
import glob
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "resources", "Fonts")

# (package, version, file inside the package, its sha256, shipped name, licence file shipped beside it)
FONTS = [
    ("fonts-klee", "1.000-20210121-2", "usr/share/fonts/truetype/klee/KleeOne-Regular.ttf",
     "2e466518e3762920add16d542cb73130cbd74968d3b3e92ccbc550c5a76f815b",
     "KleeOne-Regular-Subset.ttf", "KleeOne-LICENSE.txt"),
    ("fonts-lxgw-wenkai", "1.250+repack-1", "usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf",
     "bbf534b0ca093928f94d1782855e65a19a32cde82b075d495d072025521953c8",
     "LXGWWenKai-Regular-Subset.ttf", "LXGWWenKai-LICENSE.txt"),
]


# FreeType's auto-hinter (the game draws with light hinting) measures a CJK font's stems and
# heights on these characters: its standard characters and blue-zone strings for Han script
# (afblue.dat, afscript.h). A subset without them would hint, and so draw, every kana and kanji
# a pixel differently from the full font.
HINTER_CHARS = (
    "田囗"
    "他们你來們到和地对對就席我时時會来為能舰說说这這齊军同已愿既星是景民照现現理用置要軍那配里開雷露面顾"
    "个为人他以们你來個們到和大对對就我时時有来為要說说主些因它想意理生當看着置者自著裡过还进進過道還里面"
    "些们你來們到和地她将將就年得情最样樣理能說说这這通即吗吧听呢品响嗎师師收断斷明眼間间际陈限除陳随際隨"
    "事前學将將情想或政斯新样樣民沒没然特现現球第經谁起例別别制动動吗嗎增指明朝期构物确种調调費费那都間间"
)


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)
    elif isinstance(value, dict):
        for k, v in value.items():
            yield from strings(k)
            yield from strings(v)


def characters():
    chars = {chr(c) for c in range(0x20, 0x7F)} | set(HINTER_CHARS)
    files = sorted(glob.glob(os.path.join(ROOT, "content", "sheets", "*.json")) +
                   glob.glob(os.path.join(ROOT, "resources", "**", "*.json"), recursive=True))
    for path in files:
        with open(path, encoding="utf-8") as f:
            for s in strings(json.load(f)):
                chars.update(s)
    # Line breaks and tabs are layout, not glyphs.
    return sorted(c for c in chars if c not in "\n\r\t")


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def source_font(package, version, inner, digest, scratch):
    installed = "/" + inner
    if os.path.isfile(installed) and sha256(installed) == digest:
        return installed, "/usr/share/doc/%s/copyright" % package
    subprocess.run(["apt-get", "download", "%s=%s" % (package, version)], cwd=scratch, check=True)
    deb = glob.glob(os.path.join(scratch, package + "_*.deb"))[0]
    unpacked = os.path.join(scratch, package)
    subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
    path = os.path.join(unpacked, inner)
    if sha256(path) != digest:
        sys.exit("%s from %s %s is not the pinned file" % (inner, package, version))
    return path, os.path.join(unpacked, "usr/share/doc", package, "copyright")


def check(chars):
    """The characters the committed subsets lack, read from their cmap with fontTools if present."""
    try:
        from fontTools.ttLib import TTFont
    except ImportError:
        sys.exit("--check needs python3-fonttools; `zelvint-data content check` checks the same")
    missing = {}
    for *_, name, _ in FONTS:
        cmap = TTFont(os.path.join(OUT, name)).getBestCmap()
        lack = [c for c in chars if ord(c) not in cmap and not c.isspace()]
        if lack:
            missing[name] = lack
    return missing


def main():
    chars = characters()
    if "--check" in sys.argv[1:]:
        missing = check(chars)
        for name, lack in missing.items():
            print("%s lacks %s" % (name, "".join(lack)))
        return 1 if missing else 0
    if not shutil.which("hb-subset"):
        sys.exit("hb-subset is missing (Debian: libharfbuzz-bin)")
    with tempfile.TemporaryDirectory() as scratch:
        text = os.path.join(scratch, "chars.txt")
        with open(text, "w", encoding="utf-8") as f:
            f.write("".join(chars))
        for package, version, inner, digest, name, licence in FONTS:
            src, copyright_file = source_font(package, version, inner, digest, scratch)
            out = os.path.join(OUT, name)
            subprocess.run(["hb-subset", "--font-file=" + src, "--text-file=" + text, "--output-file=" + out],
                           check=True)
            shutil.copyfile(copyright_file, os.path.join(OUT, licence))
            print("%s: %d characters, %d bytes (from %d)" % (name, len(chars), os.path.getsize(out),
                                                           os.path.getsize(src)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
