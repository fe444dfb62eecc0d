# Generates the game's templates, scene and animations (JSON) into resources/ of this checkout
# (or into the folder given as the first argument).
import json, os, sys, copy
R = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'resources')
def write(rel, obj):
    p = os.path.join(R, rel)
    os.makedirs(os.path.dirname(p), exist_ok=True)
    with open(p, 'w') as f:
        json.dump(obj, f, indent=1, ensure_ascii=False)
        f.write('\n')

def comp(t, **fields):
    c = {"type": t}
    if fields: c["fields"] = fields
    return c
def obj(name, pos=(0, 0), comps=(), children=(), rot=0, scale=None, active=True, layer=None, tag=None, z=0):
    o = {"name": name, "transform": {"position": [pos[0], pos[1], z]}}
    if rot: o["transform"]["rotation"] = [0, 0, rot]
    if scale: o["transform"]["scale"] = [scale[0], scale[1], 1]
    if not active: o["active"] = False
    if layer is not None: o["layer"] = layer
    if tag: o["tag"] = tag
    if comps: o["components"] = list(comps)
    if children: o["children"] = list(children)
    return o
def sprite(path, order=0, color=None, **kw):
    f = {"sprite": "Sprites/" + path, "sortingOrder": order}
    if color: f["color"] = color
    f.update(kw)
    return comp("SpriteRenderer", **f)
def body(kind=0, mass=1, gravity=1, **kw):  # 0 dynamic, 1 kinematic, 2 static
    f = {"bodyType": kind}
    if kind == 0:
        f.update(mass=mass, gravityScale=gravity)
    f.update(kw)
    return comp("Rigidbody2D", **f)
def box(w, h, ox=0, oy=0, trigger=False, **kw):
    f = {"size": [w, h]}
    if ox or oy: f["offset"] = [ox, oy]
    if trigger: f["isTrigger"] = True
    f.update(kw)
    return comp("BoxCollider2D", **f)
def circle(r, ox=0, oy=0, trigger=False, **kw):
    f = {"radius": r}
    if ox or oy: f["offset"] = [ox, oy]
    if trigger: f["isTrigger"] = True
    f.update(kw)
    return comp("CircleCollider2D", **f)
def template(root):
    return {"root": root}

BONE_LAYER = 8
# The character's bones fall faster than the world's things (gravity scale) and keep their speed in
# the air (no linear drag): with the main scene's power, a full drag at 45° carries the middle
# about one screen width and comes back to its height in under a second.
BONE_GRAVITY_SCALE = 1.8
BONE_DRAG = 0
# ---------------------------------------------------------------- skins
def skin(name, nbones, cap, stem_face, stem, animated, outline=True):
    spacing = 0.3
    bones = []
    top = 0.45 if nbones == 4 else 0.6
    for i in range(nbones):
        y = round(top - i * spacing, 3)
        bname = f"bone_kinoko_{i}"
        comps = [body(0, mass=round(1.0 / nbones, 3), gravity=BONE_GRAVITY_SCALE, angularDrag=1.5, drag=BONE_DRAG,
                      collisionDetectionMode=1)]
        if i == 0:
            comps += [circle(0.24, friction=0.8), sprite(f"Mushroom/{cap}", 12)]
            comps.append(comp("HingeJoint2D", anchor=[0, 0.32]))  # holds the cap on the title hook
        else:
            art = stem_face if i == 1 else ("Mushroom/foot" if i == nbones - 1 else stem)
            comps += [circle(0.2, friction=0.8), sprite(art if art.startswith("Mushroom") else f"Mushroom/{art}", 11 - i)]
            comps.append(comp("HingeJoint2D", connectedBody=f"bone_kinoko_{i-1}#Rigidbody2D", anchor=[0, spacing / 2],
                              useLimits=True, limits={"min": -25, "max": 25}))
        comps.append(comp("MushroomCollision"))
        bones.append(obj(bname, (0, y), comps, layer=BONE_LAYER))
    # the cap sits above the head bone's centre
    bones[0]["components"][2]["fields"]["sortingOrder"] = 12
    root_comps = [comp("Avatar", fixedJoint="bone_kinoko_0#HingeJoint2D",
                       jointArray=[f"bone_kinoko_{i}#Rigidbody2D" for i in range(nbones)])]
    if animated:
        root_comps.insert(0, comp("Animator", controller="Animations/Avatar/Squash"))
        root_comps[1]["fields"]["animator"] = "#Animator"
    write(f"Avatars/{name}.json", template(obj(name, (0, 0), root_comps, bones)))

skin("avatar_001", 4, "cap_red", "Mushroom/stem_face", "stem", False)
skin("avatar_002", 5, "cap_green", "Mushroom/stem_mint_face", "stem_mint", True)
skin("avatar_003", 4, "cap_green", "Mushroom/stem_face", "stem", True)
skin("avatar_004", 5, "cap_red", "Mushroom/stem_mint_face", "stem_mint", False)
skin("avatar_005", 4, "cap_red", "Mushroom/stem_mint_face", "stem_mint", True)

