#!/usr/bin/env python3
"""Writes the pig's treatment room, scenes/gameplay_piggy.json.

The room, the chair, the lamp, the first water tools, the crow, the shades, the star bursts, the
sounds every treatment shares and the panels are the penguin's (scenes/gameplay_pinguin.json), taken
as they are. Everything that is the pig's own is written here:

  - the pig in the chair (front, open mouth, happy, walking), with its twelve yellow teeth, the cloud
    of bad breath in its mouth and the rotten tooth the teeth breaker cracks open;
  - holder 01 (the tools' pictures, waiting) and holder 02 (toothbrush and toothpaste, mouth
    freshener, teeth breaker);
  - the root canal close-up: the big tooth with its two stones and their pieces (falling bodies, on a
    floor and between two walls of the hole), the water in the hole (inside its mask), the crack and
    the wax that fills it, the stain remover's polish, the rotten and the healthy look of the tooth;
  - the second water shower and sucker, the second table with the stone tool, the wax tool and the
    stain remover;
  - the bars, the pointing hands, the voices and sounds the pig's tools add.

Run it again after every change to the penguin's scene or to this script:

    python3 tools/scenes/piggy.py           # writes scenes/gameplay_piggy.json
    python3 tools/scenes/piggy.py --check   # exit 1 if that file is not what it would write
"""

import argparse
import copy
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import format as scene_format  # noqa: E402  (tools/scenes/format.py: the scene files' layout)
from scene_parts import find, key, sprite, state, track  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SOURCE = "scenes/gameplay_pinguin.json"
TARGET = "scenes/gameplay_piggy.json"

COMMENT = ("The pig's treatment room: the table rolls in and the pig opens wide; lamp, toothpaste and "
           "toothbrush, water shower and sucker, mouth freshener, teeth breaker; then the root canal "
           "close-up with its own water tools and a second table (stone tool, wax tool, stain remover). "
           "Written by tools/scenes/piggy.py from the penguin's room: change that one or the script and "
           "run it again.")

# Taken from the penguin's room as they are.
SHARED = ["Main Camera", "Clinic_Room", "Crow_Parent_Image", "Black_Bg_01", "Black_Bg_02", "Lamp_Root",
          "Water_Tools"]
SHARED_SOUNDS = ["Bg_Sound", "Shower_Sound", "ToothBrush_Sound", "ToothPaste_Apply_Sound",
                 "Laser_Apply_Sound", "Water_Sucker_Sound", "Mini_Task_Done_Sound", "Tap_Sound",
                 "Button_Sound", "Whoosh_Sound", "Completion_Sound", "Task_Completed_Sound",
                 "Light_On_Sound", "Table_Come_Sound", "Cavity_Tool_Sound", "Thank_You_Sound",
                 "Lamp_Light_Switch_On_Sound", "Say_Aaa_Sound", "Aaaa_Sound", "PopUp_Open_Sound",
                 "PopUp_Close_Sound", "Wao_01", "Wao_02", "Wao_03", "Wao_04", "Lamp_VoiceOver",
                 "WaterShower_VoiceOver", "WaterSucker_VoiceOver", "ToothPaste_VoiceOver",
                 "ToothBrush_VoiceOver", "Laser_VoiceOver", "Tweezer_VoiceOver", "Praise_05", "Praise_06",
                 "Praise_07"]
PRAISE = ["Wao_01", "Wao_02", "Wao_03", "Wao_04", "Praise_05", "Praise_06", "Praise_07"]

# The pig's own sounds: (object, clip, caption or None).
PIGGY_SOUNDS = [
    ("MouthFreshner_Sound", "piggy_spray.wav", None),
    ("TeethBreaker_Sound", "piggy_tapping.wav", None),
    ("StoneTool_Sound", "piggy_grinding.wav", None),
    ("WaxTool_Sound", "piggy_wax.wav", None),
    ("MouthFreshner_VoiceOver", "vo_piggy_mouth_freshener.wav", "Spray the bad breath away!"),
    ("TeethBreaker_VoiceOver", "vo_piggy_teeth_breaker.wav", "Tap the rotten tooth!"),
    ("StoneTool_VoiceOver", "vo_piggy_stone_tool.wav", "Grind away the two stones!"),
    ("WaxTool_VoiceOver", "vo_piggy_wax_tool.wav", "Fill the crack with wax!"),
    ("StainRemover_VoiceOver", "vo_piggy_stain_remover.wav", "Polish the wax with the spray!"),
]

HAND_IMAGE = {"image": "shared/hand_01.svg", "size": [1.5, 1.5], "order": 650, "color": "#FFFFFF00"}

# Depth of the screen-to-world conversion of the dragged tools.
SCREEN_POINT = [0, 0, 10]


class SceneError(Exception):
    pass


# ---------------------------------------------------------------- small builders

def obj(name, **kw):
    o = {"name": name}
    for k in ["tag", "active", "position", "rotation", "scale", "sprite", "image", "mask", "collider",
              "rigidbody", "button", "animator", "emitter", "sound", "tweens", "behaviours", "children"]:
        if k in kw:
            o[k] = kw[k]
    if "comment" in kw:
        o = {"name": name, "comment": kw["comment"], **{k: v for k, v in o.items() if k != "name"}}
    return o


def box(size, enabled=True, trigger=True):
    c = {"shape": "box", "size": size, "trigger": trigger}
    if not enabled:
        c["enabled"] = False
    return c


def circle(radius, trigger=True):
    return {"shape": "circle", "radius": radius, "trigger": trigger}


def hint(size=1.1, order=27):
    return {"name": "Hint", "active": False, "sprite": sprite("shared/hint_marker.svg", [size, size], order),
            "tweens": [{"property": "scale", "to": [1.2, 1.2, 1], "duration": 0.5, "loops": -1,
                        "loop_type": "yoyo", "ease": "Ease_Linear"}]}


def hint_script():
    return {"type": "Hint_Script", "fields": {"Hint_Object": "./Hint"}}


