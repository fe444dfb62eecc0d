"""Writes the skin collection dialog: its scene, the templates it builds its list from (list pages,
slots, the random button, page dots, detail panels) and their pictures, into resources/ of this
checkout (or into the folder given as the first argument).
Every label is filled from the UI words by a TextLocalizer (or by the dialog's code); the
literals below only show which word a label holds."""
import os
import sys

from scene_parts import CAP, COLORS, CREAM, EMBER, INK, LEAF, OUTLINE, STEM, comp, press_sound, rect, svg, write_resource

R = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")

FONT = "Fonts/KTEGAKI"

# UI words of the dialog.
WORD_TAB_AVATAR = 5901
WORD_TAB_BRAZIER = 5902
WORD_RANDOM = 5903
WORD_BACK = 5904
WORD_HOW_TO_GET = 5905
WORD_TITLE = 5906


def write(rel, obj):
    write_resource(R, rel, obj)


# ---------------------------------------------------------------- pictures
PICTURES = {
    # The dialog's sheet: cream with a darker rim, sliced so it stretches to any height.
    "collection_panel": svg(200, 200, f'''<rect x="6" y="14" width="188" height="180" rx="48" fill="{INK}" opacity="0.3"/>
<rect x="6" y="6" width="188" height="180" rx="48" fill="{CREAM}" stroke="{OUTLINE}" stroke-width="5" stroke-linejoin="round"/>
<rect x="18" y="18" width="164" height="156" rx="38" fill="none" stroke="{STEM}" stroke-width="4"/>''', border=60),
    # A slot: a rounded tile the icon sits on.
    "collection_slot": svg(150, 150, f'''<rect x="4" y="10" width="142" height="136" rx="26" fill="{INK}" opacity="0.22"/>
<rect x="4" y="4" width="142" height="136" rx="26" fill="#FFFFFF" stroke="{OUTLINE}" stroke-width="4"/>
<path d="M10 112 Q10 134 34 134 L116 134 Q140 134 140 112 Q140 126 116 128 L34 128 Q10 126 10 112 Z" fill="#E9D9BC" opacity="0.6"/>''', border=34),
    # The locked tile: the same tile, greyed.
    "collection_slot_locked": svg(150, 150, f'''<rect x="4" y="10" width="142" height="136" rx="26" fill="{INK}" opacity="0.22"/>
<rect x="4" y="4" width="142" height="136" rx="26" fill="#D9CFC2" stroke="{OUTLINE}" stroke-width="4"/>''', border=34),
    # The worn mark: an ember ring round the tile with a tick badge.
    "collection_selected": svg(170, 170, f'''<rect x="5" y="5" width="160" height="156" rx="32" fill="none" stroke="{EMBER}" stroke-width="9"/>
<circle cx="140" cy="30" r="22" fill="{LEAF}" stroke="{OUTLINE}" stroke-width="4"/>
<path d="M129 30 L137 38 L152 22" fill="none" stroke="#FFFFFF" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"/>'''),
    "collection_lock": svg(56, 64, f'''<path d="M16 28 L16 20 Q16 6 28 6 Q40 6 40 20 L40 28" fill="none" stroke="{OUTLINE}" stroke-width="7"/>
<rect x="6" y="26" width="44" height="34" rx="9" fill="#F5C542" stroke="{OUTLINE}" stroke-width="4"/>
<circle cx="28" cy="41" r="5" fill="{OUTLINE}"/><rect x="26" y="43" width="4" height="9" rx="2" fill="{OUTLINE}"/>'''),
    "collection_question": svg(80, 96, f'''<path d="M22 32 Q22 12 40 12 Q58 12 58 30 Q58 42 46 48 Q40 52 40 62 L40 66" fill="none" stroke="#FFFFFF" stroke-width="12" stroke-linecap="round"/>
<circle cx="40" cy="84" r="7" fill="#FFFFFF"/>'''),
    "collection_random": svg(110, 110, f'''<rect x="14" y="20" width="82" height="82" rx="18" fill="{INK}" opacity="0.2"/>
<rect x="14" y="12" width="82" height="82" rx="18" fill="#FFFFFF" stroke="{OUTLINE}" stroke-width="5"/>
<circle cx="34" cy="32" r="7" fill="{CAP}"/><circle cx="55" cy="53" r="7" fill="{CAP}"/><circle cx="76" cy="74" r="7" fill="{CAP}"/>
<circle cx="76" cy="32" r="7" fill="{CAP}"/><circle cx="34" cy="74" r="7" fill="{CAP}"/>'''),
    "collection_tab": svg(280, 100, f'''<rect x="4" y="10" width="272" height="86" rx="34" fill="{INK}" opacity="0.25"/>
<rect x="4" y="4" width="272" height="86" rx="34" fill="#E9D9BC" stroke="{OUTLINE}" stroke-width="4"/>''', border=40),
    "collection_tab_on": svg(280, 100, f'''<rect x="4" y="10" width="272" height="86" rx="34" fill="{INK}" opacity="0.3"/>
<rect x="4" y="4" width="272" height="86" rx="34" fill="{EMBER}" stroke="{OUTLINE}" stroke-width="4"/>
<path d="M24 22 L256 22" stroke="#FFFFFF" stroke-width="5" stroke-linecap="round" opacity="0.35"/>''', border=40),
    "collection_dot_on": svg(28, 28, f'<circle cx="14" cy="14" r="11" fill="{EMBER}" stroke="{OUTLINE}" stroke-width="3"/>'),
    "collection_dot_off": svg(28, 28, f'<circle cx="14" cy="14" r="9" fill="#D9CFC2" stroke="{OUTLINE}" stroke-width="3"/>'),
    "collection_name_plate": svg(420, 84, f'''<rect x="4" y="10" width="412" height="70" rx="35" fill="{INK}" opacity="0.25"/>
<rect x="4" y="4" width="412" height="70" rx="35" fill="#FFFFFF" stroke="{OUTLINE}" stroke-width="4"/>''', border=40),
    "collection_sparkle": svg(160, 160, f'''<path d="M80 6 L92 66 L154 80 L92 94 L80 154 L68 94 L6 80 L68 66 Z" fill="#FFE27A" opacity="0.85"/>
<circle cx="80" cy="80" r="18" fill="#FFFFFF" opacity="0.9"/>'''),
    "collection_arrow": svg(64, 64, f'''<circle cx="32" cy="34" r="28" fill="{INK}" opacity="0.25"/>
<circle cx="32" cy="30" r="28" fill="{STEM}" stroke="{OUTLINE}" stroke-width="4"/>
<path d="M38 16 L24 30 L38 44" fill="none" stroke="{OUTLINE}" stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/>'''),
}