# The starter grill stands each have their own picture (tools/content_pack draws 002 and 003), in the
# colours of their icons.
def brazier(name):
    root = obj(name, (0, 0), [sprite(f"Brazier/{name}", 2), body(2),
                              box(2.2, 0.25, 0, 0.32, friction=0.9), box(1.7, 0.5, 0, -0.2)],
               [obj("Fire", (0, 0.55), [box(2.0, 0.7, trigger=True), comp("Brazier")]),
                obj("Flame", (0, 0.05), [sprite("Gimmick/fire", 1, color="#ffffffb0")], scale=(0.8, 0.5))])
    write(f"Braziers/{name}.json", template(root))
brazier("brazier_001")
brazier("brazier_002")
brazier("brazier_003")

def food(name, art, pivot_y, tint="#ffffffff", col=(3.0, 0.5, 0, -0.1)):
    root = obj(name, (0, 0), [sprite(f"Food/{art}", 3, color=tint), body(2), box(*col, friction=1.0),
                              comp("ResultFood", resultPivot="ResultPivot"),
                              comp("Animator", controller="Animations/Food/Land"),
                              comp("ResultFoodEventor", triggerName="Land", animator="#Animator")],
               [obj("ResultPivot", (0, pivot_y))])
    write(f"ResultFoods/{name}.json", template(root))
food("food_001", "dish_plate", 0.6)
food("food_002", "dish_bowl", 0.9, col=(2.8, 0.4, 0, 0.3))
food("food_003", "dish_plate", 0.6, tint="#ffe9c2ff")

# ---------------------------------------------------------------- gimmick groups
def plat(name, x, y, art="World/block_wood", w=2.0, h=0.6):
    sx, sy = (w / 2.0, h / 0.6) if art == "World/block_wood" else (w, h)
    return obj(name, (x, y), [sprite(art, 4, drawMode=1, size=[w, h]), body(2), box(w, h, friction=0.9)])
def stone(name, x, y, s=1.0):
    return obj(name, (x, y), [sprite("World/block_stone", 4, drawMode=1, size=[s, s]), body(2), box(s, s, friction=0.9)])
def group(name, size, children):
    write(f"GimmickGroups/{name}.json", template(obj(name, (0, 0), [comp("GimmickGroup", size=size)], children)))