def emitter(color, burst=0, rate=30, lifetime=0.6, speed=1.5, size=0.15, end_size=0.04, looping=True,
            end_color="#FFFFFF00", gravity=None):
    e = {"burst": burst, "rate": rate, "looping": looping, "duration": 1.0, "lifetime": lifetime,
         "speed": speed, "color": color, "end_color": end_color, "size": size, "end_size": end_size,
         "play_on_awake": False}
    if gravity is not None:
        e["gravity"] = gravity
    return e


def hand(name, path):
    """The hand a tool shows gliding towards where it is used; `path` is the tool's own path."""
    return obj(name, active=False, position=[0, 0],
               children=[obj(name + "_Image", position=[0.45, -0.6], sprite=copy.deepcopy(HAND_IMAGE))])


def indication(name, position, scale=1):
    path = "Indications/" + name
    return obj(name, active=False, position=position, scale=[scale, scale],
               behaviours=[{"type": "IndicationScript",
                            "fields": {"Hand_01": path + "/Hand_01", "Hand_02": path + "/Hand_02",
                                       "duration": 0.35}}],
               children=[obj("Hand_01", sprite=sprite("shared/hand_01.svg", [1.5, 1.5], 650)),
                         obj("Hand_02", active=False, sprite=sprite("shared/hand_02.svg", [1.5, 1.5], 650))])


def drag(flag, ending, hand_path, extra):
    fields = {"screenPoint": SCREEN_POINT, "DragScale": [1.15, 1.15, 1], "DropScale": [1, 1, 1]}
    for f in ["Stain_Remover_Bool", "ToothPaste_Bool", "MouthFreshner_Bool", "TeethBreaker_Bool",
              "StoneTool_Bool", "WaxTool_Bool"]:
        fields[f] = f == flag
    fields.update({"Use_Moving_Indication": True, "Indication_Ending_Position": ending})
    fields.update(extra)
    fields["Indication_Object"] = hand_path
    fields["Indication_Object_Array"] = [hand_path + "/" + hand_path.split("/")[-1] + "_Image"]
    return {"type": "Drag_Assembling_Piggy", "enabled": False, "fields": fields}


def tip(parent, flag, extra=None, particles=None):
    fields = {"Parent_Obj_Drag": parent}
    for f in ["PS_Tool_Tip_Bool", "RS_Stain_Remover_Bool", "MouthWash_Bool", "MouthFreshner_Bool",
              "TeethBreaker_Bool", "StoneTool_Bool", "WaxTool_Bool", "ToothBrush_Bool", "Laser_Bool"]:
        fields[f] = f == flag
    fields["is_Play_Particles"] = particles is not None
    fields["Instant_Trigger_Voice"] = PRAISE
    if particles:
        fields["Particles_Obj"] = particles
    fields.update(extra or {})
    return {"type": "PS_Tip_Tool_Collider_Piggy", "fields": fields}


def bar(name, fill, icon, colour):
    return obj(name, active=False, position=[0, 455],
               behaviours=[{"type": "Fading_Script",
                            "fields": {"Fading_Items_Array": [f"Canvas/{name}/Frame", f"Canvas/{name}/{fill}",
                                                              f"Canvas/{name}/Icon"]}}],
               children=[obj("Frame", image={"image": "shared/bar_frame.svg", "size": [560, 100],
                                             "color": "#FFFFFF00", "raycast": False}),
                         obj(fill, position=[40, 0],
                             image={"image": "shared/bar_fill.svg", "size": [440, 54], "color": colour,
                                    "fill": 0, "fill_method": "horizontal", "raycast": False}),
                         obj("Icon", position=[-230, 0],
                             image={"image": icon, "size": [60, 90], "color": "#FFFFFF00", "raycast": False})])


# ---------------------------------------------------------------- the pig

FRONT_SIZE = [4.2, 5.6]


def eyes(prefix):
    return [obj(f"Eye_0{i}", active=i == 1, position=[0, 1.25],
                sprite=sprite(f"piggy/piggy_eyes_0{i}.svg", [2.0, 0.9], 11)) for i in range(1, 5)]


def patient():
    front = obj("Piggy_Front_Pose",
                animator={"states": [
                    state("Piggy Front Pose Idle", 1.6, [
                        track("scale", [key(0, [1, 1, 1]), key(0.8, [1.02, 0.98, 1]), key(1.6, [1, 1, 1])])]),
                    state("Piggy Front Pose Opening Mouth", 0.75, [
                        track("scale", [key(0, [1, 1, 1]), key(0.375, [0.97, 1.05, 1]), key(0.75, [1, 1, 1])])],
                          loop=False)]},
                behaviours=[{"type": "Pinguin_Eye_Blinking",
                             "fields": {"Eye_01": "Eye_01", "Eye_02": "Eye_02",
                                        "Eye_03": "Eye_03", "Eye_04": "Eye_04",
                                        "If_Lower_Layer_Use": False}}],
                sprite=sprite("piggy/piggy_front.svg", FRONT_SIZE, 10), children=eyes("front"))
    open_mouth = obj("Piggy_Open_Mouth_Pose", active=False,
                     animator={"states": [state("Piggy Open Mouth Idle", 1.6, [
                         track("rotation", [key(0, [0, 0, 0]), key(0.8, [0, 0, 1.5]), key(1.6, [0, 0, 0])])])],
                               "default": "Piggy Open Mouth Idle"},
                     sprite=sprite("piggy/piggy_open_mouth.svg", FRONT_SIZE, 10))
    happy = obj("Piggy_After_Teatment", comment="the pig seated and happy after the treatment: it bounces",
                active=False,
                animator={"enabled": False, "states": [state("Piggy Front Pose Happy", 0.8, [
                    track("position", [key(0, [0, 0, 0]), key(0.4, [0, 0.35, 0]), key(0.8, [0, 0, 0])]),
                    track("scale", [key(0, [1.04, 0.96, 1]), key(0.2, [0.98, 1.03, 1]), key(0.4, [1, 1, 1]),
                                    key(0.8, [1.04, 0.96, 1])])])]},
                sprite=sprite("piggy/piggy_happy.svg", FRONT_SIZE, 10))
    side = obj("Piggy_Side_Pose", active=False,
               animator={"states": [state("Piggy_Walking_Animation", 0.5, [
                   track("sprite", [{"t": 0, "sprite": "piggy/piggy_side.svg"},
                                    {"t": 0.25, "sprite": "piggy/piggy_side_step.svg"}]),
                   track("rotation", [key(0, [0, 0, -3]), key(0.25, [0, 0, 3]), key(0.5, [0, 0, -3])])])]},
               sprite=sprite("piggy/piggy_side.svg", [2.49, 3.6], 10))
    return front, open_mouth, happy, side


