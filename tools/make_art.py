#!/usr/bin/env python3
"""Draws the sample textures the game loads and writes them as PNG, plus DXT1 and DXT5 DDS
files encoded here block by block. Only Python's standard library; the output is the same on
every run.

Run from the repository root:  python3 tools/make_art.py

Every picture is one row of ART: path, width and height of one frame, frame count (frames lie
side by side, left to right, as strip animations expect) and a drawing function
f(x, y, frame, w, h) -> (r, g, b, a) with 0-255 channels, y counted from the top.
"""
import math
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

TRANSPARENT = (0, 0, 0, 0)


# ---------------------------------------------------------------- shapes and noise


def inside_ellipse(x, y, cx, cy, rx, ry):
    return ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0


def inside_box(x, y, x0, y0, x1, y1):
    return x0 <= x < x1 and y0 <= y < y1


def hash_noise(x, y, seed=0):
    """A fixed value in [0, 1) for each integer point."""
    n = (x * 374761393 + y * 668265263 + seed * 982451653) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65536.0


def smooth_noise(x, y, cell, seed=0, period=None):
    """Value noise on a grid of cell pixels; with period (in cells) it tiles seamlessly."""
    gx, gy = x / cell, y / cell
    x0, y0 = int(math.floor(gx)), int(math.floor(gy))
    fx, fy = gx - x0, gy - y0
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

    def at(i, j):
        if period:
            i, j = i % period, j % period
        return hash_noise(i, j, seed)

    top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx
    bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx
    return top * (1 - fy) + bottom * fy


def shade(colour, factor, alpha=255):
    return tuple(max(0, min(255, int(c * factor))) for c in colour) + (alpha,)


# ---------------------------------------------------------------- pictures


def black(x, y, frame, w, h):
    return (0, 0, 0, 255)


