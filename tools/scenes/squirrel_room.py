#!/usr/bin/env python3
"""Writes the squirrel's treatment room, scenes/gameplay_squirrel.json.

The room shares the clinic's furniture with the penguin's room (the lamp, the crow, the water tools,
the star bursts, the panels), copied from scenes/gameplay_pinguin.json; everything else is the
squirrel's own and is written here:

  - the squirrel on its table (sad front pose with its idle and opening states, the open mouth, the
    dancing pose after the treatment, the walk out);
  - its twelve teeth: ten yellow ones that the grinder jelly stick coats with gel, whose stains the RS
    stain remover sprays away; all twelve whitened by the cotton cleaner; the two cracked front teeth
    filled with paste, sealed with wax and polished white;
  - the first table with holders 01 (gel bottle and stick, RS stain remover, cotton bottle and cotton
    cleaner) and 02 (empty), the second table with holder 03 (paste tube and brush, wax tool, stain
    remover), two water sets, the task bars, the sounds and voice-overs.

    python3 tools/scenes/squirrel_room.py           # writes scenes/gameplay_squirrel.json
    python3 tools/scenes/squirrel_room.py --check   # exit 1 if that file is not what it would write
"""

import argparse
import copy
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import format as scene_format  # noqa: E402
from scene_parts import find, sprite, state  # noqa: E402

ROOT = scene_format.ROOT
SOURCE = "scenes/gameplay_pinguin.json"
TARGET = "scenes/gameplay_squirrel.json"

COMMENT = ("The squirrel's treatment room: the table rolls in, the squirrel opens wide, the lamp swings in "
           "and the first holder's tools slide in; a second table brings the paste, the wax and the "
           "polish for the two cracked front teeth; at the end the squirrel dances and walks out. "
           "Written by tools/scenes/squirrel_room.py: change that one and run it again.")

PRAISE = ["Wao_01", "Wao_02", "Wao_03", "Wao_04", "Praise_05", "Praise_06", "Praise_07"]
HOLDERS = "Tool_Holders"
HOLDERS_AT = (5.7, -3.3)
MOUTH_AT = (0, 1.35)
MOUTH_SCALE = 0.7  # the open mouth's scale while the child works in it


def glide_to(slot, target):
    """A tool's hand glides from the tool in its slot (x, local y when it has arrived) to `target`, a
    point of the open mouth: the local position of that point seen from the tool."""
    tool = (HOLDERS_AT[0] + slot[0], HOLDERS_AT[1] + slot[1])
    world = (MOUTH_AT[0] + MOUTH_SCALE * target[0], MOUTH_AT[1] + MOUTH_SCALE * target[1])
    return [round(world[0] - tool[0], 3), round(world[1] - tool[1], 3), 0]


def rename(obj, names):
    """Renames objects (and the field paths that name them) in a copied subtree."""
    text = json.dumps(obj)
    for old, new in names.items():
        text = text.replace('"' + old + '"', '"' + new + '"').replace('/' + old + '"', '/' + new + '"')
        text = text.replace('"' + old + '/', '"' + new + '/').replace('/' + old + '/', '/' + new + '/')
    return json.loads(text)


def hint(order=40):
    return {"name": "Hint", "active": False, "sprite": sprite("shared/hint_marker.svg", [1.1, 1.1], order),
            "tweens": [{"property": "scale", "to": [1.2, 1.2, 1], "duration": 0.5, "loops": -1,
                        "loop_type": "yoyo", "ease": "Ease_Linear"}]}


def sparkle(color="#FFF6A8"):
    return {"name": "Sparkle",
            "emitter": {"burst": 12, "rate": 0, "looping": False, "duration": 0.3, "lifetime": 0.6,
                        "speed": 1.5, "color": color, "end_color": "#FFFFFF00", "size": 0.18,
                        "end_size": 0.04, "play_on_awake": False}}


def shine():
    return {"name": "Shine", "active": False, "sprite": sprite("pinguin/tooth_shine.svg", [0.9, 1.125], 39),
            "tweens": [{"property": "sprite_alpha", "to": 0.35, "duration": 0.8, "loops": -1,
                        "loop_type": "yoyo", "ease": "Ease_Linear"}]}


def layer(name, tag, image, size, order, color, active=True, hinted=True, extra=None, collider=True):
    """A tooth layer a tool works on: its drawing, its trigger, its marker and its sparkle."""
    o = {"name": name}
    if not active:
        o["active"] = False
    if tag:
        o["tag"] = tag
    o["sprite"] = sprite(image, size, order, color)
    if collider:
        o["collider"] = {"shape": "box", "size": [size[0] * 0.9, size[1] * 0.9], "trigger": True}
    if hinted:
        o["behaviours"] = [{"type": "Hint_Script",
                            "fields": {"Hint_Object": "./Hint", "Mini_Task_Completion_Particles": "./Sparkle"}}]
        o["children"] = [hint(), sparkle()] + (extra or [])
    elif extra:
        o["children"] = extra
    return o


# ---------------------------------------------------------------- the teeth

TOOTH = [0.9, 1.125]
INCISOR = [0.95, 1.5]
# Where the holders' slots stand once their tools have slid in: holder 01, holder 03.
SLOTS_01 = [(-2, -0.522), (-0.71, -0.12), (0.55, -0.34)]
SLOTS_03 = [(-2, -0.027), (-0.71, 0.14), (0.55, 0.025)]
FRONT_TEETH = (0, 1.2)  # between the two front teeth, where the paste, the wax and the polish go

# Name, x, y: six upper and six lower teeth; U3 and U4 are the big front teeth.
TEETH = [("Tooth_U1", -2.5, 1.3), ("Tooth_U2", -1.5, 1.4), ("Tooth_U3", -0.5, 1.2), ("Tooth_U4", 0.5, 1.2),
         ("Tooth_U5", 1.5, 1.4), ("Tooth_U6", 2.5, 1.3),
         ("Tooth_L1", -2.5, -1.3), ("Tooth_L2", -1.5, -1.4), ("Tooth_L3", -0.5, -1.45),
         ("Tooth_L4", 0.5, -1.45), ("Tooth_L5", 1.5, -1.4), ("Tooth_L6", 2.5, -1.3)]
