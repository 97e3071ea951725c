#!/usr/bin/env python3
"""Writes the panda's treatment room, scenes/gameplay_panda.json, from the penguin's,
scenes/gameplay_pinguin.json.

The panda is treated exactly like the penguin: the same mouth and teeth, the same lamp, water tools,
tool holders, tools, bars, sounds, emitters and panels. What differs is the patient and the room:

  - the behaviours are the panda's own (GamePlay_Panda, Drag_Assembling_Panda,
    PS_Tip_Tool_Collider_Panda);
  - the three pose objects keep their names (the controller binds them by name) but show the panda's
    drawings and play the panda's animation states;
  - the penguin's pain bubble and flippers go; the panda gets its happy pose for the end,
    Pinguin_After_Teatment, which smiles, bounces and waves;
  - the room has its own look: a peach wall with bamboo pictures, a bamboo plant, a wooden floor.

Run it again after every change to the penguin's scene:

    python3 tools/scenes/derive_panda.py           # writes scenes/gameplay_panda.json
    python3 tools/scenes/derive_panda.py --check   # exit 1 if that file is not what it would write

Anything in the penguin's scene that still names the penguin after these rules stops the script with
a message naming the object and the field, so the panda never shows or says the penguin's things.
"""

import argparse
import copy
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import format as scene_format  # noqa: E402  (tools/scenes/format.py: the scene files' layout)
from scene_parts import key, state, track  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SOURCE = "scenes/gameplay_pinguin.json"
TARGET = "scenes/gameplay_panda.json"

COMMENT = ("The panda's treatment room: the table rolls in, the panda opens wide, the lamp swings in and "
           "the tools arrive in their holders; at the end the panda beams and waves, the room "
           "brightens and the panda walks out. Written by tools/scenes/derive_panda.py from the "
           "penguin's room: change that one and run the script again.")

BEHAVIOUR_TYPES = {
    "GamePlay_Pinguin": "GamePlay_Panda",
    "Drag_Assembling": "Drag_Assembling_Panda",
    "PS_Tip_Tool_Collider": "PS_Tip_Tool_Collider_Panda",
}

# The penguin's own props: gone from the panda's room, with their bindings.
PENGUIN_ONLY = ["Pinguin_Pain_Bubble", "Pinguin_Right_Arm_Demo", "Pinguin_Left_Arm_Demo",
                "Pinguin_Right_Arm_Original"]

# Object names that stay: the controller binds the poses by these names, and the eye blinking keeps
# its type name whoever blinks.
KEPT_NAMES = ["Pinguin_Front_Pose", "Pinguin_Open_Mouth_Pose", "Pinguin_Side_Pose",
              "Pinguin_After_Teatment", "Pinguin_Eye_Blinking"]

DRAWINGS = {
    "pinguin/penguin_front.svg": "panda/panda_front.svg",
    "pinguin/penguin_open_mouth.svg": "panda/panda_open_mouth.svg",
    "pinguin/penguin_side.svg": "panda/panda_side.svg",
    "pinguin/penguin_side_step.svg": "panda/panda_side_step.svg",
    "pinguin/penguin_eyes_01.svg": "panda/panda_eyes_01.svg",
    "pinguin/penguin_eyes_02.svg": "panda/panda_eyes_02.svg",
    "pinguin/penguin_eyes_03.svg": "panda/panda_eyes_03.svg",
    "pinguin/penguin_eyes_04.svg": "panda/panda_eyes_04.svg",
    "pinguin/clinic_room.svg": "panda/panda_room.svg",
}
# The penguin's drawings that have no place in the panda's room (besides those replaced above).
PENGUIN_DRAWINGS = re.compile(r"^pinguin/(penguin_|pain_bubble|clinic_room)")

ROOM = "Clinic_Room"
ROOM_BACKGROUND = "#FDE7D2"  # the panda's peach wall, behind everything


class DeriveError(Exception):
    pass


# ---------------------------------------------------------------- the panda's animation states