def table(penguin_table):
    t = copy.deepcopy(penguin_table)
    front, open_mouth, happy, side = patient()
    for c in t["children"]:
        if c["name"] == "Patient":
            c["children"] = [front, open_mouth, happy]
        if c["name"] == "Walk_Path":
            c["children"] = [side]
    return t


# ---------------------------------------------------------------- the mouth

UPPER_X = [-2.5, -1.5, -0.5, 0.5, 1.5, 2.5]
UPPER_Y = [1.3, 1.4, 1.45, 1.45, 1.4, 1.3]


def teeth():
    out = []
    for row, sy in (("U", -1), ("L", 1)):
        for i, (x, y) in enumerate(zip(UPPER_X, UPPER_Y)):
            out.append({"prefab": "prefabs/piggy_tooth.json", "name": f"Tooth_{row}{i + 1}",
                        "position": [x, y * -sy], "scale": [1, sy]})
    return out


def rotten_spot():
    """The spot on the rotten tooth that the teeth breaker cracks open (drawn over that tooth)."""
    x, y = UPPER_X[3], -UPPER_Y[3]
    return obj("Rotten_Spot", tag="TeethBreaker", position=[x, y - 0.05],
               sprite=sprite("piggy/rotten_spot.svg", [0.7, 0.7], 26),
               collider=box([0.6, 0.6]), behaviours=[hint_script()], children=[hint(1.1, 27)])


def mouth(penguin_mouth):
    m = copy.deepcopy(penguin_mouth)
    keep = [c for c in m["children"] if c.get("name") in ("WaterShower_WaterLayer_01", "WaterShower_WaterLayer_02")]
    smell = obj("Throat_Particles", comment="the pig's bad breath: green puffs, and the cloud the freshener "
                "is sprayed into four times", active=False, position=[0, -0.1],
                emitter=emitter("#9BCB5AAA", rate=6, lifetime=1.5, speed=0.6, size=0.3, end_size=0.08),
                children=[obj("Dirty_Smell", tag="CrowDirtySmell",
                              sprite=sprite("piggy/dirty_smell.svg", [2.6, 1.5], 26),
                              collider=box([2.4, 1.3]), behaviours=[hint_script()],
                              tweens=[{"property": "scale", "to": [1.06, 0.94, 1], "duration": 0.9, "loops": -1,
                                       "loop_type": "yoyo", "ease": "Ease_Linear", "autoplay": True}],
                              children=[hint(1.6, 27)]),
                          indication_at_tool()])
    m["sprite"]["image"] = "piggy/piggy_mouth_open.svg"
    m["children"] = teeth() + [rotten_spot()] + keep + [smell]
    return m


# ---------------------------------------------------------------- holders 01 and 02

HOLDERS = [5.7, -3.3]


def holder_01():
    """What the table brings: the first stage's tools as pictures, waiting."""
    return obj("Tool_Holder_01", children=[
        obj("Tray_01", position=[0, -1.35], sprite=sprite("pinguin/tool_holder.svg", [4.7, 1.5], 48)),
        obj("Tool_Picture_Brush", position=[-1.5, -0.056],
            sprite=sprite("pinguin/toothbrush.svg", [0.9, 3.3], 300, "#B3B3B3FF")),
        obj("Tool_Picture_Freshener", position=[0.8, -0.1],
            sprite=sprite("piggy/mouth_freshener.svg", [1.1, 2.6], 300, "#B3B3B3FF")),
        obj("Tool_Picture_Breaker", position=[1.85, 0.1],
            sprite=sprite("piggy/teeth_breaker.svg", [0.9, 3.0], 300, "#B3B3B3FF"))])