FRONT = {"Tooth_U4": "Right", "Tooth_U3": "Left"}  # the squirrel's right front tooth is on our right
# The paste (03, 04) and the wax (01, 02) of each front tooth.
WAX = {"Right": ("Waxed_Teeth_01", "Waxed_Teeth_03"), "Left": ("Waxed_Teeth_02", "Waxed_Teeth_04")}


def tooth(name, x, y):
    upper = y > 0
    scale = [1, -1] if upper else [1, 1]
    if name in FRONT:
        side = FRONT[name]
        wax, paste = WAX[side]
        size = INCISOR
        children = [
            layer("White", "WhiteTeeth", "pinguin/tooth_clean.svg", size, 25, "#FFFFFF00", extra=[shine()]),
            {"name": "Cavity", "sprite": sprite("squirrel/tooth_crack.svg", size, 26)},
            layer(paste, "WaxedTeeth", "squirrel/tooth_paste_fill.svg", size, 27, "#FFFFFF00"),
            # The wax the wax tool lays on: drawn faintly where it goes, thicker as it is laid on. The wax
            # tool has no teeth to mark: its hand glides to the two front teeth, where it is used.
            layer(wax, "WaxLayerCracked", "squirrel/tooth_wax_cracked.svg", size, 28, "#FFFFFF73", active=False,
                  hinted=False, extra=[sparkle("#FFE9A8")]),
            layer("White Teeth " + side, "WhiteCorrectTeeth", "squirrel/tooth_white_front.svg", size, 29,
                  "#FFFFFF00", extra=[shine()]),
        ]
        o = {"name": name, "position": [x, y], "scale": scale,
             "sprite": sprite("pinguin/tooth_dull.svg", size, 22), "children": children}
        # A wax layer's trigger is switched on when the wax tool is ready.
        o["children"][3]["collider"]["enabled"] = False
        return o
    children = [
        {"name": "Yellow", "sprite": sprite("pinguin/tooth_yellow.svg", TOOTH, 23)},
        layer("Gel", "GelYellowTeeth", "squirrel/tooth_gel.svg", TOOTH, 24, "#FFD94000"),
        layer("Yellow Teeth Disappearing", "YellowTeeth", "pinguin/tooth_yellow.svg", TOOTH, 24, None,
              active=False),
        layer("White", "WhiteTeeth", "pinguin/tooth_clean.svg", TOOTH, 25, "#FFFFFF00", extra=[shine()]),
    ]
    return {"name": name, "position": [x, y], "scale": scale,
            "sprite": sprite("pinguin/tooth_dull.svg", TOOTH, 22), "children": children}


def teeth_paths(layer_name, front=False):
    out = []
    for name, _, _ in TEETH:
        if (name in FRONT) == front or layer_name == "White":
            out.append("Mouth_Open/%s/%s" % (name, layer_name))
    return out


def mouth(pinguin):
    m = copy.deepcopy(find(pinguin["objects"], "Mouth_Open"))
    keep = [c for c in m["children"] if not c.get("prefab") and c["name"] != "MouthWash_Layer"]
    layers2 = [copy.deepcopy(c) for c in keep if c["name"].startswith("WaterShower_WaterLayer")]
    for c in layers2:
        c["name"] = c["name"].replace("WaterShower_", "WaterShower_02_")
    m["children"] = [tooth(*t) for t in TEETH] + keep + layers2
    return m


# ---------------------------------------------------------------- the squirrel

def animator(states, enabled=True, default=None):
    a = {}
    if not enabled:
        a["enabled"] = False
    if default:
        a["default"] = default
    a["states"] = states
    return a


def track(prop, keys, path=""):
    if prop == "sprite":
        return {"path": path, "property": prop, "keys": [{"t": t, "sprite": v} for t, v in keys]}
    return {"path": path, "property": prop, "keys": [{"t": t, "v": v} for t, v in keys]}


def table(pinguin):
    t = copy.deepcopy(find(pinguin["objects"], "Table"))
    stand = find([t], "Chair_Stand")
    seat = find([t], "Chair_Seat")
    front = {
        "name": "Squirrel_Front_Pose_Holder",
        "animator": animator([
            state("Squirrel_Sad_Front_Pose_Idle_Animation", 2.0, [
                track("rotation", [(0, [0, 0, -2]), (1.0, [0, 0, 2]), (2.0, [0, 0, -2])])]),
            state("Squirrel_Sad_Opening_Mouth_Animation", 0.8, [
                track("scale", [(0, [1, 1, 1]), (0.4, [1.04, 0.96, 1]), (0.8, [1, 1.02, 1])])], loop=False),
        ]),
        "sprite": sprite("squirrel/squirrel_front.svg", [4.2, 5.6], 10),
        "children": [{"name": "Squirrel_Eyes", "position": [0, 1.25],
                      "sprite": sprite("squirrel/squirrel_eyes_04.svg", [2.0, 0.9], 11)}],
    }
    open_mouth = {"name": "Squirrel_Open_Mouth_Pose_Holder", "active": False,
                  "sprite": sprite("squirrel/squirrel_open_mouth.svg", [4.2, 5.6], 10)}
    after = {
        "name": "Squirrel_After_Teatment_Holder",
        "active": False,
        "animator": animator([
            state("Squirrel_Front_Pose_Dancing_Animation", 0.8, [
                track("rotation", [(0, [0, 0, -8]), (0.4, [0, 0, 8]), (0.8, [0, 0, -8])]),
                track("scale", [(0, [1, 1, 1]), (0.2, [1.05, 0.95, 1]), (0.4, [1, 1, 1]),
                                (0.6, [1.05, 0.95, 1]), (0.8, [1, 1, 1])])]),
        ], enabled=False),
        "sprite": sprite("squirrel/squirrel_happy.svg", [4.2, 5.6], 12),
    }
    patient = find([t], "Patient")
    patient["children"] = [front, open_mouth, after]
    side = {
        "name": "Squirrel_Side_Pose_Holder",
        "active": False,
        "animator": animator([
            state("Squirrel_SidePose_Walking_Animation", 0.5, [
                track("sprite", [(0, "squirrel/squirrel_side.svg"), (0.25, "squirrel/squirrel_side_step.svg")]),
                track("rotation", [(0, [0, 0, -4]), (0.25, [0, 0, 4]), (0.5, [0, 0, -4])])]),
        ], enabled=False),
        "sprite": sprite("squirrel/squirrel_side.svg", [2.16, 3.12], 10, "#FFFFFF00"),
    }
    walk = find([t], "Walk_Path")
    walk["position"] = [0, 1.9]
    walk["children"] = [side]
    t["children"] = [stand, seat, patient, walk]
    return t