def front_states():
    """Seated, mouth closed: breathing while the table rolls in, then a stretch before opening wide."""
    return [
        state("Panda_Idle_Animation_GamePlay", 1.6, [
            track("scale", [key(0, [1, 1, 1]), key(0.8, [1.02, 0.98, 1]), key(1.6, [1, 1, 1])])]),
        state("Panda_OpenMouth_Animation_GamePlay", 0.75, [
            track("scale", [key(0, [1, 1, 1]), key(0.375, [0.97, 1.04, 1]), key(0.75, [1, 1, 1])]),
            track("rotation", [key(0, [0, 0, 0]), key(0.375, [0, 0, 2]), key(0.75, [0, 0, 0])])]),
    ]


def open_mouth_states():
    """Seated, mouth open: a slow sway while waiting, a quick wobble while gargling."""
    return [
        state("Panda_OpenMouth_Idle_Animation_GamePlay", 1.6, [
            track("rotation", [key(0, [0, 0, 0]), key(0.8, [0, 0, 1.5]), key(1.6, [0, 0, 0])])]),
        state("Panda_OpenMouth_Gararay_Animation_GamePlay", 0.4, [
            track("rotation", [key(0, [0, 0, -4]), key(0.2, [0, 0, 4]), key(0.4, [0, 0, -4])]),
            track("scale", [key(0, [1, 1, 1]), key(0.1, [1.03, 0.98, 1]), key(0.2, [1, 1, 1]),
                            key(0.3, [1.03, 0.98, 1]), key(0.4, [1, 1, 1])])]),
    ]


def side_states():
    """Walking out: the two side drawings step in turn while the body rocks a little. No position
    track: the walk out is a tween of the pose's x, which a position track would hold in place."""
    return [
        state("Panda_Walking_Animation", 0.5, [
            track("sprite", [{"t": 0, "sprite": "panda/panda_side.svg"},
                             {"t": 0.25, "sprite": "panda/panda_side_step.svg"}]),
            track("rotation", [key(0, [0, 0, -3]), key(0.25, [0, 0, 3]), key(0.5, [0, 0, -3])])]),
    ]


# The waving arm turns about its shoulder, which sits behind the body's right side.
WAVE_ARM_SHOULDER = [1.3, -0.45]
WAVE_ARM_REST = -28  # degrees: raised up and out beside the head


def happy_states():
    """After the treatment: a little bounce with a squash, and a wave of the raised arm."""
    r = WAVE_ARM_REST
    return [
        state("Panda_Happy_Animation", 0.8, [
            track("position", [key(0, [0, 0, 0]), key(0.4, [0, 0.35, 0]), key(0.8, [0, 0, 0])]),
            track("scale", [key(0, [1.04, 0.96, 1]), key(0.2, [0.98, 1.03, 1]), key(0.4, [1, 1, 1]),
                            key(0.8, [1.04, 0.96, 1])]),
            track("rotation", [key(0, [0, 0, r]), key(0.2, [0, 0, r - 18]), key(0.4, [0, 0, r]),
                               key(0.6, [0, 0, r - 18]), key(0.8, [0, 0, r])], path="Wave_Arm")]),
    ]


def after_treatment_pose(front):
    """The panda seated and happy, drawn like the front pose, hidden until the end."""
    sprite = front["sprite"]
    order = sprite.get("order", 0)
    return {
        "name": "Pinguin_After_Teatment",
        "comment": "the panda seated and happy after the treatment: it beams, bounces and waves",
        "active": False,
        "position": copy.deepcopy(front.get("position", [0, 0])),
        "sprite": {"image": "panda/panda_happy.svg", "size": copy.deepcopy(sprite["size"]),
                   "order": order},
        "animator": {"states": happy_states()},
        "children": [{
            "name": "Wave_Arm",
            "comment": "the shoulder the arm turns about; the arm is drawn upwards from it, behind the body",
            "position": WAVE_ARM_SHOULDER,
            "rotation": WAVE_ARM_REST,
            "children": [{
                "name": "Wave_Arm_Image",
                "position": [0, 0.8],
                "sprite": {"image": "panda/panda_happy_arm.svg", "size": [1.1, 2.0], "order": order - 1},
            }],
        }],
    }


