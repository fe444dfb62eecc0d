"""Writes the content pack into resources/: the skins (art, icons, templates), grill stands, result
dishes, backgrounds, graffiti, world pieces and gimmick groups, and adds their rows to the sheets in
content/sheets (rows whose ids are already there are left as they are). Run from anywhere:
    python3 tools/content_pack/make_content.py [--sheets] [--root DIR]
--root writes into DIR/resources and DIR/content/sheets instead of this checkout's own (the test
that holds the committed files to the generators' output uses it).
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import art  # noqa: E402

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
if "--root" in sys.argv:
    TOP = os.path.abspath(sys.argv[sys.argv.index("--root") + 1])
RES = os.path.join(TOP, "resources")
SHEETS = os.path.join(TOP, "content", "sheets")


def write(rel, text):
    path = os.path.join(RES, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text if isinstance(text, str) else json.dumps(text, indent=1, ensure_ascii=False) + "\n")


def comp(t, **fields):
    c = {"type": t}
    if fields:
        c["fields"] = fields
    return c


def obj(name, pos=(0, 0), comps=(), children=(), rot=0, scale=None, active=True, layer=None):
    o = {"name": name, "transform": {"position": [round(pos[0], 3), round(pos[1], 3), 0]}}
    if rot:
        o["transform"]["rotation"] = [0, 0, rot]
    if scale:
        o["transform"]["scale"] = [scale[0], scale[1], 1]
    if not active:
        o["active"] = False
    if layer is not None:
        o["layer"] = layer
    if comps:
        o["components"] = list(comps)
    if children:
        o["children"] = list(children)
    return o


def sprite(path, order=0, **kw):
    return comp("SpriteRenderer", sprite="Sprites/" + path, sortingOrder=order, **kw)


def body(kind=0, **kw):  # 0 dynamic, 1 kinematic, 2 static
    return comp("Rigidbody2D", bodyType=kind, **kw)


def box(w, h, ox=0, oy=0, trigger=False, **kw):
    f = {"size": [w, h]}
    if ox or oy:
        f["offset"] = [ox, oy]
    if trigger:
        f["isTrigger"] = True
    f.update(kw)
    return comp("BoxCollider2D", **f)


def circle(r, trigger=False, **kw):
    f = {"radius": r}
    if trigger:
        f["isTrigger"] = True
    f.update(kw)
    return comp("CircleCollider2D", **f)


# ================================================================== character skins
BONE_LAYER = 8
# id, prefab, bones, cap shape, cap fill, cap shade, cap extra, stem fill, stem extra, face, animated
SKINS = [
    (6, "kinoko_nameko", 5, "flat", "#E58A2E", "#B8641A", "nameko", "#F6E7C8", "", "happy", True),
    (7, "kinoko_shimeji", 6, "small", "#9C8268", "#6E5A48", "shimeji", "#FBF6EC", "", "dots", True),
    (8, "kinoko_matsutake", 5, "cone", "#8A5A3C", "#5E3A24", "matsutake", "#EFE2C6", "fiber", "sleepy", False),
    (9, "kinoko_amanita", 4, "dome", "#E8553D", "#B23A26", "amanita", "#FFFFFF", "skirt", "blush", True),
    (10, "kinoko_truffle", 4, "round", "#3B2F2F", "#1E1818", "truffle", "#8A6A58", "", "dots", False),
    (11, "kinoko_glow", 5, "dome", "#7FE3D6", "#3FB7A8", "glow", "#E6FFF8", "glow", "happy", True),
    (12, "kinoko_king", 5, "dome", "#B04A8C", "#7E2E62", "king", "#FBF3E4", "", "blush", True),
    (13, "kinoko_golden", 6, "dome", "#F5C242", "#D99A1E", "golden", "#FFF1C4", "", "happy", True),
    (14, "kinoko_kikurage", 4, "ear", "#5C3A2E", "#3E2620", "kikurage", "#A07A66", "", "sleepy", False),
    (15, "kinoko_porcini", 5, "bun", "#A9683A", "#7A4622", "porcini", "#F0DDB0", "", "dots", True),
    (16, "kinoko_chanterelle", 5, "funnel", "#F5A623", "#D98612", "chanterelle", "#F8C96B", "", "blush", True),
    (17, "kinoko_hiratake", 4, "flat", "#8E8A86", "#6F6B67", "hiratake", "#EFEAE2", "", "dots", False),
    (18, "kinoko_snowman", 5, "dome", "#FFFFFF", "#CFE8F5", "snowman", "#FFFFFF", "scarf", "carrot", True),
    (19, "kinoko_panda", 5, "dome", "#FFFFFF", "#D8D8D8", "panda", "#FFFFFF", "", "panda", True),
    (20, "kinoko_bee", 5, "dome", "#F8C630", "#D9A21A", "bee", "#FFF1C4", "stripes", "happy", True),
    (21, "kinoko_proto", 4, "dome", "#B8B8B8", "#8C8C8C", "proto", "#D8D8D8", "bolts", "visor", False),
]
# id: (condition, value, silhouette, ratio)
SKIN_RULES = {
    6: (4, 10, False, 1), 7: (4, 20, False, 1), 8: (4, 30, False, 1), 9: (4, 50, True, 1), 10: (4, 75, True, 1),
    11: (4, 100, True, 1), 12: (4, 150, True, 1), 13: (4, 200, True, 1),
    14: (5, 2, False, 1), 15: (5, 5, False, 1), 16: (5, 7, False, 1), 17: (5, 14, False, 1), 18: (5, 30, True, 1),
    # Character skins come from stages and days of play: the collection's videos earn grill stands.
    19: (4, 250, False, 2), 20: (4, 300, False, 1), 21: (3, 0, True, 0),
}


def skin_art(prefab, shape, fill, shade, extra, stem_fill, stem_extra, face):
    base = f"Mushroom/{prefab}"
    write(f"Sprites/{base}_cap.svg", art.cap(shape, fill, shade, art.CAP_EXTRAS[extra]))
    write(f"Sprites/{base}_face.svg", art.stem(stem_fill, art.FACES[face]))
    write(f"Sprites/{base}_stem.svg", art.stem(stem_fill, art.STEM_EXTRAS.get(stem_extra, "")))
    write(f"Sprites/{base}_foot.svg", art.foot(stem_fill if stem_fill != "#FFFFFF" else "#EFEAE2"))
    write(f"AvatarIcons/{prefab}.svg", art.avatar_icon(shape, fill, shade, art.CAP_EXTRAS[extra], stem_fill, face))
    return base


def skin_template(prefab, nbones, base, animated):
    spacing = 0.3
    top = {4: 0.45, 5: 0.6, 6: 0.75}[nbones]
    bones = []
    for i in range(nbones):
        # The same bone physics as the starter skins (tools/content_gen/generate.py).
        comps = [body(0, mass=round(1.0 / nbones, 3), gravityScale=1.8, angularDrag=1.5, drag=0, collisionDetectionMode=1)]
        if i == 0:
            comps += [circle(0.24, friction=0.8), sprite(f"{base}_cap", 12), comp("HingeJoint2D", anchor=[0, 0.32])]
        else:
            piece = "face" if i == 1 else ("foot" if i == nbones - 1 else "stem")
            comps += [circle(0.2, friction=0.8), sprite(f"{base}_{piece}", 11 - i),
                      comp("HingeJoint2D", connectedBody=f"bone_kinoko_{i - 1}#Rigidbody2D", anchor=[0, spacing / 2],
                           useLimits=True, limits={"min": -25, "max": 25})]
        comps.append(comp("MushroomCollision"))
        bones.append(obj(f"bone_kinoko_{i}", (0, round(top - i * spacing, 3)), comps, layer=BONE_LAYER))
    avatar = comp("Avatar", fixedJoint="bone_kinoko_0#HingeJoint2D",
                  jointArray=[f"bone_kinoko_{i}#Rigidbody2D" for i in range(nbones)])
    root = [avatar]
    if animated:
        avatar["fields"]["animator"] = "#Animator"
        root.insert(0, comp("Animator", controller="Animations/Avatar/Squash"))
    write(f"Avatars/{prefab}.json", {"root": obj(prefab, (0, 0), root, bones)})


STEM_MINT = "#E2F3D8"

# ================================================================== grill stands
# id, prefab, art, condition, value, ratio
BRAZIERS = [
    (1004, "grill_bbq", "bbq", 9, 0, 0),
    (1005, "grill_takoyaki", "takoyaki", 10, 3, 3),
    (1006, "grill_donabe", "donabe", 10, 3, 2),
    (1007, "grill_oven", "oven", 10, 4, 2),
    (1008, "grill_stall", "stall", 10, 5, 1),
    (1009, "grill_hotplate", "hotplate", 10, 6, 1),
    (1010, "grill_kamado", "kamado", 10, 8, 1),
    (1011, "grill_irori", "irori", 10, 10, 1),
]


OPEN_FIRE = {"bbq", "stall", "irori", "takoyaki"}  # stands whose flames show above the grate


def brazier_template(prefab, kind):
    write(f"Sprites/Brazier/{prefab}.svg", art.brazier(kind))
    write(f"BrazierIcons/{prefab}.svg", art.brazier_icon(kind))
    children = [obj("Fire", (0, 0.55), [box(2.0, 0.7, trigger=True), comp("Brazier")])]
    if kind in OPEN_FIRE:
        children.append(obj("Flame", (0, 0.05), [sprite("Gimmick/fire", 1, color="#ffffffb0")], scale=(0.8, 0.5)))
    root = obj(prefab, (0, 0), [sprite(f"Brazier/{prefab}", 2), body(2),
                                box(2.2, 0.25, 0, 0.32, friction=0.9), box(1.7, 0.5, 0, -0.2)], children)
    write(f"Braziers/{prefab}.json", {"root": root})


# ================================================================== result dishes
# id, prefab, art, stage, ratio, pivot y, collider (w, h, ox, oy), controller, trigger
DISHES = [
    (4, "food_bento", "dish_bento", 2, 2, 0.75, (2.9, 0.6, 0, 0.0), "Bounce", "Bounce"),
    (5, "food_leaf", "dish_leaf", 5, 2, 0.5, (3.2, 0.4, 0, -0.05), "Land", "Land"),
    (6, "food_board", "dish_board", 8, 2, 0.55, (2.7, 0.4, -0.2, 0.0), "Bounce", "Bounce"),
    (7, "food_skillet", "dish_skillet", 12, 1, 0.6, (2.6, 0.5, -0.4, 0.0), "Bounce", "Bounce"),
    (8, "food_zaru", "dish_zaru", 20, 1, 0.5, (3.0, 0.4, 0, -0.05), "Land", "Land"),
]


def dish_template(prefab, art_name, pivot_y, col, controller, trigger):
    write(f"Sprites/Food/{art_name}.svg", art.dish(art_name))
    root = obj(prefab, (0, 0), [sprite(f"Food/{art_name}", 3), body(2), box(*col, friction=1.0),
                                comp("ResultFood", resultPivot="ResultPivot"),
                                comp("Animator", controller=f"Animations/Food/{controller}"),
                                comp("ResultFoodEventor", triggerName=trigger, animator="#Animator")],
               [obj("ResultPivot", (0, pivot_y))])
    write(f"ResultFoods/{prefab}.json", {"root": root})


def dish_animation():
    write("Animations/Food/BounceIdle.anim", {"length": 1, "loop": True, "curves": [
        {"path": "", "property": "localScale.x", "keys": [[0, 1], [1, 1]]}], "events": []})
    write("Animations/Food/Bounce.anim", {"length": 0.5, "loop": False, "curves": [
        {"path": "", "property": "localScale.y", "keys": [[0, 1], [0.08, 0.7], [0.22, 1.14], [0.36, 0.95], [0.5, 1]]},
        {"path": "", "property": "localScale.x", "keys": [[0, 1], [0.08, 1.16], [0.22, 0.94], [0.36, 1.03], [0.5, 1]]}],
        "events": [{"time": 0.0, "function": "PlaySE", "string": "Sounds/SE/se_landing"}]})
    write("Animations/Food/Bounce.controller", {"parameters": [{"name": "Bounce", "type": "Trigger"}], "layers": [{"states": [
        {"name": "Idle", "clip": "Animations/Food/BounceIdle",
         "transitions": [{"to": "Bounce", "conditions": [{"parameter": "Bounce", "mode": "If"}]}]},
        {"name": "Bounce", "clip": "Animations/Food/Bounce", "transitions": [{"to": "Idle", "hasExitTime": True, "exitTime": 1}]}]}]})


# ================================================================== backgrounds, graffiti, world pieces
BACKGROUNDS = ["bg_market", "bg_forest", "bg_sunset"]
GRAFFITI = ["graffiti_003", "graffiti_004", "graffiti_005"]
WORLD = ["pan", "cutting_board", "skewer", "bun", "lantern", "kettle"]


# ================================================================== gimmick pieces (placed by centre, in group units)
def plat(n, x, y, w=2.0, h=0.6):
    return obj(n, (x, y), [sprite("World/block_wood", 4, drawMode=1, size=[w, h]), body(2), box(w, h, friction=0.9)])


def stone(n, x, y, s=1.0):
    return obj(n, (x, y), [sprite("World/block_stone", 4, drawMode=1, size=[s, s]), body(2), box(s, s, friction=0.9)])


def pan(n, x, y):
    return obj(n, (x, y), [sprite("World/pan", 4), body(2), box(1.56, 0.34, -0.28, 0, friction=0.9)])


def board(n, x, y, rot=0):
    return obj(n, (x, y), [sprite("World/cutting_board", 4), body(2), box(1.92, 0.32, friction=0.9)], rot=rot)


def skewer(n, x, y, rot=0):
    return obj(n, (x, y), [sprite("World/skewer", 4), body(2), box(0.34, 2.9, friction=0.9)], rot=rot)


def bun(n, x, y):
    return obj(n, (x, y), [sprite("World/bun", 5), body(2), box(1.0, 0.6, 0, -0.05, friction=0.9)])


def kettle(n, x, y):
    return obj(n, (x, y), [sprite("World/kettle", 5), body(2), circle(0.46, friction=0.9)])


def lanterns(n, x, y):
    return obj(n, (x, y), [sprite("World/lantern", 1),
                           comp("RandomSpriteChooser", spriteRenderer=f"{n}#SpriteRenderer",
                                spriteArray=["Sprites/World/lantern", "Sprites/Gimmick/deco_001", "Sprites/Gimmick/deco_003"])])


def deco(n, x, y):
    return obj(n, (x, y), [sprite("Gimmick/deco_001", 1),
                           comp("RandomSpriteChooser", spriteRenderer=f"{n}#SpriteRenderer",
                                spriteArray=["Sprites/Gimmick/deco_001", "Sprites/Gimmick/deco_002", "Sprites/Gimmick/deco_003"])])


def oyaji(n, x, y):
    return obj(n, (x, y), [sprite("Gimmick/oyaji", 5), body(2), circle(0.65, friction=0.9),
                           comp("Animator", controller="Animations/Gimmick/Oyaji"), comp("Oyaji", animator=f"{n}#Animator")])


def chicken(n, x, y):
    return obj(n, (x, y), [sprite("Gimmick/chicken", 5), body(2), circle(0.62, friction=0.9), comp("Chicken")])


def mini_chicken(n, x, y, dynamic=False):
    b = body(0, mass=0.4, gravityScale=0.6, angularDrag=2) if dynamic else body(2)
    return obj(n, (x, y), [sprite("Gimmick/mini_chicken", 5), b, circle(0.3, friction=0.9), comp("MiniChicken")])


def switch_gate(n, sx, sy, gx, gy, gate_scale=1.0):
    h = 3.0 * gate_scale
    return [obj(f"SwitchBase{n}", (sx, sy), [sprite("Gimmick/switch_base", 4), body(2), box(1.36, 0.3, 0, -0.05, friction=0.9)], [
        obj("Button", (0, 0.2), [sprite("Gimmick/switch_button", 5), body(1), box(0.9, 0.3, friction=0.9),
                                 comp("Animator", controller="Animations/Gimmick/Switch"),
                                 comp("Switch", animator=f"SwitchBase{n}/Button#Animator", switchGimmick=f"Gate{n}#DestroyComponentGimmick")])]),
        obj(f"Gate{n}", (gx, gy), [sprite("Gimmick/gate", 5, drawMode=1, size=[0.55, h]), body(2), box(0.55, h, friction=0.9),
                                   comp("DestroyComponentGimmick", componentArray=[f"Gate{n}#BoxCollider2D", f"Gate{n}#SpriteRenderer"])])]


def rocket(n, x, y, power=28, time=1.4, torque=0.0, rot=0):
    r = f"Rocket{n}"
    return [obj(r, (x, y), [sprite("Gimmick/rocket", 6), body(1, mass=0.6), box(0.7, 1.5, 0, -0.05, friction=0.9),
                            comp("Animator", controller="Animations/Gimmick/Rocket"), comp("EventRelay", animator=f"{r}#Animator"),
                            comp("Rocket", _rigidbody=f"{r}#Rigidbody2D", power=power, time=time, torque=torque, forceDistance=0.4,
                                 onIgnitionEvent=[{"target": r, "component": "EventRelay", "method": "SetTrigger", "arg": "Ignition"}])],
                [obj("Flame", (0, -0.9), [sprite("Gimmick/rocket_flame", 5)], active=False)], rot=rot),
            plat(f"Pad{n}", x, y - 1.0, w=1.4, h=0.4)]


def flipper(n, x, y, limit=20, force=4):
    return [obj(f"Pin{n}", (x - 1.1, y), [sprite("Gimmick/hinge_pin", 7), body(2)]),
            obj(f"Flipper{n}", (x, y), [sprite("Gimmick/flipper", 6), body(0, mass=0.8, angularDrag=2), box(2.5, 0.34, friction=0.9),
                                        comp("HingeJoint2D", connectedBody=f"Pin{n}#Rigidbody2D", anchor=[-1.1, 0], useLimits=True,
                                             limits={"min": -limit, "max": limit}),
                                        comp("SpringHingeJoint2D", jumpBackForce=force)])]


def spring_ball(n, x, top, drop=2.4, freq=1.6):
    return [obj(f"Anchor{n}", (x, top), [sprite("Gimmick/anchor", 6), body(2),
                                        comp("SpringJoint2D", connectedBody=f"Ball{n}#Rigidbody2D", frequency=freq, dampingRatio=0.15)]),
            obj(f"Coil{n}", (x, top - drop / 2), [sprite("Gimmick/spring_coil", 5, drawMode=2, size=[0.4, drop - 0.4])]),
            obj(f"Ball{n}", (x, top - drop), [sprite("Gimmick/ball", 6), body(0, mass=0.9, angularDrag=1), circle(0.42, friction=0.9),
                                             comp("SpringBall", anchorDiff=0.1, springSpriteRenderer=f"Coil{n}#SpriteRenderer",
                                                  springJoint=f"Anchor{n}#SpringJoint2D")])]


def hot_plate(n, x, y, vel=(1.2, 9)):
    return obj(n, (x, y), [sprite("Gimmick/hot_plate", 5), body(2), box(2.5, 0.4, 0, -0.1, friction=0.9),
                           comp("HotPlate", velocity=list(vel))])


def fire(n, x, y):
    return obj(n, (x, y), [sprite("World/block_stone", 4, drawMode=1, size=[1.4, 0.7]), body(2), box(1.4, 0.7, friction=0.9)], [
        obj("Fire", (0, 0.8), [sprite("Gimmick/fire", 5, color="#ffffffe0"), box(1.2, 1.2, 0, 0.6, trigger=True), comp("Brazier")],
            scale=(0.8, 0.8))])


def bowl(n, x, y):
    return obj(n, (x, y), [sprite("Gimmick/noodle_bowl", 5), body(2), box(2.2, 0.5, 0, -0.4, friction=0.9),
                           box(0.3, 1.0, -1.0, -0.1), box(0.3, 1.0, 1.0, -0.1)], [
        obj("Soup", (0, 0.45), [box(1.9, 0.5, trigger=True), comp("Noodle", effect=f"{n}/Splash")]),
        obj("Splash", (0, 1.1), [sprite("Gimmick/splash", 7)], active=False)])


def clock(n, x, y):
    return obj(n, (x, y), [sprite("Gimmick/clock_face", 3), body(2), circle(0.9, friction=0.9),
                           comp("Clock", hourSpriteRenderer=f"{n}/Hour#SpriteRenderer", minuteSpriteRenderer=f"{n}/Minute#SpriteRenderer",
                                secondSpriteRenderer=f"{n}/Second#SpriteRenderer")], [
        obj("Hour", (0, 0), [sprite("Gimmick/hand_hour", 4)]), obj("Minute", (0, 0), [sprite("Gimmick/hand_minute", 4)]),
        obj("Second", (0, 0), [sprite("Gimmick/hand_second", 4)])])


def rotor(n, x, y, speed=-50, rot=0):
    return obj(n, (x, y), [sprite("Gimmick/rotor", 5), body(1), box(3.3, 0.4, friction=0.9), comp("ConstantRotation", speed=speed)],
               rot=rot)


def pusher(n, x, y, force=(4, 0), length=2.2):
    return [obj(f"Pin{n}", (x, y + length), [sprite("Gimmick/hinge_pin", 7), body(2)]),
            obj(f"Pusher{n}", (x, y), [sprite("Gimmick/pusher", 6), body(0, mass=0.7, angularDrag=2, drag=0.3), box(1.1, 1.1, friction=0.9),
                                       comp("HingeJoint2D", connectedBody=f"Pin{n}#Rigidbody2D", anchor=[0, length]),
                                       comp("ConstantLocalForce2D", force=list(force))])]


def flat(items):
    out = []
    for i in items:
        out.extend(i if isinstance(i, list) else [i])
    return out


# ================================================================== gimmick groups
# id, prefab, size, beginStage, endStage, isChooseableFirst, ratio, whiteList, pieces
def groups():
    G = []

    def g(gid, name, size, begin, end, first, ratio, white, pieces):
        G.append((gid, name, size, begin, end, first, ratio, white, flat(pieces)))

    # Reserved for the first ten fixed stages: each teaches one thing.
    g(11, "gg_learn_throw", 7, 0, -1, False, 1, None, [
        plat("Start", -2.5, -2.2), plat("Step", 0, -1.8, w=1.6), plat("End", 2.5, -1.4), deco("Deco", 0.2, 2.6)])
    g(12, "gg_learn_stick", 8, 0, -1, False, 1, None, [
        plat("Start", -3.0, -2.2), stone("Wall", -0.7, -0.9, 1.0), board("Ceiling", 1.1, 1.5), plat("End", 3.0, -1.2)])
    g(13, "gg_learn_spring", 8, 0, -1, False, 1, None, [
        plat("Start", -3.0, -2.2), flipper("A", -0.4, -1.3), plat("End", 3.0, -1.4)])
    # The switch lies where a throw from the start lands, so the gate opens on the way; a short
    # throw lands on the floor beside it, never in a pit that the closed gate walls off.
    g(14, "gg_learn_switch", 8, 0, -1, False, 1, None, [
        plat("Start", -3.0, -2.2), plat("Floor", -1.1, -2.9, w=1.6, h=0.4), switch_gate("A", 0.4, -2.55, 1.7, -0.3, 1.4),
        plat("End", 3.0, -1.8)])
    g(15, "gg_learn_rocket", 9, 0, -1, False, 1, None, [
        plat("Start", -3.4, -2.2), rocket("A", -0.6, -1.3, power=30, time=1.5), board("Rest", 1.6, 1.0), plat("End", 3.4, 2.0)])
    g(16, "gg_learn_fire", 8, 0, -1, False, 1, None, [
        plat("Start", -3.0, -2.2), fire("Fire", -0.4, -2.3), board("Over", -0.2, 1.3), hot_plate("Plate", 1.6, -2.6, (1.6, 12)),
        plat("End", 3.0, -0.8, w=1.6)])

    # Drawn at random, from easy to hard.
    g(17, "gg_pan_hop", 7, 2, 60, True, 3, None, [
        plat("Start", -2.5, -2.2), pan("PanA", -0.4, -1.6), pan("PanB", 1.2, -0.6), plat("End", 2.6, -1.4, w=1.6)])
    g(18, "gg_bun_steps", 8, 3, 80, True, 3, None, [
        plat("Start", -3.0, -2.2), bun("BunA", -1.4, -1.8), bun("BunB", 0.1, -0.9), bun("BunC", 1.6, 0.0),
        plat("End", 3.0, -0.8, w=1.6), deco("Deco", -0.5, 2.8)])
    g(19, "gg_chicken_coop", 9, 2, -1, True, 2, None, [
        plat("Start", -3.4, -2.2), chicken("ChickenA", -1.2, -1.6), mini_chicken("Chick", 0.6, 0.4),
        chicken("ChickenB", 2.0, -0.8), plat("End", 3.5, -1.8, w=1.6)])
    g(20, "gg_oyaji_bridge", 10, 12, -1, False, 2, None, [
        plat("Start", -4.0, -2.2), oyaji("OyajiA", -1.9, -0.8), board("Bridge", 0.3, -1.8), oyaji("OyajiB", 2.3, 0.3),
        plat("End", 4.0, -1.4)])
    g(21, "gg_skewer_forest", 9, 15, -1, False, 2, None, [
        plat("Start", -3.4, -2.2), skewer("SkewerA", -1.5, -1.4), skewer("SkewerB", 0.3, -0.4), skewer("SkewerC", 2.0, -1.2),
        plat("End", 3.5, -1.8, w=1.6)])
    g(22, "gg_kettle_chain", 8, 4, -1, True, 2, None, [
        plat("Start", -3.0, -2.2), kettle("KettleA", -1.2, -1.4), kettle("KettleB", 0.5, -0.4), kettle("KettleC", 1.9, -1.5),
        plat("End", 3.0, -0.9, w=1.6)])
    g(23, "gg_rotor_twins", 10, 20, -1, False, 2, None, [
        plat("Start", -4.0, -2.2), rotor("RotorA", -1.5, -0.6, -40), rotor("RotorB", 1.5, 0.2, 55), plat("End", 4.0, -1.6)])
    g(24, "gg_flipper_pair", 9, 15, -1, False, 2, None, [
        plat("Start", -3.5, -2.2), flipper("A", -1.0, -1.4), flipper("B", 1.5, -0.2, limit=25), plat("End", 3.5, -1.6, w=1.6)])
    g(25, "gg_spring_garden", 10, 6, -1, False, 2, None, [
        plat("Start", -4.0, -2.2), spring_ball("A", -1.4, 2.8), spring_ball("B", 1.4, 3.0, drop=2.8, freq=1.3),
        plat("End", 4.0, -1.6), deco("Deco", 0, 3.6)])
    g(26, "gg_switch_gates", 11, 20, -1, False, 2, None, [
        plat("Start", -4.5, -2.2), switch_gate("A", -2.7, -2.55, -0.9, -0.8, 1.2), plat("Middle", 0.6, -2.2, w=1.6),
        switch_gate("B", 0.6, -1.75, 2.6, -0.4, 1.3), plat("End", 4.5, -1.6)])
    g(27, "gg_rocket_tower", 10, 9, -1, False, 2, None, [
        plat("Start", -4.0, -2.2), rocket("A", -1.6, -1.3, power=32, time=1.6), board("Ledge", 1.0, 1.4), plat("End", 4.0, 1.0)])
    g(28, "gg_hot_kitchen", 10, 8, -1, False, 2, None, [
        plat("Start", -4.0, -2.2), hot_plate("PlateA", -1.9, -2.6), fire("Fire", 0.4, -2.2), hot_plate("PlateB", 2.4, -2.6, (1.5, 10)),
        plat("End", 4.0, -0.6, w=1.6)])
    g(29, "gg_noodle_stand", 9, 12, -1, False, 2, None, [
        plat("Start", -3.5, -2.2), bowl("Bowl", -1.0, -2.4), lanterns("Lantern", -1.0, 2.6), clock("Clock", 1.5, 1.0),
        plat("End", 3.5, -1.6, w=1.6)])
    g(30, "gg_pusher_alley", 10, 12, -1, False, 2, None, [
        plat("Start", -4.0, -2.2), pusher("A", -1.4, -0.8, (5, 0)), pusher("B", 1.6, -0.4, (-5, 0)), plat("End", 4.0, -1.6)])
    g(31, "gg_clock_tower", 9, 7, -1, True, 2, None, [
        plat("Start", -3.5, -2.2), clock("ClockA", -1.2, 0.0), clock("ClockB", 1.4, -1.2), plat("End", 3.5, -0.4, w=1.6)])
    g(32, "gg_mixed_grill", 11, 15, -1, False, 2, None, [
        plat("Start", -4.5, -2.2), hot_plate("Plate", -2.3, -2.6), chicken("Chicken", -0.4, -0.4), rotor("Rotor", 2.0, -0.2, -60),
        plat("End", 4.5, -1.4)])
    g(33, "gg_rocket_switch", 11, 20, -1, False, 2, None, [
        plat("Start", -4.5, -2.2), switch_gate("A", -2.8, -2.55, -0.6, 0.2, 1.5), rocket("B", 1.2, -1.3, power=30, time=1.5),
        plat("End", 4.5, 1.4)])
    g(34, "gg_spring_rotor", 11, 25, -1, False, 2, None, [
        plat("Start", -4.5, -2.2), spring_ball("A", -2.0, 2.8), rotor("Rotor", 1.0, -0.4, 45), plat("End", 4.5, -1.6)])
    g(35, "gg_flipper_fire", 10, 18, -1, False, 2, None, [
        plat("Start", -4.0, -2.2), flipper("A", -1.6, -1.2), fire("Fire", 1.0, -2.4), hot_plate("Plate", 2.4, -2.6),
        plat("End", 4.0, -0.4, w=1.6)])
    g(36, "gg_long_jump", 12, 30, -1, False, 1, "17,18,19,20,21,22,29,31", [
        plat("Start", -5.0, -2.2), stone("StoneA", -1.6, -1.2, 0.8), stone("StoneB", 1.6, -0.2, 0.7), plat("End", 5.0, -1.2, w=1.6)])
    g(37, "gg_chicken_rockets", 12, 40, -1, False, 1, None, [
        plat("Start", -5.0, -2.2), rocket("A", -2.6, -1.3, power=30, time=1.3), mini_chicken("ChickA", -0.6, 2.0),
        rocket("B", 1.4, -1.3, power=30, time=1.3, torque=-2), mini_chicken("ChickB", 3.2, 2.4), plat("End", 5.0, 0.8, w=1.6)])
    g(38, "gg_pusher_noodle", 11, 35, -1, False, 2, None, [
        plat("Start", -4.5, -2.2), pusher("A", -2.0, -0.6, (5, 0)), bowl("Bowl", 0.8, -2.4), plat("End", 4.5, -1.4)])
    g(39, "gg_skewer_rotor", 12, 50, -1, False, 1, None, [
        plat("Start", -5.0, -2.2), skewer("SkewerA", -2.8, -1.2), rotor("Rotor", 0, 0.2, -45), skewer("SkewerB", 2.8, -1.0),
        plat("End", 5.0, -1.6)])
    g(40, "gg_grand_feast", 12, 60, -1, False, 1, "19,20,21,22,29,31", [
        plat("Start", -5.0, -2.2), oyaji("Oyaji", -2.8, -0.4), rotor("Rotor", -0.2, 0.4, 50), spring_ball("A", 2.4, 3.0),
        hot_plate("Plate", 2.4, -2.7), plat("End", 5.0, -1.0, w=1.6)])
    return G


def group_template(name, size, pieces):
    write(f"GimmickGroups/{name}.json", {"root": obj(name, (0, 0), [comp("GimmickGroup", size=size)], pieces)})


# ================================================================== sheets
# The first ten stages are short, fixed and gentle: one lesson group and one easy group each, so
# a newcomer clears each in well under a minute. Random stages then grow a group at a time.
STAGES = [  # id, stage, fixed groups, min, max
    (1, 1, "11,1", 2, 2), (2, 2, "12,17", 2, 2), (3, 3, "13,2", 2, 2), (4, 4, "14,3", 2, 2), (5, 5, "15,18", 2, 2),
    (6, 6, "16,7", 2, 2), (7, 7, "17,9", 2, 2), (8, 8, "18,10", 2, 2), (9, 9, "19,22", 2, 2), (10, 10, "22,31", 2, 2),
    (11, 11, "", 2, 2), (12, 35, "", 2, 3), (13, 50, "", 3, 3), (14, 60, "", 3, 4), (15, 80, "", 4, 5),
    (16, 100, "", 5, 6), (17, 150, "", 6, 8),
]
BACKGROUND_ROWS = [
    {"id": 4, "stage": 25, "loop": 6, "spriteName": "bg_forest", "color": "#E8F5E0", "spriteColor": "#FFFFFF"},
    {"id": 5, "stage": 40, "loop": 6, "spriteName": "bg_market", "color": "#EDE4F6", "spriteColor": "#FFFFFF"},
    {"id": 6, "stage": 60, "loop": 6, "spriteName": "bg_sunset", "color": "#FDE3CF", "spriteColor": "#FFFFFF"},
]


def row_line(r):
    return "  " + json.dumps(r, ensure_ascii=False)


def merge_rows(sheet, rows, replace_ids=()):
    """Appends rows whose ids the sheet lacks; replaces the rows named in replace_ids in place."""
    path = os.path.join(SHEETS, sheet + ".json")
    with open(path, encoding="utf-8") as f:
        lines = f.read().rstrip().split("\n")
    assert lines[0] == "[" and lines[-1] == "]", sheet
    body = [ln.rstrip(",") for ln in lines[1:-1]]
    have = {json.loads(ln)["id"]: i for i, ln in enumerate(body)}
    for r in rows:
        if r["id"] in have and r["id"] in replace_ids:
            body[have[r["id"]]] = row_line(r)
        elif r["id"] not in have:
            body.append(row_line(r))
    text = "[\n" + ",\n".join(body) + "\n]\n"
    json.loads(text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    avatar_rows = []
    for sid, prefab, n, shape, fill, shade, extra, stem_fill, stem_extra, face, animated in SKINS:
        base = skin_art(prefab, shape, fill, shade, extra, stem_fill, stem_extra, face)
        skin_template(prefab, n, base, animated)
        cond, value, sil, ratio = SKIN_RULES[sid]
        avatar_rows.append({"id": sid, "nameId": sid, "category": 1, "prefabName": prefab, "acquisitionCondition": cond,
                            "value": value, "silhouette": sil, "ratio": ratio})
    for bid, prefab, kind, cond, value, ratio in BRAZIERS:
        brazier_template(prefab, kind)
        avatar_rows.append({"id": bid, "nameId": bid, "category": 2, "prefabName": prefab, "acquisitionCondition": cond,
                            "value": value, "silhouette": False, "ratio": ratio})
    # The grill stand of stage 10 becomes a video skin: stage skins are character skins, in ascending order.
    avatar_rows.append({"id": 1002, "nameId": 1002, "category": 2, "prefabName": "brazier_002", "acquisitionCondition": 10,
                        "value": 4, "silhouette": False, "ratio": 2})
    # Icons for the starter skins that had none, drawn from their own cap and stem colours.
    for prefab, cap_fill, cap_shade, spots_fill, stem_fill in (("avatar_003", "#7BB661", "#4E8A3A", "#F6E7C8", "#F6E7C8"),
                                                              ("avatar_004", "#E8553D", "#B23A26", "#FFFFFF", STEM_MINT),
                                                              ("avatar_005", "#E8553D", "#B23A26", "#FFFFFF", STEM_MINT)):
        dots = art.spots([(30, 28, 8), (56, 20, 6), (74, 34, 7)], spots_fill)
        write(f"AvatarIcons/{prefab}.svg", art.avatar_icon("dome", cap_fill, cap_shade, dots, stem_fill, "dots"))
    for prefab, tint in (("brazier_002", "#6F8FB8"), ("brazier_003", "#B89A4A")):
        write(f"BrazierIcons/{prefab}.svg", art.starter_brazier_icon(tint))
        write(f"Sprites/Brazier/{prefab}.svg", art.starter_brazier(tint))
    dish_animation()
    food_rows = []
    for fid, prefab, art_name, stage, ratio, pivot_y, col, controller, trigger in DISHES:
        dish_template(prefab, art_name, pivot_y, col, controller, trigger)
        food_rows.append({"id": fid, "stage": stage, "prefabName": prefab, "ratio": ratio})
    for name in BACKGROUNDS:
        write(f"Backgrounds/{name}.svg", art.background(name))
    for name in GRAFFITI:
        write(f"Sprites/World/{name}.svg", art.graffiti(name))
    for name in WORLD:
        write(f"Sprites/World/{name}.svg", art.world(name))
    group_rows = []
    for gid, name, size, begin, end, first, ratio, white, pieces in groups():
        group_template(name, size, pieces)
        r = {"id": gid, "beginStage": begin, "endStage": end, "isChooseableFirst": first, "prefabName": name}
        if white:
            r["whiteList"] = white
        r["ratio"] = ratio
        group_rows.append(r)
    stage_rows = [{"id": i, "stage": s, "gimmickGroupIds": ids, "gimmickCountMin": a, "gimmickCountMax": b}
                  for i, s, ids, a, b in STAGES]
    if "--sheets" in sys.argv:
        # Rows of this pack are replaced by their current form; the starter rows are left alone
        # except the two this pack changes (stage rows 1-5 and grill stand 1002).
        merge_rows("AvatarData", avatar_rows, replace_ids=[r["id"] for r in avatar_rows])
        merge_rows("GimmickGroupData", group_rows, replace_ids=[r["id"] for r in group_rows])
        merge_rows("StageData", stage_rows, replace_ids=[r["id"] for r in stage_rows])
        merge_rows("BackgroundData", BACKGROUND_ROWS, replace_ids=[r["id"] for r in BACKGROUND_ROWS])
        merge_rows("ResultFoodData", food_rows, replace_ids=[r["id"] for r in food_rows])
    print("content pack written")


if __name__ == "__main__":
    main()