group("gg_001", 8, [
    plat("Start", -2.8, -2.2),
    obj("Oyaji", (0.2, 0.2), [sprite("Gimmick/oyaji", 5), body(2), circle(0.65, friction=0.9),
                              comp("Animator", controller="Animations/Gimmick/Oyaji"),
                              comp("Oyaji", animator="Oyaji#Animator")]),
    plat("End", 2.9, -1.6),
])
group("gg_002", 8, [
    stone("Start", -3.0, -2.0),
    obj("Chicken", (-0.3, -0.9), [sprite("Gimmick/chicken", 5), body(2), circle(0.62, friction=0.9), comp("Chicken")]),
    obj("MiniChicken", (1.6, 1.0), [sprite("Gimmick/mini_chicken", 5), body(2), circle(0.3, friction=0.9), comp("MiniChicken")]),
    obj("Deco", (0.8, 3.2), [sprite("Gimmick/deco_001", 1),
                             comp("RandomSpriteChooser", spriteRenderer="Deco#SpriteRenderer",
                                  spriteArray=["Sprites/Gimmick/deco_001", "Sprites/Gimmick/deco_002", "Sprites/Gimmick/deco_003"])]),
    plat("End", 3.0, -2.0),
])
group("gg_003", 8, [
    plat("Start", -2.9, -2.2),
    obj("SwitchBase", (-0.9, -2.6), [sprite("Gimmick/switch_base", 4), body(2), box(1.36, 0.3, 0, -0.05, friction=0.9)], [
        obj("Button", (0, 0.2), [sprite("Gimmick/switch_button", 5), body(1), box(0.9, 0.3, friction=0.9),
                                 comp("Animator", controller="Animations/Gimmick/Switch"),
                                 comp("Switch", animator="SwitchBase/Button#Animator", switchGimmick="Gate#DestroyComponentGimmick")])]),
    obj("Gate", (1.3, 0.3), [sprite("Gimmick/gate", 5), body(2), box(0.55, 3.0, friction=0.9),
                             comp("DestroyComponentGimmick", componentArray=["Gate#BoxCollider2D", "Gate#SpriteRenderer"])]),
    plat("End", 3.0, -1.4),
])
group("gg_004", 9, [
    plat("Start", -3.3, -2.2),
    obj("Rocket", (0.0, -1.4), [sprite("Gimmick/rocket", 6), body(1, mass=0.6), box(0.7, 1.5, 0, -0.05, friction=0.9),
                               comp("Animator", controller="Animations/Gimmick/Rocket"),
                               comp("EventRelay", animator="Rocket#Animator"),
                               comp("Rocket", _rigidbody="Rocket#Rigidbody2D", power=28, time=1.4, torque=0.0, forceDistance=0.4,
                                    onIgnitionEvent=[{"target": "Rocket", "component": "EventRelay", "method": "SetTrigger", "arg": "Ignition"}])],
        [obj("Flame", (0, -0.9), [sprite("Gimmick/rocket_flame", 5)], active=False)]),
    plat("Pad", 0.0, -2.4, w=1.4, h=0.4),
    plat("End", 3.4, 0.6),
])
group("gg_005", 7, [
    plat("Start", -2.6, -2.2),
    obj("Pin", (-0.9, -0.6), [sprite("Gimmick/hinge_pin", 7), body(2)]),
    obj("Flipper", (0.2, -0.6), [sprite("Gimmick/flipper", 6), body(0, mass=0.8, angularDrag=2),
                                 box(2.5, 0.34, 0, 0, friction=0.9),
                                 comp("HingeJoint2D", connectedBody="Pin#Rigidbody2D", anchor=[-1.1, 0], useLimits=True,
                                      limits={"min": -20, "max": 20}),
                                 comp("SpringHingeJoint2D", jumpBackForce=4)]),
    plat("End", 2.6, -1.8),
])
group("gg_006", 7, [
    plat("Start", -2.6, -2.2),
    obj("Anchor", (0, 2.8), [sprite("Gimmick/anchor", 6), body(2),
                             comp("SpringJoint2D", connectedBody="Ball#Rigidbody2D", frequency=1.6, dampingRatio=0.15)]),
    obj("Coil", (0, 1.5), [sprite("Gimmick/spring_coil", 5, drawMode=2, size=[0.4, 2.0])]),
    obj("Ball", (0, 0.4), [sprite("Gimmick/ball", 6), body(0, mass=0.9, angularDrag=1), circle(0.42, friction=0.9),
                           comp("SpringBall", anchorDiff=0.1, springSpriteRenderer="Coil#SpriteRenderer",
                                springJoint="Anchor#SpringJoint2D")]),
    plat("End", 2.6, -1.8),
])
group("gg_007", 9, [
    plat("Start", -3.3, -2.0),
    obj("HotPlate", (-0.9, -2.6), [sprite("Gimmick/hot_plate", 5), body(2), box(2.5, 0.4, 0, -0.1, friction=0.9),
                                   # lifts the character as high as before its bones fell faster
                                   comp("HotPlate", velocity=[1.6, 12])]),
    obj("FireStand", (1.9, -1.6), [sprite("World/block_stone", 4, drawMode=1, size=[1.4, 0.7]), body(2), box(1.4, 0.7, friction=0.9)], [
        obj("Fire", (0, 0.8), [sprite("Gimmick/fire", 5, color="#ffffffe0"), box(1.2, 1.2, 0, 0.6, trigger=True), comp("Brazier")],
            scale=(0.8, 0.8))]),
    plat("End", 3.7, 0.4, w=1.4, h=0.5),
])
group("gg_008", 8, [
    plat("Start", -2.9, -2.0),
    obj("Bowl", (0.0, -2.5), [sprite("Gimmick/noodle_bowl", 5), body(2), box(2.2, 0.5, 0, -0.4, friction=0.9),
                              box(0.3, 1.0, -1.0, -0.1), box(0.3, 1.0, 1.0, -0.1)], [
        obj("Soup", (0, 0.45), [box(1.9, 0.5, trigger=True), comp("Noodle", effect="Bowl/Splash")]),
        obj("Splash", (0, 1.1), [sprite("Gimmick/splash", 7)], active=False)]),
    obj("Clock", (1.2, 1.6), [sprite("Gimmick/clock_face", 3), body(2), circle(0.9, friction=0.9),
                              comp("Clock", hourSpriteRenderer="Clock/Hour#SpriteRenderer",
                                   minuteSpriteRenderer="Clock/Minute#SpriteRenderer",
                                   secondSpriteRenderer="Clock/Second#SpriteRenderer")], [
        obj("Hour", (0, 0), [sprite("Gimmick/hand_hour", 4)]),
        obj("Minute", (0, 0), [sprite("Gimmick/hand_minute", 4)]),
        obj("Second", (0, 0), [sprite("Gimmick/hand_second", 4)])]),
    plat("End", 3.0, -1.2),
])
group("gg_009", 8, [
    plat("Start", -2.9, -2.2),
    obj("Rotor", (0.2, -0.4), [sprite("Gimmick/rotor", 5), body(1), box(3.3, 0.4, friction=0.9),
                               comp("ConstantRotation", speed=-50)]),
    plat("End", 3.0, -2.0),
])
group("gg_010", 8, [
    plat("Start", -2.9, -2.2),
    obj("Pin", (0.2, 3.0), [sprite("Gimmick/hinge_pin", 7), body(2)]),
    obj("Pusher", (0.2, 0.8), [sprite("Gimmick/pusher", 6), body(0, mass=0.7, angularDrag=2, drag=0.3), box(1.1, 1.1, friction=0.9),
                               comp("HingeJoint2D", connectedBody="Pin#Rigidbody2D", anchor=[0, 2.2]),
                               comp("ConstantLocalForce2D", force=[4, 0])]),
    plat("End", 3.0, -1.8),
])

# ---------------------------------------------------------------- effects
write("Effects/ConnectEffect.json", template(obj("ConnectEffect", (0, 0), [
    comp("ParticleSystem", main={"duration": 0.3, "loop": False, "startLifetime": 0.35, "startSpeed": 3.0, "startSize": 0.25,
                                 "gravityModifier": 0.5},
         emission={"enabled": True, "rateOverTime": 0, "bursts": [{"time": 0, "count": 8}]},
         shape={"enabled": True, "shapeType": 0, "radius": 0.1}),
    comp("ParticleSystemRenderer", sprite="Sprites/World/spark", sortingOrder=30),
    # Its end (the particles' lifetime) tells the character when to take it away.
    comp("ParticleEventReceiver")])))