def holder_02(penguin_holder_02):
    base = "Tool_Holders/Tool_Holder_02"
    brush_slot = copy.deepcopy(next(c for c in penguin_holder_02["children"] if c["name"] == "Tool_04"))
    brush_slot["name"] = "Tool_Brush"
    brush_slot["position"] = [-1.5, -0.056]
    brush = brush_slot["children"][0]
    p = f"{base}/Tool_Brush/ToothBrush_Drag_Obj"
    brush["behaviours"] = [drag("ToothPaste_Bool", [-5.2, 3.6, 0], p + "/ToothBrush_Tool_Hand", {
        "ToothPaste_HintObject": [f"Mouth_Open/Tooth_{r}{i}/Yellow" for r in "UL" for i in range(1, 7)],
        "ToothPaste_SortOrder_Array": [p + "/Brush_Working", p + "/Brush_Working/Foam_Head"],
        "ToothPaste_Parent": p + "/Brush_Resting", "ToothPaste_Child": p + "/Brush_Working"})]
    for c in brush["children"]:
        if c["name"] == "Tip":
            c["behaviours"] = [tip("ToothBrush_Drag_Obj", "ToothBrush_Bool")]

    p = f"{base}/Tool_Freshener/MouthFreshner_Drag_Obj"
    freshener = obj("Tool_Freshener", position=[0.8, -0.1], children=[obj(
        "MouthFreshner_Drag_Obj", collider=box([1.1, 2.6], enabled=False),
        behaviours=[drag("MouthFreshner_Bool", [-5.0, 3.9, 0], p + "/MouthFreshner_Tool_Hand", {
            "MouthFreshner_HintObject": ["Dirty_Smell"],
            "MouthFreshner_SortOrder_Array": [p + "/Freshener_Body"],
            "MouthFreshner_Animator": p + "/Freshener_Body",
            "MouthFreshner_Particles": p + "/Tip/Spray"})],
        children=[
            obj("Freshener_Body", sprite=sprite("piggy/mouth_freshener.svg", [1.1, 2.6], 300),
                animator={"enabled": False, "default": "MouthFreshner_Pressing", "states": [
                    state("MouthFreshner_Pressing", 0.3, [
                        track("scale", [key(0, [1, 1, 1]), key(0.15, [1.04, 0.96, 1]), key(0.3, [1, 1, 1])])])]}),
            obj("Tip", position=[-0.1, 1.35], collider=circle(0.35), rigidbody={"type": "kinematic"},
                behaviours=[tip("MouthFreshner_Drag_Obj", "MouthFreshner_Bool",
                                {"Next_Obj_Drag": p + "/Freshener_Body"}, particles=p + "/Tip/Spray")],
                children=[obj("Spray", emitter=emitter("#DFFFE9", rate=45, lifetime=0.5, speed=2.2, size=0.18))]),
            hand("MouthFreshner_Tool_Hand", p)])])

    p = f"{base}/Tool_Breaker/TeethBreaker_Drag_Obj"
    breaker = obj("Tool_Breaker", position=[1.85, 0.1], children=[obj(
        "TeethBreaker_Drag_Obj", collider=box([0.9, 3.0], enabled=False),
        behaviours=[drag("TeethBreaker_Bool", [-5.4, 2.6, 0], p + "/TeethBreaker_Tool_Hand", {
            "TeethBreaker_HintObject": ["Rotten_Spot"],
            "TeethBreaker_Animator": p + "/Breaker_Head"})],
        children=[
            obj("Breaker_Head", sprite=sprite("piggy/teeth_breaker.svg", [0.9, 3.0], 300),
                animator={"enabled": False, "default": "TeethBreaker_Tapping", "states": [
                    state("TeethBreaker_Tapping", 0.24, [
                        track("rotation", [key(0, [0, 0, 0]), key(0.12, [0, 0, 8]), key(0.24, [0, 0, 0])])])]}),
            obj("Tip", position=[0, 1.3], collider=circle(0.3), rigidbody={"type": "kinematic"},
                behaviours=[tip("TeethBreaker_Drag_Obj", "TeethBreaker_Bool",
                                {"Next_Obj_Drag": p + "/Breaker_Head"}, particles=p + "/Tip/Chips")],
                children=[obj("Chips", emitter=emitter("#F3E3C0", burst=14, rate=0, looping=False, lifetime=0.7,
                                                       speed=2.0, size=0.14))]),
            hand("TeethBreaker_Tool_Hand", p)])])

    tray = obj("Tray_02", position=[0, -1.35], sprite=sprite("pinguin/tool_holder.svg", [4.7, 1.5], 48))
    return obj("Tool_Holder_02", active=False, children=[tray, brush_slot, freshener, breaker])


def indication_at_tool():
    """Points at the mouth freshener when it opens. It is a part of the bad breath, so it goes with it at
    the fourth spray: placed in the open mouth's space (scale 0.7) at the freshener in its slot."""
    path = "Mouth_Open/Throat_Particles/Indication_MouthFreshner_Bottle"
    mouth_at, mouth_scale, smell_at = [0, 1.35], 0.7, [0, -0.1]
    hand_at = [HOLDERS[0] + 0.8 + 0.55, HOLDERS[1] - 0.1 - 0.9]
    local = [round((hand_at[0] - mouth_at[0]) / mouth_scale - smell_at[0], 3),
             round((hand_at[1] - mouth_at[1]) / mouth_scale - smell_at[1], 3)]
    return obj("Indication_MouthFreshner_Bottle", active=False, position=local,
               scale=[round(1 / mouth_scale, 4), round(1 / mouth_scale, 4)],
               behaviours=[{"type": "IndicationScript",
                            "fields": {"Hand_01": path + "/Hand_01", "Hand_02": path + "/Hand_02",
                                       "duration": 0.35}}],
               children=[obj("Hand_01", sprite=sprite("shared/hand_01.svg", [1.5, 1.5], 650)),
                         obj("Hand_02", active=False, sprite=sprite("shared/hand_02.svg", [1.5, 1.5], 650))])


# ---------------------------------------------------------------- the root canal close-up

POPUP_AT = [0, 1.65]
CLOSE_UP_AT = [0, -0.5]     # the big tooth and what happens in its hole, larger than life
CLOSE_UP_SCALE = 1.3
TOOTH_AT = [0, 0.45]
TOOTH_SIZE = [5.4, 4.4]
HOLE = [0, 0.75]            # the hole in the big tooth, in the close-up's space
STONES = [[-0.65, 0.8], [0.65, 0.8]]
PIECES = [[-0.3, 0.45], [0.0, 0.7], [0.3, 0.5], [-0.15, 0.25], [0.2, 0.3]]


def stone_pieces(side, centre):
    out = []
    for i, (dx, dy) in enumerate(PIECES):
        out.append(obj(f"Stone_Piece_{side}_{i + 1}", active=False,
                       position=[round(centre[0] + dx * 0.9, 3), round(centre[1] + dy, 3)],
                       rotation=i * 37 % 90,
                       sprite=sprite(f"piggy/stone_piece_0{i % 3 + 1}.svg", [0.34, 0.34], 412),
                       collider=circle(0.15, trigger=False), rigidbody={"type": "dynamic"}))
    return out