# ---------------------------------------------------------------- tools

def hand(name):
    return {"name": name, "active": False, "position": [0, 0],
            "children": [{"name": name + "_Image", "position": [0.45, -0.6],
                          "sprite": sprite("shared/hand_01.svg", [1.5, 1.5], 650, "#FFFFFF00")}]}


def tip(flag, parent, at, emitter=None, next_obj=None):
    flags = {f: f == flag for f in ["Grinder_Jell_Stick_Bool", "RS_Stain_Remover_Bool", "Cotton_Cleaner_Bool",
                                    "MouthFreshner_Bool", "WaxTool_Bool", "ToothBrush_Bool",
                                    "RS_Stain_Remover_Bool_02"]}
    fields = {"Parent_Obj_Drag": parent}
    fields.update(flags)
    fields["is_Play_Particles"] = emitter is not None
    fields["Instant_Trigger_Voice"] = PRAISE
    if next_obj:
        fields["Next_Obj_Drag"] = next_obj
    o = {"name": "Tip", "position": at, "collider": {"shape": "circle", "radius": 0.3, "trigger": True},
         "rigidbody": {"type": "kinematic"},
         "behaviours": [{"type": "PS_Tip_Tool_Collider_Squirrel", "fields": fields}]}
    if emitter:
        name, color = emitter
        o["children"] = [{"name": name,
                          "emitter": {"burst": 0, "rate": 35, "looping": True, "duration": 1, "lifetime": 0.45,
                                      "speed": 1.4, "color": color, "end_color": "#FFFFFF00", "size": 0.13,
                                      "end_size": 0.04, "play_on_awake": False}}]
    return o


def fix_particles(tool_path, tip_obj):
    """The tip's own emitter, by its path from the top."""
    if tip_obj.get("children"):
        tip_obj["behaviours"][0]["fields"]["Particles_Obj"] = tool_path + "/Tip/" + tip_obj["children"][0]["name"]


def drag(kind, fields, hand_name, ending):
    kinds = ["Grinder_Jell_Stick_Bool", "RS_Stain_Remover_Bool", "Cotton_Cleaner_Bool", "Stain_Remover_Bool",
             "ToothPaste_Bool", "MouthFreshner_Bool", "TeethBreaker_Bool", "StoneTool_Bool", "WaxTool_Bool"]
    f = {"screenPoint": [0, 0, 10], "DragScale": [1.15, 1.15, 1], "DropScale": [1, 1, 1]}
    f.update({k: k == kind for k in kinds})
    f["Use_Moving_Indication"] = True
    f["Indication_Ending_Position"] = ending
    f.update(fields)
    f["Indication_Object"] = hand_name
    f["Indication_Object_Array"] = [hand_name + "_Image"]
    return {"type": "Drag_Assembling_Squirrel", "enabled": False, "fields": f}


def button_sprite(name, image, size, order, op, position=None, extra=None):
    o = {"name": name}
    if position:
        o["position"] = position
    o["sprite"] = sprite(image, size, order)
    o["collider"] = {"shape": "box", "size": size, "trigger": True}
    o["button"] = {"operation": op, "pressable": False}
    if extra:
        o.update(extra)
    return o


def jelly_state():
    return state("PS_Tool_Tip_Jelly", 0.6, [track("scale", [(0, [1, 1, 1]), (0.15, [1.18, 0.84, 1]),
                                                           (0.3, [0.9, 1.1, 1]), (0.45, [1.05, 0.96, 1]),
                                                           (0.6, [1, 1, 1])])], loop=False)