# Where the player presses: a small ring of sparks that takes itself away, drawn over the
# interface so a press on a dialog shows it too.
write("Effects/TouchEffect.json", template(obj("TouchEffect", (0, 0), [
    comp("ParticleSystem", main={"duration": 0.2, "loop": False, "startLifetime": [0.25, 0.4], "startSpeed": [2.0, 3.2],
                                 "startSize": [0.2, 0.34], "startColor": "#FFD66Bff", "gravityModifier": 0,
                                 "simulationSpeed": 1, "useUnscaledTime": True},
         emission={"enabled": True, "rateOverTime": 0, "bursts": [{"time": 0, "count": 12}]},
         shape={"enabled": True, "shapeType": 10, "radius": 0.2, "radiusThickness": 0},
         sizeOverLifetime={"enabled": True, "size": {"mode": 1, "curve": [[0, 1], [1, 0]]}}),
    comp("ParticleSystemRenderer", sprite="Sprites/World/spark", sortingOrder=60, drawOverInterface=True),
    comp("ParticleDestroyer")])))

# ---------------------------------------------------------------- animations
def clip(rel, length, curves, events=(), loop=False):
    write(f"Animations/{rel}.anim", {"length": length, "loop": loop, "curves": curves, "events": list(events)})
def curve(prop, keys, path="", typ=None):
    c = {"path": path, "property": prop, "keys": keys}
    if typ: c["type"] = typ
    return c
def controller(rel, params, states, default=None, any_state=()):
    layer = {"states": states}
    if default: layer["defaultState"] = default
    if any_state: layer["anyStateTransitions"] = list(any_state)
    write(f"Animations/{rel}.controller", {"parameters": params, "layers": [layer]})
trig = lambda n: {"name": n, "type": "Trigger"}
on = lambda p: [{"parameter": p, "mode": "If"}]
back = lambda to: {"to": to, "hasExitTime": True, "exitTime": 1}

clip("Gimmick/OyajiIdle", 1, [curve("localScale.y", [[0, 1], [0.5, 1.02], [1, 1]])], loop=True)
clip("Gimmick/OyajiConnect", 0.4, [curve("localScale.x", [[0, 1], [0.1, 1.2], [0.25, 0.92], [0.4, 1]]),
                                    curve("localScale.y", [[0, 1], [0.1, 0.8], [0.25, 1.08], [0.4, 1]])])
controller("Gimmick/Oyaji", [trig("Connect")], [
    {"name": "Idle", "clip": "Animations/Gimmick/OyajiIdle", "transitions": [{"to": "Connect", "conditions": on("Connect")}]},
    {"name": "Connect", "clip": "Animations/Gimmick/OyajiConnect", "transitions": [back("Idle")]}])

clip("Gimmick/SwitchOff", 0.1, [curve("localPosition.y", [[0, 0.2], [0.1, 0.2]])])
clip("Gimmick/SwitchOn", 0.15, [curve("localPosition.y", [[0, 0.2], [0.15, 0.04]])])
controller("Gimmick/Switch", [trig("On")], [
    {"name": "Off", "clip": "Animations/Gimmick/SwitchOff", "transitions": [{"to": "On", "conditions": on("On")}]},
    {"name": "On", "clip": "Animations/Gimmick/SwitchOn"}])

clip("Gimmick/RocketWait", 1, [curve("active", [[0, 0, "constant"], [1, 0, "constant"]], path="Flame")], loop=True)
clip("Gimmick/RocketIgnition", 0.6, [curve("active", [[0, 1, "constant"], [0.6, 1, "constant"]], path="Flame"),
                                      curve("localEulerAngles.z", [[0, 0], [0.1, 3], [0.2, -3], [0.3, 3], [0.4, -3], [0.5, 2], [0.6, 0]])],
     events=[{"time": 0.0, "function": "PlaySE", "string": "Sounds/SE/se_rocket"}, {"time": 0.6, "function": "OnFiring"}])
clip("Gimmick/RocketFiring", 0.2, [curve("active", [[0, 1, "constant"], [0.2, 1, "constant"]], path="Flame"),
                                    curve("localScale.y", [[0, 1], [0.1, 1.25], [0.2, 1]], path="Flame")], loop=True)
controller("Gimmick/Rocket", [trig("Ignition")], [
    {"name": "Wait", "clip": "Animations/Gimmick/RocketWait", "transitions": [{"to": "Ignition", "conditions": on("Ignition")}]},
    {"name": "Ignition", "clip": "Animations/Gimmick/RocketIgnition", "transitions": [back("Firing")]},
    {"name": "Firing", "clip": "Animations/Gimmick/RocketFiring"}])

clip("Food/Idle", 1, [curve("localScale.x", [[0, 1], [1, 1]])], loop=True)
clip("Food/Land", 0.35, [curve("localScale.y", [[0, 1], [0.08, 0.82], [0.2, 1.06], [0.35, 1]]),
                         curve("localScale.x", [[0, 1], [0.08, 1.1], [0.2, 0.97], [0.35, 1]])],
     events=[{"time": 0.0, "function": "PlaySE", "string": "Sounds/SE/se_landing"}])
controller("Food/Land", [trig("Land")], [
    {"name": "Idle", "clip": "Animations/Food/Idle", "transitions": [{"to": "Land", "conditions": on("Land")}]},
    {"name": "Land", "clip": "Animations/Food/Land", "transitions": [back("Idle")]}])