def popup():
    hole = HOLE
    water = obj("Water_In_Hole", position=hole, children=[
        obj("WaterShower_02_Layer", active=False, position=[0, -3],
            sprite={"image": "piggy/hole_water.svg", "size": [2.9, 1.4], "order": 409, "mask": "inside"}),
        obj("SpriteMask_WaterLayer", active=False, mask={"image": "piggy/hole_mask.svg", "size": [2.9, 1.4]})])
    # The stone tool working by itself: its grinding head at the object's origin, on the left stone first;
    # the parent is mirrored onto the right stone.
    working_parent = obj("StoneTool_Working_Object_Parent", position=[0.24, 0.31], scale=[1, 1, 1], children=[
        obj("StoneTool_Working_Object", active=False,
            position=[round(STONES[0][0] - 0.24, 3), round(STONES[0][1] - 0.31, 3)],
            animator={"default": "StoneTool_Grinding", "states": [state("StoneTool_Grinding", 0.2, [
                track("rotation", [key(0, [0, 0, -4]), key(0.1, [0, 0, 4]), key(0.2, [0, 0, -4])])])]},
            children=[obj("StoneTool_Working_Image", position=[0.55, 1.05], rotation=-25,
                          sprite=sprite("piggy/stone_tool.svg", [0.9, 2.6], 430, "#FFFFFF00"))])])
    stones = obj("Stones", comment="the two stones in the hole, dark against the tooth: the stone tool's "
                 "target, where its hand glides to", tag="StoneTeeth", position=[0, STONES[0][1]],
                 collider=box([2.3, 1.0]), children=[
                     obj("Stone_Image_Left", position=[STONES[0][0], 0],
                         sprite=sprite("piggy/stone_left.svg", [1.15, 0.95], 411)),
                     obj("Stone_Image_Right", position=[STONES[1][0], 0],
                         sprite=sprite("piggy/stone_right.svg", [1.15, 0.95], 411))])
    walls = [obj("Hole_Floor", position=[hole[0], hole[1] - 0.55], collider=box([2.8, 0.2], trigger=False)),
             obj("Hole_Wall_Left", position=[hole[0] - 1.45, hole[1]], collider=box([0.2, 1.6], trigger=False)),
             obj("Hole_Wall_Right", position=[hole[0] + 1.45, hole[1]], collider=box([0.2, 1.6], trigger=False))]
    wax_cracked = obj("Wax_Layer_Cracked", comment="the wax that fills the crack: clear at first, white when "
                      "the wax tool has worked", tag="WaxLayerCracked", position=hole,
                      sprite=sprite("piggy/wax_filled.svg", [2.7, 1.2], 410, "#FFFFFF00"),
                      collider=box([2.5, 1.0], enabled=False))
    wax_correct = obj("Wax_Layer_Correct", comment="the wax to polish: the stain remover's target",
                      tag="WaxLayerCorrect", position=hole, collider=box([2.5, 1.0], enabled=False),
                      behaviours=[hint_script()], children=[hint(1.8, 440)])
    wax_working = obj("WaxTool_Working_Object", active=False, position=[hole[0] + 0.2, hole[1] + 0.1],
                      animator={"enabled": False, "default": "WaxTool_Pressing", "states": [
                          state("WaxTool_Pressing", 0.5, [
                              track("position", [key(0, [0.2, 0.85, 0]), key(0.25, [-0.4, 0.85, 0]),
                                                 key(0.5, [0.2, 0.85, 0])])])]},
                      children=[obj("WaxTool_Working_Image", position=[0.35, 1.0], rotation=-20,
                                    sprite=sprite("piggy/wax_tool.svg", [0.8, 2.6], 430))])
    stain_working = obj("StainRemover_Working_Object", active=False, position=[hole[0] + 0.9, hole[1] + 1.0],
                        animator={"enabled": False, "default": "StainRemover_Polishing", "states": [
                            state("StainRemover_Polishing", 0.6, [
                                track("position", [key(0, [0.9, 1.75, 0]), key(0.3, [0.3, 1.85, 0]),
                                                   key(0.6, [0.9, 1.75, 0])])])]},
                        children=[obj("StainRemover_Working_Image", rotation=25,
                                      sprite=sprite("piggy/stain_remover.svg", [1.3, 2.4], 430)),
                                  obj("Polish_Mist", position=[-0.5, -0.9],
                                      emitter={**emitter("#E9FBFF", rate=30, lifetime=0.5, speed=1.2),
                                               "play_on_awake": True})])
    close_up = [
        obj("Big_Tooth", position=TOOTH_AT, sprite=sprite("piggy/big_tooth.svg", TOOTH_SIZE, 402)),
        obj("Rotten_Look", position=TOOTH_AT, sprite=sprite("piggy/big_tooth_rotten.svg", TOOTH_SIZE, 403)),
        obj("Crack", position=hole, sprite=sprite("piggy/hole_crack.svg", [2.7, 1.2], 404)),
        stones, working_parent, water, wax_cracked, wax_correct, wax_working, stain_working,
        obj("Healthy_Look", position=TOOTH_AT, sprite=sprite("piggy/big_tooth_healthy.svg", TOOTH_SIZE, 420,
                                                              "#FFFFFF00")),
        obj("StoneTool_Particles_Left", active=False, position=STONES[0],
            emitter=emitter("#BFA58A", rate=40, lifetime=0.5, speed=1.6, size=0.12)),
        obj("StoneTool_Particles_Right", active=False, position=STONES[1],
            emitter=emitter("#BFA58A", rate=40, lifetime=0.5, speed=1.6, size=0.12)),
    ] + walls + stone_pieces("Left", STONES[0]) + stone_pieces("Right", STONES[1])
    children = [obj("PopUp_Frame", sprite=sprite("piggy/popup_frame.svg", [12.4, 7.2], 400)),
                obj("Close_Up", comment="the crown of the big tooth, in its gum", position=CLOSE_UP_AT,
                    scale=[CLOSE_UP_SCALE, CLOSE_UP_SCALE, 1], children=close_up),
                obj("Gum_Front", position=[0, -2.3], sprite=sprite("piggy/gum_front.svg", [11.3, 1.45], 421))]
    return obj("Root_Canal_PopUp", comment="the close-up of the rotten tooth, over the room", active=False,
               position=POPUP_AT, scale=[0, 0, 0], children=children)


