#!/usr/bin/env python3
"""Writes the sample game's classes, class pictures, animations, behaviour graph and level entities into game/,
naming every file with the answer-file tool. Usage: tools/sample_game.py REPO_ROOT path/to/answerfile"""
import json, os, struct, subprocess, sys, zlib

ROOT = sys.argv[1]          # the repository
TOOL = sys.argv[2]          # the answerfile executable
GAME = os.path.join(ROOT, "game")
ASSETS = os.path.join(GAME, "assets")
AUTHOR, GAME_ID = 48213, 5318807

def answer(controller, action, ident):
    out = subprocess.run([TOOL, "--root", GAME, controller, action, str(ident)], check=True,
                         capture_output=True, text=True).stdout.split("\n")
    return os.path.join(GAME, out[1])

def image_name(class_id):
    out = subprocess.run([TOOL, "--class-image", str(AUTHOR), str(GAME_ID), str(class_id)], check=True,
                         capture_output=True, text=True).stdout.split("\n")
    return os.path.join(GAME, out[1])

def png(width, height, pixel):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))

def write(path, data):
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)

def dump(value):
    return json.dumps(value, indent=1) + "\n"

# Class pictures: a critter in two frames side by side, its child the hero, the ground, the sky.
def critter(frame_shift):
    def pixel(x, y):
        fx = x % 32
        body = (fx - 16) ** 2 + (y - 18) ** 2 < 110
        eye = (fx - 20 - (x // 32) * frame_shift) ** 2 + (y - 14) ** 2 < 6
        if eye: return (20, 20, 30, 255)
        if body: return (230, 140, 40, 255)
        return (0, 0, 0, 0)
    return pixel

def hero(x, y):
    if 8 <= x < 24 and 4 <= y < 30:
        return (60, 110, 220, 255) if y > 10 else (250, 210, 170, 255)
    return (0, 0, 0, 0)

def ground(x, y):
    return (90, 170, 70, 255) if y < 6 else (120, 85, 50, 255)

def cloud(x, y):
    return (255, 255, 255, 200) if (x - 32) ** 2 / 4 + (y - 16) ** 2 < 120 else (0, 0, 0, 0)

write(image_name(3101), png(64, 32, critter(2)))
write(image_name(3102), png(32, 32, hero))
write(image_name(3103), png(32, 32, ground))
write(image_name(3104), png(64, 32, cloud))

# The game record's classes.
classes = [
    {"id": 3101, "name": "Critter", "collides": True, "solid": True, "moves": True, "gravity": True,
     "physics_rot": False, "friction": 0.5, "forward": "right", "collider": "circle", "collisionFilter": 15,
     "restitution": 0.2, "density": 1, "bg": False, "ui": False, "rows": 1, "cols": 2, "persistence": "none",
     "layer": 2, "assets_count": 1, "version": 1, "replication_policy": 0, "sprite_version": 1,
     "behaviors_count": 1, "parent": 0},
    {"id": 3102, "name": "Hero", "collides": True, "solid": True, "moves": True, "gravity": True,
     "physics_rot": False, "friction": 0.5, "forward": "right", "collider": "rectangle", "collisionFilter": 15,
     "restitution": 0, "density": 1, "bg": False, "ui": False, "rows": 1, "cols": 1, "persistence": "none",
     "layer": 3, "assets_count": 0, "version": 1, "replication_policy": 0, "sprite_version": 1,
     "behaviors_count": 0, "parent": 3101},
    {"id": 3103, "name": "Ground", "collides": True, "solid": True, "moves": False, "gravity": False,
     "physics_rot": False, "friction": 0.8, "forward": "right", "collider": "rectangle", "collisionFilter": 15,
     "restitution": 0, "density": 1, "bg": False, "ui": False, "rows": 1, "cols": 1, "persistence": "none",
     "layer": 1, "assets_count": 0, "version": 1, "replication_policy": 0, "sprite_version": 1,
     "behaviors_count": 0, "parent": 0},
    {"id": 3104, "name": "Cloud", "collides": False, "solid": False, "moves": False, "gravity": False,
     "physics_rot": False, "friction": 0, "forward": "right", "collider": None, "collisionFilter": 0,
     "restitution": 0, "density": 1, "bg": True, "ui": False, "rows": 1, "cols": 2, "persistence": "none",
     "layer": 0, "assets_count": 0, "version": 1, "replication_policy": 0, "sprite_version": 1,
     "behaviors_count": 0, "parent": 0},
]
game_file = os.path.join(ASSETS, "875fd6da5c769bbfd827ead317fed7a5.json")
record = json.load(open(game_file))
record["game"]["entity_classes"] = classes
write(game_file, dump(record))

# The critter's two-frame animation.
write(answer("asset_image", "animations_for_entity_class", 3101),
      dump({"animations": [{"name": "blink", "delay": 8, "offsets": [{"x": 0, "y": 0}, {"x": 32, "y": 0}]}]}))

# The critter's graph: a collision trigger feeding a bundle whose input passes straight to its output.
bundle = "5a3c0c1e00b1a001"
ngi, ngo, hit = "5a3c0c1e00b1a002", "5a3c0c1e00b1a003", "5a3c0c1e00b1a004"
def block(ident, kind, name, x, y, group, ins, outs, **own):
    rec = {"inputCount": ins, "outputCount": outs, "name": name, "behaviorType": kind, "x": x, "y": y,
           "group": group, "id": ident, "notes": None, "n_o": 0}
    rec.update(own)
    return rec
graph = {"behavior": {"v": "2", "nodes": [
    block(hit, "logic.triggers.Collision", "Collision", 0, 0, "", 0, 1, targetClassId=0, targetEntityId=0,
          collisionFilter=15, collideWithEntity=False),
    block(bundle, "logic.NodeGroup", "Reactions", 180, 0, "", 1, 1, isMenuItem=False),
    block(ngi, "logic.NodeGroupInput", "Bundle Input", 0, 0, bundle, 0, 1, portId=bundle + "i0", tag="hit",
          dataType=2),
    block(ngo, "logic.NodeGroupOutput", "Bundle Output", 180, 0, bundle, 1, 0, portId=bundle + "o0",
          tag="done", dataType=2),
], "links": [
    {"input_id": bundle + "i0", "output_id": hit + "o0"},
    {"input_id": ngo + "i0", "output_id": ngi + "o0"},
]}}
write(answer("behavior", "for_entity_class", 3101), dump({"id": 7301, "version": 1, "data": graph}))

# First level: ground along the bottom, a critter, the hero and two clouds; the second level is empty.
def entity(ident, cls, x, y, name):
    return {"entity": {"id": ident, "entity_class_id": cls, "game_id": GAME_ID, "level_id": 90211,
                       "grid_pos_x": x, "grid_pos_y": y, "name": name, "scale_x": 1, "scale_y": 1}}
entities = [entity(81000 + k, 3103, k, 8, "Ground %d" % (k + 1)) for k in range(16)]
entities += [entity(81100, 3101, 5, 6, "Critter 1"), entity(81101, 3102, 2, 7, "Hero"),
             entity(81200, 3104, 3, 1, "Cloud 1"), entity(81201, 3104, 10, 2, "Cloud 2")]
write(answer("entity", "for_level", 90211), dump(entities))
write(answer("entity", "for_level", 90212), dump([]))