def holder_01():
    base = HOLDERS + "/Tool_Holder_01"
    # Slot 0: the gel bottle and the grinder jelly stick standing in it.
    stick_path = base + "/Tool_Grinder/GrinderStick_Drag_Obj"
    stick_tip = tip("Grinder_Jell_Stick_Bool", "GrinderStick_Drag_Obj", [0, 1.3], ("Gel_Drops", "#FFE27A"),
                    "RS_StainRemover_Drag")
    fix_particles(stick_path, stick_tip)
    grinder = {
        "name": "Tool_Grinder", "position": [-2, -5],
        "animator": animator([jelly_state()], enabled=False),
        "children": [
            button_sprite("Gel_Bottle", "squirrel/gel_bottle.svg", [1.3, 1.9], 302, "Grinder_Stick_Button_Func",
                          [0.35, -0.45]),
            {"name": "Gel_Dip",
             "animator": animator([state("Gel_Dipping", 5.0, [
                 track("position", [(0, [-0.3, 0.2, 0]), (0.6, [-0.1, 1.4, 0]), (1.2, [0.3, 0.6, 0]),
                                    (1.8, [0.3, 1.3, 0]), (2.4, [0.3, 0.6, 0]), (3.0, [0.3, 1.3, 0]),
                                    (3.6, [0.3, 0.6, 0]), (4.4, [0, 1.2, 0]), (5.0, [0, 0, 0])],
                       "GrinderStick_Animation_Wali"),
                 track("rotation", [(0, [0, 0, 0]), (0.6, [0, 0, -20]), (1.2, [0, 0, 0]), (4.4, [0, 0, 0]),
                                    (5.0, [0, 0, 0])], "GrinderStick_Animation_Wali")], loop=False)],
                 enabled=False, default="Gel_Dipping"),
             "children": [{"name": "GrinderStick_Animation_Wali", "position": [-0.3, 0.2],
                           "sprite": sprite("squirrel/grinder_stick.svg", [0.7, 3.0], 301)}]},
            {"name": "GrinderStick_Drag_Obj", "active": False,
             "sprite": sprite("squirrel/grinder_stick_gel.svg", [0.7, 3.0], 300),
             "collider": {"shape": "box", "size": [0.8, 3.0], "trigger": True, "enabled": False},
             "children": [stick_tip, hand("Grinder_Hand")],
             "behaviours": [drag("Grinder_Jell_Stick_Bool", {
                 "Grinder_Jell_Stick_HintObject": teeth_paths("Gel"),
                 "Grinder_Jell_Stick_SortOrder_Array": [stick_path]}, "Grinder_Hand", glide_to(SLOTS_01[0], (0, 0)))]},
        ]}
    # Slot 1: the RS stain remover (the clinic's spray).
    rs_path = base + "/Tool_RS/RS_StainRemover_Drag"
    rs_tip = tip("RS_Stain_Remover_Bool", "RS_StainRemover_Drag", [0, 1.3], ("Mist", "#CFF6FF"))
    fix_particles(rs_path, rs_tip)
    rs = {
        "name": "Tool_RS", "position": [-0.71, -5],
        "children": [{
            "name": "RS_StainRemover_Drag",
            "collider": {"shape": "box", "size": [1.5, 3.0], "trigger": True, "enabled": False},
            "children": [
                {"name": "Spray_Holder", "scale": [0.35, 0.35, 1],
                 "animator": animator([state("RS_StainRemover_Working", 0.3, [
                     track("scale", [(0, [0.35, 0.35, 1]), (0.15, [0.38, 0.33, 1]), (0.3, [0.35, 0.35, 1])])])],
                     enabled=False),
                 "children": [{"name": "Spray", "sprite": sprite("pinguin/stain_remover.svg", [4.286, 8.571], 300),
                               "animator": animator([state("RS_StainRemover_Idle", 1.6, [
                                   track("rotation", [(0, [0, 0, 0]), (0.8, [0, 0, 4]), (1.6, [0, 0, 0])])])],
                                   default="RS_StainRemover_Idle")}]},
                rs_tip, hand("RS_Hand")],
            "behaviours": [drag("RS_Stain_Remover_Bool", {
                "RS_StainRemover_HintObject": teeth_paths("Yellow Teeth Disappearing"),
                "RS_Stain_Remover_SortOrder_Array": [rs_path + "/Spray_Holder/Spray"],
                "RS_Stain_Remover_Parent": rs_path + "/Spray_Holder/Spray",
                "RS_StainRemover_Animator": rs_path + "/Spray_Holder"}, "RS_Hand", glide_to(SLOTS_01[1], (0, 0)))]}]}
    # Slot 2: the cleaning liquid and the cotton cleaner.
    cotton_path = base + "/Tool_Cotton/Cotton_Cleaner_Drag_Obj"
    cotton_tip = tip("Cotton_Cleaner_Bool", "Cotton_Cleaner_Drag_Obj", [0, 1.25], ("Fluff", "#FFFFFF"))
    fix_particles(cotton_path, cotton_tip)
    cotton = {
        "name": "Tool_Cotton", "position": [0.55, -5],
        "children": [
            # The bottle tips over the cotton and stands up again.
            button_sprite("Cotton_Bottle", "squirrel/cotton_bottle.svg", [1.3, 2.2], 302,
                          "Cotton_Cleaner_Button_Func", [0.45, -0.2], {
                              "animator": animator([state("Cotton_Pouring", 3.2, [
                                  track("position", [(0, [0.45, -0.2, 0]), (0.6, [-0.1, 1.9, 0]),
                                                     (2.6, [-0.1, 1.9, 0]), (3.2, [0.45, -0.2, 0])]),
                                  track("rotation", [(0, [0, 0, 0]), (0.6, [0, 0, 120]), (2.6, [0, 0, 120]),
                                                     (3.2, [0, 0, 0])])], loop=False)],
                                  enabled=False, default="Cotton_Pouring")}),
            {"name": "Cotton_Cleaner_Drag_Obj", "active": False,
             "sprite": sprite("squirrel/cotton_cleaner.svg", [0.8, 3.0], 300),
             "collider": {"shape": "box", "size": [0.8, 3.0], "trigger": True, "enabled": False},
             "children": [cotton_tip, hand("Cotton_Hand")],
             "behaviours": [drag("Cotton_Cleaner_Bool", {
                 "Cotton_Cleaner_HintObject": teeth_paths("White"),
                 "Cotton_Cleaner_SortOrder_Array": [cotton_path]}, "Cotton_Hand", glide_to(SLOTS_01[2], (0, 0)))]},
        ]}
    tray = {"name": "Tray_01", "position": [-0.7, -1.35], "sprite": sprite("pinguin/tool_holder.svg", [4.7, 1.5], 48)}
    return {"name": "Tool_Holder_01", "active": False, "children": [tray, grinder, rs, cotton]}