def water_tools_02(penguin_water):
    shower = copy.deepcopy(next(c for c in penguin_water["children"] if c["name"] == "WaterShower"))
    sucker = copy.deepcopy(next(c for c in penguin_water["children"] if c["name"] == "WaterSucker"))
    for tool, name, x, rot, op in ((shower, "WaterShower_02", 1100, 28, "Water_Shower_Button_Func_02"),
                                   (sucker, "WaterSucker_02", -1100, -28, "Water_Sucker_Button_Func_02")):
        tool["name"] = name
        tool["position"] = [x, 0]
        tool["rotation"] = rot
        tool["scale"] = [0, 0, 1]
        tool["sprite"]["order"] = 470
        tool["button"] = {"operation": op, "pressable": False}
        tool.pop("animator", None)
        particles = tool["children"][0]
        particles["name"] = particles["name"] + "_02"
    return obj("Water_Tools_02", position=[0, 0], scale=[0.01, 0.01, 1], children=[shower, sucker])


def table_02():
    base = "Table_02/Tool_Holder_03"

    p = f"{base}/Tool_Second_01/StoneTool_Drag_Obj"
    stone = obj("Tool_Second_01", position=[-1.5, 1.75], children=[obj(
        "StoneTool_Drag_Obj", sprite=sprite("piggy/stone_tool.svg", [0.9, 2.6], 480),
        collider=box([0.9, 2.6], enabled=False),
        behaviours=[drag("StoneTool_Bool", [1.5, 5.1, 0], p + "/StoneTool_Tool_Hand", {})],
        children=[obj("Tip", position=[0, 1.15], collider=circle(0.3), rigidbody={"type": "kinematic"},
                      behaviours=[tip("StoneTool_Drag_Obj", "StoneTool_Bool")]),
                  hand("StoneTool_Tool_Hand", p)])])

    p = f"{base}/Tool_Second_02/WaxTool_Drag_Obj"
    wax = obj("Tool_Second_02", position=[0, 1.75], children=[
        obj("Wax_Pot", position=[0.75, -0.95], sprite=sprite("piggy/wax_pot.svg", [0.8, 0.6], 482)),
        obj("WaxTool_Drag_Obj", sprite=sprite("piggy/wax_tool.svg", [0.8, 2.6], 480),
            collider=box([0.8, 2.6], enabled=False),
            animator={"enabled": False, "default": "WaxTool_Takes_Wax", "states": [
                state("WaxTool_Takes_Wax", 3.2, [
                    track("position", [key(0, [0, 0, 0]), key(0.8, [0.55, 0.4, 0]), key(1.4, [0.55, 0.4, 0]),
                                       key(2.2, [0, 0, 0]), key(3.2, [0, 0, 0])]),
                    track("rotation", [key(0, [0, 0, 0]), key(0.8, [0, 0, 160]), key(1.4, [0, 0, 160]),
                                       key(2.2, [0, 0, 0]), key(3.2, [0, 0, 0])]),
                    track("active", [{"t": 0, "v": False}, {"t": 1.1, "v": True}], path="Paste_On_Stick")],
                      loop=False)]},
            behaviours=[drag("WaxTool_Bool", [0, 5.05, 0], p + "/WaxTool_Tool_Hand", {})],
            children=[obj("Paste_On_Stick", active=False, position=[0, 1.15],
                          sprite=sprite("piggy/wax_blob.svg", [0.45, 0.4], 481)),
                      obj("Tip", position=[0, 1.15], collider=circle(0.3), rigidbody={"type": "kinematic"},
                          behaviours=[tip("WaxTool_Drag_Obj", "WaxTool_Bool")]),
                      hand("WaxTool_Tool_Hand", p)])])

    p = f"{base}/Tool_Second_03/StainRemover_Drag_Obj"
    stain = obj("Tool_Second_03", position=[1.75, 1.6], children=[obj(
        "StainRemover_Drag_Obj", collider=box([1.3, 2.4], enabled=False),
        behaviours=[drag("Stain_Remover_Bool", [-1.3, 3.9, 0], p + "/StainRemover_Tool_Hand", {
            "StainRemover_HintObject": ["Wax_Layer_Correct"],
            "Stain_Remover_SortOrder_Array": [p + "/Spray_Holder/Spray"],
            "Stain_Remover_Parent": p + "/Spray_Holder/Spray",
            "StainRemover_Animator": p + "/Spray_Holder"})],
        children=[
            obj("Spray_Holder", animator={"enabled": False, "states": [state("RS_StainRemover_Working", 0.3, [
                track("scale", [key(0, [1, 1, 1]), key(0.15, [1.06, 0.95, 1]), key(0.3, [1, 1, 1])])])]},
                children=[obj("Spray", sprite=sprite("piggy/stain_remover.svg", [1.3, 2.4], 480),
                              animator={"default": "StainRemover_Idle", "states": [state("StainRemover_Idle", 1.6, [
                                  track("rotation", [key(0, [0, 0, 0]), key(0.8, [0, 0, 4]),
                                                     key(1.6, [0, 0, 0])])])]})]),
            obj("Tip", position=[-0.3, 1.05], collider=circle(0.3), rigidbody={"type": "kinematic"},
                behaviours=[tip("StainRemover_Drag_Obj", "RS_Stain_Remover_Bool", particles=p + "/Tip/Mist")],
                children=[obj("Mist", emitter=emitter("#CFF6FF", rate=40, lifetime=0.45, speed=1.6, size=0.14))]),
            hand("StainRemover_Tool_Hand", p)])])

    holder = obj("Tool_Holder_03", active=False, children=[stone, wax, stain])
    return obj("Table_02", comment="the second table: it rolls in under the close-up with the stone tool, the "
               "wax tool and the stain remover", position=[20, -4.2],
               sprite=sprite("pinguin/table.svg", [8.2, 1.3], 475), children=[holder])


# ---------------------------------------------------------------- the rest

