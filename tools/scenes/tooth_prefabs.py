#!/usr/bin/env python3
"""Writes the teeth of the penguin's treatment room, scenes/gameplay_pinguin.json, as prefab entries:
each tooth one line that names its kind and gives its name, position and scale.

A tooth is a clean drawing with its layers, one per thing to clean: "White" (dull, whitened by the
laser), "Yellow" (brushed), and on some teeth "Lining" and "Stain". Every layer carries its hint marker
("Hint") and its completion sparkle ("Sparkle"). This script finds the teeth still written out in full
under Mouth_Open and writes, bottom up:

  scenes/prefabs/tooth_hint.json, tooth_sparkle.json    a layer's hint marker and sparkle
  scenes/prefabs/tooth_white.json, tooth_yellow.json,   the layers, naming the two above
      tooth_lining.json, tooth_stain.json
  scenes/prefabs/tooth.json                             a tooth with White and Yellow
  scenes/prefabs/tooth_lined.json                       ... and Lining
  scenes/prefabs/tooth_stained.json                     ... and Lining and Stain

Each prefab is what most of its teeth hold. Written out, a layer binds its parts by path from the top
("Mouth_Open/Tooth_U2/White/Hint"); in a prefab by a path below itself ("./Hint"). Their tweens lose
their ids: an id is one per scene, and the teeth's tweens are played through their objects. A tooth
(or a layer, or a part) that differs from its prefab stays written out in the scene, with the parts
that do match as prefab entries, and is named on the way, so an edit made to one tooth survives.

Run it when the teeth have been written out again (say, after a merge that edited one of them), then
derive the panda's room and format:

    python3 tools/scenes/tooth_prefabs.py
    python3 tools/scenes/derive_panda.py
    python3 tools/scenes/format.py

Prefab files that would not change are not written; with no tooth written out it changes nothing.
"""

import collections
import copy
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import format as scene_format  # noqa: E402

ROOT = scene_format.ROOT
SCENE = "scenes/gameplay_pinguin.json"
MOUTH = "Mouth_Open"
PREFABS = "scenes/prefabs"

PARTS = {
    "Hint": ("tooth_hint.json", "A tooth layer's hint marker: it pulses while the layer is still to clean."),
    "Sparkle": ("tooth_sparkle.json", "The sparkle a tooth layer gives off when it is finished."),
}
LAYERS = {
    "White": ("tooth_white.json", "The dull coat the laser whitens; a finished tooth shines."),
    "Yellow": ("tooth_yellow.json", "The yellow coat the toothbrush cleans, foaming as it goes."),
    "Lining": ("tooth_lining.json", "The lining the stain remover sprays away."),
    "Stain": ("tooth_stain.json", "The stain inside the tooth that the tool tip picks out."),
}
TEETH = {
    ("White", "Yellow"): ("tooth.json", "A tooth to whiten and brush."),
    ("White", "Yellow", "Lining"): ("tooth_lined.json", "A tooth with a lining to spray away, to whiten and brush."),
    ("White", "Yellow", "Lining", "Stain"): (
        "tooth_stained.json", "A tooth with a stain to pick out and a lining to spray away, to whiten and brush."),
}
# What an instance gives beside its entry; the rest is the prefab's.
OWN_KEYS = ("name", "position", "scale")


class ToothError(Exception):
    pass


def relative_refs(value, base):
    """Behaviour field bindings below `base` (an object's path) written as "./..." below it."""
    if isinstance(value, str):
        return "./" + value[len(base) + 1:] if value.startswith(base + "/") else value
    if isinstance(value, list):
        return [relative_refs(v, base) for v in value]
    return value


def as_prefab(obj, path):
    """An object written out at `path`, as a prefab holds it: bindings below itself, tweens without ids."""
    obj = copy.deepcopy(obj)
    for b in obj.get("behaviours", []):
        if "fields" in b:
            b["fields"] = {k: relative_refs(v, path) for k, v in b["fields"].items()}
    for t in obj.get("tweens", []):
        t.pop("id", None)
    if "children" in obj:
        obj["children"] = [as_prefab(c, path + "/" + c["name"]) for c in obj["children"]]
    return obj


def key(value):
    return json.dumps(value, sort_keys=True)


def most_common(forms):
    """The form most of them share (the first seen of those tied)."""
    counts = collections.Counter(key(f) for f in forms)
    best = max(counts.values())
    return next(f for f in forms if counts[key(f)] == best)


def is_written_out_tooth(obj):
    layers = [c.get("name") for c in obj.get("children", [])]
    return "prefab" not in obj and obj.get("name", "").startswith("Tooth") and tuple(layers) in TEETH


def with_comment(comment, obj):
    out = {"comment": comment}
    out.update((k, copy.deepcopy(v)) for k, v in obj.items() if k != "comment")
    return out


def in_scene(obj):
    """A tooth (or a part of one) that stays written out in the scene: its entries name the prefabs
    from the scene file's folder."""
    obj = copy.deepcopy(obj)
    if "prefab" in obj:
        obj["prefab"] = "prefabs/" + obj["prefab"]
    obj["children"] = [in_scene(c) for c in obj.get("children", [])] if "children" in obj else None
    if obj["children"] is None:
        del obj["children"]
    return obj


