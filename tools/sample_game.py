#!/usr/bin/env python3
"""Writes the sample game's classes, class pictures, animations, behaviour graph and level entities into game/,
naming every file with the answer-file tool. Usage: tools/sample_game.py REPO_ROOT path/to/answerfile"""
import json, os, shutil, subprocess, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sample_art as art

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

def image_file(url):
    out = subprocess.run([TOOL, "--image", url], check=True, capture_output=True, text=True).stdout.split("\n")
    return os.path.join(GAME, out[1])

def sound_file(url):
    out = subprocess.run([TOOL, "--sound", url], check=True, capture_output=True, text=True).stdout.split("\n")
    return os.path.join(GAME, out[1])

def write(path, data):
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)

def dump(value):
    return json.dumps(value, indent=1) + "\n"

# Meadow's ball: half red, half white, so that its turning shows.
def ball(x, y):
    if (x - 15.5) ** 2 + (y - 15.5) ** 2 > 15.5 ** 2: return art.CLEAR
    return (210, 50, 40, 255) if y < 16 else (245, 245, 240, 255)

# Class pictures, the packaged splash and the default logo.
pictures = {3101: (64, 32, art.critter(2)), 3102: (32, 32, art.hero), 3103: (32, 32, art.ground),
            3104: (64, 32, art.cloud), 3105: (32, 32, art.player), 3106: (32, 32, art.crate(32)),
            3107: (64, 64, art.crate(64)), 3108: (64, 32, art.coin), 3109: (32, 32, art.rock),
            3110: (96, 64, art.hill), 3111: (32, 32, art.heart), 3112: (32, 32, art.door),
            3113: (32, 32, art.exit_sign), 3114: (32, 32, art.player), 3115: (32, 32, ball)}
for class_id, (width, height, pixel) in pictures.items():
    write(image_name(class_id), art.png(width, height, pixel))
write(image_file("splash"), art.png(160, 90, art.splash))
write(image_file("/assets/logos/default_logo.png"), art.png(320, 96, art.default_logo))
# The banner's lock icon, at the game's configured asset base.
ASSET_BASE = open(os.path.join(ASSETS, "config", "config.txt")).read().split("<assetURL>")[1].split("</assetURL>")[0]
write(image_file(ASSET_BASE + "/assets/icons/lock.png"), art.png(16, 16, art.lock))
# The achievement window's chime, "/assets/sound/achievement2.mp3" (synthesised once: two decaying sine notes, E6
# then A6, encoded with oggenc), is also the coin's: a built-in sound picked by name, whose SoundEffect block keeps
# its name and its place under the configured audio base; that packaged copy is named by the whole URL.
AUDIO_BASE = open(os.path.join(ASSETS, "config", "config.txt")).read().split("<audioAssetURL>")[1].split(
    "</audioAssetURL>")[0]
CHIME_NAME, CHIME_URL = "achievement2", "effects/achievement2.mp3"
shutil.copyfile(sound_file("/assets/sound/achievement2.mp3"), sound_file(AUDIO_BASE + CHIME_URL))


def write_achievement_art():
    """The icon of an achievement without one of its own."""
    write(image_file("/assets/icons/achievements/default_light.png"), art.png(64, 64, art.default_achievement_icon))


write_achievement_art()

# The game record's classes; a child may come before its parent (BigCrate before Crate).
def cls(ident, name, **own):
    record = {"id": ident, "name": name, "collides": True, "solid": True, "moves": False, "gravity": False,
              "physics_rot": False, "friction": 0.5, "forward": "right", "collider": "rectangle",
              "collisionFilter": 15, "restitution": 0, "density": 1, "bg": False, "ui": False, "rows": 1,
              "cols": 1, "persistence": "none", "layer": 2, "assets_count": 0, "version": 1,
              "replication_policy": 0, "sprite_version": 1, "behaviors_count": 0, "parent": 0}
    for key, value in own.items():
        assert key in record, key
        record[key] = value
    return record