def holder_03():
    base = HOLDERS + "/Tool_Holder_03"
    # Slot 0: the paste tube and the paste brush.
    brush_path = base + "/Tool_Paste/ToothBrush_Drag_Obj"
    brush_tip = tip("ToothBrush_Bool", "ToothBrush_Drag_Obj", [0, 1.35], ("Paste_Dabs", "#F4F1FF"))
    fix_particles(brush_path, brush_tip)
    paste = {
        "name": "Tool_Paste", "position": [-2, -5],
        "animator": animator([state("Tooth_Filling_Paste_Opening_Animation", 2.0, [
            track("position", [(0, [0.5, -0.3, 0]), (0.6, [0.3, 1.9, 0]), (1.4, [0.3, 1.9, 0]), (2.0, [0.5, -0.3, 0])],
                  "Paste_Tube"),
            track("rotation", [(0, [0, 0, 0]), (0.6, [0, 0, 150]), (1.4, [0, 0, 150]), (2.0, [0, 0, 0])],
                  "Paste_Tube"),
            track("scale", [(0, [0, 0, 1]), (0.7, [0, 0, 1]), (1.3, [1, 1, 1]), (2.0, [0, 0, 1])],
                  "Paste_Tube/Paste_Squeeze")], loop=False)], enabled=False),
        "children": [
            {"name": "ToothBrush_Drag_Obj",
             "sprite": sprite("squirrel/paste_brush.svg", [0.7, 3.0], 300),
             "collider": {"shape": "box", "size": [0.8, 3.0], "trigger": True, "enabled": False},
             "children": [
                 {"name": "Paste_Closed"},
                 {"name": "Paste_On_Brush", "active": False, "position": [0, 1.3],
                  "sprite": sprite("squirrel/paste_blob.svg", [0.6, 0.5], 301)},
                 brush_tip, hand("Paste_Hand")],
             "behaviours": [drag("ToothPaste_Bool", {
                 "ToothPaste_HintObject": ["Mouth_Open/Tooth_U4/Waxed_Teeth_03", "Mouth_Open/Tooth_U3/Waxed_Teeth_04"],
                 "ToothPaste_SortOrder_Array": [brush_path, brush_path + "/Paste_On_Brush"],
                 "ToothPaste_Parent": brush_path + "/Paste_Closed",
                 "ToothPaste_Child": brush_path + "/Paste_On_Brush"}, "Paste_Hand", glide_to(SLOTS_03[0], FRONT_TEETH))]},
            button_sprite("Paste_Tube", "squirrel/paste_tube.svg", [1.2, 2.3], 302, "ToothPaste_Button_Func",
                          [0.5, -0.3], {"children": [{"name": "Paste_Squeeze", "position": [0, 1.3],
                                                      "scale": [0, 0, 1],
                                                      "sprite": sprite("squirrel/paste_blob.svg", [0.6, 0.5], 303)}]}),
        ]}
    # Slot 1: the wax tool on its warmer.
    wax_path = base + "/Tool_Wax/WaxTool_Drag_Obj"
    wax_tip = tip("WaxTool_Bool", "WaxTool_Drag_Obj", [0, 1.35], ("Wax_Drops", "#FFE9A8"))
    fix_particles(wax_path, wax_tip)
    wax = {
        "name": "Tool_Wax", "position": [-0.71, -5],
        "children": [
            {"name": "Wax_Warmer", "position": [0, -1.0],
             "sprite": sprite("squirrel/wax_warmer.svg", [1.4, 0.9], 302),
             "animator": animator([state("Wax_Warming", 3.2, [
                 track("scale", [(0, [1, 1, 1]), (0.4, [1.08, 0.94, 1]), (0.8, [1, 1, 1]), (1.2, [1.08, 0.94, 1]),
                                 (1.6, [1, 1, 1]), (2.0, [1.08, 0.94, 1]), (2.4, [1, 1, 1]),
                                 (2.8, [1.08, 0.94, 1]), (3.2, [1, 1, 1])])], loop=False)],
                 enabled=False, default="Wax_Warming")},
            {"name": "WaxTool_Drag_Obj",
             "sprite": sprite("squirrel/wax_tool.svg", [0.7, 3.0], 300),
             "collider": {"shape": "box", "size": [0.8, 3.0], "trigger": True, "enabled": False},
             "children": [wax_tip, hand("Wax_Hand")],
             "behaviours": [drag("WaxTool_Bool", {}, "Wax_Hand", glide_to(SLOTS_03[1], FRONT_TEETH))]},
        ]}
    # Slot 2: the stain remover that polishes the wax away.
    sr_path = base + "/Tool_Polish/StainRemover_Drag_Obj"
    sr_tip = tip("RS_Stain_Remover_Bool_02", "StainRemover_Drag_Obj", [0, 1.35], ("Polish_Dust", "#FFFFFF"))
    fix_particles(sr_path, sr_tip)
    polish = {
        "name": "Tool_Polish", "position": [0.55, -5],
        "children": [{
            "name": "StainRemover_Drag_Obj",
            "collider": {"shape": "box", "size": [0.9, 3.0], "trigger": True, "enabled": False},
            "children": [
                {"name": "Polisher", "sprite": sprite("squirrel/polisher.svg", [0.9, 3.0], 300),
                 "animator": animator([state("RS_StainRemover_Working", 0.2, [
                     track("rotation", [(0, [0, 0, -3]), (0.1, [0, 0, 3]), (0.2, [0, 0, -3])])])], enabled=False)},
                sr_tip, hand("Polish_Hand")],
            "behaviours": [drag("Stain_Remover_Bool", {
                "StainRemover_HintObject": ["Mouth_Open/Tooth_U4/White Teeth Right",
                                            "Mouth_Open/Tooth_U3/White Teeth Left"],
                "Stain_Remover_SortOrder_Array": [sr_path + "/Polisher"],
                "StainRemover_Animator": sr_path + "/Polisher"}, "Polish_Hand", glide_to(SLOTS_03[2], FRONT_TEETH))]}]}
    return {"name": "Tool_Holder_03", "active": False, "children": [paste, wax, polish]}


def holders():
    empty = {"name": "Tool_Holder_02", "children": [
        {"name": "Tray_02", "position": [-0.7, -1.35], "sprite": sprite("pinguin/tool_holder.svg", [4.7, 1.5], 48)}]}
    # Tool groups this room has no tool for: their fades have nothing to colour.
    unused = [{"name": n} for n in ["No_Mouth_Freshener", "No_Teeth_Breaker", "No_Laser"]]
    return {"name": HOLDERS, "position": [5.7, -3.3], "children": [empty, holder_01(), holder_03()] + unused}


def second_table():
    """The second table brings the third holder's tray, and takes it away when it sinks."""
    at = (5.2, 0)
    tray_world = (HOLDERS_AT[0] - 0.7, HOLDERS_AT[1] - 1.35)
    tray = {"name": "Tray_03", "position": [round(tray_world[0] - at[0], 3), round(tray_world[1] + 4.661, 3)],
            "sprite": sprite("pinguin/tool_holder.svg", [4.7, 1.5], 48)}
    return {"name": "Table_02_Root", "position": list(at), "children": [
        {"name": "Table_02", "position": [16, -3.6], "sprite": sprite("pinguin/table.svg", [5.6, 1.1], 3),
         "children": [tray]}]}


# ---------------------------------------------------------------- water, indications, bars, sounds