def indications(penguin_indications):
    keep = [copy.deepcopy(c) for c in penguin_indications["children"]
            if c["name"] in ("Indication_Lamp", "Indication_Water_Shower", "Indication_Water_Sucker",
                             "Indication_Tooth_Paste")]
    return obj("Indications", children=keep + [indication("Indication_Water_Shower_02", [3.3, -0.6]),
                                               indication("Indication_Water_Sucker_02", [-2.6, -0.6])])


def sounds(penguin_sounds):
    by_name = {c["name"]: c for c in penguin_sounds["children"]}
    out = [copy.deepcopy(by_name[n]) for n in SHARED_SOUNDS]
    for name, clip, caption in PIGGY_SOUNDS:
        s = {"clip": clip}
        if caption:
            s["caption"] = caption
        out.append(obj(name, sound=s))
    return obj("Sounds", children=out)


def canvas(penguin_canvas):
    by_name = {c.get("name", c.get("prefab")): c for c in penguin_canvas["children"]}
    rs = copy.deepcopy(by_name["Bar_RS_Stain_Remover"])
    rs["comment"] = "the lining stain remover's bar: no tool of the pig's room uses it"
    rs = {"name": rs["name"], "comment": rs.pop("comment"), **{k: v for k, v in rs.items() if k != "name"}}
    gauge_02 = copy.deepcopy(by_name["Sucker_Gauge"])
    gauge_02["name"] = "Sucker_Gauge_02"
    gauge_02["children"][0]["name"] = "Sucker_Inside_Water_02"
    children = [rs, copy.deepcopy(by_name["Bar_Tooth_Brush"]),
                bar("Bar_Mouth_Freshner", "FillBar_Mouth_Freshner", "piggy/mouth_freshener.svg", "#5CCB7A00"),
                bar("Bar_StoneTool", "FillBar_StoneTool", "piggy/stone_tool.svg", "#9C7BD900"),
                copy.deepcopy(by_name["Sucker_Gauge"]), gauge_02, copy.deepcopy(by_name["Home_Button"]),
                copy.deepcopy(by_name["InGame_Ads_Loading"]), {"prefab": "prefabs/home_panel.json"},
                {"prefab": "prefabs/exit_panel.json"}, {"prefab": "prefabs/grown_up_gate.json"},
                {"prefab": "prefabs/black_cover.json", "name": "BlackImage_FadeIn"}]
    return {"name": "Canvas", "canvas": copy.deepcopy(penguin_canvas["canvas"]), "children": children}