falls = {"moves": True, "gravity": True}
# The ball's rolling friction is 30 (a thousandth of this), the ground's 0.0008: mixed, sqrt(30 × 0.0008) ≈ 0.15.
BALL_FRICTION = 30000
ghost = {"collides": False, "solid": False, "collider": None, "collisionFilter": 0, "friction": 0}
classes = [
    cls(3101, "Critter", **falls, collider="circle", restitution=0.2, assets_count=1, behaviors_count=1),
    cls(3102, "Hero", **falls, layer=3, parent=3101),
    cls(3103, "Ground", friction=0.8, layer=1),
    cls(3104, "Cloud", **ghost, bg=True, cols=2, layer=0),
    cls(3105, "Player", **falls, collider="player", layer=4, behaviors_count=1),
    cls(3107, "BigCrate", **falls, physics_rot=True, friction=0.6, rows=2, cols=2, parent=3106),
    cls(3106, "Crate", **falls, physics_rot=True, friction=0.6),
    cls(3108, "Coin", collider="circle", solid=False, assets_count=1, layer=3, behaviors_count=1),
    cls(3109, "Rock", **falls, collider="polygon", friction=0.9),
    cls(3110, "Hill", **ghost, bg=True, rows=2, cols=3, layer=0),
    cls(3111, "Heart", **ghost, ui=True, persistence="global", layer=5, behaviors_count=1),
    cls(3112, "Door", solid=False, layer=1),
    cls(3113, "Exit", solid=False, layer=1),
    # Cavern's player: the Player's graph with a camera that keeps to Cavern's width.
    cls(3114, "Cave Player", **falls, collider="player", layer=4, behaviors_count=1),
    # Meadow's ball rolls off the big crate; its rolling friction (a thousandth of its friction) brings it to rest.
    cls(3115, "Ball", **falls, collider="circle", physics_rot=True, friction=BALL_FRICTION, layer=3),
]
MEADOW, CAVERN = 90211, 90212
# The interface's colours and places (scripts/screenshots looks for them on the screen).
COUNT_COLOR, BAR_FILL, TIMES_COLOR = 0xFFD700, 0x3CB371, 0x7FFFD4
ALERT_BODY, ALERT_BUTTON = 0x202020, 0x2E8B57
TIMES_X, TIMES_Y = 176, 206
LEVEL_CELLS = 32  # Meadow's width: two screens
CAVERN_CELLS = 16  # Cavern's width: one screen
# Cavern's fountain sprays sparks: small colliding particles (so the emitter makes them bullets) flying at over
# 2,000 px/s, which bounce about inside Cavern's walls instead of passing through them. They are light (the
# emitter's push is a momentum, so a light spark flies fast on a small push) and so knock the crates and the player
# about only a little: a heavy one hurled a crate through the wall. Pale blue, no player takes them for coins.
SPARK, FOUNTAIN = 3120, 3121
classes += [cls(SPARK, "Spark", **falls, collider="circle", restitution=0.6, friction=0.2, density=0.1),
            cls(FOUNTAIN, "Fountain", **ghost, layer=1, behaviors_count=1)]
game_file = os.path.join(ASSETS, "875fd6da5c769bbfd827ead317fed7a5.json")
record = json.load(open(game_file))
record["game"]["entity_classes"] = classes
# Listed out of order: the world sorts its levels by ordinal and starts with Meadow.
record["game"]["levels"] = [
    {"id": CAVERN, "name": "Cavern", "ordinal": 2, "bg_color": 0x22282F, "game_id": GAME_ID},
    {"id": MEADOW, "name": "Meadow", "ordinal": 1, "bg_color": 0x87CEEB, "game_id": GAME_ID},
]
write(game_file, dump(record))

# The coin turns in two frames (offsets are cells of the atlas, not pixels).
write(answer("asset_image", "animations_for_entity_class", 3108),
      dump({"animations": [{"name": "spin", "delay": 6, "offsets": [{"x": 0, "y": 0}, {"x": 1, "y": 0}]}]}))

# The critter's two-frame animation.
write(answer("asset_image", "animations_for_entity_class", 3101),
      dump({"animations": [{"name": "blink", "delay": 8, "offsets": [{"x": 0, "y": 0}, {"x": 1, "y": 0}]}]}))

# The critter's graph: a collision trigger feeding a bundle whose input passes straight to its output; and, every
# frame, one Expression counting the frames (its output fed back to its A) and another turning the count into a
# sway of up to 12 degrees either way, which sets the critter's rotation.
bundle = "5a3c0c1e00b1a001"
ngi, ngo, hit = "5a3c0c1e00b1a002", "5a3c0c1e00b1a003", "5a3c0c1e00b1a004"
tick, counter, sway, turn = "5a3c0c1e00b1a005", "5a3c0c1e00b1a006", "5a3c0c1e00b1a007", "5a3c0c1e00b1a008"
# Rows are laid out 40 px apart below and drawn 2.5 times as far apart, so that drawn blocks (about 90 px high)
# stand clear of each other; the order of the rows, which orders triggers and links, stays the same.
def block(ident, kind, name, x, y, group, ins, outs, **own):
    rec = {"inputCount": ins, "outputCount": outs, "name": name, "behaviorType": kind, "x": x, "y": y * 5 // 2,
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
    block(tick, "logic.triggers.Always", "Always", 0, 80, "", 0, 1),
    block(counter, "logic.logic.Expression", "Expression", 180, 80, "", 3, 1, params=2, version=1,
          expression="A + 1"),
    block(sway, "logic.logic.Expression", "Expression", 360, 80, "", 3, 1, params=2, version=1,
          expression="Math.sin(A * 0.1) * 12"),
    block(turn, "logic.properties.Rotation", "Rotation", 540, 80, "", 2, 2),
], "links": [
    {"input_id": bundle + "i0", "output_id": hit + "o0"},
    {"input_id": ngo + "i0", "output_id": ngi + "o0"},
    {"input_id": counter + "i2", "output_id": tick + "o0"},
    {"input_id": counter + "i0", "output_id": counter + "o0"},
    {"input_id": sway + "i0", "output_id": counter + "o0"},
    {"input_id": sway + "i2", "output_id": tick + "o0"},
    {"input_id": turn + "i0", "output_id": sway + "o0"},
]}}
write(answer("behavior", "for_entity_class", 3101), dump({"id": 7301, "version": 1, "data": graph}))