def water(pinguin):
    first = copy.deepcopy(find(pinguin["objects"], "Water_Tools"))
    second = rename(copy.deepcopy(first), {
        "Water_Tools": "Water_Tools_02", "WaterShower": "WaterShower_02", "WaterSucker": "WaterSucker_02",
        "Water_Shower_Particles": "Water_Shower_02_Particles", "Water_Sucker_Particles": "Water_Sucker_02_Particles"})
    for o, op in [("WaterShower_02", "Water_Shower_Button_Func_02"), ("WaterSucker_02", "Water_Sucker_Button_Func_02")]:
        find([second], o)["button"]["operation"] = op
    return [first, second]


def indication(name, position, flip=False):
    return {"name": name, "active": False, "position": position, "scale": [-1 if flip else 1, 1],
            "behaviours": [{"type": "IndicationScript",
                            "fields": {"Hand_01": "Indications/%s/Hand_01" % name,
                                       "Hand_02": "Indications/%s/Hand_02" % name, "duration": 0.35}}],
            "children": [{"name": "Hand_01", "sprite": sprite("shared/hand_01.svg", [1.5, 1.5], 650)},
                         {"name": "Hand_02", "active": False,
                          "sprite": sprite("shared/hand_02.svg", [1.5, 1.5], 650)}]}


def indications(pinguin):
    src = find(pinguin["objects"], "Indications")
    lamp = copy.deepcopy(find([src], "Indication_Lamp"))
    return {"name": "Indications", "children": [
        lamp,
        indication("Indication_Water_Shower", [-2.9, -1.6]),
        indication("Indication_Water_Sucker", [2.9, -1.6], True),
        indication("Indication_Water_Shower_02", [-2.9, -1.6]),
        indication("Indication_Water_Sucker_02", [2.9, -1.6], True),
        indication("Grinder_Stick_Button_Indication", [4.6, -3.2], True),
        indication("Cotton_Cleaner_Button_Indication", [7.3, -3.0], True),
        indication("Indication_Tooth_Paste", [4.8, -3.0], True),
    ]}


def bar(name, fill, colour, icon):
    return {"name": name, "active": False, "position": [0, 455],
            "behaviours": [{"type": "Fading_Script", "fields": {"Fading_Items_Array": [
                "Canvas/%s/Frame" % name, "Canvas/%s/%s" % (name, fill), "Canvas/%s/Icon" % name]}}],
            "children": [
                {"name": "Frame", "image": {"image": "shared/bar_frame.svg", "size": [560, 100],
                                            "color": "#FFFFFF00", "raycast": False}},
                {"name": fill, "position": [40, 0],
                 "image": {"image": "shared/bar_fill.svg", "size": [440, 54], "color": colour + "00", "fill": 0,
                           "fill_method": "horizontal", "raycast": False}},
                {"name": "Icon", "position": [-230, 0],
                 "image": {"image": icon, "size": [60, 90], "color": "#FFFFFF00", "raycast": False}}]}


BARS = [("Bar_Grinder_Stick", "FillBar_Grinder_Stick", "#FFB52E", "squirrel/grinder_stick_gel.svg"),
        ("Bar_RS_Stain_Remover", "FillBar_RS_Stain_Remover", "#4CC46A", "pinguin/stain_remover.svg"),
        ("Bar_Cotton_Cleaner", "FillBar_Cotton_Cleaner", "#7BC8FF", "squirrel/cotton_cleaner.svg"),
        ("Bar_Tooth_Brush", "FillBar_Tooth_Brush", "#B58CFF", "squirrel/paste_brush.svg"),
        ("Bar_WaxTool", "FillBar_WaxTool", "#F2C14E", "squirrel/wax_tool.svg"),
        ("Bar_RS_Stain_Remover_02", "FillBar_RS_Stain_Remover_02", "#3FD0C9", "squirrel/polisher.svg")]


def canvas(pinguin):
    src = find(pinguin["objects"], "Canvas")
    keep = {c.get("name"): c for c in src["children"] if c.get("name")}
    gauge2 = rename(copy.deepcopy(keep["Sucker_Gauge"]), {"Sucker_Gauge": "Sucker_Gauge_02",
                                                           "Sucker_Inside_Water": "Sucker_02_Inside_Water"})
    children = [bar(*b) for b in BARS] + [copy.deepcopy(keep["Sucker_Gauge"]), gauge2,
                                          copy.deepcopy(keep["Home_Button"]),
                                          copy.deepcopy(keep["InGame_Ads_Loading"])]
    children += [copy.deepcopy(c) for c in src["children"] if c.get("prefab")]
    return {"name": "Canvas", "canvas": copy.deepcopy(src["canvas"]), "children": children}


def snd(name, clip, caption=None):
    s = {"clip": clip}
    if caption:
        s["caption"] = caption
    return {"name": name, "sound": s}


# The squirrel's own sounds and voice-overs (the shared ones come from the penguin's room).
SQUIRREL_SOUNDS = [
    ("Grinder_Jell_Stick_Tool_Sound", "squirrel_gel_stick.wav", None),
    ("Cotton_Cleaner_Tool_Sound", "squirrel_cotton.wav", None),
    ("WaxTool_Sound", "squirrel_wax.wav", None),
    ("StoneTool_Sound", "squirrel_stone.wav", None),
    ("TeethBreaker_Sound", "squirrel_breaker.wav", None),
    ("MouthFreshner_Sound", "squirrel_freshener.wav", None),
    ("Tap_to_Open_Bottle_VoiceOver", "vo_squirrel_open_bottle.wav", "Tap the gel bottle to open it!"),
    ("Grinder_Jell_Stick_VoiceOver", "vo_squirrel_grinder_stick.wav", "Put the gel on the yellow teeth!"),
    ("Tap_to_Apply_Liquid_VoiceOver", "vo_squirrel_apply_liquid.wav", "Tap the bottle to wet the cotton!"),
    ("Cotton_Cleaner_VoiceOver", "vo_squirrel_cotton.wav", "Rub the teeth white with the cotton!"),
    ("Tap_to_Open_Tube_VoiceOver", "vo_squirrel_open_tube.wav", "Tap the tube to open the paste!"),
    ("WaxTool_VoiceOver", "vo_squirrel_wax.wav", "Put the wax on the front teeth!"),
    ("StainRemover_To_Remove_Wax_VoiceOver", "vo_squirrel_remove_wax.wav", "Polish the wax away!"),
    ("MouthFreshner_VoiceOver", "vo_squirrel_freshener.wav", "Spray the mouth fresh!"),
    ("TeethBreaker_VoiceOver", "vo_squirrel_breaker.wav", "Tap the tooth gently!"),
    ("StoneTool_VoiceOver", "vo_squirrel_stone.wav", "Grind the tooth smooth!"),
]
# Voice-overs of the shared tools, in the squirrel's words.
SAID_OTHERWISE = {
    "StainRemover_VoiceOver": ("vo_squirrel_stains.wav", "Spray the yellow stains away!"),
    "ToothBrush_VoiceOver": ("vo_squirrel_paste.wav", "Fill the cracked front teeth with the paste!"),
}
NOT_HERE = [
    "MouthWash_VoiceOver", "Tweezer_VoiceOver", "Lid_Open_Sound", "Garara_Sound", "MouthWash_Pouring_Sound"
]


