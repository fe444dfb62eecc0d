"""Writes the settings dialog and the save-failed dialog (scenes and their pictures) into
resources/ (or into the resource folder given as the argument). Run from anywhere:
    python3 tools/content_gen/settings_dialogs.py [RESOURCES]
Every label is filled from the UI words by the scene's TextLocalizer (or by the dialog's code);
the literals below only show which word a label holds."""
import os
import sys

from scene_parts import CAP, COLORS, CREAM, EMBER, INK, LEAF, OUTLINE, STEM, comp, press_sound, rect, svg, write_resource

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RES = sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, "resources")

SKY = "#8FD3F4"


def write(rel, text):
    write_resource(RES, rel, text)


# ---------------------------------------------------------------- pictures
def panel(w, h):
    return svg(w, h, f'''<rect x="6" y="12" width="{w-12}" height="{h-18}" rx="44" fill="{INK}" opacity="0.3"/>
<rect x="6" y="6" width="{w-12}" height="{h-18}" rx="44" fill="{CREAM}" stroke="{OUTLINE}" stroke-width="4" stroke-linejoin="round"/>
<rect x="16" y="16" width="{w-32}" height="{h-38}" rx="36" fill="none" stroke="{STEM}" stroke-width="4"/>''', border=56)


def row_button(w, h, fill="#FFFFFF", shade="#E9D9BC"):
    return svg(w, h, f'''<rect x="4" y="10" width="{w-8}" height="{h-12}" rx="30" fill="{INK}" opacity="0.35"/>
<rect x="4" y="4" width="{w-8}" height="{h-12}" rx="30" fill="{fill}" stroke="{OUTLINE}" stroke-width="4" stroke-linejoin="round"/>
<path d="M8 {h-36} Q8 {h-10} 38 {h-10} L{w-38} {h-10} Q{w-8} {h-10} {w-8} {h-36} Q{w-8} {h-20} {w-38} {h-18} L38 {h-18} Q8 {h-20} 8 {h-36} Z" fill="{shade}" opacity="0.55"/>''')