# The player's graph: holding Right (key code 39) or Left (37) sets its velocity across to +WALK or -WALK in every
# frame (a Number block each, 27.3 px/s per unit) and Right counts the frames walked in its "walked" value; pressing
# S (key code 83) keeps the count as the best walk in the game's local store when it beats the best so far (a Filter
# against the best, which the store's read gives as the player appears and every save sends on); pressing I (key
# code 73) lays the colour negative over the whole level. Up or Space jumps only from the ground: the key casts a
# short ray straight down from the player's middle, and only a hit (something under its feet) lifts it. A one-second
# Timer counts the seconds in the level into a Number block that fills the time bar (a Bar out of 60) and that a
# second Number block keeps for reading. The first touch of the door (a Number counting touches and a Filter
# letting only the first through) sends the level's seconds to the heart as "lap"; the first touch of the exit
# sends them as "done" (read from a third Number block) and opens the Alert, whose button runs Exit. R (key code 82) sets the
# "coins" Global back to 0 (a Number of 0 into its "set") and starts the game over (RestartGame: Meadow, its coins
# in their places, the persistent heart made anew).
WALK = 3.5
GROUND_RAY = 22  # half the player's height and a little: reaches the floor only when standing on it
right, speed = "5a3c0c1e00b1a101", "5a3c0c1e00b1a102"
invert_key, invert = "5a3c0c1e00b1a103", "5a3c0c1e00b1a104"
count, save_key, walked, start, saved = ("5a3c0c1e00b1a105", "5a3c0c1e00b1a106", "5a3c0c1e00b1a107",
                                         "5a3c0c1e00b1a108", "5a3c0c1e00b1a109")
better = "5a3c0c1e00b1a10a"
jump_up, jump_space, jump = "5a3c0c1e00b1a10b", "5a3c0c1e00b1a10c", "5a3c0c1e00b1a10d"
lift = "5a3c0c1e00b1a116"
left, walk_right, walk_left, ground_ray = ("5a3c0c1e00b1a117", "5a3c0c1e00b1a118", "5a3c0c1e00b1a119",
                                           "5a3c0c1e00b1a11a")
tick, seconds, seconds_seen, time_bar = ("5a3c0c1e00b1a11b", "5a3c0c1e00b1a11c", "5a3c0c1e00b1a11d",
                                         "5a3c0c1e00b1a11e")
door_count, door_first, exit_count, exit_first = ("5a3c0c1e00b1a11f", "5a3c0c1e00b1a120", "5a3c0c1e00b1a121",
                                                  "5a3c0c1e00b1a122")
lap, done, alert, exit_seen = "5a3c0c1e00b1a123", "5a3c0c1e00b1a124", "5a3c0c1e00b1a125", "5a3c0c1e00b1a129"
restart_key, restart, no_coins = "5a3c0c1e00b1a126", "5a3c0c1e00b1a127", "5a3c0c1e00b1a128"
mailbox, chime, coins, camera = "5a3c0c1e00b1a10e", "5a3c0c1e00b1a10f", "5a3c0c1e00b1a110", "5a3c0c1e00b1a111"
at_door, to_cavern, at_exit, leave = "5a3c0c1e00b1a112", "5a3c0c1e00b1a113", "5a3c0c1e00b1a114", "5a3c0c1e00b1a115"
# The camera follows the player across, bounded by the level's own columns.
def camera_block(ident, columns):
    return block(ident, "logic.components.View", "Camera", 0, 720, "", 5, 5, parallax=100, scrollX=True,
                 scrollY=False, minLeft=0, maxRight=columns - 1, top=0, bottom=8, repeatBG=False)