def sounds(pinguin):
    src = find(pinguin["objects"], "Sounds")
    out = []
    for s in src["children"]:
        if s["name"] in NOT_HERE:
            continue
        s = copy.deepcopy(s)
        if s["name"] in SAID_OTHERWISE:
            clip, words = SAID_OTHERWISE[s["name"]]
            s["sound"] = {"clip": clip, "caption": words}
        out.append(s)
    out += [snd(*s) for s in SQUIRREL_SOUNDS]
    return {"name": "Sounds", "children": out}


# ---------------------------------------------------------------- the controller

def controller(sound_names):
    H1 = HOLDERS + "/Tool_Holder_01"
    H3 = HOLDERS + "/Tool_Holder_03"
    other_teeth = [n for n, _, _ in TEETH if n not in FRONT]
    f = {
        "Exit_Panel": "Canvas/Exit_Panel", "Home_Panel": "Canvas/Home_Panel",
        "BlackImage_FadeIn": "Canvas/BlackImage_FadeIn", "Black_Bg_01": "Black_Bg_01", "Black_Bg_02": "Black_Bg_02",
        "InGame_Ads_Loading": "Canvas/InGame_Ads_Loading",
        "Squirrel_Front_Pose_Holder": "Squirrel_Front_Pose_Holder",
        "Squirrel_Front_Pose_Animator": "Squirrel_Front_Pose_Holder",
        "Squirrel_Open_Mouth_Pose_Holder": "Squirrel_Open_Mouth_Pose_Holder",
        "Squirrel_After_Teatment_Holder": "Squirrel_After_Teatment_Holder",
        "Squirrel_After_Teatment_Animator": "Squirrel_After_Teatment_Holder",
        "Squirrel_Side_Pose_Holder": "Squirrel_Side_Pose_Holder",
        "Squirrel_Side_Pose_Animator": "Squirrel_Side_Pose_Holder",
        "Front_Pose_To_Fade": ["Squirrel_Front_Pose_Holder", "Squirrel_Eyes"],
        "MouthOpen_Pose_To_Fade": ["Squirrel_Open_Mouth_Pose_Holder"],
        "Squirrel_After_Teatment_To_Fade": ["Squirrel_After_Teatment_Holder"],
        "Side_Pose_Dancing_To_Fade": ["Squirrel_Side_Pose_Holder"],
        "Mouth_Open": "Mouth_Open", "Throat_Particles": "Throat_Particles",
        "Chair_Seat": "Chair_Seat", "Chair_Stand": "Chair_Stand",
        "Table": "Table", "Table_02": "Table_02",
        "Tool_Holder_01": "Tool_Holder_01", "Tool_Holder_02": "Tool_Holder_02", "Tool_Holder_03": "Tool_Holder_03",
        "Tool_Holder_01_Array": [H1 + "/Tool_Grinder", H1 + "/Tool_RS", H1 + "/Tool_Cotton"],
        "Tool_Holder_03_Array": [H3 + "/Tool_Paste", H3 + "/Tool_Wax", H3 + "/Tool_Polish"],
        "Lamp_Holder": "Lamp_Holder", "Lamp_Rotating": "Lamp_Rotating", "Lamp_Pointer": "Lamp_Pointer",
        "Lamp_Light": "Lamp_Light", "Lamp_Button": "Lamp_Rotating", "Indication_Lamp": "Indication_Lamp",
        "Grinder_Stick_Button": "Gel_Bottle", "Grinder_Stick_Button_Indication": "Grinder_Stick_Button_Indication",
        "GrinderStick_Animator": "Gel_Dip", "GrinderStick_Animation_Wali": "GrinderStick_Animation_Wali",
        "GrinderStick_Drag_Obj": "GrinderStick_Drag_Obj",
        "Yellow_Teeths_GrinderWaly_Array": ["Mouth_Open/%s/%s" % (n, l) for n in other_teeth
                                            for l in ("Yellow", "Gel")],
        "Yellow_Teeths_Disapperaing_Array": teeth_paths("Yellow Teeth Disappearing"),
        "Cotton_Cleaner_Button": "Cotton_Bottle", "Cotton_Cleaner_Button_Indication": "Cotton_Cleaner_Button_Indication",
        "Cotton_Cleaner_Animator": "Cotton_Bottle", "Cotton_Cleaner_Drag_Obj": "Cotton_Cleaner_Drag_Obj",
        "WaterShower": "WaterShower", "WaterSucker": "WaterSucker", "Water_Shower_Button": "WaterShower",
        "Water_Sucker_Button": "WaterSucker", "Water_Shower_Particles": "Water_Shower_Particles",
        "Water_Sucker_Particles": "Water_Sucker_Particles", "Sucker_Inside_Water": "Sucker_Inside_Water",
        "WaterShower_WaterLayer_01": "WaterShower_WaterLayer_01", "WaterShower_WaterLayer_02": "WaterShower_WaterLayer_02",
        "Indication_Water_Shower": "Indication_Water_Shower", "Indication_Water_Sucker": "Indication_Water_Sucker",
        "WaterShower_02": "WaterShower_02", "WaterSucker_02": "WaterSucker_02",
        "Water_Shower_02_Button": "WaterShower_02", "Water_Sucker_02_Button": "WaterSucker_02",
        "Water_Shower_02_Particles": "Water_Shower_02_Particles", "Water_Sucker_02_Particles": "Water_Sucker_02_Particles",
        "Sucker_02_Inside_Water": "Sucker_02_Inside_Water",
        "WaterShower_02_WaterLayer_01": "WaterShower_02_WaterLayer_01",
        "WaterShower_02_WaterLayer_02": "WaterShower_02_WaterLayer_02",
        "Indication_Water_Shower_02": "Indication_Water_Shower_02",
        "Indication_Water_Sucker_02": "Indication_Water_Sucker_02",
        "ToothBrush_Drag_Obj": "ToothBrush_Drag_Obj", "ToothBrush_Animator": H3 + "/Tool_Paste",
        "ToothBrush_Button": "Paste_Tube", "Indication_Tooth_Paste": "Indication_Tooth_Paste",
        "WaxTool_Drag_Obj": "WaxTool_Drag_Obj", "WaxTool_Initial_Animator": "Wax_Warmer",
        "Waxed_Teeth_01": "Waxed_Teeth_01", "Waxed_Teeth_02": "Waxed_Teeth_02",
        "Waxed_Teeth_03": "Waxed_Teeth_03", "Waxed_Teeth_04": "Waxed_Teeth_04",
        "StainRemover_Drag_Obj": "StainRemover_Drag_Obj",
        "Yellow_Teeth_To_Fade": ["Mouth_Open/Tooth_U3/Cavity", "Mouth_Open/Tooth_U4/Cavity"],
        "White_Teeth_To_Fade": ["White Teeth Right", "White Teeth Left"] + teeth_paths("White"),
        "Bar_Grinder_Stick": "Canvas/Bar_Grinder_Stick", "Bar_RS_Stain_Remover": "Canvas/Bar_RS_Stain_Remover",
        "Bar_Cotton_Cleaner": "Canvas/Bar_Cotton_Cleaner", "Bar_Mouth_Freshner": "Canvas/Bar_Cotton_Cleaner",
        "Bar_Tooth_Brush": "Canvas/Bar_Tooth_Brush", "Bar_WaxTool": "Canvas/Bar_WaxTool",
        "Bar_RS_Stain_Remover_02": "Canvas/Bar_RS_Stain_Remover_02",
        "FillBar_Grinder_Stick": "FillBar_Grinder_Stick", "FillBar_RS_Stain_Remover": "FillBar_RS_Stain_Remover",
        "FillBar_Cotton_Cleaner": "FillBar_Cotton_Cleaner", "FillBar_Mouth_Freshner": "FillBar_Cotton_Cleaner",
        "FillBar_Tooth_Brush": "FillBar_Tooth_Brush", "FillBar_WaxTool": "FillBar_WaxTool",
        "FillBar_RS_Stain_Remover_02": "FillBar_RS_Stain_Remover_02",
        # The tools' fade groups hold the tools in the holders, not the bars' icons: a group faded after
        # its bar has faded out would bring the icon back.
        "PS_Tool_To_Fade": ["Gel_Bottle", "GrinderStick_Animation_Wali", "GrinderStick_Drag_Obj"],
        "RS_StainRemover_To_Fade": [H1 + "/Tool_RS/RS_StainRemover_Drag/Spray_Holder/Spray"],
        "CottonCleaner_To_Fade": ["Cotton_Bottle", "Cotton_Cleaner_Drag_Obj"],
        "MouthFreshner_To_Fade": ["No_Mouth_Freshener"],
        "TeethBreaker_To_Fade": ["No_Teeth_Breaker"],
        "ToothBrush_To_Fade": ["ToothBrush_Drag_Obj", "Paste_Tube"],
        "Laser_To_Fade": ["No_Laser"],
        "WaxTool_To_Fade": ["WaxTool_Drag_Obj", "Wax_Warmer"],
        "StainRemover_To_Fade": [H3 + "/Tool_Polish/StainRemover_Drag_Obj/Polisher"],
        "Task_Completion_Particles": ["Task_Star_%d" % i for i in range(1, 9)],
        "Scene_Completion_Particles": ["Confetti_Left", "Confetti_Right"],
        "Wao_VoiceOver_Sounds_Array": ["Wao_01", "Wao_02", "Wao_03", "Wao_04"],
        "Crow_Parent_Image": "Crow_Parent_Image", "Crow_Child_Image": "Crow_Child_Image",
    }
    for name in sound_names:
        if name not in ("Wao_01", "Wao_02", "Wao_03", "Wao_04", "Praise_05", "Praise_06", "Praise_07"):
            f[name] = name
    return {"name": "GamePlay_Controller", "behaviours": [{"type": "GamePlay_Squirrel", "fields": f}]}