def read_prefab(name):
    """A prefab file as the teeth are compared with it (without its comment)."""
    path = os.path.join(ROOT, PREFABS, name)
    try:
        with open(path, encoding="utf-8") as f:
            prefab = json.load(f)
    except (OSError, json.JSONDecodeError) as e:
        raise ToothError(f"{PREFABS}/{name}: {e}")
    prefab.pop("comment", None)
    return prefab


def extract(scene, notes):
    """Replaces the written-out teeth of `scene` by prefab entries; returns the prefab files to write
    and how many teeth were written out (0: nothing to do)."""
    mouths = [o for o in scene.get("objects", []) if o.get("name") == MOUTH]
    if len(mouths) != 1:
        raise ToothError(f"{SCENE}: expected one object \"{MOUTH}\", found {len(mouths)}")
    teeth = [t for t in mouths[0].get("children", []) if is_written_out_tooth(t)]
    if not teeth:
        return {}, 0
    # Once some teeth are entries, their prefabs stand as they are: the teeth written out are matched
    # against them, and the files are not written again.
    fixed = any("prefab" in c for c in mouths[0].get("children", []))
    # Every tooth as a prefab would hold it, with the path of each of its layers.
    forms = [(t, as_prefab(t, MOUTH + "/" + t["name"])) for t in teeth]
    files = {}

    def settle(kind, instances, prefab_name, comment, where):
        """The prefab of one kind from its instances; each instance becomes an entry or stays as it is."""
        if fixed:
            common = read_prefab(prefab_name)
        else:
            common = most_common([form for form, _ in instances])
            files[prefab_name] = with_comment(comment, common)
        for form, path in instances:
            if key(form) != key(common):
                notes.append(f"{path}: differs from {where}{prefab_name}; it stays written out")
        return common

    # The parts of every layer.
    layers = [(layer, f"{MOUTH}/{t['name']}/{layer['name']}") for t, form in forms for layer in form["children"]]
    for part, (prefab_name, comment) in PARTS.items():
        found = [(c, f"{path}/{c['name']}") for layer, path in layers for c in layer["children"] if c.get("name") == part]
        common = settle(part, found, prefab_name, comment, "prefabs/")
        for layer, _ in layers:
            layer["children"] = [{"prefab": prefab_name} if c.get("name") == part and key(c) == key(common) else c
                                 for c in layer["children"]]
    # The layers.
    entries = {}
    for name, (prefab_name, comment) in LAYERS.items():
        found = [(layer, path) for layer, path in layers if layer["name"] == name]
        if found:
            entries[name] = (prefab_name, key(settle(name, found, prefab_name, comment, "prefabs/")))
    for _, form in forms:
        form["children"] = [
            {"prefab": entries[c["name"]][0]} if key(c) == entries[c["name"]][1] else c for c in form["children"]]
    # The teeth.
    for kind, (prefab_name, comment) in TEETH.items():
        found = [(form, t) for t, form in forms if tuple(c.get("name") for c in t["children"]) == kind]
        if not found:
            continue
        bodies = [({k: v for k, v in form.items() if k not in OWN_KEYS}, f"{MOUTH}/{t['name']}") for form, t in found]
        if fixed:
            common = {k: v for k, v in read_prefab(prefab_name).items() if k != "name"}
        else:
            common = most_common([body for body, _ in bodies])
            files[prefab_name] = with_comment(comment, {"name": "Tooth", **common})
        for body, path in bodies:
            if key(body) != key(common):
                notes.append(f"{path}: differs from prefabs/{prefab_name}; it stays written out")
        for (form, t), (body, _) in zip(found, bodies):
            if key(body) == key(common):
                entry = {"prefab": "prefabs/" + prefab_name}
                entry.update((k, form[k]) for k in OWN_KEYS if k in form)
                form.clear()
                form.update(entry)
    # Each tooth in its place: an entry, or written out with the parts that match as entries.
    by_name = {t["name"]: form if "prefab" in form else in_scene(form) for t, form in forms}
    mouths[0]["children"] = [by_name.get(c.get("name"), c) if is_written_out_tooth(c) else c
                             for c in mouths[0]["children"]]
    return files, len(teeth)


def main(argv):
    if argv:
        print("usage: tooth_prefabs.py (no arguments; see the top of the file)", file=sys.stderr)
        return 2
    path = os.path.join(ROOT, SCENE)
    try:
        with open(path, encoding="utf-8") as f:
            scene = json.load(f)
    except (OSError, json.JSONDecodeError) as e:
        print(f"tooth_prefabs: {SCENE}: {e}", file=sys.stderr)
        return 2
    notes = []
    try:
        files, written_out = extract(scene, notes)
    except ToothError as e:
        print(f"tooth_prefabs: {e}", file=sys.stderr)
        return 2
    for note in notes:
        print(f"tooth_prefabs: note: {note}", file=sys.stderr)
    if not written_out:
        print(f"tooth_prefabs: no tooth of {SCENE} is written out; nothing to do")
        return 0
    for name, prefab in files.items():
        target = os.path.join(ROOT, PREFABS, name)
        text = scene_format.render(prefab)
        try:
            with open(target, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        except OSError:
            pass
        scene_format.write(target, text)
        print(f"tooth_prefabs: wrote {PREFABS}/{name}")
    scene_format.write(path, scene_format.render(scene))
    print(f"tooth_prefabs: wrote {SCENE}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