graph = {"behavior": {"v": "2", "nodes": [
    block(right, "logic.triggers.Keyboard", "Keyboard", 0, 0, "", 0, 2, keyCode=39, repeats=True, delay=0),
    block(walk_right, "logic.logic.Value", "Number", 180, 0, "", 3, 1, startVal=WALK),
    block(left, "logic.triggers.Keyboard", "Keyboard", 0, 40, "", 0, 2, keyCode=37, repeats=True, delay=0),
    block(walk_left, "logic.logic.Value", "Number", 180, 40, "", 3, 1, startVal=-WALK),
    block(speed, "logic.properties.Physics", "Velocity", 360, 20, "", 3, 3),
    block(invert_key, "logic.triggers.Keyboard", "Keyboard", 0, 80, "", 0, 2, keyCode=73, repeats=False, delay=0),
    block(invert, "logic.properties.Shader", "Shader", 180, 80, "", 2, 2, mode=1, type="invert", settings=[]),
    block(count, "logic.properties.CustomProperty", "Object Value", 180, 160, "", 3, 1, tag="walked:Number"),
    block(save_key, "logic.triggers.Keyboard", "Keyboard", 0, 240, "", 0, 2, keyCode=83, repeats=False, delay=0),
    block(walked, "logic.properties.CustomProperty", "Object Value", 180, 240, "", 3, 1, tag="walked:Number"),
    block(better, "logic.logic.Filter", "Filter", 360, 240, "", 2, 2, gateVal=0, mode="greater than"),
    block(start, "logic.triggers.Once", "Once", 0, 320, "", 0, 1, resetOnLevelStart=False),
    block(saved, "logic.logic.Storage", "Save Number", 540, 280, "", 2, 1, storageKey="best", dataType=2),
    block(jump_up, "logic.triggers.Keyboard", "Keyboard", 0, 400, "", 0, 2, keyCode=38, repeats=False, delay=0),
    block(jump_space, "logic.triggers.Keyboard", "Keyboard", 0, 480, "", 0, 2, keyCode=32, repeats=False, delay=0),
    block(ground_ray, "logic.components.RayCast", "RayCast", 180, 440, "", 3, 2, targetClassId=0, direction=90,
          length=GROUND_RAY, earlyOut=False),
    block(lift, "logic.logic.Value", "Number", 360, 440, "", 3, 1, startVal=5),
    block(jump, "logic.components.Impulse", "Impulse", 540, 440, "", 3, 3),
    block(mailbox, "logic.components.Mailbox", "Mailbox", 0, 560, "", 0, 1, msg="coin"),
    block(chime, "logic.components.SoundEffect", "SoundEffect", 180, 560, "", 3, 4,
          soundName=CHIME_NAME, soundURL=CHIME_URL, volume=100, loop=False),
    block(coins, "logic.logic.Global", "Global", 180, 640, "", 3, 1, tag="coins:Number", dataType=2, version=2),
    camera_block(camera, LEVEL_CELLS),
    block(at_door, "logic.triggers.Collision", "Collision", 0, 800, "", 0, 1, targetClassId=3112,
          targetEntityId=0, collisionFilter=15, collideWithEntity=False),
    block(to_cavern, "logic.gameflow.NextLevel", "LoadLevel", 180, 800, "", 2, 2, levelId=CAVERN),
    block(at_exit, "logic.triggers.Collision", "Collision", 0, 880, "", 0, 1, targetClassId=3113,
          targetEntityId=0, collisionFilter=15, collideWithEntity=False),
    block(leave, "logic.components.ExitGame", "Exit", 900, 880, "", 1, 0),
    block(tick, "logic.triggers.Timer", "Timer", 0, 960, "", 3, 1, delay=10, count=0, version=2),
    block(seconds, "logic.logic.Value", "Number", 180, 960, "", 3, 1, startVal=0),
    block(time_bar, "logic.hud.Bar", "Bar", 360, 960, "", 1, 1, val=0, max=60, frameColor=0xFFFFFF,
          barColor=BAR_FILL, comp_x=400, comp_y=12),
    block(seconds_seen, "logic.logic.Value", "Number", 360, 1040, "", 3, 1, startVal=0),
    block(exit_seen, "logic.logic.Value", "Number", 360, 1000, "", 3, 1, startVal=0),
    block(door_count, "logic.logic.Value", "Number", 180, 800 + 40, "", 3, 1, startVal=0),
    block(door_first, "logic.logic.Filter", "Filter", 360, 840, "", 2, 2, gateVal=1, mode="equal to"),
    block(exit_count, "logic.logic.Value", "Number", 180, 920, "", 3, 1, startVal=0),
    block(exit_first, "logic.logic.Filter", "Filter", 360, 920, "", 2, 2, gateVal=1, mode="equal to"),
    block(lap, "logic.components.Message", "Message", 540, 1040, "", 1, 0, msg="lap", targetClassId=3111,
          targetEntityId=0, route="SendToSelected"),
    block(done, "logic.components.Message", "Message", 540, 920, "", 1, 0, msg="done", targetClassId=3111,
          targetEntityId=0, route="SendToSelected"),
    block(alert, "logic.hud.Alert", "Alert", 720, 880, "", 2, 1, header="WELL DONE!",
          message="You found the way out.", buttonLabel="Exit", bgColor=ALERT_BODY, btnColor=ALERT_BUTTON,
          textColor=0xFFFFFF, comp_x=0, comp_y=0),
    block(restart_key, "logic.triggers.Keyboard", "Keyboard", 0, 1120, "", 0, 2, keyCode=82, repeats=False, delay=0),
    block(no_coins, "logic.logic.Value", "Number", 180, 1160, "", 3, 1, startVal=0),
    block(restart, "logic.gameflow.RestartGame", "RestartGame", 360, 1120, "", 1, 1),
], "links": [
    {"input_id": walk_right + "i1", "output_id": right + "o0"},
    {"input_id": speed + "i0", "output_id": walk_right + "o0"},
    {"input_id": walk_left + "i1", "output_id": left + "o0"},
    {"input_id": speed + "i0", "output_id": walk_left + "o0"},
    {"input_id": invert + "i0", "output_id": invert_key + "o0"},
    {"input_id": count + "i2", "output_id": right + "o0"},
    {"input_id": walked + "i1", "output_id": save_key + "o0"},
    {"input_id": better + "i0", "output_id": walked + "o0"},
    {"input_id": saved + "i0", "output_id": better + "o0"},
    {"input_id": saved + "i1", "output_id": start + "o0"},
    {"input_id": better + "i1", "output_id": saved + "o0"},
    {"input_id": ground_ray + "i2", "output_id": jump_up + "o0"},
    {"input_id": ground_ray + "i2", "output_id": jump_space + "o0"},
    {"input_id": lift + "i1", "output_id": ground_ray + "o0"},
    {"input_id": jump + "i1", "output_id": lift + "o0"},
    {"input_id": chime + "i0", "output_id": mailbox + "o0"},
    {"input_id": coins + "i2", "output_id": mailbox + "o0"},
    {"input_id": to_cavern + "i0", "output_id": at_door + "o0"},
    {"input_id": seconds + "i2", "output_id": tick + "o0"},
    {"input_id": time_bar + "i0", "output_id": seconds + "o0"},
    {"input_id": seconds_seen + "i0", "output_id": seconds + "o0"},
    {"input_id": door_count + "i2", "output_id": at_door + "o0"},
    {"input_id": door_first + "i0", "output_id": door_count + "o0"},
    {"input_id": seconds_seen + "i1", "output_id": door_first + "o0"},
    {"input_id": exit_count + "i2", "output_id": at_exit + "o0"},
    {"input_id": exit_first + "i0", "output_id": exit_count + "o0"},
    {"input_id": exit_seen + "i0", "output_id": seconds + "o0"},
    {"input_id": exit_seen + "i1", "output_id": exit_first + "o0"},
    {"input_id": done + "i0", "output_id": exit_seen + "o0"},
    {"input_id": alert + "i0", "output_id": exit_first + "o0"},
    {"input_id": lap + "i0", "output_id": seconds_seen + "o0"},
    {"input_id": leave + "i0", "output_id": alert + "o0"},
    {"input_id": no_coins + "i1", "output_id": restart_key + "o0"},
    {"input_id": coins + "i0", "output_id": no_coins + "o0"},
    {"input_id": restart + "i0", "output_id": restart_key + "o0"},
]}}
write(answer("behavior", "for_entity_class", 3105), dump({"id": 7302, "version": 1, "data": graph}))