clip("Avatar/Free", 0.2, [curve("localScale.y", [[0, 0.92], [0.2, 1]], path="bone_kinoko_0")])
clip("Avatar/Stuck", 0.25, [curve("localScale.y", [[0, 1], [0.08, 0.85], [0.25, 1]], path="bone_kinoko_0"),
                            curve("localScale.x", [[0, 1], [0.08, 1.12], [0.25, 1]], path="bone_kinoko_0")])
controller("Avatar/Squash", [{"name": "IsConnecting", "type": "Bool", "default": False}], [
    {"name": "Free", "clip": "Animations/Avatar/Free",
     "transitions": [{"to": "Stuck", "conditions": [{"parameter": "IsConnecting", "mode": "If"}]}]},
    {"name": "Stuck", "clip": "Animations/Avatar/Stuck",
     "transitions": [{"to": "Free", "conditions": [{"parameter": "IsConnecting", "mode": "IfNot"}]}]}])

clip("Title/HandIdle", 1.2, [curve("localPosition.y", [[0, 1.75], [0.6, 1.85], [1.2, 1.75]]), curve("localPosition.x", [[0, 0.42], [1.2, 0.42]])], loop=True)
clip("Title/HandRelease", 0.5, [curve("localPosition.y", [[0, 1.75], [0.5, 3.2]]),
                                 curve("color.a", [[0, 1], [0.5, 0]], typ="SpriteRenderer")])
clip("Title/HandGone", 0.1, [curve("active", [[0, 0, "constant"], [0.1, 0, "constant"]])])
controller("Title/Hand", [trig("Release")], [
    {"name": "Idle", "clip": "Animations/Title/HandIdle", "transitions": [{"to": "Release", "conditions": on("Release")}]},
    {"name": "Release", "clip": "Animations/Title/HandRelease", "transitions": [back("Gone")]},
    {"name": "Gone", "clip": "Animations/Title/HandGone"}])

clip("Camera/Idle", 1, [curve("size", [[0, 6.67], [1, 6.67]], typ="CameraPivot")], loop=True)
clip("Camera/Jumping", 0.3, [curve("size", [[0, 6.67], [0.12, 6.5], [0.3, 6.67]], typ="CameraPivot")])
clip("Camera/Goal", 0.8, [curve("size", [[0, 6.67], [0.8, 6.0]], typ="CameraPivot")])
clip("Camera/GoalHold", 1, [curve("size", [[0, 6.0], [1, 6.0]], typ="CameraPivot")], loop=True)
controller("Camera/CameraPivot", [trig("Jumping"), trig("Goal")], [
    {"name": "Idle", "clip": "Animations/Camera/Idle",
     "transitions": [{"to": "Jumping", "conditions": on("Jumping")}, {"to": "Goal", "conditions": on("Goal")}]},
    {"name": "Jumping", "clip": "Animations/Camera/Jumping", "transitions": [back("Idle"), {"to": "Goal", "conditions": on("Goal")}]},
    {"name": "Goal", "clip": "Animations/Camera/Goal", "transitions": [back("GoalHold")]},
    {"name": "GoalHold", "clip": "Animations/Camera/GoalHold"}])

clip("UI/GoalBanner", 0.5, [curve("localScale.x", [[0, 0.2], [0.3, 1.15], [0.5, 1]]),
                             curve("localScale.y", [[0, 0.2], [0.3, 1.15], [0.5, 1]])])
controller("UI/GoalBanner", [], [{"name": "Pop", "clip": "Animations/UI/GoalBanner"}])
# The collection's sparkle when a skin is worn: it pops like the banner, then fades out, so it
# does not stay over the skin shown above the panel.
clip("UI/CollectionSparkle", 0.7, [curve("localScale.x", [[0, 0.2], [0.3, 1.15], [0.5, 1]]),
                                   curve("localScale.y", [[0, 0.2], [0.3, 1.15], [0.5, 1]]),
                                   curve("color.a", [[0, 1], [0.35, 1], [0.7, 0]], typ="Image")])
controller("UI/CollectionSparkle", [], [{"name": "Pop", "clip": "Animations/UI/CollectionSparkle"}])
clip("UI/Hint", 1.0, [curve("localScale.x", [[0, 1], [0.5, 1.06], [1, 1]]), curve("localScale.y", [[0, 1], [0.5, 1.06], [1, 1]])], loop=True)
controller("UI/Hint", [], [{"name": "Pulse", "clip": "Animations/UI/Hint"}])