# ---------------------------------------------------------------- objects
def ui(name, pos=(0, 0), size=(100, 100), comps=(), children=(), active=True, anchor=(0.5, 0.5), anchor_max=None,
       pivot=(0.5, 0.5), scale=None):
    o = {"name": name, "rectTransform": rect(anchor, anchor_max or anchor, pos, size, pivot)}
    if scale:
        o["transform"] = {"scale": list(scale)}
    if not active:
        o["active"] = False
    if comps:
        o["components"] = list(comps)
    if children:
        o["children"] = list(children)
    return o


def fill(name, comps=(), children=(), active=True, inset=0):
    return ui(name, (0, 0), (-2 * inset, -2 * inset), comps, children, active, (0, 0), (1, 1))


def image(path, **kw):
    f = {"sprite": "Sprites/" + path}
    f.update(kw)
    return comp("Image", **f)


def label(t, size, color=INK, align=4, wrap=False):
    return comp("TextWithFontChanger", text=t, font=FONT, fontSize=size, color=color + "FF", alignment=align,
                horizontalOverflow=0 if wrap else 1, verticalOverflow=1, raycastTarget=False)


def button(graphic, click=None, target="AvatarDialog", component="AvatarDialogManager", se="se_button"):
    """The button and its press sound and tick."""
    f = {"targetGraphic": graphic, "colors": COLORS}
    if click:
        f["onClick"] = [{"target": target, "component": component, "method": click}]
    return [comp("Button", **f), press_sound(se)]