def controller(penguin_fields):
    f = {k: penguin_fields[k] for k in [
        "Exit_Panel", "Home_Panel", "BlackImage_FadeIn", "Black_Bg_01", "Black_Bg_02", "InGame_Ads_Loading",
        "Table", "Lamp_Holder", "Lamp_Rotating", "Lamp_Pointer", "Lamp_Light", "Mouth_Open", "Chair_Seat",
        "Chair_Stand", "WaterShower", "WaterSucker", "Water_Shower_Button", "Water_Sucker_Button",
        "Water_Shower_Particles", "Water_Sucker_Particles", "Sucker_Inside_Water", "WaterShower_WaterLayer_01",
        "WaterShower_WaterLayer_02", "Lamp_Button", "Bar_RS_Stain_Remover", "Bar_Tooth_Brush",
        "FillBar_RS_Stain_Remover", "FillBar_Tooth_Brush", "Indication_Lamp", "Indication_Water_Shower",
        "Indication_Water_Sucker", "Indication_Tooth_Paste", "ToothBrush_Drag_Obj", "Throat_Particles",
        "Task_Completion_Particles", "Scene_Completion_Particles", "Wao_VoiceOver_Sounds_Array",
        "Crow_Parent_Image", "Crow_Child_Image"]}
    brush = "Tool_Holders/Tool_Holder_02/Tool_Brush/ToothBrush_Drag_Obj"
    f.update({
        "Front_Pose_To_Fade": ["Piggy_Front_Pose"] + [f"Eye_0{i}" for i in range(1, 5)],
        "MouthOpen_Pose_To_Fade": ["Piggy_Open_Mouth_Pose"],
        "ToothBrush_Animator": "Tool_Brush", "ToothBrush_Button": "ToothPaste_Tube",
        "Tool_Holder_01": "Tool_Holder_01", "Tool_Holder_02": "Tool_Holder_02",
        "ToothBrush_To_Fade": [brush + "/Brush_Resting", brush + "/Brush_Working", "Canvas/Bar_Tooth_Brush/Icon"],
        "MouthFreshner_To_Fade": ["Tool_Holders/Tool_Holder_02/Tool_Freshener/MouthFreshner_Drag_Obj/Freshener_Body",
                                  "Canvas/Bar_Mouth_Freshner/Icon"],
        "TeethBreaker_To_Fade": ["Tool_Holders/Tool_Holder_02/Tool_Breaker/TeethBreaker_Drag_Obj/Breaker_Head"],
        "StoneTool_To_Fade": ["StoneTool_Drag_Obj", "Canvas/Bar_StoneTool/Icon"],
        "WaxTool_To_Fade": ["WaxTool_Drag_Obj"],
        "StainRemover_To_Fade": ["Table_02/Tool_Holder_03/Tool_Second_03/StainRemover_Drag_Obj/Spray_Holder/Spray"],
        "Piggy_Front_Pose": "Piggy_Front_Pose", "Piggy_Open_Mouth_Pose": "Piggy_Open_Mouth_Pose",
        "Piggy_Side_Pose": "Piggy_Side_Pose", "Piggy_After_Teatment": "Piggy_After_Teatment",
        "MouthFreshner_Drag_Obj": "MouthFreshner_Drag_Obj",
        "Indication_MouthFreshner_Bottle": "Indication_MouthFreshner_Bottle",
        "Bar_Mouth_Freshner": "Canvas/Bar_Mouth_Freshner", "FillBar_Mouth_Freshner": "FillBar_Mouth_Freshner",
        "TeethBreaker_Drag_Obj": "TeethBreaker_Drag_Obj",
        "Root_Canal_PopUp": "Root_Canal_PopUp", "WaterShower_02": "WaterShower_02",
        "Water_Shower_Button_02": "WaterShower_02", "Water_Shower_Particles_02": "Water_Shower_Particles_02",
        "WaterShower_02_Layer": "WaterShower_02_Layer", "SpriteMask_WaterLayer": "SpriteMask_WaterLayer",
        "Indication_Water_Shower_02": "Indication_Water_Shower_02",
        "Table_02": "Table_02", "Tool_Holder_03": "Tool_Holder_03", "Tool_Second_01": "Tool_Second_01",
        "Tool_Second_02": "Tool_Second_02", "Tool_Second_03": "Tool_Second_03",
        "StoneTool_Drag_Obj": "StoneTool_Drag_Obj", "StoneTool_Working_Object": "StoneTool_Working_Object",
        "StoneTool_Working_Object_Parent": "StoneTool_Working_Object_Parent",
        "Stone_Image_Left": "Stone_Image_Left", "Stone_Image_Right": "Stone_Image_Right",
        "StoneTool_RigidBody_Left": [f"Stone_Piece_Left_{i}" for i in range(1, len(PIECES) + 1)],
        "StoneTool_RigidBody_Right": [f"Stone_Piece_Right_{i}" for i in range(1, len(PIECES) + 1)],
        "StoneTool_Particles_Left": "StoneTool_Particles_Left",
        "StoneTool_Particles_Right": "StoneTool_Particles_Right",
        "Bar_StoneTool": "Canvas/Bar_StoneTool", "FillBar_StoneTool": "FillBar_StoneTool",
        "StoneTool_WorkingObject_To_Fade": ["StoneTool_Working_Image"],
        "WaterSucker_02": "WaterSucker_02", "Water_Sucker_Button_02": "WaterSucker_02",
        "Water_Sucker_Particles_02": "Water_Sucker_Particles_02",
        "Sucker_Inside_Water_02": "Sucker_Inside_Water_02",
        "Indication_Water_Sucker_02": "Indication_Water_Sucker_02",
        "WaxTool_Drag_Obj": "WaxTool_Drag_Obj", "WaxTool_Initial_Animator": "WaxTool_Drag_Obj",
        "WaxTool_Working_Object": "WaxTool_Working_Object", "Paste_On_Stick": "Paste_On_Stick",
        "Wax_Layer_Cracked": "Wax_Layer_Cracked", "Wax_Layer_Correct": "Wax_Layer_Correct",
        "StainRemover_Drag_Obj": "StainRemover_Drag_Obj",
        "StainRemover_Working_Object": "StainRemover_Working_Object",
        "StainRemover_Initial_Animator": "Table_02/Tool_Holder_03/Tool_Second_03/StainRemover_Drag_Obj/Spray_Holder/Spray",
        "Rotten_Teeths_To_Fade": ["Rotten_Look", "Rotten_Spot"],
        "Healthy_Teeths_To_Fade": ["Healthy_Look"],
        "Yellow_Teeth_To_Fade": [f"Mouth_Open/Tooth_{r}{i}/Yellow" for r in "UL" for i in range(1, 7)],
        "White_Teeth_To_Fade": [f"Mouth_Open/Tooth_{r}{i}/White" for r in "UL" for i in range(1, 7)],
        "Instant_Trigger_Voice": PRAISE,
    })
    for name in ["Bg_Sound"] + SHARED_SOUNDS[1:] + [n for n, _, _ in PIGGY_SOUNDS]:
        if name in PRAISE[4:]:
            continue
        f[name] = name
    for w in PRAISE:
        f.pop(w, None)
    return obj("GamePlay_Controller", behaviours=[{"type": "GamePlay_Piggy", "fields": f}])


def need(penguin, name):
    o = find(penguin["objects"], name)
    if o is None:
        raise SceneError(f"{SOURCE}: no object \"{name}\"; the pig's room needs it")
    return o


def build(penguin):
    objects = [copy.deepcopy(need(penguin, n)) for n in SHARED[:5]]
    objects.append(table(need(penguin, "Table")))
    objects.append(mouth(need(penguin, "Mouth_Open")))
    objects += [copy.deepcopy(need(penguin, n)) for n in SHARED[5:]]
    objects.append(obj("Tool_Holders", position=HOLDERS,
                       children=[holder_01(), holder_02(need(penguin, "Tool_Holder_02"))]))
    objects.append(popup())
    objects.append(water_tools_02(need(penguin, "Water_Tools")))
    objects.append(table_02())
    objects.append(indications(need(penguin, "Indications")))
    objects.append(copy.deepcopy(need(penguin, "Effects")))
    objects.append(sounds(need(penguin, "Sounds")))
    objects.append(canvas(need(penguin, "Canvas")))
    fields = need(penguin, "GamePlay_Controller")["behaviours"][0]["fields"]
    objects.append(controller(fields))
    return {"comment": COMMENT, "controller": "GamePlay_Controller", "objects": objects}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true",
                        help=f"write nothing; exit 1 if {TARGET} is not what the script would write")
    args = parser.parse_args(argv)
    source, target = os.path.join(ROOT, SOURCE), os.path.join(ROOT, TARGET)
    try:
        with open(source, encoding="utf-8") as f:
            penguin = json.load(f)
    except OSError as e:
        print(f"piggy: {SOURCE}: cannot read it: {e.strerror}", file=sys.stderr)
        return 2
    except json.JSONDecodeError as e:
        print(f"piggy: {SOURCE}: line {e.lineno}, column {e.colno}: {e.msg}", file=sys.stderr)
        return 2
    try:
        scene = build(penguin)
    except SceneError as e:
        print(f"piggy: {e}", file=sys.stderr)
        return 2
    text = scene_format.render(scene)
    if args.check:
        try:
            with open(target, encoding="utf-8") as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            print(f"piggy: {TARGET} is not up to date; run tools/scenes/piggy.py", file=sys.stderr)
            return 1
        return 0
    scene_format.write(target, text)
    print(f"piggy: wrote {TARGET}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