# Cavern's player: the same graph with block ids of its own, its camera bounded by Cavern's columns.
cave = json.loads(json.dumps(graph).replace('"5a3c0c1e00b1a1', '"5a3c0c1e00b1a5'))
next(n for n in cave["behavior"]["nodes"] if n["behaviorType"] == "logic.components.View")["maxRight"] = CAVERN_CELLS - 1
write(answer("behavior", "for_entity_class", 3114), dump({"id": 7305, "version": 1, "data": cave}))

# The coin's graph: touched by the player, it tells the player (which plays the chime and counts the coin: a
# sound played from the coin would stop as the coin goes) and removes itself; as each level starts it turns, its
# "spin" looping.
touched, tell, vanish = "5a3c0c1e00b1a201", "5a3c0c1e00b1a202", "5a3c0c1e00b1a203"
coin_start, coin_spin = "5a3c0c1e00b1a204", "5a3c0c1e00b1a205"
graph = {"behavior": {"v": "2", "nodes": [
    block(touched, "logic.triggers.Collision", "Collision", 0, 0, "", 0, 1, targetClassId=3105, targetEntityId=0,
          collisionFilter=15, collideWithEntity=False),
    block(tell, "logic.components.Message", "Message", 180, 0, "", 1, 0, msg="coin", targetClassId=3105,
          targetEntityId=0, route="SendToSelected"),
    block(vanish, "logic.components.Destroyer", "Destroyer", 180, 80, "", 1, 1),
    block(coin_start, "logic.triggers.Once", "Once", 0, 160, "", 0, 1, resetOnLevelStart=True),
    block(coin_spin, "logic.properties.Animation", "Animation", 180, 160, "", 3, 2, animationName="spin", loop=True,
          playAll=False, priority=0, lastFrameSticky=False),
], "links": [
    {"input_id": tell + "i0", "output_id": touched + "o0"},
    {"input_id": vanish + "i0", "output_id": touched + "o0"},
    {"input_id": coin_spin + "i0", "output_id": coin_start + "o0"},
]}}
write(answer("behavior", "for_entity_class", 3108), dump({"id": 7303, "version": 1, "data": graph}))