def build():
    with open(os.path.join(ROOT, SOURCE)) as fh:
        pinguin = json.load(fh)
    objs = pinguin["objects"]
    snds = sounds(pinguin)
    room = {
        "comment": COMMENT,
        "controller": "GamePlay_Controller",
        "objects": [
            copy.deepcopy(find(objs, "Main Camera")),
            copy.deepcopy(find(objs, "Clinic_Room")),
            copy.deepcopy(find(objs, "Crow_Parent_Image")),
            copy.deepcopy(find(objs, "Black_Bg_01")),
            copy.deepcopy(find(objs, "Black_Bg_02")),
            table(pinguin),
            second_table(),
            mouth(pinguin),
            copy.deepcopy(find(objs, "Lamp_Root")),
        ] + water(pinguin) + [
            holders(),
            indications(pinguin),
            copy.deepcopy(find(objs, "Effects")),
            snds,
            canvas(pinguin),
            controller([s["name"] for s in snds["children"]]),
        ],
    }
    return room


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    text = scene_format.render(build())
    path = os.path.join(ROOT, TARGET)
    if args.check:
        with open(path) as fh:
            if fh.read() != text:
                print("%s is not what tools/scenes/squirrel_room.py writes" % TARGET, file=sys.stderr)
                return 1
        return 0
    scene_format.write(path, text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