PICTURES = {
    "settings_panel": panel(640, 1000),
    "settings_row": row_button(520, 108),
    "slider_track": svg(480, 36, f'''<rect x="2" y="6" width="476" height="28" rx="14" fill="{INK}" opacity="0.25"/>
<rect x="2" y="2" width="476" height="28" rx="14" fill="#E9D9BC" stroke="{OUTLINE}" stroke-width="4"/>''', border=18),
    "slider_fill": svg(480, 36, f'''<rect x="2" y="2" width="476" height="28" rx="14" fill="{EMBER}" stroke="{OUTLINE}" stroke-width="4"/>
<path d="M16 11 L464 11" stroke="#FFFFFF" stroke-width="4" stroke-linecap="round" opacity="0.35"/>''', border=18),
    # The handle: a little mushroom cap.
    "slider_handle": svg(80, 80, f'''<ellipse cx="40" cy="72" rx="24" ry="5" fill="{INK}" opacity="0.25"/>
<path d="M28 46 Q26 62 30 70 Q40 75 50 70 Q54 62 52 46 Z" fill="{STEM}" stroke="{OUTLINE}" stroke-width="4" stroke-linejoin="round"/>
<path d="M8 46 C6 22 22 8 40 8 C58 8 74 22 72 46 Q40 54 8 46 Z" fill="{CAP}" stroke="{OUTLINE}" stroke-width="4" stroke-linejoin="round"/>
<ellipse cx="27" cy="26" rx="6" ry="5" fill="#FFFFFF"/><ellipse cx="50" cy="20" rx="5" ry="4" fill="#FFFFFF"/><ellipse cx="56" cy="36" rx="4" ry="3.5" fill="#FFFFFF"/>'''),
    "toggle_off": svg(150, 80, f'''<rect x="4" y="10" width="142" height="66" rx="33" fill="{INK}" opacity="0.3"/>
<rect x="4" y="4" width="142" height="66" rx="33" fill="#D9CFC2" stroke="{OUTLINE}" stroke-width="4"/>
<circle cx="39" cy="37" r="25" fill="#FFFFFF" stroke="{OUTLINE}" stroke-width="4"/>'''),
    "toggle_on": svg(150, 80, f'''<rect x="4" y="4" width="142" height="66" rx="33" fill="{LEAF}" stroke="{OUTLINE}" stroke-width="4"/>
<path d="M24 22 Q60 14 90 20" fill="none" stroke="#FFFFFF" stroke-width="5" stroke-linecap="round" opacity="0.4"/>
<circle cx="111" cy="37" r="25" fill="#FFFFFF" stroke="{OUTLINE}" stroke-width="4"/>'''),
    "icon_sound": svg(72, 72, f'''<path d="M10 28 L22 28 L38 14 L38 58 L22 44 L10 44 Z" fill="{EMBER}" stroke="{OUTLINE}" stroke-width="4" stroke-linejoin="round"/>
<path d="M46 26 Q54 36 46 46" fill="none" stroke="{OUTLINE}" stroke-width="5" stroke-linecap="round"/>
<path d="M53 18 Q67 36 53 54" fill="none" stroke="{OUTLINE}" stroke-width="5" stroke-linecap="round"/>'''),
    "icon_vibration": svg(72, 72, f'''<rect x="22" y="8" width="28" height="56" rx="7" fill="{SKY}" stroke="{OUTLINE}" stroke-width="4"/>
<circle cx="36" cy="54" r="3" fill="{OUTLINE}"/>
<path d="M12 24 Q6 36 12 48" fill="none" stroke="{OUTLINE}" stroke-width="4" stroke-linecap="round"/>
<path d="M60 24 Q66 36 60 48" fill="none" stroke="{OUTLINE}" stroke-width="4" stroke-linecap="round"/>'''),
    "icon_language": svg(72, 72, f'''<circle cx="36" cy="36" r="28" fill="{SKY}" stroke="{OUTLINE}" stroke-width="4"/>
<ellipse cx="36" cy="36" rx="12" ry="28" fill="none" stroke="{OUTLINE}" stroke-width="3.5"/>
<path d="M9 36 L63 36 M14 22 L58 22 M14 50 L58 50" stroke="{OUTLINE}" stroke-width="3.5"/>'''),
    "icon_mail": svg(72, 72, f'''<rect x="8" y="16" width="56" height="40" rx="7" fill="#FFFFFF" stroke="{OUTLINE}" stroke-width="4"/>
<path d="M10 20 L36 40 L62 20" fill="none" stroke="{OUTLINE}" stroke-width="4" stroke-linejoin="round"/>
<circle cx="56" cy="18" r="9" fill="{CAP}" stroke="{OUTLINE}" stroke-width="3"/>'''),
    "icon_check": svg(64, 64, f'''<circle cx="32" cy="32" r="26" fill="{LEAF}" stroke="{OUTLINE}" stroke-width="4"/>
<path d="M19 33 L28 42 L45 23" fill="none" stroke="#FFFFFF" stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/>'''),
    # The two page links: a speech bubble and a little bird, on round buttons.
    "link_line": svg(124, 130, f'''<rect x="6" y="14" width="112" height="112" rx="30" fill="{INK}" opacity="0.35"/>
<rect x="6" y="6" width="112" height="112" rx="30" fill="#06C755" stroke="{OUTLINE}" stroke-width="4"/>
<path d="M62 30 C84 30 98 42 98 57 C98 72 84 83 62 83 Q56 83 51 82 L38 92 L40 79 C31 74 26 66 26 57 C26 42 40 30 62 30 Z" fill="#FFFFFF"/>
<circle cx="48" cy="57" r="4" fill="#06C755"/><circle cx="62" cy="57" r="4" fill="#06C755"/><circle cx="76" cy="57" r="4" fill="#06C755"/>'''),
    "link_twitter": svg(124, 130, f'''<rect x="6" y="14" width="112" height="112" rx="30" fill="{INK}" opacity="0.35"/>
<rect x="6" y="6" width="112" height="112" rx="30" fill="{SKY}" stroke="{OUTLINE}" stroke-width="4"/>
<path d="M30 78 Q48 82 58 72 Q40 70 38 60 Q44 60 46 59 Q34 54 34 44 Q38 46 42 46 Q32 36 38 28 Q50 42 66 42 Q64 28 78 26 Q86 26 90 32 Q96 31 100 28 Q98 34 94 38 Q98 37 102 36 Q98 42 94 44 Q94 70 72 84 Q52 94 30 78 Z" fill="#FFFFFF"/>'''),
    # A cracked save book and a worried mushroom beside it.
    "dialog_save_failed": svg(240, 200, f'''<ellipse cx="120" cy="188" rx="90" ry="9" fill="{INK}" opacity="0.2"/>
<rect x="40" y="30" width="104" height="140" rx="12" fill="{SKY}" stroke="{OUTLINE}" stroke-width="4"/>
<rect x="54" y="46" width="76" height="34" rx="6" fill="#FFFFFF" stroke="{OUTLINE}" stroke-width="3"/>
<path d="M92 30 L84 70 L100 96 L88 130 L96 170" fill="none" stroke="{OUTLINE}" stroke-width="4" stroke-linejoin="round"/>
<path d="M160 132 Q157 160 162 180 Q180 188 198 180 Q203 160 200 132 Z" fill="{STEM}" stroke="{OUTLINE}" stroke-width="4" stroke-linejoin="round"/>
<path d="M136 134 C134 100 156 82 180 82 C204 82 226 100 224 134 Q180 144 136 134 Z" fill="{CAP}" stroke="{OUTLINE}" stroke-width="4" stroke-linejoin="round"/>
<ellipse cx="162" cy="104" rx="8" ry="6" fill="#FFFFFF"/><ellipse cx="196" cy="98" rx="6" ry="5" fill="#FFFFFF"/>
<circle cx="172" cy="154" r="3.5" fill="{INK}"/><circle cx="190" cy="154" r="3.5" fill="{INK}"/>
<path d="M174 170 Q181 164 188 170" fill="none" stroke="{INK}" stroke-width="4" stroke-linecap="round"/>
<path d="M210 146 Q216 156 212 164" fill="none" stroke="{SKY}" stroke-width="5" stroke-linecap="round"/>
<circle cx="212" cy="167" r="5" fill="{SKY}"/>'''),
}