# The heart's graph: two labels beside it on the interface, "COINS" outlined and the count of coins taken. The count
# label shows what the "coins" Global sends: every coin the player takes (the Global's "+" in the player's graph
# sends the new value on every block of the tag) and, as each level starts, the value read again (a Once into
# "get"), since a level's reset puts every label back to its own text. Both Globals are of the kind that keeps its
# value through a level load during play, so the count runs on in Cavern. The seconds the player sends with "lap"
# and with "done" go into a Number List, which the heart keeps across levels (it persists, so no level reset drops
# it); a second mailbox of "done", made after the first, then reads ", " from a Text block as the separator, joins
# the list with it, appends that to a Text block's "times: " and shows it upper-cased by a Text Case on a third label
# below the alert: "TIMES: 14, 3".
caption, count_label, coins_seen, level_start = ("5a3c0c1e00b1a301", "5a3c0c1e00b1a302", "5a3c0c1e00b1a303",
                                                 "5a3c0c1e00b1a304")
lap_box, done_box, laps, separator = "5a3c0c1e00b1a305", "5a3c0c1e00b1a306", "5a3c0c1e00b1a307", "5a3c0c1e00b1a308"
last_lap_box = "5a3c0c1e00b1a30c"
times_text, shout, times_label = "5a3c0c1e00b1a309", "5a3c0c1e00b1a30a", "5a3c0c1e00b1a30b"
def label(ident, x, y, text, comp_x, color, border_style=None, comp_y=6):
    return block(ident, "logic.hud.Label", "Label", x, y, "", 4, 4, text=text, textColor=color, fontName="oduda",
                 scale=10, borderStyle=border_style, borderColor=0x000000, borderSize=2 if border_style else 0,
                 textAlign="left", maxWidth=0, version=1, comp_x=comp_x, comp_y=comp_y)
graph = {"behavior": {"v": "2", "nodes": [
    label(caption, 360, 0, "COINS", 72, 0xFFFFFF, "Outline"),
    block(level_start, "logic.triggers.Once", "Once", 0, 80, "", 0, 1, resetOnLevelStart=True),
    block(coins_seen, "logic.logic.Global", "Global", 180, 80, "", 3, 1, tag="coins:Number", dataType=2,
          version=2),
    label(count_label, 360, 80, "0", 138, COUNT_COLOR),
    block(lap_box, "logic.components.Mailbox", "Mailbox", 0, 160, "", 0, 1, msg="lap"),
    block(laps, "logic.data.NumberList", "Number List", 180, 160, "", 7, 5, startVal=[]),
    block(last_lap_box, "logic.components.Mailbox", "Mailbox", 0, 200, "", 0, 1, msg="done"),
    block(done_box, "logic.components.Mailbox", "Mailbox", 0, 240, "", 0, 1, msg="done"),
    block(separator, "logic.data.TextBlock", "Text", 180, 240, "", 5, 2, startVal=", "),
    block(times_text, "logic.data.TextBlock", "Text", 360, 240, "", 5, 2, startVal="times: "),
    block(shout, "logic.data.TextCase", "Text Case", 540, 240, "", 1, 1, mode=0),
    label(times_label, 720, 240, "", TIMES_X, TIMES_COLOR, comp_y=TIMES_Y),
], "links": [
    {"input_id": coins_seen + "i1", "output_id": level_start + "o0"},
    {"input_id": count_label + "i0", "output_id": coins_seen + "o0"},
    {"input_id": laps + "i1", "output_id": lap_box + "o0"},
    {"input_id": laps + "i1", "output_id": last_lap_box + "o0"},
    {"input_id": separator + "i1", "output_id": done_box + "o0"},
    {"input_id": laps + "i5", "output_id": separator + "o0"},
    {"input_id": times_text + "i3", "output_id": laps + "o3"},
    {"input_id": shout + "i0", "output_id": times_text + "o0"},
    {"input_id": times_label + "i0", "output_id": shout + "o0"},
]}}
write(answer("behavior", "for_entity_class", 3111), dump({"id": 7304, "version": 1, "data": graph}))

