"""The sample game's pictures, drawn pixel by pixel: one function per picture, (x, y) -> RGBA, and a PNG writer.
Imported by tools/sample_game.py, which names the files."""
import struct, zlib

CLEAR = (0, 0, 0, 0)


def png(width, height, pixel):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


# A critter in two frames side by side (its eye moves by frame_shift).
def critter(frame_shift):
    def pixel(x, y):
        fx = x % 32
        body = (fx - 16) ** 2 + (y - 18) ** 2 < 110
        eye = (fx - 20 - (x // 32) * frame_shift) ** 2 + (y - 14) ** 2 < 6
        if eye: return (20, 20, 30, 255)
        if body: return (230, 140, 40, 255)
        return CLEAR
    return pixel


def hero(x, y):
    if 8 <= x < 24 and 4 <= y < 30:
        return (60, 110, 220, 255) if y > 10 else (250, 210, 170, 255)
    return CLEAR


def ground(x, y):
    return (90, 170, 70, 255) if y < 6 else (120, 85, 50, 255)


def cloud(x, y):
    return (255, 255, 255, 200) if (x - 32) ** 2 / 4 + (y - 16) ** 2 < 120 else CLEAR


# The player fills its cell from side to side so that its box meets walls squarely.
def player(x, y):
    if (x - 16) ** 2 + (y - 7) ** 2 < 30: return (250, 210, 170, 255)
    if 4 <= x < 28 and 12 <= y < 32: return (200, 40, 60, 255) if y < 24 else (40, 40, 90, 255)
    return CLEAR


# A wooden box of any size: a dark frame and two diagonal planks.
def crate(size):
    edge = max(3, size // 10)
    def pixel(x, y):
        if x < edge or y < edge or x >= size - edge or y >= size - edge: return (110, 70, 30, 255)
        if abs(x - y) < edge or abs(x + y - size + 1) < edge: return (140, 95, 45, 255)
        return (190, 140, 80, 255)
    return pixel


# Two frames of a turning coin: a full disc, then a narrow one.
def coin(x, y):
    frame, fx = divmod(x, 32)
    half_width = 11 if frame == 0 else 4
    inside = ((fx - 16) / half_width) ** 2 + ((y - 16) / 11) ** 2
    if inside < 0.45: return (255, 230, 90, 255)
    if inside < 1: return (215, 170, 30, 255)
    return CLEAR


# A rock with a slanted, notched outline, so that its traced collider is no box.
def rock(x, y):
    if y < 8 or y > 30: return CLEAR
    left = 2 + (30 - y) // 3
    right = 30 - max(0, 16 - y)
    if x < left or x > right or (x > 20 and y < 14): return CLEAR
    return (120, 120, 130, 255) if (x + y) % 7 else (95, 95, 105, 255)


# A hill of three cells by two, drawn on the background layer.
def hill(x, y):
    if ((x - 48) / 48) ** 2 + ((y - 64) / 56) ** 2 < 1:
        return (70, 150, 60, 255) if (x // 8 + y // 8) % 5 else (60, 135, 55, 255)
    return CLEAR


def heart(x, y):
    u, v = (x - 15.5) / 12, (16 - y) / 12
    return (220, 30, 60, 255) if (u * u + v * v - 1) ** 3 - u * u * v ** 3 < 0 else CLEAR


# A wooden door in a stone frame: the way to the next level.
def door(x, y):
    if 6 <= x < 26 and 2 <= y < 32:
        if 9 <= x < 23 and 5 <= y < 32:
            return (240, 200, 60, 255) if (x - 19) ** 2 + (y - 18) ** 2 < 3 else (110, 70, 35, 255)
        return (130, 130, 140, 255)
    return CLEAR


# A green exit sign on a post: the end of the game.
def exit_sign(x, y):
    if 4 <= x < 28 and 2 <= y < 16:
        return (255, 255, 255, 255) if 12 <= x < 20 and 6 <= y < 12 else (30, 150, 70, 255)
    if 14 <= x < 18 and 16 <= y < 32: return (90, 90, 90, 255)
    return CLEAR


# The packaged splash: a dark card with the heart centred.
def splash(x, y):
    if 64 <= x < 96 and 29 <= y < 61:
        px = heart(x - 64, y - 29)
        if px[3]: return px
    return (30, 34, 48, 255)


# The default logo: a rounded frame with three rising bars and a disc, wider than half of a 512-pixel view.
def default_logo(x, y):
    w, h, r = 320, 96, 20
    cx, cy = min(max(x, r), w - 1 - r), min(max(y, r), h - 1 - r)
    d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    if d > r: return CLEAR
    if d > r - 4: return (240, 240, 250, 255)
    for k in range(3):
        if 40 + 36 * k <= x < 64 + 36 * k and 72 - 16 * k <= y < 80: return (250, 190, 40, 255)
    if (x - 240) ** 2 + (y - 48) ** 2 < 26 ** 2: return (230, 60, 80, 255)
    return (40, 60, 110, 255)


# The banner's lock: a grey shackle over a gold body with a dark keyhole, 16 × 16.
def lock(x, y):
    if 4 <= x < 12 and 1 <= y < 8 and not (6 <= x < 10 and 3 <= y < 8): return (150, 150, 160, 255)
    if 2 <= x < 14 and 7 <= y < 15:
        return (40, 30, 20, 255) if 7 <= x < 9 and 9 <= y < 13 else (230, 180, 40, 255)
    return CLEAR


# The default achievement icon: a gold star on a pale disc with a dark rim, 64 × 64.
def default_achievement_icon(x, y):
    import math
    dx, dy = x - 31.5, y - 31.5
    d = (dx * dx + dy * dy) ** 0.5
    if d > 31: return CLEAR
    if d > 28: return (60, 70, 90, 255)
    # Star: the radius of the outline at this angle swings between 10 and 24 five times round.
    a = math.atan2(dy, dx) + math.pi / 2
    t = abs(((a * 5 / (2 * math.pi)) % 1) - 0.5) * 2
    if d < 10 + 14 * t: return (250, 190, 40, 255)
    return (236, 238, 244, 255)


# --- Leaderboard window pictures ---

# The avatar of a player without one: a grey head and shoulders on a light disc.
def leaderboard_default_avatar(x, y):
    if (x - 31.5) ** 2 + (y - 31.5) ** 2 >= 32 ** 2: return CLEAR
    if (x - 31.5) ** 2 + (y - 24) ** 2 < 11 ** 2: return (120, 128, 140, 255)
    if y >= 40 and (x - 31.5) ** 2 + (y - 62) ** 2 < 22 ** 2: return (120, 128, 140, 255)
    return (214, 220, 228, 255)


# The page-button atlas: four white 32 x 32 cells (first page, previous page, the player's page, next page);
# the window tints them to its theme.
def leaderboard_button_atlas(x, y):
    cell, cx, cy = x // 32, x % 32, y % 32
    white = (255, 255, 255, 255)
    def left_triangle(tip):
        return 10 <= cy < 22 and tip <= cx < tip + 10 and cx - tip >= abs(cy - 15.5) * 10 / 6
    def right_triangle(tip):
        return 10 <= cy < 22 and tip - 10 < cx <= tip and tip - cx >= abs(cy - 15.5) * 10 / 6
    if cell == 0: return white if (8 <= cx < 11 and 10 <= cy < 22) or left_triangle(12) else CLEAR
    if cell == 1: return white if left_triangle(11) else CLEAR
    if cell == 2: return white if (cx - 15.5) ** 2 + (cy - 15.5) ** 2 < 6 ** 2 else CLEAR
    return white if right_triangle(20) else CLEAR


# --- Behaviour editor pictures ---

# The block atlas: three 48 x 48 body cells (cut into 16-px slices) at x 0 (normal), 50 (trigger) and 100
# (highlighted); the seven 24 x 24 pins on the row at y 50; the notes marker at (0, 80), 36 x 36; the notes
# bubble's box at x 150 (48 x 48, cut into 16-px slices) and its pointer at (40, 80), 32 x 16.
NODE_ATLAS_SIZE = (200, 128)
NOTES_PAPER = (255, 247, 194, 255)
NOTES_EDGE = (150, 128, 60, 255)
NODE_BODIES = {0: ((59, 66, 82), (76, 86, 106)), 50: ((72, 52, 94), (98, 72, 128)),
               100: ((94, 129, 172), (129, 161, 193))}
NODE_BORDER = (30, 33, 40, 255)
# Pin fills by atlas x: plain, valid, active, pending, text output, list, text input.
NODE_PINS = {0: (189, 212, 222), 26: (0, 255, 0), 52: (236, 239, 244), 78: (245, 231, 82),
             104: (172, 139, 246), 130: (160, 233, 106), 156: (172, 139, 246)}


def _rounded_inside(px, py, w, h, r):
    """Whether (px, py) lies in a w x h rectangle with corners of radius r (pixel centres)."""
    cx, cy = px + 0.5, py + 0.5
    dx = max(r - cx, 0, cx - (w - r))
    dy = max(r - cy, 0, cy - (h - r))
    return dx * dx + dy * dy <= r * r


def node_atlas(x, y):
    for left, (body, header) in NODE_BODIES.items():
        if left <= x < left + 48 and y < 48:
            px, py = x - left, y
            if not _rounded_inside(px, py, 48, 48, 6): return CLEAR
            if not _rounded_inside(px - 1, py - 1, 46, 46, 5): return NODE_BORDER
            # The top slice row is the header band; the rest stretches as the body.
            return header + (255,) if py < 16 else body + (255,)
    for left, fill in NODE_PINS.items():
        if left <= x < left + 24 and 50 <= y < 74:
            dx, dy = x - left - 11.5, y - 50 - 11.5
            d = dx * dx + dy * dy
            if d >= 11.5 ** 2: return CLEAR
            if d >= 9 ** 2: return NODE_BORDER
            # The text input takes numbers too: its lower half is the number pin's colour.
            if left == 156 and dy > 0: return NODE_PINS[0] + (255,)
            return fill + (255,)
    if 150 <= x < 198 and y < 48:
        px, py = x - 150, y
        if not _rounded_inside(px, py, 48, 48, 8): return CLEAR
        if not _rounded_inside(px - 2, py - 2, 44, 44, 6): return NOTES_EDGE
        return NOTES_PAPER
    if 40 <= x < 72 and 80 <= y < 96:
        # Pointing down from the box: as wide as the box's edge at the top, to a point at the bottom.
        px, py = x - 40 + 0.5, y - 80 + 0.5
        half = 16 * (1 - py / 16)
        if abs(px - 16) >= half: return CLEAR
        if abs(px - 16) >= half - 2.5 and py > 2: return NOTES_EDGE
        return NOTES_PAPER
    if x < 36 and 80 <= y < 116:
        px, py = x - 4, y - 80 - 2
        if not (0 <= px < 28 and 0 <= py < 32): return CLEAR
        if px >= 20 and py < 8 and px - 20 > py: return CLEAR   # the folded corner
        if px == 0 or py == 0 or px == 27 or py == 31: return (120, 96, 20, 255)
        if py > 6 and py % 6 == 0 and 4 <= px < 24: return (160, 128, 40, 255)
        return (255, 224, 102, 255)
    return CLEAR


# A block icon: a 16 x 16 rounded badge in a colour of its own (from its name) with a light mark whose shape
# follows the name too, so neighbouring blocks tell apart at a glance.
def block_icon(name):
    seed = sum((i + 1) * ord(c) for i, c in enumerate(name))
    hue = seed % 360
    def rgb(h, s, v):
        c = v * s
        xx = c * (1 - abs((h / 60) % 2 - 1))
        r, g, b = [(c, xx, 0), (xx, c, 0), (0, c, xx), (0, xx, c), (xx, 0, c), (c, 0, xx)][int(h // 60) % 6]
        return tuple(int((ch + v - c) * 255) for ch in (r, g, b))
    fill, mark = rgb(hue, 0.55, 0.85), (250, 250, 250)
    kind = (seed // 7) % 4
    def pixel(x, y):
        if not _rounded_inside(x, y, 16, 16, 4): return CLEAR
        cx, cy = x - 7.5, y - 7.5
        if kind == 0 and cx * cx + cy * cy < 10: return mark + (255,)
        if kind == 1 and abs(cx) < 4 and abs(cy) < 4 and (abs(cx) > 2 or abs(cy) > 2): return mark + (255,)
        if kind == 2 and abs(cx) + abs(cy) < 4.5: return mark + (255,)
        if kind == 3 and (abs(cx) < 1 or abs(cy) < 1) and abs(cx) < 5 and abs(cy) < 5: return mark + (255,)
        return fill + (255,)
    return pixel


# --- Behaviour window pictures: the palette's icons and the window's tool buttons ---

# Every icon the block palette and its bundle section name; each gets a badge of its own (block_icon).
PALETTE_ICONS = [
    "lightning", "battery", "clock", "mouse", "cursor", "key", "controller", "collide", "mailbox",
    "monitor_lightning", "number", "calculator", "world", "tag_green", "draw_wave", "dice", "arrow_repeat",
    "filter", "switch", "toggle", "routing_turn_arround_right", "bios", "speaker", "emitter", "magic_wand_2",
    "attachment", "proximity", "gears", "tire", "spring", "hand_point", "cross", "video", "email_go", "arrow_out",
    "calendar", "transform_move", "rotation", "alpha", "transform_scale", "enabled", "film", "speedometer", "cd",
    "soil_layers", "flip", "external", "layer_stack_arrange", "things_digital", "spectrum_absorption",
    "color_swatch", "label", "category", "title_window", "progressbar", "font", "pause", "next_level",
    "control_start_blue", "link", "disk", "crown_gold", "award", "hourglass", "user_pilot", "clipboard_invoice",
    "lcd_tv_image", "upload_for_cloud", "wtf", "game_center", "nokia_s60", "cancel", "update", "users_3",
    "sitemap_image", "add", "arrow_down", "arrow_up", "chart_organisation",
]

TOOL_INK = (40, 48, 64, 255)


def _magnifier(sign):
    def pixel(x, y):
        d = (x - 6.5) ** 2 + (y - 6.5) ** 2
        if 12 <= x - 0 and 12 <= y and abs(x - y) < 2: return TOOL_INK            # the handle
        if 9 <= x < 15 and 9 <= y < 15 and abs(x - y) < 2: return TOOL_INK
        if 20 <= d < 34: return TOOL_INK                                             # the rim
        if d < 20:
            if abs(y - 6.5) < 1 and abs(x - 6.5) < 3.5: return TOOL_INK              # minus
            if sign == "+" and abs(x - 6.5) < 1 and abs(y - 6.5) < 3.5: return TOOL_INK
            return (220, 236, 250, 255)
        return CLEAR
    return pixel


def tool_select(x, y):
    on_edge = (x in (1, 14) and 1 <= y <= 14) or (y in (1, 14) and 1 <= x <= 14)
    return TOOL_INK if on_edge and (x + y) % 3 else CLEAR


def tool_play(x, y):
    # Pointing right: the triangle narrows towards its tip at x 13.
    return (40, 110, 220, 255) if 3 <= x < 14 and abs(y - 7.5) <= (13 - x) * 0.55 + 0.5 else CLEAR


def tool_pause(x, y):
    return (40, 110, 220, 255) if 3 <= y < 13 and (3 <= x < 6 or 10 <= x < 13) else CLEAR


def tool_stop(x, y):
    return (40, 110, 220, 255) if 3 <= x < 13 and 3 <= y < 13 else CLEAR


# A U-turn arrow, pointing left (undo) or, mirrored, right (redo); light, as it sits on the dark workbench.
UNDO_INK = (226, 232, 242, 255)


def _u_turn(mirror):
    def pixel(x, y):
        if mirror: x = 15 - x
        d = ((x - 10) ** 2 + (y - 8.5) ** 2) ** 0.5
        if x >= 10 and 3 <= d < 5.2: return UNDO_INK                  # the bend on the right
        if 5 <= x < 10 and 4 <= y < 6: return UNDO_INK                 # the upper shaft
        if 3 <= x < 10 and 11 <= y < 14: return UNDO_INK if y < 13 else CLEAR  # the lower shaft
        if 1 <= x < 6 and abs(y - 4.5) <= (x - 1) * 0.9 + 0.5: return UNDO_INK  # the head, pointing left
        return CLEAR
    return pixel


def tool_ok(x, y):
    return (40, 160, 80, 255) if (abs(y - (x + 3)) < 1.5 and 2 <= x < 7) or (abs(y - (15 - x)) < 1.5 and 6 <= x < 15) else CLEAR


def behavior_window_pictures():
    """URL -> (width, height, pixel) of every picture the behaviour window asks for."""
    pictures = {"/assets/icons/behaviors/16px/" + name + ".png": (16, 16, block_icon(name)) for name in PALETTE_ICONS}
    pictures.update({
        "assets/fatcow/zoom_in.png": (16, 16, _magnifier("+")),
        "assets/fatcow/zoom_out.png": (16, 16, _magnifier("-")),
        "assets/fatcow/select.png": (16, 16, tool_select),
        "assets/fatcow/control_play_blue.png": (16, 16, tool_play),
        "assets/fatcow/control_pause_blue.png": (16, 16, tool_pause),
        "assets/fatcow/control_stop_blue.png": (16, 16, tool_stop),
        "/assets/icons/arrow-u-up-left.png": (16, 16, _u_turn(False)),
        "/assets/icons/arrow-u-up-right.png": (16, 16, _u_turn(True)),
        "assets/icons/toolbar/ok.png": (16, 16, tool_ok),
    })
    return pictures


# --- Home screen and games carousel pictures: the three home icons, the delete icon, the thumbnail stand-in ---

HOME_INK = (250, 250, 252, 255)


def _home_disc(colour, mark):
    """A 64-pixel disc of the colour with a light mark(x, y) inside it."""
    def pixel(x, y):
        d = (x - 31.5) ** 2 + (y - 31.5) ** 2
        if d > 30.5 ** 2: return CLEAR
        if d > 28.5 ** 2: return (255, 255, 255, 255)
        return HOME_INK if mark(x, y) else colour
    return pixel


def _play_mark(x, y):
    # A triangle pointing right, its tip at x 46.
    return 24 <= x < 46 and abs(y - 31.5) <= (46 - x) * 0.6


def _mine_mark(x, y):
    # Three stacked cartridges.
    return 18 <= x < 46 and any(top <= y < top + 7 for top in (18, 29, 40))


def _make_mark(x, y):
    # A plus.
    return (abs(x - 31.5) < 4 and 16 <= y < 48) or (abs(y - 31.5) < 4 and 16 <= x < 48)


def delete_icon(x, y):
    """A white cross on red, 24 pixels."""
    if not (1 <= x < 23 and 1 <= y < 23): return CLEAR
    if abs(x - y) < 2.2 and 5 <= x < 19 or abs(x + y - 23) < 2.2 and 5 <= x < 19: return (255, 255, 255, 255)
    return (200, 50, 45, 255)


def plug(x, y):
    """A game without a screenshot: a grey square with an unplugged plug, 300 pixels."""
    if x < 3 or y < 3 or x >= 297 or y >= 297: return (90, 96, 108, 255)
    body = 110 <= x < 190 and 120 <= y < 190
    prongs = (125 <= x < 140 or 160 <= x < 175) and 80 <= y < 120
    cord = 143 <= x < 157 and 190 <= y < 250
    return (232, 236, 242, 255) if body or prongs or cord else (60, 66, 78, 255)


def home_screen_pictures():
    """URL -> (width, height, pixel) of the home screen's and the games carousel's pictures."""
    return {
        "/assets/icons/home/play.png": (64, 64, _home_disc((52, 150, 90, 255), _play_mark)),
        "/assets/icons/home/mine.png": (64, 64, _home_disc((70, 120, 200, 255), _mine_mark)),
        "/assets/icons/home/make.png": (64, 64, _home_disc((220, 140, 40, 255), _make_mark)),
        "/assets/icons/toolbar/buddha_white_24/delete.png": (24, 24, delete_icon),
        "assets/images/plug.png": (300, 300, plug),
    }


# --- The editor toolbar's pictures: five white icons of 24 x 24, the check mark, the tool strip, the help icon ---

BAR_INK = (255, 255, 255, 255)


def _bar_play(x, y):
    return BAR_INK if 6 <= x < 19 and abs(y - 11.5) <= (19 - x) * 0.62 else CLEAR


def _bar_library(x, y):
    # Three books on a shelf, the last one leaning.
    if 20 <= y < 22 and 2 <= x < 22: return BAR_INK
    if 4 <= y < 20 and (3 <= x < 7 or 8 <= x < 12): return BAR_INK if y % 5 else CLEAR
    if 4 <= y < 20 and 0 <= (x - 13) - (20 - y) * 0.3 < 4: return BAR_INK
    return CLEAR


def _bar_settings(x, y):
    # Three sliders, each with its knob somewhere else.
    for row, knob in ((5, 15), (12, 6), (19, 12)):
        if abs(y - row) < 1 and 2 <= x < 22: return BAR_INK
        if abs(y - row) < 3 and abs(x - knob) < 2: return BAR_INK
    return CLEAR


def _bar_levels(x, y):
    # A staircase of three steps.
    for step in range(3):
        left, top = 2 + step * 7, 16 - step * 6
        if left <= x < left + 6 and top <= y < 21: return BAR_INK
    return CLEAR


def _bar_layers(x, y):
    # Two stacked diamonds, outlines only for the lower one.
    top = abs(x - 11.5) / 2 + abs(y - 8) <= 5
    low = abs(abs(x - 11.5) / 2 + abs(y - 14) - 5) < 0.8 and y > 10
    return BAR_INK if top or low else CLEAR


def _bar_ok(x, y):
    short = 4 <= x < 10 and abs(y - (x + 6)) < 2
    long_ = 9 <= x < 21 and abs(y - (24 - x)) < 2
    return BAR_INK if short or long_ else CLEAR


STRIP_INK = (40, 48, 64, 255)
STRIP_FACE = (232, 238, 246, 255)


def _strip_cell(draw):
    """A light rounded face with the tool drawn on it in dark ink; draw(x, y) with cell coordinates."""
    def pixel(x, y):
        inside = 1 <= x < 23 and 1 <= y < 23 and not ((x in (1, 22)) and (y in (1, 22)))
        if not inside: return CLEAR
        return STRIP_INK if draw(x, y) else STRIP_FACE
    return pixel


def _tool_hand(x, y):
    fingers = any(abs(x - fx) < 1.2 and 4 <= y < 13 for fx in (7, 10, 13, 16))
    palm = 6 <= x < 18 and 12 <= y < 20
    thumb = abs(y - (x + 8)) < 1.5 and 3 <= x < 7
    return fingers or palm or thumb


def _tool_pointer(x, y):
    return 6 <= x and y <= 19 and x - 6 <= (y - 3) * 0.75 and (y - 3) >= 0 or (11 <= x < 14 and 14 <= y < 21 and abs(x - 6 - (y - 3) * 0.45) < 2)


def _tool_zoom(x, y):
    d = ((x - 10) ** 2 + (y - 10) ** 2) ** 0.5
    return 4.5 <= d < 6.5 or (13 <= x < 20 and abs(y - x) < 1.6)


def _tool_select(x, y):
    edge = (x in (4, 19) and 4 <= y <= 19) or (y in (4, 19) and 4 <= x <= 19)
    return edge and (x + y) % 4 < 2


def _tools_strip(x, y):
    # Cells of 24 x 24 with 2-pixel gaps from x 1: hand, pointer, zoom, select.
    for cell, draw in enumerate((_tool_hand, _tool_pointer, _tool_zoom, _tool_select)):
        left = 1 + cell * 26
        if left <= x < left + 24:
            return _strip_cell(draw)(x - left, y)
    return CLEAR


def _help_icon(x, y):
    d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
    if d >= 15: return CLEAR
    mark = (abs(((x - 15.5) ** 2 + (y - 12) ** 2) ** 0.5 - 5) < 1.6 and not (y > 12 and x < 15.5)) or \
           (14 <= x < 18 and 15 <= y < 20) or (14 <= x < 18 and 22 <= y < 25)
    return (40, 110, 220, 255) if mark else BAR_INK


def toolbar_pictures():
    """URL -> (width, height, pixel) of every picture the editor toolbar and the tool tips ask for."""
    bar = "/assets/icons/toolbar/buddha_white_24/"
    return {
        bar + "play.png": (24, 24, _bar_play),
        bar + "library.png": (24, 24, _bar_library),
        bar + "settings.png": (24, 24, _bar_settings),
        bar + "levels.png": (24, 24, _bar_levels),
        bar + "layers.png": (24, 24, _bar_layers),
        bar + "ok.png": (24, 24, _bar_ok),
        "/assets/icons/toolbar/tools_strip.png": (104, 24, _tools_strip),
        "/assets/icons/behaviors/help_icon_white.png": (32, 32, _help_icon),
    }


# --- The entity-class window's pictures: its three buttons' 16-pixel icons and the four collision shapes ---

SHAPE_INK = (90, 170, 240, 255)


def _circuit(x, y):
    # Three nodes joined by traces.
    if (x - 3.5) ** 2 + (y - 3.5) ** 2 < 6 or (x - 12.5) ** 2 + (y - 7.5) ** 2 < 6 or (x - 4.5) ** 2 + (y - 12.5) ** 2 < 6:
        return (250, 200, 60, 255)
    if (3 <= x < 13 and 3 <= y < 5) or (11 <= x < 13 and 3 <= y < 8) or (4 <= x < 6 and 4 <= y < 12):
        return (80, 200, 120, 255)
    return CLEAR


def _trash(x, y):
    if 2 <= x < 14 and 2 <= y < 4: return (220, 220, 225, 255)
    if 6 <= x < 10 and 0 <= y < 2: return (220, 220, 225, 255)
    if 3 <= x < 13 and 5 <= y < 16: return (200, 60, 50, 255) if (x - 3) % 3 else (150, 40, 35, 255)
    return CLEAR


def _entity_add(x, y):
    if abs(x - 7.5) < 1.5 and 2 <= y < 14 or abs(y - 7.5) < 1.5 and 2 <= x < 14: return (60, 190, 90, 255)
    return CLEAR


def _shape(inside):
    def pixel(x, y):
        return SHAPE_INK if inside(x, y) else CLEAR
    return pixel


def entity_window_pictures():
    """Packaged path -> (width, height, pixel) of the entity-class window's icons; the levels window's delete
    buttons show its bin too."""
    return {
        "assets/icons/circuit.png": (16, 16, _circuit),
        "assets/icons/trash.png": (16, 16, _trash),
        "assets/icons/entity_add.png": (16, 16, _entity_add),
        "assets/icons/collider_circle.png": (32, 32, _shape(lambda x, y: (x - 15.5) ** 2 + (y - 15.5) ** 2 < 196)),
        "assets/icons/collider_rect.png": (32, 32, _shape(lambda x, y: 3 <= x < 29 and 6 <= y < 26)),
        "assets/icons/collider_capsule.png": (32, 32, _shape(
            lambda x, y: 9 <= x < 23 and (9 <= y < 23 or (x - 15.5) ** 2 + (y - 9) ** 2 < 49 or (x - 15.5) ** 2 + (y - 23) ** 2 < 49))),
        "assets/icons/collider_poly.png": (32, 32, _shape(lambda x, y: 4 <= y < 28 and abs(x - 15.5) <= 4 + (y - 4) * 0.5)),
    }


def tutorial_thumb(x, y):
    """The welcome dialog's tutorial picture, 133 x 100: a sky, a row of ground tiles and a player on them."""
    if y >= 80: return (120, 84, 52, 255) if (x // 19 + y // 10) % 2 else (136, 96, 60, 255)
    if y >= 76: return (70, 160, 70, 255)
    if 40 <= x < 56 and 52 <= y < 76: return (230, 120, 40, 255)
    if (x - 48) ** 2 + (y - 46) ** 2 < 36: return (250, 210, 170, 255)
    if 90 <= x < 120 and 40 <= y < 50: return (150, 110, 70, 255)
    return (140, 200, 240, 255)


def tutorial_pictures():
    """Packaged path -> (width, height, pixel) of the tutorial's pictures."""
    return {"assets/tutorial-thumb.png": (133, 100, tutorial_thumb)}


# --- The sprite browser's library: two groups of frame series on the asset server, and the categories' icons ---
# The local test server (tests/support/EditorRun.hpp) lists the same groups in its "asset_image/my_sprites" answer.

SPRITE_GROUPS = [
    ("Blocks", "blocks", [("Crate", "crate", "crate", 12), ("Brick", "brick", "brick", 3)]),
    ("Characters", "characters", [("Walker", "walker", "walk", 8)]),
]


def _hsv(h, s, v):
    i, f = int(h * 6) % 6, h * 6 - int(h * 6)
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]
    return (int(r * 255), int(g * 255), int(b * 255), 255)


def spinning_crate(frame, count):
    """A green-edged box whose inner diamond turns a step each frame, its centre lighter frame by frame."""
    import math
    angle = math.pi / 2 * frame / count
    def pixel(x, y):
        if x < 3 or y < 3 or x >= 29 or y >= 29: return (40, 140, 70, 255)
        cx, cy = x - 15.5, y - 15.5
        u = cx * math.cos(angle) + cy * math.sin(angle)
        w = -cx * math.sin(angle) + cy * math.cos(angle)
        if abs(u) + abs(w) < 10: return _hsv(0.08 * frame / count + 0.5, 0.7, 0.6 + 0.4 * frame / count)
        return (60, 200, 110, 255)
    return pixel


def brick(frame):
    def pixel(x, y):
        row = y // 8
        if y % 8 == 0 or (x + (4 if row % 2 else 0) + frame * 3) % 16 == 0: return (200, 200, 190, 255)
        return (170 + frame * 20, 60, 40, 255)
    return pixel


def walker(frame):
    """24 x 32: a purple figure whose legs swing with the frame."""
    import math
    swing = int(round(5 * math.sin(2 * math.pi * frame / 8)))
    def pixel(x, y):
        if (x - 12) ** 2 + (y - 6) ** 2 < 20: return (250, 220, 180, 255)
        if 7 <= x < 17 and 11 <= y < 22: return (150, 60, 200, 255)
        if 22 <= y < 32 and (abs(x - (9 + swing * (y - 22) // 10)) < 2 or abs(x - (15 - swing * (y - 22) // 10)) < 2):
            return (60, 40, 90, 255)
        return CLEAR
    return pixel


def _icon(colour, mark):
    def pixel(x, y):
        if not (1 <= x < 15 and 1 <= y < 15): return CLEAR
        return (255, 255, 255, 255) if mark(x, y) else colour
    return pixel


def sprite_library_pictures():
    """URL -> (width, height, pixel): every frame of the library's sprites and the categories' icons."""
    frames = {"crate": lambda i, n: (32, 32, spinning_crate(i, n)), "brick": lambda i, n: (32, 16, brick(i)),
              "walk": lambda i, n: (24, 32, walker(i))}
    out = {}
    for _label, group, sprites in SPRITE_GROUPS:
        for _name, folder, prefix, count in sprites:
            for i in range(count):
                out["/assets/sprites/%s/%s/%s_%04d.png" % (group, folder, prefix, i)] = frames[prefix](i, count)
    icons = "/assets/sprites/icons/"
    out[icons + "right.png"] = (16, 16, _icon((50, 120, 200, 255), lambda x, y: 5 <= x < 11 and abs(y - 7.5) < (11 - x)))
    out[icons + "games.png"] = (16, 16, _icon((200, 140, 40, 255), lambda x, y: (x - 7.5) ** 2 + (y - 7.5) ** 2 < 9))
    out[icons + "blocks.png"] = (16, 16, _icon((40, 140, 70, 255), lambda x, y: 4 <= x < 12 and 4 <= y < 12))
    out[icons + "characters.png"] = (16, 16, _icon((150, 60, 200, 255), lambda x, y: (x - 7.5) ** 2 + (y - 5) ** 2 < 6))
    return out


def other_game_picture(shade):
    """A class picture of one of the author's other games: a round badge."""
    def pixel(x, y):
        return _hsv(shade, 0.6, 0.9) if (x - 15.5) ** 2 + (y - 15.5) ** 2 < 196 else CLEAR
    return pixel
def _folder(x, y):
    # A manila folder with its tab.
    if 4 <= x < 14 and 6 <= y < 10: return (230, 180, 70, 255)
    if 3 <= x < 29 and 9 <= y < 27: return (245, 200, 90, 255) if y > 10 else (200, 150, 50, 255)
    return CLEAR


def _speaker(x, y):
    # A speaker and two sound waves.
    if 2 <= x < 6 and 6 <= y < 10: return (230, 230, 235, 255)
    if 6 <= x < 9 and abs(y - 7.5) <= x - 3: return (230, 230, 235, 255)
    r = (x - 8.5) ** 2 + (y - 7.5) ** 2
    if x >= 10 and (9 <= r < 13 or 25 <= r < 32): return (120, 200, 250, 255)
    return CLEAR


def _upload(x, y):
    # An arrow up over a tray.
    if 6 <= x < 26 and 24 <= y < 28: return (90, 180, 110, 255)
    if 13 <= x < 19 and 10 <= y < 22: return (90, 180, 110, 255)
    if 4 <= y < 12 and abs(x - 15.5) <= y - 3: return (90, 180, 110, 255)
    return CLEAR


def sound_picker_pictures():
    """URL -> (width, height, pixel) of the sound picker's folder, sound and upload icons."""
    audio = "/assets/icons/audio/"
    return {
        audio + "folder.png": (32, 32, _folder),
        audio + "speaker-simple-high.png": (16, 16, _speaker),
        audio + "upload.png": (32, 32, _upload),
    }


# --- The sprite editor's 30 icons: 16 x 16, light ink on a transparent ground, for the dark buttons of its tool
# palette, right column and animation strip. A skin's icon tint recolours every opaque pixel, so each icon reads
# by its outline alone; colour only adds to that. ---

SPRITE_INK = (226, 232, 242, 255)
SPRITE_DIM = (226, 232, 242, 110)


def _near(x, y, x0, y0, x1, y1, width):
    """Whether the pixel's middle lies within width / 2 of the segment (x0, y0)-(x1, y1)."""
    px, py = x + 0.5, y + 0.5
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / float(dx * dx + dy * dy or 1)))
    return (px - x0 - t * dx) ** 2 + (py - y0 - t * dy) ** 2 <= (width / 2.0) ** 2


def _box(x, y, x0, y0, x1, y1):
    """The one-pixel outline of the box from (x0, y0) to (x1, y1), both corners included."""
    return x0 <= x <= x1 and y0 <= y <= y1 and (x in (x0, x1) or y in (y0, y1))


def _ring(x, y, cx, cy, inner, outer):
    d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
    return inner ** 2 <= d < outer ** 2


def _triangle(x, y, direction):
    """A solid arrowhead pointing "up", "down", "left" or "right", filling the middle of the icon."""
    u, v = {"up": (x, y), "down": (x, 15 - y), "left": (y, x), "right": (y, 15 - x)}[direction]
    return 3 <= v <= 11 and abs(u - 7.5) <= (v - 3) * 0.75 + 0.5


def _edge(inside):
    """The border pixels of a shape: inside it, with a side-by-side neighbour outside it."""
    def edge(x, y):
        return inside(x, y) and not all(inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
    return edge


def _ink(inside, colour=SPRITE_INK):
    def pixel(x, y):
        return colour if inside(x, y) else CLEAR
    return pixel


def _se_pencil(x, y):
    if _near(x, y, 2, 14, 4, 12, 2.2): return (40, 44, 52, 255)              # the lead
    if _near(x, y, 4, 12, 5.5, 10.5, 3.6): return (240, 210, 160, 255)       # the sharpened wood
    if _near(x, y, 11.5, 4.5, 13.5, 2.5, 3.6): return (240, 120, 140, 255)   # the rubber end
    if _near(x, y, 5, 11, 12, 4, 3.6): return (250, 200, 60, 255)
    return CLEAR


def _se_eraser(x, y):
    # A block turned on the diagonal: a pink rubbing end at the lower left, a light sleeve above it.
    along, across = (x - y) * 0.7071, (x + y + 1 - 15) * 0.7071
    if not (-6 <= along <= 6 and -2.8 <= across <= 2.8): return CLEAR
    return (240, 120, 140, 255) if along < -1 else SPRITE_INK


def _se_zoom(x, y):
    if _ring(x, y, 6.5, 6.5, 3.5, 5.5): return SPRITE_INK
    if _near(x, y, 10.5, 10.5, 14, 14, 2.6): return SPRITE_INK
    return CLEAR


def _se_resize(x, y):
    if 1 <= x <= 6 and 1 <= y <= 6: return SPRITE_INK                         # the cell it grows from
    if _box(x, y, 1, 1, 14, 14) and (x + y) % 2 == 0: return SPRITE_DIM       # the size it grows to
    if _near(x, y, 7, 7, 12.5, 12.5, 1.6): return SPRITE_INK                  # the arrow, its head at the corner
    if 8 <= x <= 12 and 8 <= y <= 12 and (x == 12 or y == 12): return SPRITE_INK
    return CLEAR


def _se_shift(x, y):
    if (abs(x - 7.5) < 1 and 2 <= y <= 13) or (abs(y - 7.5) < 1 and 2 <= x <= 13): return SPRITE_INK
    for direction in ("up", "down", "left", "right"):
        u, v = {"up": (x, y), "down": (x, 15 - y), "left": (y, x), "right": (y, 15 - x)}[direction]
        if 1 <= v <= 3 and abs(u - 7.5) <= v - 0.5: return SPRITE_INK
    return CLEAR


def _se_dropper(x, y):
    if _near(x, y, 11.5, 4.5, 12.5, 3.5, 4.4): return SPRITE_INK              # the bulb
    if _near(x, y, 8, 5, 11, 8, 1.8): return SPRITE_INK                       # the collar
    if _near(x, y, 2.5, 13.5, 9, 7, 2.0): return (150, 210, 250, 255)         # the glass
    return CLEAR


def _se_bucket(x, y):
    # A pail, wider at its rim, full of paint, with its handle; a drop falls beside it.
    def body(x, y):
        return 6 <= y <= 14 and 1.5 + (y - 6) * 0.35 <= x <= 11.5 - (y - 6) * 0.35
    if body(x, y): return SPRITE_INK if _edge(body)(x, y) else (90, 170, 250, 255)
    if _ring(x, y, 6.5, 6.5, 3.6, 4.8) and y < 6: return SPRITE_INK          # the handle
    if (x - 14) ** 2 + (y - 10.5) ** 2 < 2.5 or (x == 14 and y == 8): return (90, 170, 250, 255)
    return CLEAR


def _se_hand(x, y):
    if 4 <= x <= 11 and 8 <= y <= 14 and not (x in (4, 11) and y == 14): return SPRITE_INK  # the palm
    tops = {4: 4, 6: 2, 8: 2, 10: 3}                                            # four fingers, a gap between
    if x in tops and tops[x] <= y < 8: return SPRITE_INK
    if _near(x, y, 11.5, 11, 14, 7.5, 2): return SPRITE_INK                   # the thumb
    return CLEAR


def _se_line(x, y):
    return SPRITE_INK if _near(x, y, 2.5, 13.5, 13.5, 2.5, 1.5) or _ring(x, y, 2.5, 13.5, 0, 2) or \
        _ring(x, y, 13.5, 2.5, 0, 2) else CLEAR


def _se_text(x, y):
    if 2 <= x <= 13 and 2 <= y <= 3: return SPRITE_INK
    if 2 <= x <= 3 and y == 4 or 12 <= x <= 13 and y == 4: return SPRITE_INK
    if 7 <= x <= 8 and 2 <= y <= 13: return SPRITE_INK
    if 5 <= x <= 10 and y == 13: return SPRITE_INK
    return CLEAR


def _se_rotate(x, y):
    # Three quarters of a ring, turning clockwise, its head at the top.
    d = (x + 0.5 - 8) ** 2 + (y + 0.5 - 8.5) ** 2
    if 16 <= d < 36 and not (x >= 8 and y < 8): return SPRITE_INK
    if 8 <= x <= 12 and 1 <= y <= 7 and abs(y - 4) <= (12 - x) * 0.8 + 0.5 and x <= 12: return SPRITE_INK
    return CLEAR


def _se_flip(horizontal):
    # A solid arrowhead and its outline mirrored across a dotted line.
    def left(u, v):
        return 1 <= u <= 6 and abs(v - 7.5) <= u - 0.5
    def right(u, v):
        return left(15 - u, v)
    def pixel(x, y):
        u, v = (x, y) if horizontal else (y, x)
        if u in (7, 8) and v % 3 != 2: return SPRITE_DIM                          # the mirror
        if left(u, v) or _edge(right)(u, v): return SPRITE_INK
        return CLEAR
    return pixel


def _se_cut(x, y):
    if _ring(x, y, 4.5, 12, 1.4, 2.8) or _ring(x, y, 11.5, 12, 1.4, 2.8): return SPRITE_INK  # the handles
    if _near(x, y, 5.5, 9.5, 11, 1.5, 1.6) or _near(x, y, 10.5, 9.5, 5, 1.5, 1.6): return SPRITE_INK
    return CLEAR


def _se_copy(x, y):
    if _box(x, y, 5, 5, 14, 14): return SPRITE_INK
    if _box(x, y, 1, 1, 10, 10) and not (x > 5 and y > 5): return SPRITE_INK
    if 6 <= x <= 13 and 6 <= y <= 13: return SPRITE_DIM
    return CLEAR


def _se_paste(x, y):
    if 5 <= x <= 10 and 0 <= y <= 2: return SPRITE_INK                          # the clip
    if _box(x, y, 2, 1, 13, 15): return SPRITE_INK
    if 4 <= x <= 11 and y in (5, 8, 11) and not (y == 11 and x > 8): return SPRITE_INK
    return CLEAR


def _se_onion(x, y):
    # Three frames over each other, the earlier ones fainter.
    if _box(x, y, 6, 6, 14, 14): return SPRITE_INK
    if _box(x, y, 3, 3, 11, 11) and not (x > 6 and y > 6): return (226, 232, 242, 160)
    if _box(x, y, 1, 1, 8, 8) and not (x > 3 and y > 3): return SPRITE_DIM
    return CLEAR


def _se_addframe(x, y):
    # The 80 x 80 ground of the strip's tiles: a border inside the outer 10 pixels (all a frame tile keeps) and a
    # plus in the middle (the add-frame tile's alone).
    if 2 <= x <= 77 and 2 <= y <= 77 and (x <= 4 or x >= 75 or y <= 4 or y >= 75): return SPRITE_INK
    if (37 <= x <= 42 and 24 <= y <= 55) or (37 <= y <= 42 and 24 <= x <= 55): return (90, 200, 110, 255)
    return CLEAR


def _se_shift_med(x, y):
    # A two-headed arrow: frames move left or right along the strip.
    if abs(y - 7.5) < 1 and 3 <= x <= 12: return SPRITE_INK
    if x <= 4 and abs(y - 7.5) <= x + 0.5 - 0: return SPRITE_INK if x >= 0 else CLEAR
    if x >= 11 and abs(y - 7.5) <= 15 - x + 0.5: return SPRITE_INK
    return CLEAR


def _se_del_frame(x, y):
    if 9 <= x <= 15 and 8 <= y <= 14 and (x - y == 1 or x + y == 23): return (230, 80, 70, 255)
    if _box(x, y, 1, 2, 11, 12) and not (x >= 8 and y >= 7): return SPRITE_INK
    return CLEAR


# (file name, picture) in the order the editor queues them; the tag "play_anim" loads play.png.
SPRITE_EDITOR_ICONS = [
    ("tile_grid", _ink(lambda x, y: x % 5 == 0 or y % 5 == 0)),
    ("pencil", _se_pencil),
    ("eraser", _se_eraser),
    ("zoom", _se_zoom),
    ("resize", _se_resize),
    ("shift", _se_shift),
    ("dropper", _se_dropper),
    ("bucket", _se_bucket),
    ("hand", _se_hand),
    ("line", _se_line),
    ("square", _ink(lambda x, y: _box(x, y, 1, 2, 14, 13) or _box(x, y, 2, 3, 13, 12))),
    ("circle", _ink(lambda x, y: _ring(x, y, 8, 8, 4.8, 6.8))),
    ("select", _ink(lambda x, y: _box(x, y, 1, 1, 14, 14) and (x if y in (1, 14) else y) % 4 < 2)),
    ("text", _se_text),
    ("rotate_icon", _se_rotate),
    ("flip_h_icon", _se_flip(True)),
    ("flip_v_icon", _se_flip(False)),
    ("cut", _se_cut),
    ("copy", _se_copy),
    ("paste", _se_paste),
    ("undo", _u_turn(False)),
    ("redo", _u_turn(True)),
    ("up", _ink(lambda x, y: _triangle(x, y, "up"))),
    ("down", _ink(lambda x, y: _triangle(x, y, "down"))),
    ("trash", _trash),
    ("play", _ink(lambda x, y: _triangle(x, y, "right"), (90, 200, 110, 255))),
    ("onion", _se_onion),
    ("addframe", _se_addframe),
    ("shift_med", _se_shift_med),
    ("del_frame", _se_del_frame),
]


# Pictures that are not 16 x 16 icons: the strip's tile ground.
SPRITE_EDITOR_SIZES = {"addframe": 80}


def sprite_editor_pictures():
    """URL -> (width, height, pixel) of the sprite editor's icons."""
    return {"/assets/icons/sprite_editor/%s.png" % name: (SPRITE_EDITOR_SIZES.get(name, 16),) * 2 + (pixel,)
            for name, pixel in SPRITE_EDITOR_ICONS}


def ascii_icon(pixel, size=16):
    """The icon as text, one character per pixel (# opaque, + faint, . clear): for looking at the art."""
    return "\n".join("".join("#" if pixel(x, y)[3] > 200 else "+" if pixel(x, y)[3] else "." for x in range(size))
                     for y in range(size))