# ---------------------------------------------------------------- scene pieces
def ui(name, pos, size, comps=(), children=(), active=True, anchor=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    o = {"name": name, "rectTransform": rect(anchor, anchor_max or anchor, pos, size, pivot)}
    if not active:
        o["active"] = False
    if comps:
        o["components"] = list(comps)
    if children:
        o["children"] = list(children)
    return o


def stretch(name, comps=(), children=(), size=(0, 0), active=True):
    return ui(name, (0, 0), size, comps, children, active, anchor=(0, 0), anchor_max=(1, 1))


def image(path, **kw):
    f = {"sprite": "Sprites/UI/" + path}
    f.update(kw)
    return comp("Image", **f)


def label(sample, size, color=INK + "FF", align=4, **kw):
    return comp("TextWithFontChanger", text=sample, font="Fonts/KTEGAKI", fontSize=size, color=color,
                alignment=align, raycastTarget=False, **kw)


class Scene:
    """One dialog scene: its root name, the words its labels hold and its button wiring."""

    def __init__(self, root, manager):
        self.root = root
        self.manager = manager
        self.words = {}  # word id -> label paths

    def word(self, path, word_id):
        self.words.setdefault(word_id, []).append(f"{self.root}/{path}")

    def button(self, path, name, pos, size, art, method=None, children=(), arg=None, sync=True, se="se_button"):
        fields = {"targetGraphic": f"{self.root}/{path}/{name}#Image", "colors": COLORS}
        if method:
            call = {"target": self.root, "component": self.manager, "method": method}
            if arg is not None:
                call["arg"] = arg
            fields["onClick"] = [call]
        comps = [image(art), comp("Button", **fields), press_sound(se)]
        if sync:
            comps += [comp("SyncButtonColor"), comp("SyncButtonPressedColor")]
        return ui(name, pos, size, comps, children)

    def localizer(self):
        data = [{"localizeTextId": i, "textArray": paths} for i, paths in sorted(self.words.items())]
        return comp("TextLocalizer", localizeDataArray=[{"textLocalizeDataArray": data}])

    def write(self, manager_fields, panel_children, extra_components=()):
        root = ui(self.root, (0, 0), (100, 100), [
            comp("Canvas", sortingOrder=100),
            # Matches the height; on a narrow upright screen the fitter matches the width instead.
            comp("CanvasScaler", referenceResolution=[750, 1334], matchWidthOrHeight=1),
            comp("CanvasFitter", canvasScaler=f"{self.root}#CanvasScaler"),
            comp("Animator", controller="Animations/Dialogs/Dialog", updateMode=2),
            comp(self.manager, dialogAnimator=f"{self.root}#Animator", **manager_fields),
            self.localizer(), *extra_components,
        ], [
            stretch("Dim", [comp("CanvasGroup"), comp("Image", color=INK + "9E")]),
            *panel_children,
        ])
        root["layer"] = 5
        write(f"Scenes/{self.root}.json", {"objects": [root]})


def settings_dialog():
    s = Scene("SettingsDialog", "SettingsDialogManager")
    P = "Panel/SettingsPanel"
    L = "Panel/LanguagePanel"

    def row_label(path, name, icon, word_id, sample, y):
        s.word(f"{path}/{name}/Label", word_id)
        return ui(name, (0, y), (540, 80), children=[
            ui("Icon", (-232, 0), (72, 72), [image(icon, raycastTarget=False)]),
            ui("Label", (-40, 0), (300, 80), [label(sample, 36, align=3)]),
        ])

    s.word(f"{P}/Title", 200)
    s.word(f"{P}/Buttons/CloseButton/Label", 201)
    s.word(f"{P}/LanguageButton/Label", 5203)
    s.word(f"{P}/MailButton/Label", 5204)
    settings_panel = stretch("SettingsPanel", [image("settings_panel", type=1)], [
        ui("Title", (0, 415), (560, 100), [label("設定", 60, OUTLINE + "FF")]),
        row_label(P, "SoundRow", "icon_sound", 5201, "効果音", 315),
        ui("SliderSE", (0, 240), (480, 80), [comp("Slider",
            fillRect=f"SettingsDialog/{P}/SliderSE/FillArea/Fill#RectTransform",
            handleRect=f"SettingsDialog/{P}/SliderSE/HandleSlideArea/Handle#RectTransform",
            targetGraphic=f"SettingsDialog/{P}/SliderSE/HandleSlideArea/Handle#Image",
            colors=COLORS, minValue=0, maxValue=1, value=1),
            comp("SliderEventReceiver", onClickPlaySEFilename="se_change")], [
            ui("Background", (0, 0), (480, 36), [image("slider_track", type=1)]),
            ui("FillArea", (0, 0), (-40, 36), anchor=(0, 0.5), anchor_max=(1, 0.5), children=[
                ui("Fill", (0, 0), (20, 0), [image("slider_fill", type=1, raycastTarget=False)],
                   anchor=(0, 0), anchor_max=(0, 1), pivot=(1, 0.5))]),
            ui("HandleSlideArea", (0, 0), (-40, 80), anchor=(0, 0.5), anchor_max=(1, 0.5), children=[
                ui("Handle", (0, 0), (80, 0), [image("slider_handle")], anchor=(0, 0), anchor_max=(0, 1))]),
        ]),
        row_label(P, "VibrationRow", "icon_vibration", 5202, "バイブレーション", 140),
        ui("VibrationToggle", (190, 140), (150, 80), [
            image("toggle_off"),
            comp("Toggle", targetGraphic=f"SettingsDialog/{P}/VibrationToggle#Image",
                 graphic=f"SettingsDialog/{P}/VibrationToggle/On#Image", colors=COLORS, toggleTransition=1),
            # No vibration of its own: the dialog gives the switched-on tick itself, whatever the
            # stored setting still says.
            comp("ToggleEventReceiver", onClickPlaySEFilename="se_switch")], [
            ui("On", (0, 0), (150, 80), [image("toggle_on", raycastTarget=False)])]),
        s.button(P, "LanguageButton", (0, 25), (540, 108), "settings_row", "OnOpenLanguage", [
            ui("Icon", (-210, 4), (64, 64), [image("icon_language", raycastTarget=False)]),
            ui("Label", (-20, 4), (300, 90), [label("言語", 42, align=3)]),
            ui("Current", (150, 4), (200, 90), [label("", 34, OUTLINE + "FF", align=5)]),
        ]),
        s.button(P, "MailButton", (0, -100), (540, 108), "settings_row", "OnOpenMailer", [
            ui("Icon", (-210, 4), (64, 64), [image("icon_mail", raycastTarget=False)]),
            ui("Label", (40, 4), (400, 90), [label("お問い合わせ", 42, align=3)]),
        ]),
        ui("Links", (0, -235), (320, 130), [comp("GridLayoutGroup", cellSize=[124, 130], spacing=[36, 0],
                                                   childAlignment=4, constraint=2, constraintCount=1)], [
            s.button(f"{P}/Links", "LineButton", (0, 0), (124, 130), "link_line", "OnOpenLine"),
            s.button(f"{P}/Links", "TwitterButton", (0, 0), (124, 130), "link_twitter", "OnOpenTwitter"),
        ]),
        ui("Version", (0, -335), (500, 44), [label("", 28, OUTLINE + "C0")]),
        ui("Buttons", (0, -420), (560, 120), children=[
            s.button(f"{P}/Buttons", "CloseButton", (0, 0), (250, 112), "dialog_button_ember", "OnHide", se="se_cancel", children=[
                ui("Label", (0, 3), (-24, -6), [label("閉じる", 42, "#FFFFFFFF")], anchor=(0, 0), anchor_max=(1, 1))],
                sync=False),
        ]),
    ])

    names = ["日本語", "English", "简体中文", "繁體中文"]
    rows = []
    for i, name in enumerate(names):
        s.word(f"{L}/Languages/Language{i}/Label", 101 + i)
        rows.append(s.button(f"{L}/Languages", f"Language{i}", (0, 250 - i * 130), (540, 108), "settings_row", children=[
            ui("Label", (-20, 4), (400, 90), [label(name, 44)]),
            ui("Selected", (205, 4), (64, 64), [image("icon_check", raycastTarget=False)], active=False),
        ]))
    s.word(f"{L}/Title", 5203)
    s.word(f"{L}/Buttons/BackButton/Label", 201)
    language_panel = stretch("LanguagePanel", [image("settings_panel", type=1)], [
        ui("Title", (0, 415), (560, 100), [label("言語", 60, OUTLINE + "FF")]),
        ui("Languages", (0, 0), (560, 700), children=rows),
        ui("Buttons", (0, -420), (560, 120), children=[
            s.button(f"{L}/Buttons", "BackButton", (0, 0), (250, 112), "dialog_button_cream", "OnCloseLanguage", se="se_cancel", children=[
                ui("Label", (0, 3), (-24, -6), [label("閉じる", 42)], anchor=(0, 0), anchor_max=(1, 1))], sync=False),
        ]),
    ], active=False)

    base = "SettingsDialog/"
    s.write({
        "sliderSE": base + P + "/SliderSE#Slider",
        "vibrationToggle": base + P + "/VibrationToggle#Toggle",
        "japaneseOnlyObjectArray": [base + P + "/Links/LineButton"],
        "settingsPanel": base + P,
        "languagePanel": base + L,
        "languageButtonArray": [f"{base}{L}/Languages/Language{i}#Button" for i in range(4)],
        "selectedLanguageIconArray": [f"{base}{L}/Languages/Language{i}/Selected" for i in range(4)],
        "versionText": base + P + "/Version#TextWithFontChanger",
        "languageNameText": base + P + "/LanguageButton/Current#TextWithFontChanger",
    }, [ui("Panel", (0, 0), (640, 1000), [comp("CanvasGroup")], [settings_panel, language_panel])])


def save_failed_dialog():
    s = Scene("SaveFailedDialog", "SaveFailedDialogManager")
    s.word("Panel/Title", 5601)
    s.word("Panel/Message", 5602)
    s.word("Panel/MailButton/Label", 5204)
    s.word("Panel/Buttons/RetryButton/Label", 5603)
    s.word("Panel/Buttons/CloseButton/Label", 201)
    s.write({}, [ui("Panel", (0, 0), (640, 860), [comp("CanvasGroup"), image("settings_panel", type=1)], [
        ui("Icon", (0, 285), (240, 200), [image("dialog_save_failed", raycastTarget=False)]),
        ui("Title", (0, 135), (580, 90), [label("セーブできませんでした", 50, OUTLINE + "FF")]),
        ui("Message", (0, 20), (580, 130), [label("端末の空き容量を確認して、\nもう一度お試しください。", 34, lineSpacing=1.15)]),
        # Saving again is the way on; closing leaves the record in memory, and every later save
        # point tries again.
        ui("Buttons", (0, -130), (560, 120), children=[
            s.button("Panel/Buttons", "RetryButton", (-135, 0), (250, 112), "dialog_button_ember", "OnRetry", children=[
                ui("Label", (0, 3), (-24, -6), [label("もう一度", 42, "#FFFFFFFF")], anchor=(0, 0), anchor_max=(1, 1))],
                sync=False),
            s.button("Panel/Buttons", "CloseButton", (135, 0), (250, 112), "dialog_button_cream", "OnHide", se="se_cancel", children=[
                ui("Label", (0, 3), (-24, -6), [label("閉じる", 42)], anchor=(0, 0), anchor_max=(1, 1))], sync=False),
        ]),
        s.button("Panel", "MailButton", (0, -290), (480, 108), "settings_row", "OnOpenMailer", [
            ui("Icon", (-180, 4), (64, 64), [image("icon_mail", raycastTarget=False)]),
            ui("Label", (30, 4), (340, 90), [label("お問い合わせ", 42, align=3)]),
        ]),
    ])])


def main():
    for name, text in PICTURES.items():
        write(f"Sprites/UI/{name}.svg", text)
    settings_dialog()
    save_failed_dialog()
    print("ok")


if __name__ == "__main__":
    main()