# ---------------------------------------------------------------- the main scene
def rect(anchor, pos, size, pivot=(0.5, 0.5)):
    return {"anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}
def ui(name, anchor, pos, size, comps=(), children=(), active=True, pivot=(0.5, 0.5)):
    o = {"name": name, "rectTransform": rect(anchor, pos, size, pivot)}
    if not active: o["active"] = False
    if comps: o["components"] = list(comps)
    if children: o["children"] = list(children)
    return o
def image(path, **kw):
    f = {"sprite": "Sprites/" + path}
    f.update(kw)
    return comp("Image", **f)
def text(t, size, color="#3B2F2Fff", align=4):
    return comp("Text", text=t, font="Fonts/KTEGAKI", fontSize=size, color=color, alignment=align,
                horizontalOverflow=1, verticalOverflow=1, raycastTarget=False)
def localized_text(t, size, color="#3B2F2Fff", align=4):
    return comp("TextWithFontChanger", text=t, font="Fonts/KTEGAKI", fontSize=size, color=color, alignment=align,
                horizontalOverflow=1, verticalOverflow=1, raycastTarget=False)
def worded_text(word, path, size, color):
    # A label in the language's font, filled with a word of the interface sheet.
    return [localized_text("", size, color),
            comp("TextLocalizer", localizeDataArray=[{"textLocalizeDataArray": [{"localizeTextId": word, "textArray": [path]}]}])]
def button(name, anchor, pos, art, click=None, active=True, children=(), parent="Canvas/SafeArea", se="se_button"):
    f = {"targetGraphic": f"{parent}/{name}#Image"}
    if click: f["onClick"] = [{"target": "GameManager", "component": "GameManager", "method": click}]
    # Every control sounds and ticks (a weak vibration) when pressed.
    return ui(name, anchor, pos, (120, 126), [image(art), comp("Button", **f),
                                              comp("ButtonEventReceiver", onClickPlaySEFilename=se, vibrationType=3)],
              children, active)

# The canvas matches the screen's height, as the camera does; on a narrow upright screen both fit
# the width instead. The title caption sits in the world's picture (between the logo and the hook),
# so it is placed from the centre; the HUD keeps to the screen's edges inside the safe area.
safe = {"name": "SafeArea", "rectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                                              "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
        "components": [comp("SafeArea")], "children": [
    ui("PlayStage", (0.5, 1), (0, -70), (400, 60), [text("", 40, "#5A2A1Aff")], active=False),
    # The bar runs under the row of corner buttons, so neither button hides its ends or the goal flag.
    ui("Progress", (0.5, 1), (0, -195), (500, 36), [image("UI/gauge_back", raycastTarget=False)], [
        ui("Fill", (0, 0.5), (10, 0), (480, 20), [image("UI/gauge_fill", raycastTarget=False)], pivot=(0, 0.5)),
        ui("Flag", (1, 0.5), (6, 14), (40, 50), [image("UI/gauge_flag", raycastTarget=False)])],
       active=False),
    button("HomeButton", (0, 1), (80, -80), "UI/button_home", "OnResetToMain", active=False, se="se_cancel"),
    # The skip plays a video: it carries the same video mark as the offers that play one.
    button("SkipButton", (1, 1), (-80, -80), "UI/button_skip", "OnStageSkip", active=False,
           children=[ui("VideoMark", (0, 0), (12, 26), (56, 46), [image("UI/dialog_video_mark", raycastTarget=False)])]),
    button("SettingsButton", (1, 1), (-80, -80), "UI/button_settings", se="se_popup"),
    button("CollectionButton", (0, 0), (90, 110), "UI/button_collection", "OnOpenAvatarDialog", se="se_popup",
           children=[ui("Badge", (1, 1), (-10, -10), (44, 44), [image("UI/badge", raycastTarget=False)])]),
    # The drag hint: the picture in the card's upper part, the caption in a band of its own below
    # it, small enough for the longest language to keep clear of the border.
    ui("TutorialHint", (0.5, 1), (0, -365), (480, 250), [image("UI/tutorial_hint", raycastTarget=False),
                                                         comp("Animator", controller="Animations/UI/Hint")],
       [ui("Picture", (0.5, 1), (0, -16), (400, 156), [image("UI/tutorial_hint_picture", raycastTarget=False)], pivot=(0.5, 1)),
        ui("Caption", (0.5, 0), (0, 42), (432, 52), worded_text(5705, "Canvas/SafeArea/TutorialHint/Caption", 30, "#5A2A1Aff"))],
       active=False),
]}
# Gauge bar lives under Progress.
safe["children"][1]["components"].append(comp("GaugeX", gauge="Canvas/SafeArea/Progress/Fill#RectTransform"))
canvas = {"name": "Canvas", "rectTransform": rect((0, 0), (0, 0), (750, 1334)), "layer": 5, "components": [
    comp("Canvas", sortingOrder=0), comp("CanvasScaler", uiScaleMode=1, referenceResolution=[750, 1334], matchWidthOrHeight=1),
    comp("CanvasFitter", canvasScaler="Canvas#CanvasScaler")],
    "children": [
    ui("TitleStage", (0.5, 0.5), (0, 197), (600, 90), [text("", 64, "#5A2A1Aff")]),
    safe,
    ui("GoalEffectUI", (0.5, 0.5), (0, 320), (600, 200),
       [image("UI/goal_banner", raycastTarget=False), comp("Animator", controller="Animations/UI/GoalBanner"),
        comp("ImageLocalizer", localizeDataArray=[{"image": "Canvas/GoalEffectUI#Image", "localizeSpriteArray": [
            "Sprites/UI/goal_banner_en", "Sprites/UI/goal_banner_zh_cn", "Sprites/UI/goal_banner_zh_tw"]}])], active=False),
    # The result screen's gauge toward the next stage skin, placed from the centre like the goal
    # banner above it and the prompt below it, so a taller screen cannot slide it under the banner.
    ui("ResultProgress", (0.5, 0.5), (0, 97), (640, 230),
       [image("UI/dialog_panel", raycastTarget=False),
        comp("AvatarProgress", stageText="Canvas/ResultProgress/StageText#Text",
             targetStageText="Canvas/ResultProgress/TargetStageText#Text", gauge="Canvas/ResultProgress/Gauge#GaugeX",
             iconPivot="Canvas/ResultProgress/IconPivot#RectTransform", captionText="Canvas/ResultProgress/Caption#Text")], [
        ui("IconPivot", (0, 0.5), (120, 0), (150, 150)),
        ui("Caption", (0.5, 0.5), (75, 62), (380, 50), [localized_text("", 34, "#5A2A1Aff")]),
        ui("Gauge", (0.5, 0.5), (75, 2), (380, 36),
           [image("UI/gauge_back", raycastTarget=False), comp("GaugeX", gauge="Canvas/ResultProgress/Gauge/Fill#RectTransform")],
           [ui("Fill", (0, 0.5), (8, 0), (364, 20), [image("UI/gauge_fill", raycastTarget=False)], pivot=(0, 0.5))]),
        ui("StageText", (0.5, 0.5), (20, -60), (100, 56), [localized_text("", 44, "#5A2A1Aff", 5)]),
        ui("Slash", (0.5, 0.5), (75, -60), (40, 56), [localized_text("/", 40, "#5A2A1Aff")]),
        ui("TargetStageText", (0.5, 0.5), (130, -60), (100, 56), [localized_text("", 44, "#5A2A1Aff", 3)])],
       active=False),
    # "Tap to continue" between the gauge and the dish, placed from the centre as the world's
    # picture is: under the dish the floor's dashed line would strike it through, and the deep
    # bowl leaves no room above that line.
    dict(ui("TapPrompt", (0.5, 0.5), (0, -85), (640, 80),
            [localized_text("", 48, "#5A2A1Aff"), comp("Animator", controller="Animations/UI/Hint")]), active=False),
    # Under the hanging mushroom, placed from the centre like the title caption.
    ui("TapToStart", (0.5, 0.5), (0, -78), (600, 80), worded_text(5801, "Canvas/TapToStart", 52, "#F26B38ff") +
       [comp("Animator", controller="Animations/UI/Hint")]),
]}

scene = {"objects": [
    obj("TimeManager", (0, 0), [comp("TimeManager")]),
    obj("CameraPivot", (0, 0), [comp("Animator", controller="Animations/Camera/CameraPivot"),
                                comp("CameraPivot", targetCamera="CameraPivot/Main Camera#Camera", animator="CameraPivot#Animator",
                                     diffX=1.2, centerSize=0.8)],
        [obj("Main Camera", (0, 0), [comp("Camera", orthographicSize=6.67, backgroundColor="#FBF3E4ff")], tag="MainCamera", z=-10),
         # The fall zone rides with the rig along the bottom of the view, tiled wide enough for a
         # wide window's view as well.
         obj("FallZone", (0, -5.32), [comp("SpriteRenderer", sprite="Sprites/World/fall_zone", sortingOrder=-20,
                                           drawMode=2, size=[60, 2.7])])]),
    obj("Background", (0, 0), [comp("SpriteRenderer", sprite="Backgrounds/bg_kitchen", sortingOrder=-100, drawMode=2, size=[60, 13.34])], active=False),
    # The logo picture comes from the resource group "Title".
    obj("Logo", (0, 4.2), [comp("SpriteRenderer", sortingOrder=40),
                           comp("AssetBundleLoader", assetBundleInfos=[{"assetBundlePath": "Title", "loadPacks": [
                               {"assetName": "logo", "targetObjects": ["Logo"], "targetAssetType": 1}]}])]),
    obj("FixedBody", (0, 1.3), [sprite("World/fixed_hook", 8), body(2)]),
    obj("Hand", (0.42, 1.75), [sprite("World/hand", 41), comp("Animator", controller="Animations/Title/Hand")]),
    # High enough that a throw from the grill rises over the first group's start, not under its end.
    obj("BrazierPivot", (0, -3.7)),
    obj("Mushroom", (0, 0.55), [comp("OutlineEffect", m_Color="#ffffff00", width=6),
                                comp("Mushroom", power=13.5, angularPowerMagnification=100, goalJumpHeight=2.5, swingImpulse=[1.0, 0.5], fixedRigidbody="FixedBody#Rigidbody2D",
                                     stageManager="Stage#StageManager", cameraPivot="CameraPivot#CameraPivot",
                                     resultEffect="ResultEffect", tutorialObject="Canvas/SafeArea/TutorialHint",
                                     # A throw leaves the body it left: nothing takes it for 0.05 s, the same body
                                     # not before 0.26 s (a flat throw along a ledge slides on it a moment; the
                                     # bot's fizzled throws were fewest from there).
                                     reconnectableTime=0.05, reconnectableSameCollisionTime=0.26,
                                     outlineFilter="Mushroom#OutlineEffect", connectEffectTemplate="Effects/ConnectEffect",
                                     trail="Mushroom/Trail#LimitTrailRenderer")],
        # The trail rides on the skin's centre joint (the character moves it there).
        [obj("Trail", (0, 0), [comp("LineRenderer", sortingOrder=7, startWidth=0.32, endWidth=0.04,
                                    startColor="#F2A25Ca0", endColor="#F2A25C00"),
                               comp("LimitTrailRenderer", time=0.35, length=3.5,
                                    lineRendererArray=["Mushroom/Trail#LineRenderer"])])]),
    obj("Arrow", (0, 0), [sprite("World/arrow", 50, color="#ffffffe6")], active=False, scale=(0.7, 1)),
    # What the view does not show: the character above its top edge, the goal beyond its right edge.
    obj("ViewEdgeMarkers", (0, 0), [comp("ViewEdgeMarkers", gameManager="GameManager#GameManager",
                                         targetCamera="CameraPivot/Main Camera#Camera",
                                         characterMarker="ViewEdgeMarkers/CharacterMarker", goalMarker="ViewEdgeMarkers/GoalMarker")],
        [obj("CharacterMarker", (0, 0), [sprite("World/offscreen_marker", 60)], active=False, scale=(1.3, 1.3)),
         obj("GoalMarker", (0, 0), [sprite("World/goal_pointer", 45), comp("Animator", controller="Animations/UI/Hint")],
             active=False)]),
    # Low on the left, under the title's "Tap to start" (which spans most of the width in Japanese).
    obj("GraffitiBoard", (-2.3, -2.3), [sprite("World/graffiti_board", -10)],
        [obj("Graffiti", (0, 0.1), [sprite("World/graffiti_001", -9)])]),
    obj("Stage", (0, 0), [comp("StageManager", gimmicksParent="Stage/Gimmicks", _camera="CameraPivot/Main Camera#Camera",
                               goal="Stage/Goal#Goal", resultFoodPivot="Stage/Goal/ResultFoodPivot",
                               backgroundRenderer="Background#SpriteRenderer", graffitiBoard="GraffitiBoard",
                               graffitiSpriteRenderer="GraffitiBoard/Graffiti#SpriteRenderer",
                               graffitiSpriteArray=["Sprites/World/graffiti_%03d" % i for i in range(1, 6)],
                               stageTextArray=["Canvas/TitleStage#Text", "Canvas/SafeArea/PlayStage#Text"],
                               stageProgress="Canvas/SafeArea/Progress#GaugeX")],
        [obj("Gimmicks", (0, 0)),
         obj("Goal", (0, 0), [comp("Goal", goal="Stage/Goal/Marker")], [
             obj("GoalLine", (0, 5), [box(0.4, 30, trigger=True), sprite("World/goal_line", 2, drawMode=2, size=[0.2, 30])]),
             obj("Marker", (0, -2.0), [sprite("World/goal_flag", 3)]),
             obj("ResultFoodPivot", (4.5, -2.6))])]),
    obj("GoalEffect", (0, 0), [comp("ParticleSystem", main={"duration": 1.0, "loop": False, "startLifetime": 1.0, "startSpeed": 6.0,
                                                             "startSize": 0.35, "gravityModifier": 0.8},
                                    emission={"enabled": True, "rateOverTime": 0, "bursts": [{"time": 0, "count": 30}]},
                                    shape={"enabled": True, "shapeType": 0, "radius": 0.2}),
                               comp("ParticleSystemRenderer", sprite="Sprites/World/spark", sortingOrder=35),
                               comp("ParticleDisabler"), comp("ParticleSystemSortingOrder", sortingOrder=35)], active=False),
    obj("ResultEffect", (0, 0), [comp("ParticleSystem", main={"duration": 2.0, "loop": True, "startLifetime": 1.2, "startSpeed": 1.5,
                                                               "startSize": 0.3, "gravityModifier": -0.2},
                                      emission={"enabled": True, "rateOverTime": 8},
                                      shape={"enabled": True, "shapeType": 0, "radius": 0.6}),
                                 comp("ParticleSystemRenderer", sprite="Sprites/World/spark", sortingOrder=35),
                                 comp("ParticleSystemSortingOrder", sortingOrder=35)], active=False),
    obj("GameManager", (0, 0), [comp("GameManager",
        homeButton="Canvas/SafeArea/HomeButton#Button", skipButton="Canvas/SafeArea/SkipButton#Button",
        settingsButton="Canvas/SafeArea/SettingsButton#Button",
        titleObjectArray=["Logo", "Canvas/TitleStage", "Canvas/SafeArea/SettingsButton", "Canvas/SafeArea/CollectionButton", "GraffitiBoard",
                          "Canvas/TapToStart"],
        jumpingObjectArray=["Canvas/SafeArea/HomeButton", "Canvas/SafeArea/Progress", "Canvas/SafeArea/PlayStage"],
        canvas="Canvas#Canvas", cameraPivot="CameraPivot#CameraPivot", stageManager="Stage#StageManager",
        mushroom="Mushroom#Mushroom", arrow="Arrow", handAnimator="Hand#Animator", goalEffectUI="Canvas/GoalEffectUI",
        goalEffectTransform="GoalEffect", brazierPivot="BrazierPivot", avatarDialogBadge="Canvas/SafeArea/CollectionButton/Badge",
        avatarProgress="Canvas/ResultProgress#AvatarProgress", tapPrompt="Canvas/TapPrompt")]),
    # Keeps the world's camera clear of a tall phone's notch and home bar.
    obj("DeviceOrientationChecker", (0, 0), [comp("DeviceOrientationChecker", cameraArray=["CameraPivot/Main Camera#Camera"])]),
    # Lowers the rendering resolution a step when a play runs under 50 frames a second.
    obj("ResolutionAdjustment", (0, 0), [comp("ResolutionAdjustment")]),
    canvas,
]}
write("Scenes/Main.json", scene)
print("ok")