# ---------------------------------------------------------------- walking the scene

def walk(objects, parent_path=""):
    """Every object with its path and the list that holds it, parents before children."""
    for obj in objects:
        if "name" not in obj:  # a prefab entry that keeps its prefab's name
            continue
        path = parent_path + "/" + obj["name"] if parent_path else obj["name"]
        yield obj, path, objects
        yield from walk(obj.get("children", []), path)


def find(scene, name):
    found = [(o, p, holder) for o, p, holder in walk(scene["objects"]) if o["name"] == name]
    if not found:
        raise DeriveError(f"{SOURCE}: no object \"{name}\"; the panda's room needs it")
    if len(found) > 1:
        raise DeriveError(f"{SOURCE}: {len(found)} objects are named \"{name}\": "
                          + ", ".join(p for _, p, _ in found))
    return found[0]


def ref(scene, obj, path):
    """How a behaviour field names an object: its name when that is unique, else its path."""
    same = sum(1 for o, _, _ in walk(scene["objects"]) if o["name"] == obj["name"])
    return obj["name"] if same == 1 else path


def names_object(value, name):
    return isinstance(value, str) and (value == name or value.endswith("/" + name))


def behaviours(scene):
    for obj, path, _ in walk(scene["objects"]):
        for b in obj.get("behaviours", []):
            yield obj, path, b


def strings(value, where):
    """Every string in a value (keys included), with where it is."""
    if isinstance(value, str):
        yield value, where
    elif isinstance(value, list):
        for i, v in enumerate(value):
            yield from strings(v, f"{where}[{i}]")
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k, f"{where}.{k}"
            if k != "children":
                yield from strings(v, f"{where}.{k}")


# ---------------------------------------------------------------- the rules

def replace_behaviour_types(scene):
    for _, _, b in behaviours(scene):
        b["type"] = BEHAVIOUR_TYPES.get(b["type"], b["type"])


def controller_fields(scene):
    found = [(p, b) for _, p, b in behaviours(scene) if b["type"] == "GamePlay_Panda"]
    if len(found) != 1:
        raise DeriveError(f"{SOURCE}: expected one GamePlay_Pinguin controller, found {len(found)}")
    return found[0][1].setdefault("fields", {})


def remove_penguin_only(scene):
    for name in PENGUIN_ONLY:
        obj, _, holder = find(scene, name)
        holder.remove(obj)
    # Their bindings: the controller's own fields, and any list that names them.
    fields = controller_fields(scene)
    for name in PENGUIN_ONLY:
        fields.pop(name, None)
    for _, path, b in behaviours(scene):
        for field, value in list(b.get("fields", {}).items()):
            if isinstance(value, list):
                b["fields"][field] = [v for v in value if not any(names_object(v, n) for n in PENGUIN_ONLY)]
            elif any(names_object(value, n) for n in PENGUIN_ONLY):
                raise DeriveError(f"{SOURCE}: object \"{path}\": behaviour {b['type']} field \"{field}\" "
                                  f"binds \"{value}\", which the panda's room does not have")


def replace_drawings(value):
    if isinstance(value, dict):
        for k, v in value.items():
            if k in ("image", "sprite") and isinstance(v, str):
                value[k] = DRAWINGS.get(v, v)
            else:
                replace_drawings(v)
    elif isinstance(value, list):
        for v in value:
            replace_drawings(v)