def localizer(words):
    return comp("TextLocalizer", localizeDataArray=[{"textLocalizeDataArray": [
        {"localizeTextId": word, "textArray": paths} for word, paths in words]}])


# ---------------------------------------------------------------- templates
PAGE = (660, 720)          # one list page (and one detail panel)
AVATAR_CELL = (150, 212)   # 4 × 3 slots a page
BRAZIER_CELL = (200, 212)  # 3 × 3 slots a page


def slot_children(root, tile, brazier):
    """The parts every slot has; the tile is a square (avatar) or a wide tile (grill stand)."""
    w, h = tile
    top = -h / 2 - 4
    kids = [
        ui("Tile", (0, top), tile, [image("UI/collection_slot", type=1)], anchor=(0.5, 1)),
        ui("Locked", (0, top), tile, [image("UI/collection_slot_locked", type=1, raycastTarget=False)],
           anchor=(0.5, 1), active=False),
        ui("IconPivot", (0, top), (h - 24, h - 24), anchor=(0.5, 1)),
        ui("Silhouette", (0, top), (44, 52), [image("UI/collection_question", raycastTarget=False)],
           anchor=(0.5, 1), active=False),
        ui("Lock", (-w / 2 + 24, top - h / 2 + 26), (40, 46), [image("UI/collection_lock", raycastTarget=False)],
           anchor=(0.5, 1), active=False),
        ui("AdIcon", (w / 2 - 26, top + h / 2 - 22), (50, 40), [image("UI/dialog_video_mark", raycastTarget=False)],
           anchor=(0.5, 1), active=False),
        ui("Select", (0, top), (w + 18, h + 18), [image("UI/collection_selected", type=1, raycastTarget=False)],
           anchor=(0.5, 1), active=False),
        ui("New", (w / 2 - 22, top + h / 2 - 18), (40, 40), [image("UI/badge", raycastTarget=False)],
           anchor=(0.5, 1), active=False),
        ui("Name", (0, -h - 8), (AVATAR_CELL[0] + 8 if not brazier else BRAZIER_CELL[0], 54 if not brazier else 34),
           [label("", 22, OUTLINE, wrap=True)], anchor=(0.5, 1), pivot=(0.5, 1)),
    ]
    if brazier:
        kids += [
            ui("Gauge", (0, -h - 54), (150, 20),
               [image("UI/gauge_back", raycastTarget=False, type=1), comp("GaugeX", gauge=root + "/Gauge/Fill#RectTransform")],
               [ui("Fill", (4, 0), (142, 10), [image("UI/gauge_fill", raycastTarget=False, type=1)], anchor=(0, 0.5),
                   pivot=(0, 0.5))], anchor=(0.5, 1), active=False),
            ui("GaugeText", (0, -h - 66), (150, 28), [label("0 / 0", 22, OUTLINE)], anchor=(0.5, 1), pivot=(0.5, 1),
               active=False),
        ]
    return kids


def node_template(root, cell, tile, brazier):
    fields = dict(button=root + "#Button", lockObject=root + "/Lock", iconPivot=root + "/IconPivot#RectTransform",
                  newObject=root + "/New", selectObject=root + "/Select", silhouetteIcon=root + "/Silhouette",
                  adIcon=root + "/AdIcon", nameText=root + "/Name#TextWithFontChanger")
    if brazier:
        fields.update(gauge=root + "/Gauge#GaugeX", gaugeText=root + "/GaugeText#TextWithFontChanger")
    return {"name": root, "rectTransform": rect((0.5, 0.5), (0.5, 0.5), (0, 0), cell),
            "components": [*button(root + "/Tile#Image"), comp("AvatarNode", **fields)],
            "children": slot_children(root, tile, brazier)}


