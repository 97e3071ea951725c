"""Small builders the room generators share: animation keys, tracks and states, a sprite, and a lookup
of an object by name in a tree of scene objects."""


def key(t, v):
    return {"t": t, "v": v}


def track(prop, keys, path=""):
    return {"path": path, "property": prop, "keys": keys}


def state(name, length, tracks, loop=True):
    return {"name": name, "loop": loop, "length": length, "tracks": tracks}


def sprite(image, size, order, color=None):
    s = {"image": image, "size": size, "order": order}
    if color:
        s["color"] = color
    return s


def find(objects, name):
    """The first object named `name`, depth first, or None."""
    for o in objects:
        if o.get("name") == name:
            return o
        found = find(o.get("children", []), name)
        if found:
            return found
    return None