# Meadow, two screens wide: the floor along the bottom with a ledge above and a wall at each end, the player at the
# left with a clear walk to two coins, then the crates (one half as large again) at the end of the first screen,
# and the big crate, the rock, the critter and the hero on the second, all in the way of the door at the far end,
# before the wall; two hills behind,
# the heart in the interface and two clouds. The centre cell and the top corners of the first screen stay clear,
# so that the sky shows there. Cavern: floor, ceiling, walls, the player with the exit six cells to its right, two
# crates beyond it and the same heart (same id: it persists across levels).
HEART = 81500
BALL_CELL, BALL_SCALE = (18, 4), 1.5  # over the big crate's left corner, so that it rolls off to the left
def entity(ident, class_id, x, y, name, level, scale=1):
    return {"entity": {"id": ident, "entity_class_id": class_id, "game_id": GAME_ID, "level_id": level,
                       "grid_pos_x": x, "grid_pos_y": y, "name": name, "scale_x": scale, "scale_y": scale}}
def meadow(ident, class_id, x, y, name, scale=1):
    return entity(ident, class_id, x, y, name, MEADOW, scale)
entities = [meadow(81000 + k, 3103, k, 8, "Ground %d" % (k + 1)) for k in range(LEVEL_CELLS)]
entities += [meadow(81040 + k, 3103, 11 + k, 4, "Ledge %d" % (k + 1)) for k in range(3)]
# Walls four cells high at both ends, higher than a jump: nobody walks or hops off the level.
entities += [meadow(81050 + k, 3103, x, 4 + k % 4, "Wall %d" % (k + 1))
             for k, x in enumerate([0] * 4 + [LEVEL_CELLS - 1] * 4)]
entities += [meadow(81100, 3101, 25, 6, "Critter 1"), meadow(81101, 3102, 27, 7, "Hero"),
             meadow(81200, 3104, 3, 1, "Cloud 1"), meadow(81201, 3104, 10, 2, "Cloud 2"),
             meadow(81300, 3105, 1, 7, "Player"),
             meadow(81400, 3106, 12, 7, "Crate 1"), meadow(81401, 3106, 13, 6, "Crate 2", 1.5),
             meadow(81402, 3106, 15, 7, "Crate 3"), meadow(81410, 3107, 19, 6, "Big Crate"),
             meadow(81420, 3108, 4, 7, "Coin 1"), meadow(81421, 3108, 7, 7, "Coin 2"),
             meadow(81430, 3109, 22, 7, "Rock"), meadow(81450, 3112, LEVEL_CELLS - 2, 7, "Door"),
             meadow(81440, 3110, 0, 6, "Hill 1"), meadow(81441, 3110, 6, 6, "Hill 2"),
             meadow(HEART, 3111, 1, 0, "Heart"), meadow(81460, 3115, BALL_CELL[0], BALL_CELL[1], "Ball", BALL_SCALE)]
write(answer("entity", "for_level", MEADOW), dump(entities))

def cavern(ident, class_id, x, y, name):
    return entity(ident, class_id, x, y, name, CAVERN)
shell = [("Floor", x, 8) for x in range(CAVERN_CELLS)] + [("Ceiling", x, 0) for x in range(CAVERN_CELLS)]
shell += [("Wall", x, y) for x in (0, CAVERN_CELLS - 1) for y in range(1, 8)]
entities = [cavern(82000 + k, 3103, x, y, "%s %d" % (part, k + 1)) for k, (part, x, y) in enumerate(shell)]
entities += [cavern(82100, 3114, 2, 7, "Player"), cavern(82300, 3113, 8, 7, "Exit"),
             cavern(82200, 3106, 11, 7, "Crate 1"),
             cavern(82201, 3106, 13, 6, "Crate 2"), cavern(HEART, 3111, 1, 0, "Heart")]
entities += [cavern(82400, FOUNTAIN, 12, 3, "Fountain")]
write(answer("entity", "for_level", CAVERN), dump(entities))

# The fountain's graph: every frame a counter turns the spray 137 degrees on and the emitter throws one spark that
# way (force 8: sparks fly at over 2,000 px/s), each spark living 15 frames, so about 15 are about at once.
def spark(x, y):
    d = (x - 15.5) ** 2 + (y - 15.5) ** 2
    return (235, 250, 255, 255) if d < 30 else (120, 200, 255, 255) if d < 225 else art.CLEAR
write(image_name(SPARK), art.png(32, 32, spark))
write(image_name(FOUNTAIN), art.png(32, 32, lambda x, y: (90, 110, 140, 255) if (x - 15.5) ** 2 + (y - 15.5) ** 2 < 36 else art.CLEAR))
spray, spin, throw = "5a3c0c1e00b1a601", "5a3c0c1e00b1a602", "5a3c0c1e00b1a603"
graph = {"behavior": {"v": "2", "nodes": [
    block(spray, "logic.triggers.Always", "Always", 0, 0, "", 0, 1),
    block(spin, "logic.logic.Expression", "Expression", 180, 0, "", 3, 1, params=2, version=1, expression="A + 137"),
    block(throw, "logic.components.Emitter", "Emitter", 360, 0, "", 2, 1, entityClassId=SPARK, maxAge=15, force=8,
          rotate=False, angle=0, independent=True),
], "links": [
    {"input_id": spin + "i2", "output_id": spray + "o0"},
    {"input_id": spin + "i0", "output_id": spin + "o0"},
    {"input_id": throw + "i1", "output_id": spin + "o0"},
    {"input_id": throw + "i0", "output_id": spray + "o0"},
]}}
write(answer("behavior", "for_entity_class", FOUNTAIN), dump({"id": 7310, "version": 1, "data": graph}))