def random_template(root, cell, tile, name_height):
    w, h = tile
    top = -h / 2 - 4
    return {"name": root, "rectTransform": rect((0.5, 0.5), (0.5, 0.5), (0, 0), cell),
            "components": [*button(root + "/Tile#Image"),
                           comp("RandomButton", button=root + "#Button", selectObject=root + "/Select#Image"),
                           localizer([(WORD_RANDOM, [root + "/Name"])])],
            "children": [
                ui("Tile", (0, top), tile, [image("UI/collection_slot", type=1)], anchor=(0.5, 1)),
                ui("Dice", (0, top), (96, 96), [image("UI/collection_random", raycastTarget=False)], anchor=(0.5, 1)),
                ui("Select", (0, top), (w + 18, h + 18), [image("UI/collection_selected", type=1, raycastTarget=False)],
                   anchor=(0.5, 1), active=False),
                ui("Name", (0, -h - 8), (cell[0] + 8, name_height), [label("ランダム", 22, OUTLINE, wrap=True)], anchor=(0.5, 1),
                   pivot=(0.5, 1)),
            ]}


def page_template(root, cell, columns):
    return {"name": root, "rectTransform": rect((0.5, 0.5), (0.5, 0.5), (0, 0), PAGE),
            "components": [comp("GridLayoutGroup", cellSize=list(cell), spacing=[12, 14], childAlignment=1,
                                constraint=1, constraintCount=columns, padding={"top": 12})]}


def dot_template(root, art):
    return {"name": root, "rectTransform": rect((0.5, 0.5), (0.5, 0.5), (0, 0), (28, 28)),
            "components": [image("UI/" + art, raycastTarget=False)]}


def detail_template():
    root = "AvatarDetail"
    return {"name": root, "rectTransform": rect((0.5, 0.5), (0.5, 0.5), (0, 0), PAGE),
            "components": [
                comp("AvatarDetail", nameText=root + "/Name#TextWithFontChanger",
                     acquisitionConditionText=root + "/Condition#TextWithFontChanger",
                     progressText=root + "/ProgressText#TextWithFontChanger", progressGauge=root + "/Gauge#GaugeX",
                     avatarIconPivot=root + "/IconPivot#RectTransform", silhouetteIcon=root + "/Silhouette"),
                localizer([(WORD_HOW_TO_GET, [root + "/HowToGet"])])],
            "children": [
                ui("Name", (0, -40), (600, 64), [label("", 44, OUTLINE)], anchor=(0.5, 1)),
                ui("Tile", (0, -250), (320, 320), [image("UI/collection_slot_locked", type=1, raycastTarget=False)],
                   anchor=(0.5, 1)),
                ui("IconPivot", (0, -250), (280, 280), anchor=(0.5, 1)),
                ui("Silhouette", (0, -250), (80, 96), [image("UI/collection_question", raycastTarget=False)],
                   anchor=(0.5, 1), active=False),
                ui("HowToGet", (0, -450), (600, 44), [label("入手方法", 30, "#8A6A50")], anchor=(0.5, 1)),
                ui("Condition", (0, -505), (600, 64), [label("", 36, INK, wrap=True)], anchor=(0.5, 1)),
                ui("Gauge", (0, -575), (420, 32),
                   [image("UI/gauge_back", raycastTarget=False, type=1),
                    comp("GaugeX", gauge=root + "/Gauge/Fill#RectTransform")],
                   [ui("Fill", (8, 0), (404, 18), [image("UI/gauge_fill", raycastTarget=False, type=1)],
                       anchor=(0, 0.5), pivot=(0, 0.5))], anchor=(0.5, 1)),
                ui("ProgressText", (0, -625), (420, 48), [label("", 34, OUTLINE)], anchor=(0.5, 1)),
            ]}


# ---------------------------------------------------------------- the scene
def paged_view(name, content_name, active=True, prev=None, nxt=None):
    path = f"AvatarDialog/Panel/{name}"
    fields = dict(content=f"{path}/{content_name}#RectTransform", horizontal=True, vertical=False,
                  movementType=1, inertia=False, duration=0.2)
    if prev:
        fields["prevButton"] = prev
    if nxt:
        fields["nextButton"] = nxt
    return ui(name, (0, -210 - PAGE[1] / 2), PAGE, [image("UI/collection_slot", color="#FFFFFF00"), comp("RectMask2D"),
                                      comp("PageScrollRect", **fields)],
              [ui(content_name, (0, 0), PAGE, [
                  comp("GridLayoutGroup", cellSize=list(PAGE), spacing=[0, 0], constraint=2, constraintCount=1),
                  comp("ContentSizeFitter", horizontalFit=2)], anchor=(0, 0.5), pivot=(0, 0.5))],
              active=active, anchor=(0.5, 1))


