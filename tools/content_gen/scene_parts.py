"""Pieces the dialog generators (settings_dialogs.py, avatar_dialog.py) build their scenes from:
components, rectangles, pictures, the palette, the button colours, the press feedback of a control
and the writer of the files."""
import json
import os

# The palette both dialogs are drawn in.
INK = "#3B2F2F"
OUTLINE = "#5A2A1A"
CREAM = "#FBF3E4"
EMBER = "#F26B38"
CAP = "#E8553D"
STEM = "#F6E7C8"
LEAF = "#7BB661"

COLORS = {"normalColor": "#ffffffff", "highlightedColor": "#ffffffff", "pressedColor": "#d9cfc2ff",
          "selectedColor": "#ffffffff", "disabledColor": "#c8c8c880", "fadeDuration": 0.08}

# The light tick every press of an interface control gives (VibrationType.OnceWeak).
TICK = 3


def comp(t, **fields):
    c = {"type": t}
    if fields:
        c["fields"] = fields
    return c


def rect(anchor_min, anchor_max, pos, size, pivot=(0.5, 0.5)):
    return {"anchorMin": list(anchor_min), "anchorMax": list(anchor_max), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def svg(w, h, body, border=None):
    extra = f' data-border="{border} {border} {border} {border}"' if border else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}" '
            f'data-pivot="0.5 0.5"{extra}>\n{body}\n</svg>\n')


def press_sound(se="se_button"):
    """A button's sound and tick: "se_cancel" for the ones that close or go back."""
    return comp("ButtonEventReceiver", onClickPlaySEFilename=se, vibrationType=TICK)


def write_resource(root, rel, obj):
    """Writes text as it is, anything else as JSON (one space indent, UTF-8, a final newline)."""
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(obj if isinstance(obj, str) else json.dumps(obj, indent=1, ensure_ascii=False) + "\n")