# The leaderboard window's default avatar and page-button atlas.
def leaderboard_pictures():
    write(image_file("/assets/icons/leaderboard/default_avatar.png"), art.png(64, 64, art.leaderboard_default_avatar))
    write(image_file("/assets/icons/leaderboard/button_atlas.png"), art.png(128, 32, art.leaderboard_button_atlas))
leaderboard_pictures()


def write_behavior_editor_art():
    """The behaviour editor's block atlas and the icons the sample game's blocks name."""
    write(image_file("/assets/tilemaps/node_map.png"), art.png(*art.NODE_ATLAS_SIZE, art.node_atlas))
    for icon in ["arrow_down.png", "arrow_out.png", "arrow_up.png", "bar.png", "battery.png", "calculator_vesperwick.png",
                 "cancel.png", "category.png", "chart_organisation.png", "clock.png", "collide.png",
                 "control_start_blue.png", "cross.png", "disk.png", "filter.png", "font.png", "key.png", "label.png",
                 "lightning.png", "mail_go.png", "mailbox.png", "next_level.png", "popup.png", "rotation.png",
                 "speaker.png", "speedometer.png", "spring.png", "tag_green.png", "things_digital.png", "video.png",
                 "world.png"]:
        write(image_file("/assets/icons/behaviors/" + icon), art.png(16, 16, art.block_icon(icon)))
    write_pictures(art.behavior_window_pictures())


def write_pictures(pictures):
    """URL or path -> (width, height, pixel): URLs are fetched (packaged under their answer names); bare paths are
    packaged bitmaps read by their path."""
    for url, (width, height, pixel) in pictures.items():
        path = image_file(url) if url.startswith("/") else os.path.join(GAME, url)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write(path, art.png(width, height, pixel))


write_behavior_editor_art()


# The home screen's icons, the games carousel's delete icon and its picture for a game without a screenshot; the
# editor toolbar's pictures and the tool tips' help icon.
write_pictures(art.home_screen_pictures())
write_pictures(art.toolbar_pictures())
write_pictures(art.tutorial_pictures())
write_pictures(art.entity_window_pictures())

# The sprite browser's library (frames and icons) and the pictures of the author's other game "Test Bed"
# (GAME_ID + 3), whose two classes the local test server names in "asset_image/sprites_for_game".
write_pictures(art.sprite_library_pictures())
for class_id, shade in ((1, 0.1), (2, 0.6)):
    out = subprocess.run([TOOL, "--class-image", str(AUTHOR), str(GAME_ID + 3), str(class_id)], check=True,
                         capture_output=True, text=True).stdout.split("\n")
    write(os.path.join(GAME, out[1]), art.png(32, 32, art.other_game_picture(shade)))

# The sound picker's list of built-in sounds: the coin's chime among the effects, music with a folder of its own,
# and a "legacy" folder the picker never shows.
write(os.path.join(ASSETS, "soundlist.json"), dump([
    {"effects": ["effects/achievement2.mp3", "effects/jump.mp3", "effects/coin.mp3", "effects/door.mp3"]},
    {"music": ["music/meadow_theme.mp3", {"ambient": ["music/ambient/cavern_drips.mp3", "music/ambient/wind.mp3"]}]},
    {"legacy": ["legacy/old_beep.mp3"]},
]))
write_pictures(art.sound_picker_pictures())

# The sprite editor's icons, loaded by their paths when the editor opens.
write_pictures(art.sprite_editor_pictures())

# The sprite editor's colour palettes, "assets" "palettes.json": two objects, three palettes. The game's own
# colours (eight: large cells, two to a row), the cavern's (twelve: small cells, three to a row) and greys; none is
# exactly a colour the smoke tests look for on the screen (the sky, the cavern's ground).
write(answer("assets", "palettes.json", 0), dump([
    {"Meadow": ["7ec8e3", "4caf50", "2e7d32", "8d6e63", "f0f0e8", "c62828", "ffd700", "795548"],
     "Cavern": ["1f252b", "37474f", "546e7a", "78909c", "4e342e", "6d4c41", "a1887f", "ff7043", "ffca28", "26c6da",
                "7e57c2", "e0e0e0"]},
    {"Greys": ["000000", "333333", "666666", "999999", "cccccc", "ffffff"]},
]))