def water_displacement(x, y, frame, w, h):
    r = smooth_noise(x, y, 8, seed=1, period=w // 8)
    g = smooth_noise(x, y, 8, seed=2, period=w // 8)
    return (int(r * 255), int(g * 255), 128, 255)


def water(x, y, frame, w, h):
    depth = y / h
    ripple = 0.08 * math.sin(x * 0.35 + y * 0.15) + 0.1 * smooth_noise(x, y, 6, seed=3)
    if y < 3:
        return (200, 230, 255, 230)
    return shade((40, 110, 190), 1.1 - 0.5 * depth + ripple, 210)


def platform(x, y, frame, w, h):
    if y < 10:  # grass on top, with a ragged edge
        edge = 6 + int(4 * hash_noise(x // 4, 0, 7))
        if y < 10 - edge:
            return TRANSPARENT
        return shade((70, 170, 60), 0.9 + 0.2 * hash_noise(x, y, 8))
    stripes = 0.85 + 0.15 * math.sin((x + 2 * y) * 0.3)
    return shade((130, 85, 45), stripes * (0.9 + 0.2 * smooth_noise(x, y, 5, seed=9)))


def background(x, y, frame, w, h):
    t = y / h
    hill = h * 0.7 + 6 * math.sin(x * 0.12)
    if y > hill:
        return shade((90, 150, 80), 1.0 - 0.3 * (y - hill) / h)
    return (int(120 + 80 * t), int(180 + 50 * t), 240, 255)


def creature(body, beak, legs_phase):
    """A round creature: body ellipse, eye, beak; legs move with the frame."""

    def draw(x, y, frame, w, h):
        bob = int(2 * math.sin(frame * math.pi / 2))
        cy = h * 0.48 + bob
        if inside_ellipse(x, y, w * 0.62, cy - h * 0.08, 3, 3):
            return (20, 20, 20, 255)  # eye
        if inside_box(x, y, int(w * 0.8), int(cy - h * 0.08), int(w * 0.95), int(cy - h * 0.02)):
            return beak + (255,)
        if inside_ellipse(x, y, w * 0.5, cy, w * 0.32, h * 0.28):
            light = 1.0 - 0.25 * ((y - cy) / (h * 0.28))
            return shade(body, light)
        step = int(3 * math.sin(frame * math.pi / 2 + legs_phase))
        for leg_x in (w * 0.4 + step, w * 0.58 - step):
            if inside_box(x, y, int(leg_x), int(cy + h * 0.25), int(leg_x) + 3, int(h * 0.92)):
                return beak + (255,)
        return TRANSPARENT

    return draw


def corn(x, y, frame, w, h):
    if inside_ellipse(x, y, w / 2, h / 2, w * 0.22, h * 0.4):
        kernel = (x // 4 + y // 4) % 2
        return (250, 210, 40, 255) if kernel else (230, 180, 30, 255)
    if inside_ellipse(x, y, w * 0.35, h * 0.6, w * 0.15, h * 0.35):
        return (90, 170, 60, 255)
    return TRANSPARENT


def apple(x, y, frame, w, h):
    if inside_box(x, y, w // 2 - 1, 2, w // 2 + 2, h // 4):
        return (100, 60, 20, 255)
    if inside_ellipse(x, y, w / 2, h * 0.58, w * 0.38, h * 0.36):
        return shade((210, 40, 40), 1.1 - 0.3 * y / h)
    return TRANSPARENT


def fly(x, y, frame, w, h):
    if inside_ellipse(x, y, w * 0.35, h * 0.35, w * 0.18, h * 0.12) or inside_ellipse(
        x, y, w * 0.65, h * 0.35, w * 0.18, h * 0.12
    ):
        return (200, 220, 255, 160)  # wings
    if inside_ellipse(x, y, w / 2, h * 0.55, w * 0.15, h * 0.22):
        return (40, 40, 50, 255)
    return TRANSPARENT


def glove(openness):
    """A hand: palm and four fingers, spread by openness (0 closed to 1 open)."""

    def draw(x, y, frame, w, h):
        spread = openness if openness is not None else 0.5 + 0.5 * math.sin(frame * math.pi / 2)
        if inside_ellipse(x, y, w / 2, h * 0.62, w * 0.26, h * 0.24):
            return (245, 245, 245, 255)
        for i in range(4):
            fx = w * (0.3 + 0.13 * i)
            length = h * (0.18 + 0.16 * spread)
            if inside_box(x, y, int(fx), int(h * 0.45 - length), int(fx) + 6, int(h * 0.5)):
                return (235, 235, 235, 255)
        if inside_box(x, y, int(w * 0.2), int(h * 0.8), int(w * 0.8), int(h * 0.9)):
            return (200, 40, 40, 255)  # cuff
        return TRANSPARENT

    return draw


def hammer(x, y, frame, w, h):
    tilt = (frame - 1) * 0.25
    # rotate the point around the handle's foot
    px, py = x - w * 0.5, y - h * 0.85
    rx = px * math.cos(tilt) + py * math.sin(tilt)
    ry = -px * math.sin(tilt) + py * math.cos(tilt)
    if -3 <= rx < 3 and -h * 0.6 <= ry < 0:
        return (140, 90, 40, 255)
    if -w * 0.3 <= rx < w * 0.3 and -h * 0.8 <= ry < -h * 0.55:
        return (120, 120, 130, 255)
    return TRANSPARENT


def trampoline(pressed):
    def draw(x, y, frame, w, h):
        sag = 6 if pressed else 3 * math.sin(frame * math.pi / 4)
        surface = h * 0.45 + sag * math.sin(math.pi * x / w)
        if abs(y - surface) < 3 and w * 0.1 <= x < w * 0.9:
            return (40, 40, 40, 255)
        for leg in (w * 0.15, w * 0.8):
            if inside_box(x, y, int(leg), int(h * 0.45), int(leg) + 4, int(h * 0.9)):
                return (180, 30, 30, 255)
        return TRANSPARENT

    return draw


def rock(x, y, frame, w, h):
    if inside_ellipse(x, y, w / 2, h * 0.55, w * 0.45, h * 0.4):
        return shade((120, 115, 110), 0.8 + 0.4 * smooth_noise(x, y, 6, seed=11))
    return TRANSPARENT


def cloud(x, y, frame, w, h):
    a = 0.0
    for cx, cy, r in ((0.35, 0.55, 0.25), (0.55, 0.45, 0.3), (0.72, 0.58, 0.22)):
        d = math.hypot((x + 0.5) / w - cx, (y + 0.5) / h - cy) / r
        a = max(a, 1.0 - d)
    return (255, 255, 255, int(255 * min(1.0, max(0.0, a * 2.5))))


# path, frame width, frame height, frames, drawing
ART = [
    ("res/graphics/misc/black.png", 16, 16, 1, black),
    ("res/graphics/misc/waterdisplacement.png", 64, 64, 1, water_displacement),
    ("res/graphics/background/background.png", 128, 72, 1, background),
    ("res/graphics/water/water.png", 128, 64, 1, water),
    ("res/graphics/platform/platform.png", 128, 32, 1, platform),
    ("res/graphics/creatures/chicken_idle.png", 64, 64, 4, creature((250, 250, 240), (240, 160, 30), 0.0)),
    ("res/graphics/creatures/chicken_walk.png", 64, 64, 4, creature((250, 250, 240), (240, 160, 30), 1.5)),
    ("res/graphics/creatures/fox_idle.png", 64, 64, 4, creature((230, 120, 40), (40, 30, 30), 0.0)),
    ("res/graphics/creatures/fox_walk.png", 64, 64, 4, creature((230, 120, 40), (40, 30, 30), 1.5)),
    ("res/graphics/creatures/frog_idle.png", 64, 64, 4, creature((80, 180, 70), (200, 60, 60), 0.0)),
    ("res/graphics/item/item_glove_tool_sheet.png", 64, 64, 4, glove(None)),
    ("res/graphics/item/item_glove_grab.png", 64, 64, 1, glove(0.0)),
    ("res/graphics/item/item_glove_release.png", 64, 64, 1, glove(1.0)),
    ("res/graphics/item/item_hammer_tool_sheet.png", 64, 64, 3, hammer),
    ("res/graphics/item/item_trampoline_tool_sheet.png", 64, 64, 8, trampoline(False)),
    ("res/graphics/item/item_trampoline_press.png", 64, 64, 1, trampoline(True)),
    ("res/graphics/item/item_foodbait_corn.png", 32, 32, 1, corn),
    ("res/graphics/item/item_foodbait_apple.png", 32, 32, 1, apple),
    ("res/graphics/item/item_foodbait_fly_static.png", 32, 32, 1, fly),
    ("res/graphics/misc/rock.dds", 64, 64, 1, rock),
    ("res/graphics/misc/cloud.dds", 64, 32, 1, cloud),
]


def render(width, height, frames, draw):
    """Rows of RGBA tuples, top row first, frames side by side."""
    return [
        [draw(x % width, y, x // width, width, height) for x in range(width * frames)] for y in range(height)
    ]


# ---------------------------------------------------------------- PNG


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def encode_png(rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(c for pixel in row for c in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", header)
        + png_chunk(b"IDAT", zlib.compress(raw, 9))
        + png_chunk(b"IEND", b"")
    )


# ---------------------------------------------------------------- DDS (DXT1 / DXT5)


def to565(c):
    return (c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3


def from565(v):
    r, g, b = v >> 11 & 31, v >> 5 & 63, v & 31
    return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)


def colour_block(pixels, punch_through):
    """8 bytes: two 565 end points and 2-bit indices, row 0 in byte 4. With punch_through (DXT1
    with transparency) the three-colour mode keeps index 3 for transparent pixels."""
    solid = [p for p in pixels if p[3] >= 128] if punch_through else pixels
    if not solid:
        return struct.pack("<HHI", 0, 0xFFFF, 0xFFFFFFFF) if punch_through else bytes(8)
    lum = lambda p: p[0] * 3 + p[1] * 6 + p[2]
    hi, lo = max(solid, key=lum), min(solid, key=lum)
    c0, c1 = to565(hi), to565(lo)
    transparent = punch_through and len(solid) < len(pixels)
    if transparent:
        c0, c1 = min(c0, c1), max(c0, c1)  # c0 <= c1 selects the three-colour mode
    elif c0 < c1:
        c0, c1 = c1, c0
    e0, e1 = from565(c0), from565(c1)
    if c0 > c1:
        palette = [e0, e1, tuple((2 * a + b) // 3 for a, b in zip(e0, e1)), tuple((a + 2 * b) // 3 for a, b in zip(e0, e1))]
    else:
        palette = [e0, e1, tuple((a + b) // 2 for a, b in zip(e0, e1))]
    indices = 0
    for i, p in enumerate(pixels):
        if transparent and p[3] < 128:
            index = 3
        else:
            index = min(range(len(palette)), key=lambda k: sum((palette[k][j] - p[j]) ** 2 for j in range(3)))
        indices |= index << (2 * i)
    return struct.pack("<HHI", c0, c1, indices)


def alpha_block(pixels):
    """8 bytes of DXT5 alpha: two end points (a0 > a1: eight-step mode) and 3-bit indices,
    row 0 in the lowest bits."""
    alphas = [p[3] for p in pixels]
    a0, a1 = max(alphas), min(alphas)
    if a0 == a1:
        return bytes([a0, a1]) + bytes(6)
    palette = [a0, a1] + [((7 - k) * a0 + k * a1) // 7 for k in range(1, 7)]
    bits = 0
    for i, a in enumerate(alphas):
        bits |= min(range(8), key=lambda k: abs(palette[k] - a)) << (3 * i)
    return bytes([a0, a1]) + bits.to_bytes(6, "little")


def encode_level(rows, fmt):
    height, width = len(rows), len(rows[0])
    out = bytearray()
    for by in range(0, height, 4):
        for bx in range(0, width, 4):
            # Pixels past the edge repeat the last row and column.
            block = [rows[min(by + j, height - 1)][min(bx + i, width - 1)] for j in range(4) for i in range(4)]
            if fmt == b"DXT5":
                out += alpha_block(block) + colour_block(block, False)
            else:
                out += colour_block(block, True)
    return bytes(out)


def half(rows):
    height, width = len(rows), len(rows[0])
    h2, w2 = max(1, height // 2), max(1, width // 2)
    result = []
    for y in range(h2):
        row = []
        for x in range(w2):
            quad = [rows[min(2 * y + j, height - 1)][min(2 * x + i, width - 1)] for j in (0, 1) for i in (0, 1)]
            row.append(tuple(sum(p[c] for p in quad) // 4 for c in range(4)))
        result.append(row)
    return result


def encode_dds(rows, fmt, mip_levels):
    """Top row first, as the files are laid out; the reader flips them for GL."""
    height, width = len(rows), len(rows[0])
    levels, level_rows = [], rows
    for _ in range(mip_levels):
        levels.append(encode_level(level_rows, fmt))
        level_rows = half(level_rows)
    block = 8 if fmt == b"DXT1" else 16
    linear = ((width + 3) // 4) * ((height + 3) // 4) * block
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000 | (0x20000 if mip_levels > 1 else 0)
    header = struct.pack("<4sIIIIIII", b"DDS ", 124, flags, height, width, linear, 0, mip_levels)
    header += bytes(44)  # reserved
    header += struct.pack("<II4sIIIII", 32, 0x4, fmt, 0, 0, 0, 0, 0)  # pixel format: four-character code
    caps = 0x1000 | (0x400008 if mip_levels > 1 else 0)
    header += struct.pack("<IIIII", caps, 0, 0, 0, 0)
    assert len(header) == 128
    return header + b"".join(levels)


# DDS files: which format and how many mip-map levels.
DDS_FORMATS = {
    "res/graphics/misc/rock.dds": (b"DXT1", 1),
    "res/graphics/misc/cloud.dds": (b"DXT5", 6),  # 64 x 32 down to 2 x 1
}


def main():
    total = 0
    for path, width, height, frames, draw in ART:
        rows = render(width, height, frames, draw)
        if path.endswith(".dds"):
            fmt, mips = DDS_FORMATS[path]
            data = encode_dds(rows, fmt, mips)
        else:
            data = encode_png(rows)
        full = os.path.join(ROOT, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as out:
            out.write(data)
        total += len(data)
        print(f"{path}: {len(data)} bytes")
    print(f"{len(ART)} files, {total} bytes")


if __name__ == "__main__":
    main()