def tab(name, x, word_path, click, badge=False):
    path = f"AvatarDialog/Panel/Tabs/{name}"
    kids = [ui("On", (0, 0), (280, 100), [image("UI/collection_tab_on", type=1, raycastTarget=False)], active=False),
            ui("Label", (0, 4), (260, 80), [label("", 38, OUTLINE)])]
    if badge:
        kids.append(ui("Badge", (126, 36), (44, 44), [image("UI/badge", raycastTarget=False)], active=False))
    return ui(name, (x, 0), (280, 100), [image("UI/collection_tab", type=1), *button(path + "#Image", click)], kids)


P = "AvatarDialog/Panel"
scene = {"objects": [{
    "name": "AvatarDialog",
    "rectTransform": rect((0.5, 0.5), (0.5, 0.5), (0, 0), (100, 100)),
    "components": [
        comp("Canvas", sortingOrder=100),
        comp("CanvasScaler", uiScaleMode=1, referenceResolution=[750, 1334], matchWidthOrHeight=0),
        comp("Animator", controller="Animations/Dialogs/Dialog", updateMode=2),
        comp("AvatarDialogManager",
             dialogAnimator="AvatarDialog#Animator", unReleaseColor="#9C8F86FF",
             randomButtonTemplate="AvatarDialog/RandomButton", randomBrazierButtonTemplate="AvatarDialog/RandomBrazierButton",
             avatarListPanelTemplate="AvatarDialog/AvatarListPanel", brazierListPanelTemplate="AvatarDialog/BrazierListPanel",
             avatarNodeTemplate="AvatarDialog/AvatarNode", brazierNodeTemplate="AvatarDialog/BrazierNode",
             avatarDetailTemplate="AvatarDialog/AvatarDetail",
             pageIconOnTemplate="AvatarDialog/PageIconOn", pageIconOffTemplate="AvatarDialog/PageIconOff",
             avatarNameText=f"{P}/NamePlate/Name#TextWithFontChanger",
             listPageScrollRect=f"{P}/ListScroll#PageScrollRect", listContent=f"{P}/ListScroll/Content#RectTransform",
             pageIconContent=f"{P}/PageIcons#RectTransform",
             detailPageScrollRect=f"{P}/DetailScroll#PageScrollRect",
             detailContent=f"{P}/DetailScroll/Content#RectTransform",
             avatarCountText=f"{P}/Count#TextWithFontChanger", changeEffect="AvatarDialog/ChangeEffect",
             brazierPanelBadge=f"{P}/Tabs/BrazierTab/Badge",
             selectedAvatarIcon=f"{P}/Tabs/AvatarTab/On", selectedBrazierIcon=f"{P}/Tabs/BrazierTab/On",
             listViewObject=f"{P}/ListView", detailViewObject=f"{P}/DetailView"),
        localizer([(WORD_TAB_AVATAR, [f"{P}/Tabs/AvatarTab/Label"]),
                   (WORD_TAB_BRAZIER, [f"{P}/Tabs/BrazierTab/Label"]),
                   (WORD_BACK, [f"{P}/DetailView/BackButton/Label"]),
                   (WORD_TITLE, [f"{P}/Title"])]),
    ],
    "children": [
        # Takes the taps that miss the panel, so the title behind never sees them; clear, so the
        # worn skin shows through above the panel.
        fill("Dim", [comp("CanvasGroup"), comp("Image", color="#3B2F2F00")]),
        ui("Panel", (0, 0), (0, 1030), [comp("CanvasGroup"), image("UI/collection_panel", type=1)], [
            ui("NamePlate", (0, 40), (420, 84), [image("UI/collection_name_plate", type=1, raycastTarget=False)],
               [ui("Name", (0, 4), (400, 70), [label("", 38, OUTLINE)])], anchor=(0.5, 1)),
            ui("Title", (0, -58), (400, 50), [label("コレクション", 32, "#8A6A50")], anchor=(0.5, 1)),
            ui("Count", (-140, -58), (180, 50), [label("0/0", 32, OUTLINE, align=5)], anchor=(1, 1)),
            ui("Tabs", (0, -150), (600, 100), [], [
                tab("AvatarTab", -150, None, "OnAvatar"),
                tab("BrazierTab", 150, None, "OnBrazier", badge=True)], anchor=(0.5, 1), active=True),
            ui("ListView", (0, 0), (0, 0), [], [], anchor=(0, 0), anchor_max=(1, 1)),
            paged_view("ListScroll", "Content"),
            paged_view("DetailScroll", "Content", active=False,
                       prev=f"{P}/DetailView/PrevButton#Button", nxt=f"{P}/DetailView/NextButton#Button"),
            ui("PageIcons", (0, 66), (600, 28), [
                comp("GridLayoutGroup", cellSize=[28, 28], spacing=[18, 0], childAlignment=4, constraint=2,
                     constraintCount=1)], anchor=(0.5, 0)),
            ui("DetailView", (0, 0), (0, 0), [], [
                ui("BackButton", (0, 100), (300, 100), [image("UI/dialog_button_cream"), *button(f"{P}/DetailView/BackButton#Image", "OnCloseDetail", se="se_cancel")],
                   [ui("Label", (0, 4), (280, 80), [label("もどる", 38, OUTLINE)])], anchor=(0.5, 0)),
                ui("PrevButton", (50, -500), (64, 64), [image("UI/collection_arrow"), *button(f"{P}/DetailView/PrevButton#Image")],
                   anchor=(0, 1)),
                ui("NextButton", (-50, -500), (64, 64), [image("UI/collection_arrow"), *button(f"{P}/DetailView/NextButton#Image")],
                   anchor=(1, 1), scale=(-1, 1, 1)),
            ], anchor=(0, 0), anchor_max=(1, 1), active=False),
            ui("CloseButton", (-40, 40), (88, 88), [image("UI/dialog_close"), *button(f"{P}/CloseButton#Image", "OnHide", se="se_cancel")],
               anchor=(1, 1)),
        ], anchor=(0, 0), anchor_max=(1, 0), pivot=(0.5, 0)),
        # Over the panel, so the whole sparkle shows for its moment (behind the name plate only
        # its upright arm did, as a beam).
        ui("ChangeEffect", (0, -250), (260, 260),
           [image("UI/collection_sparkle", raycastTarget=False), comp("Animator", controller="Animations/UI/CollectionSparkle")],
           anchor=(0.5, 1), active=False),
    ],
}]}

for name, art in PICTURES.items():
    write(f"Sprites/UI/{name}.svg", art)
write("AvatarDialog/AvatarNode.json", node_template("AvatarNode", AVATAR_CELL, (150, 150), False))
write("AvatarDialog/BrazierNode.json", node_template("BrazierNode", BRAZIER_CELL, (196, 112), True))
write("AvatarDialog/RandomButton.json", random_template("RandomButton", AVATAR_CELL, (150, 150), 54))
write("AvatarDialog/RandomBrazierButton.json", random_template("RandomBrazierButton", BRAZIER_CELL, (196, 112), 34))
write("AvatarDialog/AvatarListPanel.json", page_template("AvatarListPanel", AVATAR_CELL, 4))
write("AvatarDialog/BrazierListPanel.json", page_template("BrazierListPanel", BRAZIER_CELL, 3))
write("AvatarDialog/PageIconOn.json", dot_template("PageIconOn", "collection_dot_on"))
write("AvatarDialog/PageIconOff.json", dot_template("PageIconOff", "collection_dot_off"))
write("AvatarDialog/AvatarDetail.json", detail_template())
write("Scenes/AvatarDialog.json", scene)
print("ok")