def replace_patient(scene):
    front, front_path, _ = find(scene, "Pinguin_Front_Pose")
    front["animator"] = {"states": front_states()}
    mouth, _, holder = find(scene, "Pinguin_Open_Mouth_Pose")
    mouth["animator"] = {"states": open_mouth_states()}
    side, _, _ = find(scene, "Pinguin_Side_Pose")
    side["animator"] = {"states": side_states()}
    replace_drawings(scene["objects"])

    holder.insert(holder.index(mouth) + 1, after_treatment_pose(front))
    fields = controller_fields(scene)
    fields["Pinguin_After_Teatment"] = "Pinguin_After_Teatment"

    # The front pose fades as one: the body and every drawing on it (the eye frames).
    fade = [ref(scene, front, front_path)]
    for obj, path, _ in walk(front.get("children", []), front_path):
        if "sprite" in obj:
            fade.append(ref(scene, obj, path))
    fields["Front_Pose_To_Fade"] = fade


def give_the_room_its_look(scene):
    room, _, _ = find(scene, ROOM)
    if room.get("sprite", {}).get("image") != "panda/panda_room.svg":
        raise DeriveError(f"{SOURCE}: object \"{ROOM}\" does not show pinguin/clinic_room.svg any more; "
                          "tell derive_panda.py which drawing the panda's room replaces")
    for obj, _, _ in walk(scene["objects"]):
        if "camera" in obj and "background" in obj["camera"]:
            obj["camera"]["background"] = ROOM_BACKGROUND


def word_penguin_to_panda(text):
    return re.sub(r"[Pp]enguin", lambda m: "Panda" if m.group(0)[0] == "P" else "panda", text)


def fix_comments(scene):
    """Developers' notes follow the patient; each one changed is listed so it can be read over."""
    scene["comment"] = COMMENT
    changed = []
    for obj, path, _ in walk(scene["objects"]):
        if "comment" in obj and re.search(r"penguin", obj["comment"], re.I):
            obj["comment"] = word_penguin_to_panda(obj["comment"])
            changed.append(path)
    return changed


def check_nothing_of_the_penguin_is_left(scene):
    kept = re.compile("|".join(KEPT_NAMES))
    problems = []
    for obj, path, _ in walk(scene["objects"]):
        for text, where in strings(obj, "object \"" + path + "\""):
            if PENGUIN_DRAWINGS.match(text):
                problems.append(f"{where}: the penguin's drawing \"{text}\"")
            elif re.search(r"pinguin|penguin", kept.sub("", text), re.I) and not text.startswith("pinguin/"):
                problems.append(f"{where}: \"{text}\"")
    if problems:
        raise DeriveError(f"{SOURCE}: the panda's room would still name the penguin; give derive_panda.py "
                          "a rule for each:\n  " + "\n  ".join(problems))


def derive(penguin):
    scene = copy.deepcopy(penguin)
    if not isinstance(scene, dict) or not isinstance(scene.get("objects"), list):
        raise DeriveError(f"{SOURCE}: expected an object with a list \"objects\"")
    replace_behaviour_types(scene)
    remove_penguin_only(scene)
    replace_patient(scene)
    give_the_room_its_look(scene)
    notes = fix_comments(scene)
    check_nothing_of_the_penguin_is_left(scene)
    ordered = {"comment": scene.pop("comment")}
    ordered.update(scene)
    return ordered, notes


def render(scene):
    return scene_format.render(scene)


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
        print(f"derive_panda: {SOURCE}: cannot read it: {e.strerror}", file=sys.stderr)
        return 2
    except json.JSONDecodeError as e:
        print(f"derive_panda: {SOURCE}: line {e.lineno}, column {e.colno}: {e.msg}", file=sys.stderr)
        return 2
    try:
        scene, notes = derive(penguin)
    except DeriveError as e:
        print(f"derive_panda: {e}", file=sys.stderr)
        return 2
    text = render(scene)

    if args.check:
        try:
            with open(target, encoding="utf-8") as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            print(f"derive_panda: {TARGET} is not up to date with {SOURCE}; run tools/scenes/derive_panda.py",
                  file=sys.stderr)
            return 1
        return 0

    for path in notes:
        print(f"derive_panda: note: the comment of \"{path}\" named the penguin; it now says panda",
              file=sys.stderr)
    scene_format.write(target, text)  # beside the target, renamed over it: a failure leaves the old file
    print(f"derive_panda: wrote {TARGET}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
