#!/usr/bin/env python3
"""Draws the sample textures the game loads and writes them as PNG, plus DXT1 and DXT5 DDS
files encoded here block by block. Only Python's standard library; the output is the same on
every run.

Run from the repository root:  python3 tools/make_art.py

Every picture is one row of ART: path, width and height of one frame, frame count (frames lie
side by side, left to right, as strip animations expect) and a drawing function
f(x, y, frame, frames, w, h) -> (r, g, b, a) with 0-255 channels, y counted from the top.
res/graphics/README.md lists the same files with the same sizes; keep the two in step.

Sprites (creatures, lures, cursor pictures, UI) are built from a few shapes per frame and
sampled four times per pixel so their edges are smooth; surfaces (platforms, tiles, water)
are drawn pixel by pixel from noise.
"""
import math
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

TRANSPARENT = (0, 0, 0, 0)


# ---------------------------------------------------------------- noise and colour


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


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def shade(colour, factor, alpha=255):
    return tuple(max(0, min(255, int(c * factor))) for c in colour[:3]) + (alpha,)


def mix(a, b, t):
    t = clamp(t)
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(len(a)))


def opaque(colour):
    return tuple(colour[:3]) + (255,)


# ---------------------------------------------------------------- shapes for sprites
#
# A shape answers whether a point (pixel centre, floats) lies in it and which colour it has
# there. Shapes are painted back to front; the first hit from the front wins.


class Shape:
    def __init__(self, colour, outline=0.0, line=(45, 35, 35)):
        self.colour = colour  # (r, g, b[, a]) or f(px, py) -> that
        self.outline = outline  # width of a dark rim drawn behind the whole figure
        self.line = line
        self.box = (-1e9, -1e9, 1e9, 1e9)

    def colour_at(self, px, py):
        c = self.colour(px, py) if callable(self.colour) else self.colour
        return c if len(c) == 4 else tuple(c) + (255,)

    def near(self, px, py):
        b = self.box
        return b[0] <= px <= b[2] and b[1] <= py <= b[3]


class Ellipse(Shape):
    def __init__(self, cx, cy, rx, ry, colour, angle=0.0, **kw):
        super().__init__(colour, **kw)
        self.cx, self.cy, self.rx, self.ry = cx, cy, max(rx, 0.01), max(ry, 0.01)
        self.cos, self.sin = math.cos(angle), math.sin(angle)
        self.angle = angle
        r = max(rx, ry)
        self.box = (cx - r, cy - r, cx + r, cy + r)

    def hit(self, px, py):
        dx, dy = px - self.cx, py - self.cy
        u = dx * self.cos + dy * self.sin
        v = -dx * self.sin + dy * self.cos
        return (u / self.rx) ** 2 + (v / self.ry) ** 2 <= 1.0

    def grown(self, d, colour):
        return Ellipse(self.cx, self.cy, self.rx + d, self.ry + d, colour, self.angle)


def Circle(cx, cy, r, colour, **kw):
    return Ellipse(cx, cy, r, r, colour, **kw)


class Capsule(Shape):
    """A thick line with round ends: limbs, stalks, strokes."""

    def __init__(self, x0, y0, x1, y1, r, colour, **kw):
        super().__init__(colour, **kw)
        self.x0, self.y0, self.x1, self.y1, self.r = x0, y0, x1, y1, r
        self.box = (min(x0, x1) - r, min(y0, y1) - r, max(x0, x1) + r, max(y0, y1) + r)

    def hit(self, px, py):
        dx, dy = self.x1 - self.x0, self.y1 - self.y0
        length2 = dx * dx + dy * dy
        t = 0.0 if length2 == 0 else clamp(((px - self.x0) * dx + (py - self.y0) * dy) / length2)
        qx, qy = self.x0 + t * dx - px, self.y0 + t * dy - py
        return qx * qx + qy * qy <= self.r * self.r

    def grown(self, d, colour):
        return Capsule(self.x0, self.y0, self.x1, self.y1, self.r + d, colour)


class Box(Shape):
    """An axis-aligned rectangle with rounded corners of radius r."""

    def __init__(self, x0, y0, x1, y1, colour, r=0.0, **kw):
        super().__init__(colour, **kw)
        self.x0, self.y0, self.x1, self.y1, self.r = x0, y0, x1, y1, min(r, (x1 - x0) / 2, (y1 - y0) / 2)
        self.box = (x0, y0, x1, y1)

    def hit(self, px, py):
        if not (self.x0 <= px <= self.x1 and self.y0 <= py <= self.y1):
            return False
        r = self.r
        cx = clamp(px, self.x0 + r, self.x1 - r)
        cy = clamp(py, self.y0 + r, self.y1 - r)
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r + 1e-9

    def grown(self, d, colour):
        return Box(self.x0 - d, self.y0 - d, self.x1 + d, self.y1 + d, colour, self.r + d)


class Polygon(Shape):
    def __init__(self, points, colour, **kw):
        super().__init__(colour, **kw)
        self.points = points
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.box = (min(xs), min(ys), max(xs), max(ys))

    def hit(self, px, py):
        inside = False
        pts = self.points
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return inside

    def grown(self, d, colour):
        # Pushes every corner away from the centre: close enough for the convex shapes used here.
        cx = sum(p[0] for p in self.points) / len(self.points)
        cy = sum(p[1] for p in self.points) / len(self.points)
        out = []
        for x, y in self.points:
            length = math.hypot(x - cx, y - cy) or 1.0
            out.append((x + (x - cx) / length * d * 1.4, y + (y - cy) / length * d * 1.4))
        return Polygon(out, colour)


def star_points(cx, cy, outer, inner, points=5, turn=-math.pi / 2):
    out = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = turn + i * math.pi / points
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


class Pose:
    """Moves a whole figure: squash (sx, sy) and turn (radians) about a pivot, then shift."""

    def __init__(self, dx=0.0, dy=0.0, angle=0.0, sx=1.0, sy=1.0, pivot=(0.0, 0.0)):
        self.dx, self.dy, self.sx, self.sy, self.pivot = dx, dy, sx, sy, pivot
        self.cos, self.sin = math.cos(angle), math.sin(angle)

    def local(self, px, py):
        x, y = px - self.dx - self.pivot[0], py - self.dy - self.pivot[1]
        u = x * self.cos + y * self.sin
        v = -x * self.sin + y * self.cos
        return u / self.sx + self.pivot[0], v / self.sy + self.pivot[1]


def flatten(shapes):
    """Rims of outlined shapes go first, under every fill, so touching parts merge into one
    silhouette with one dark edge."""
    rims = [s.grown(s.outline, s.line) for s in shapes if s.outline > 0]
    return rims + list(shapes)


def sample(shapes, px, py):
    for s in reversed(shapes):
        if s.near(px, py) and s.hit(px, py):
            return s.colour_at(px, py)
    return TRANSPARENT


SUBSAMPLES = ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75))


def average(colours):
    """Premultiplied mean, so transparent samples do not darken the edges."""
    a = sum(c[3] for c in colours)
    if a == 0:
        return TRANSPARENT
    return tuple(int(sum(c[i] * c[3] for c in colours) / a + 0.5) for i in range(3)) + (int(a / len(colours) + 0.5),)


def sprite(build):
    """A drawing function from build(frame, frames, w, h) -> (shapes, Pose or None); each
    frame's shapes are built once."""
    cache = {}

    def draw(x, y, frame, frames, w, h):
        key = (frame, frames, w, h)
        if key not in cache:
            shapes, pose = build(frame, frames, w, h)
            cache[key] = (flatten(shapes), pose)
        shapes, pose = cache[key]
        samples = []
        for ox, oy in SUBSAMPLES:
            px, py = x + ox, y + oy
            if pose:
                px, py = pose.local(px, py)
            samples.append(sample(shapes, px, py))
        return average(samples)

    return draw


class Chain:
    """Poses applied one inside the other: a figure placed on another moves with it."""

    def __init__(self, *poses):
        self.poses = [p for p in poses if p]

    def local(self, px, py):
        for pose in self.poses:
            px, py = pose.local(px, py)
        return px, py


def layered(build):
    """A drawing function from build(frame, frames, w, h) -> [(shapes, Pose or Chain), ...],
    front figure first: each sample shows the first figure it hits."""
    cache = {}

    def draw(x, y, frame, frames, w, h):
        key = (frame, frames, w, h)
        if key not in cache:
            cache[key] = [(flatten(shapes), pose) for shapes, pose in build(frame, frames, w, h)]
        samples = []
        for ox, oy in SUBSAMPLES:
            colour = TRANSPARENT
            for shapes, pose in cache[key]:
                px, py = pose.local(x + ox, y + oy) if pose else (x + ox, y + oy)
                colour = sample(shapes, px, py)
                if colour[3] > 0:
                    break
            samples.append(colour)
        return average(samples)

    return draw


def eye(x, y, r, state, look=(0.6, -0.3)):
    """An eye: open (pupil and glint), closed (a short stroke), happy (an arch) or dead (a cross)."""
    dark = (25, 20, 25)
    if state == "closed":
        return [Capsule(x - r, y, x + r, y, 0.8, dark)]
    if state == "happy":
        return [Capsule(x - r, y + 0.8 * r, x, y - 0.3 * r, 0.8, dark), Capsule(x, y - 0.3 * r, x + r, y + 0.8 * r, 0.8, dark)]
    if state == "dead":
        return [Capsule(x - r, y - r, x + r, y + r, 0.8, dark), Capsule(x - r, y + r, x + r, y - r, 0.8, dark)]
    return [
        Circle(x, y, r, dark),
        Circle(x + look[0] * r * 0.4 - r * 0.2, y + look[1] * r * 0.5 - r * 0.2, r * 0.38, (255, 255, 255)),
    ]


def cycle(frame, frames):
    """The frame as an angle round a full cycle."""
    return 2 * math.pi * frame / frames


def ramp(frame, frames):
    """0 at the first frame to 1 at the last."""
    return frame / max(1, frames - 1)


# ---------------------------------------------------------------- creatures (facing right)

INK = (55, 40, 35)

# frame sizes of the creature strips
CHICKEN = (64, 64)
FOX = (96, 64)
FROG = (64, 48)


def vertical_shade(base, top, bottom, amount=0.25):
    """Lighter at the top of a part, darker at its bottom."""

    def colour(px, py):
        t = clamp((py - top) / max(1.0, bottom - top))
        return shade(base, 1.0 + amount * (0.5 - t) * 2 * 0.6)

    return colour


def chicken_figure(pose):
    white, orange, red = (250, 247, 236), (240, 155, 35), (220, 45, 45)

    def build(frame, frames, w, h):
        p = {"bob": 0.0, "head": (0.0, 0.0), "legs": (0.0, 0.0), "wing": 0.0, "eye": "open", "beak": 0.0, "tilt": 0.0,
             "sx": 1.0, "sy": 1.0, "lift": 0.0, "drop": 0.0, "pivot": (32, 60)}
        p.update(pose(frame, frames))
        b, (hx, hy), (l1, l2) = p["bob"], p["head"], p["legs"]
        hcx, hcy = 43 + hx, 23 + b + hy
        shapes = []
        for hip, swing in ((27, l1), (35, l2)):
            fx, fy = hip + swing, 59 - p["lift"]
            shapes += [Capsule(hip, 48 + b, fx, fy, 1.6, orange, outline=1.0),
                       Capsule(fx - 3, fy, fx + 4, fy, 1.4, orange, outline=1.0)]
        shapes += [
            Ellipse(13, 33 + b, 8, 5, white, angle=-0.7, outline=1.2),
            Capsule(34, 36 + b, hcx - 2, hcy + 3, 7, white, outline=1.2),
            Ellipse(29, 41 + b, 18, 13, vertical_shade(white, 28 + b, 54 + b), outline=1.2),
            Circle(hcx, hcy, 9.5, white, outline=1.2),
            Ellipse(27, 39 + b - p["wing"], 10, 6, (228, 222, 206), angle=-0.25 - 0.08 * p["wing"], outline=1.0),
        ]
        for i, (dx, r) in enumerate(((-4, 3.2), (0, 3.8), (4, 3.2))):
            shapes.append(Circle(hcx + dx - 1, hcy - 9.5 - (1 if i == 1 else 0), r, red, outline=1.0))
        open_ = p["beak"]
        shapes += [
            Polygon([(hcx + 7, hcy - 3), (hcx + 15, hcy - 0.5 - open_), (hcx + 7, hcy + 1)], orange, outline=1.0),
            Polygon([(hcx + 7, hcy + 1), (hcx + 13, hcy + 1 + open_), (hcx + 7, hcy + 3)], (215, 130, 25), outline=1.0),
            Ellipse(hcx + 7, hcy + 6, 2, 3, red),
        ]
        shapes += eye(hcx + 3, hcy - 2, 2.3, p["eye"])
        return shapes, Pose(dy=p["drop"], angle=p["tilt"], sx=p["sx"], sy=p["sy"], pivot=p["pivot"])

    return build


def chicken(pose):
    return sprite(chicken_figure(pose))


def fox_figure(pose):
    orange, cream, dark, white = (228, 118, 40), (250, 236, 214), (70, 40, 30), (255, 255, 255)

    def build(frame, frames, w, h):
        p = {"bob": 0.0, "head": (0.0, 0.0), "legs": (0.0, 0.0), "tail": 0.0, "eye": "open", "mouth": 0.0, "dx": 0.0,
             "tilt": 0.0}
        p.update(pose(frame, frames))
        b, (hx, hy), (l1, l2) = p["bob"], p["head"], p["legs"]
        hcx, hcy = 72 + hx, 28 + b + hy
        shapes = []
        # tail: swings about its root on the back
        a = math.pi + 0.55 + p["tail"]
        tx, ty = 28 + 13 * math.cos(a), 36 + b + 13 * math.sin(a)
        shapes += [
            Ellipse(tx, ty, 14, 7.5, orange, angle=a, outline=1.2),
            Ellipse(28 + 23 * math.cos(a), 36 + b + 23 * math.sin(a), 5, 5, white, angle=a),
        ]
        for hip, swing in ((34, l1), (41, -l1), (58, l2), (65, -l2)):
            shapes.append(Capsule(hip, 44 + b, hip + swing, 59, 2.6, dark, outline=1.0))
        shapes += [
            Ellipse(49, 39 + b, 24, 12, vertical_shade(orange, 27 + b, 51 + b), outline=1.2),
            Capsule(60, 36 + b, hcx - 3, hcy + 2, 8, orange, outline=1.2),
            Ellipse(52, 46 + b, 15, 4.5, cream),
            Polygon([(hcx - 9, hcy - 5), (hcx - 6, hcy - 19), (hcx - 1, hcy - 8)], orange, outline=1.2),
            Polygon([(hcx - 1, hcy - 8), (hcx + 5, hcy - 20), (hcx + 8, hcy - 5)], orange, outline=1.2),
            Polygon([(hcx - 7, hcy - 7), (hcx - 5.5, hcy - 15), (hcx - 3, hcy - 8)], dark),
            Polygon([(hcx + 1, hcy - 8), (hcx + 5, hcy - 16), (hcx + 6, hcy - 6)], dark),
            Circle(hcx, hcy, 11, orange, outline=1.2),
        ]
        m = p["mouth"]
        if m > 0:
            shapes.append(Polygon([(hcx + 6, hcy + 3), (hcx + 19, hcy + 3 + m), (hcx + 6, hcy + 5 + m)], (150, 30, 40),
                                  outline=1.0))
        shapes += [
            Polygon([(hcx + 4, hcy - 3), (hcx + 20, hcy + 2.5), (hcx + 4, hcy + 6)], cream, outline=1.2),
            Ellipse(hcx - 3, hcy + 4, 6, 4, cream),
            Circle(hcx + 19.5, hcy + 2.3, 2.3, (30, 25, 25)),
        ]
        shapes += eye(hcx + 3, hcy - 3, 2.4, p["eye"])
        return shapes, Pose(dx=p["dx"], angle=p["tilt"], pivot=(48, 60))

    return build


def fox(pose):
    return sprite(fox_figure(pose))


def frog_figure(pose):
    green, belly, dark, pink = (96, 184, 72), (222, 232, 150), (40, 90, 40), (235, 110, 130)

    def build(frame, frames, w, h):
        p = {"dy": 0.0, "kick": 0.0, "eye": "open", "sac": 0.0, "tongue": 0.0, "tilt": 0.0, "sx": 1.0, "sy": 1.0,
             "note": None, "arms": 0.0}
        p.update(pose(frame, frames))
        k = p["kick"]
        shapes = [
            # back leg: folded thigh, then stretched out behind when kicking
            Ellipse(20 - 5 * k, 35 + 1 * k, 9, 6.5, green, angle=0.3 + 0.5 * k, outline=1.2),
            Capsule(24 - 6 * k, 44 - 3 * k, 11 - 8 * k, 44 - 6 * k, 2.2, green, outline=1.2),
            Ellipse(31, 32, 19, 11.5, vertical_shade(green, 20, 44), angle=-0.12, outline=1.2),
            Ellipse(35, 39, 13, 4.5, belly, angle=-0.12),
            Capsule(44, 36, 47 + 6 * p["arms"], 44 - 3 * p["arms"], 2.0, green, outline=1.2),
            Circle(40, 20, 7, green, outline=1.2),
            Circle(41, 19.5, 4.6, (255, 255, 240) if p["eye"] == "open" else (120, 200, 95)),
        ]
        if p["sac"] > 0:
            shapes.append(Circle(47, 35, p["sac"], (245, 215, 170), outline=1.0))
        if p["tongue"] > 0:
            shapes += [Capsule(50, 29, 50 + p["tongue"], 29, 1.4, pink), Circle(50 + p["tongue"], 29, 2.6, pink)]
        shapes.append(Capsule(43, 29, 52, 28, 0.7, dark))
        if p["eye"] == "open":
            shapes += [Circle(42, 19.5, 2.6, (20, 20, 25)), Circle(41, 18.2, 0.9, (255, 255, 255))]
        else:
            shapes.append(Capsule(37, 20, 45, 20, 0.9, dark))
        if p["note"] is not None:
            nx, ny = 56, 12 - p["note"]
            shapes += [Circle(nx, ny, 2.2, (60, 60, 120)), Capsule(nx + 1.8, ny, nx + 1.8, ny - 8, 0.6, (60, 60, 120)),
                       Capsule(nx + 1.8, ny - 8, nx + 5, ny - 6, 0.7, (60, 60, 120))]
        return shapes, Pose(dy=p["dy"], angle=p["tilt"], sx=p["sx"], sy=p["sy"], pivot=(32, 46))

    return build


def frog(pose):
    return sprite(frog_figure(pose))


# Poses: frame, frame count -> changes from the resting figure.

def chicken_idle(f, n):
    return {"bob": 1.0 * math.sin(cycle(f, n)), "eye": "closed" if f == n - 1 else "open", "head": (0.0, -0.5 * math.sin(cycle(f, n)))}


def chicken_walk(f, n):
    s = math.sin(cycle(f, n))
    return {"bob": -abs(1.5 * s), "legs": (5 * s, -5 * s), "head": (1.5 + 1.0 * math.cos(cycle(f, n)), 0.0), "wing": 1.0 * abs(s)}


def chicken_jump(f, n):
    return [
        {"sy": 0.85, "sx": 1.1, "head": (0, 2)},
        {"sy": 1.08, "sx": 0.94, "lift": 2, "wing": 5, "legs": (-4, -2)},
        {"wing": 7, "lift": 3, "legs": (-5, -3), "beak": 1.5},
        {"sy": 0.92, "sx": 1.05, "wing": 2},
    ][f * 4 // n]


def chicken_eat(f, n):
    down = math.sin(math.pi * ramp(f, n))  # the head goes down to the ground and back
    return {"head": (7 * down, 22 * down), "beak": 2.0 if 0.3 < down < 0.9 else 0.0, "eye": "closed" if down > 0.95 else "open",
            "bob": 1.0 * down}


def chicken_die(f, n):
    t = ramp(f, n)
    # keels over backwards about the middle of the body and lands on its back, feet up
    return {"tilt": -1.5 * t, "drop": -3 * t, "pivot": (34, 34), "eye": "dead" if f > 0 else "closed",
            "legs": (3 * t, 6 * t), "wing": -2 * t}


def fox_idle(f, n):
    return {"tail": 0.25 * math.sin(cycle(f, n)), "bob": 0.6 * math.sin(cycle(f, n)), "eye": "closed" if f == n - 1 else "open"}


def fox_walk(f, n):
    s = math.sin(cycle(f, n))
    return {"legs": (5 * s, -5 * s), "bob": -abs(1.5 * s), "tail": 0.2 * math.cos(cycle(f, n)), "head": (0.0, 0.8 * s)}


def fox_eat(f, n):
    down = math.sin(math.pi * ramp(f, n))
    return {"head": (5 * down, 18 * down), "mouth": 5.0 * (f % 2), "tail": 0.3 * down}


def fox_laugh(f, n):
    shake = 1.0 if f % 2 == 0 else -1.0
    return {"head": (-2, -3 + shake), "mouth": 7.0 if f % 2 == 0 else 4.0, "eye": "happy", "dx": shake,
            "tail": 0.4 * shake, "tilt": -0.06}


def frog_idle(f, n):
    return {"sac": 3.0 + 1.5 * (0.5 + 0.5 * math.sin(cycle(f, n))), "eye": "closed" if f == n - 1 else "open"}


def frog_jump(f, n):
    return [
        {"sy": 0.82, "sx": 1.1},
        {"sy": 1.1, "sx": 0.95, "tilt": -0.35, "kick": 1.0, "dy": -2},
        {"tilt": -0.3, "kick": 1.0, "dy": -6, "arms": 1.0},
        {"tilt": -0.05, "kick": 0.6, "dy": -7, "arms": 1.0},
        {"tilt": 0.2, "kick": 0.3, "dy": -3, "arms": 1.0},
        {"sy": 0.88, "sx": 1.06},
    ][f * 6 // n]


def frog_eat(f, n):
    return [{"tongue": 0}, {"tongue": 7}, {"tongue": 13}, {"tongue": 6}, {"tongue": 0, "sac": 5}, {"eye": "closed", "sac": 3}][f * 6 // n]


def frog_sing(f, n):
    sac = 3 + 7 * math.sin(math.pi * ramp(f, n))
    return {"sac": sac, "note": 1.2 * f, "eye": "closed" if 2 <= f <= n - 3 else "open"}


def frog_swim(f, n):
    kick = 0.5 - 0.5 * math.cos(cycle(f, n))
    return {"tilt": -0.05, "kick": kick, "arms": 1.0 - kick, "dy": -1.0 * math.sin(cycle(f, n))}


# A carrying frog keeps its own frame size, so it shrinks a little towards its feet to make
# room above it, and its rider sits small astride its back, behind the frog's head: the
# rider's seat (a point low on its body) rests on the back, its legs hang over the frog's side,
# and it follows the frog's hop, tilt and squash.
CARRY_SHRINK = Pose(sx=0.86, sy=0.86, pivot=(30, 47))
FROG_BACK = (21, 25)

# rider: figure, frame size, seat, scale
RIDERS = {
    "chicken": (chicken_figure, CHICKEN, (29, 50), 0.5),
    "fox": (fox_figure, FOX, (50, 46), 0.38),
}


def chicken_ride(f, n):
    s = math.sin(cycle(f, n))
    return {"wing": 3.0 + 2.0 * s, "head": (0.0, -1.0 * s), "eye": "closed" if f == n - 1 else "open"}


def fox_ride(f, n):
    s = math.sin(cycle(f, n))
    return {"tail": 0.35 * s, "head": (0.0, 0.6 * s), "eye": "closed" if f == n - 1 else "open"}


RIDE_POSES = {"chicken": chicken_ride, "fox": fox_ride}


def carrying(frog_pose, rider):
    figure, (rw, rh), seat, scale = RIDERS[rider]
    frog_build, rider_build = frog_figure(frog_pose), figure(RIDE_POSES[rider])
    place = Pose(dx=FROG_BACK[0] - seat[0], dy=FROG_BACK[1] - seat[1], sx=scale, sy=scale, pivot=seat)

    def build(frame, frames, w, h):
        frog_shapes, frog_pose_ = frog_build(frame, frames, w, h)
        # The rider keeps its own little cycle of four frames, whatever the frog's strip.
        rider_shapes, rider_pose = rider_build(frame % 4, 4, rw, rh)
        return [(rider_shapes, Chain(CARRY_SHRINK, frog_pose_, place, rider_pose)),
                (frog_shapes, Chain(CARRY_SHRINK, frog_pose_))]

    return layered(build)


# ---------------------------------------------------------------- lures (any square size)


def corn_shapes(w):
    s = w / 32.0
    yellow = (250, 205, 45)

    def kernels(px, py):
        # a grid of kernels along the cob's slant
        u, v = (px - 16 * s) * 0.8 + (py - 16 * s) * 0.6, -(px - 16 * s) * 0.6 + (py - 16 * s) * 0.8
        edge = abs((u / (3.2 * s)) % 1 - 0.5) > 0.4 or abs((v / (3.0 * s)) % 1 - 0.5) > 0.4
        return (215, 160, 30) if edge else yellow

    return [
        Ellipse(16 * s, 16 * s, 6.5 * s, 13 * s, kernels, angle=-0.64, outline=1.0 * s),
        Ellipse(10.5 * s, 22 * s, 3.5 * s, 9 * s, (95, 175, 60), angle=0.15, outline=1.0 * s),
        Ellipse(19 * s, 25 * s, 3.5 * s, 8 * s, (75, 150, 50), angle=-1.2, outline=1.0 * s),
    ]


def apple_shapes(w):
    s = w / 32.0

    def red(px, py):
        d = math.hypot(px - 12 * s, py - 13 * s) / (16 * s)
        return shade((225, 45, 45), 1.15 - 0.45 * d)

    return [
        Capsule(16 * s, 10 * s, 17.5 * s, 3 * s, 1.3 * s, (110, 70, 30), outline=0.8 * s),
        Ellipse(22 * s, 6 * s, 5 * s, 2.5 * s, (90, 180, 60), angle=-0.5, outline=0.8 * s),
        Circle(12 * s, 18 * s, 10 * s, red, outline=1.0 * s),
        Circle(20 * s, 18 * s, 10 * s, red, outline=1.0 * s),
        Ellipse(11 * s, 14 * s, 2.2 * s, 3.5 * s, (255, 210, 210), angle=0.5),
    ]


def fly_shapes(w):
    s = w / 24.0
    wing = (215, 235, 255, 170)
    return [
        Ellipse(9 * s, 7 * s, 3.5 * s, 6 * s, wing, angle=-0.5, outline=0.6 * s, line=(90, 110, 140)),
        Ellipse(15 * s, 7 * s, 3.5 * s, 6 * s, wing, angle=0.5, outline=0.6 * s, line=(90, 110, 140)),
        Ellipse(12 * s, 15 * s, 4 * s, 6 * s, (55, 60, 70), outline=0.7 * s),
        Capsule(8.5 * s, 14 * s, 15.5 * s, 14 * s, 0.6 * s, (120, 200, 120)),
        Capsule(8.5 * s, 17 * s, 15.5 * s, 17 * s, 0.6 * s, (120, 200, 120)),
        Circle(12 * s, 9.5 * s, 3.2 * s, (45, 45, 55), outline=0.7 * s),
        Circle(10.2 * s, 9 * s, 1.4 * s, (220, 40, 40)),
        Circle(13.8 * s, 9 * s, 1.4 * s, (220, 40, 40)),
    ]


def still(shapes_of):
    return sprite(lambda f, n, w, h: (shapes_of(w), None))


# ---------------------------------------------------------------- cursor pictures (64 x 64)

GLOVE = (250, 250, 250)


def glove(openness):
    """A cartoon glove, fingers up; openness 0 is a fist, 1 a spread hand, None waves per frame."""

    def build(f, n, w, h):
        o = openness if openness is not None else 0.6 + 0.4 * math.sin(cycle(f, n))
        shapes = []
        for i in range(4):
            bx = 23 + 6.5 * i
            spread = (i - 1.5) * 2.5 * o
            length = 6 + 14 * o + (2 if i in (1, 2) else 0) * o
            shapes.append(Capsule(bx, 32, bx + spread, 32 - length, 3.6, GLOVE, outline=1.5))
        shapes += [
            Capsule(21, 40, 21 - 9 * o, 32 - 6 * o, 3.8, GLOVE, outline=1.5),
            Ellipse(32, 39, 12, 11, GLOVE, outline=1.5),
            Box(22, 48, 42, 56, (220, 60, 60), r=3, outline=1.5),
        ]
        if o < 0.3:  # knuckle lines on the fist
            shapes += [Capsule(26 + 6.5 * i, 30, 26 + 6.5 * i, 34, 0.6, (170, 170, 180)) for i in range(3)]
        shapes += [Capsule(28, 40, 30, 46, 0.6, (190, 190, 200)), Capsule(34, 40, 34, 46, 0.6, (190, 190, 200))]
        return shapes, Pose(angle=0.15 * math.sin(cycle(f, n)) if openness is None else 0.0, pivot=(32, 56))

    return sprite(build)


def hammer(f, n, w, h):
    wood, metal = (160, 105, 50), (150, 155, 170)
    shapes = [
        Capsule(32, 58, 32, 24, 3.2, wood, outline=1.5),
        Box(16, 10, 48, 24, vertical_shade(metal, 10, 24, 0.5), r=3, outline=1.5),
        Box(44, 9, 50, 25, (120, 125, 140), r=2, outline=1.5),
    ]
    return shapes, Pose(angle=(f - (n - 1) / 2) * 0.3, pivot=(32, 58))


def trampoline(pressed):
    def build(f, n, w, h):
        sag = 7 if pressed else 3.5 * math.sin(cycle(f, n))
        red, blue = (215, 50, 50), (60, 110, 210)
        shapes = [
            Capsule(14, 40, 9, 56, 2.4, red, outline=1.2),
            Capsule(50, 40, 55, 56, 2.4, red, outline=1.2),
            Ellipse(32, 40, 24, 6, (60, 60, 70), outline=1.2),
        ]
        mat = Ellipse(32, 38 + sag * 0.6, 20, 4 + abs(sag) * 0.5, blue)
        shapes += [mat, Capsule(8, 40, 56, 40, 1.8, (240, 200, 60), outline=1.0)]
        if not pressed:  # a bouncing ball shows the rhythm
            shapes.append(Circle(32, 30 - 22 * (0.5 + 0.5 * math.cos(cycle(f, n))) + sag * 0.6, 5, (250, 190, 40), outline=1.2))
        return shapes, None

    return sprite(build)


# ---------------------------------------------------------------- surfaces


def black(x, y, f, n, w, h):
    return (0, 0, 0, 255)


def sky(x, y, f, n, w, h):
    """The backdrop: an evening sky, deep blue at the top and lighter towards the meadow; dark
    enough for the title's pale text."""
    t = (y + 0.5) / h
    top, bottom = (18, 28, 66), (64, 110, 140)
    return tuple(int(a + (b - a) * t ** 1.4) for a, b in zip(top, bottom)) + (255,)


def water_displacement(x, y, f, n, w, h):
    # two octaves, both periodic in the picture's size, so the map tiles
    r = 0.65 * smooth_noise(x, y, 32, seed=1, period=w // 32) + 0.35 * smooth_noise(x, y, 16, seed=4, period=w // 16)
    g = 0.65 * smooth_noise(x, y, 32, seed=2, period=w // 32) + 0.35 * smooth_noise(x, y, 16, seed=5, period=w // 16)
    return (int(r * 255), int(g * 255), 128, 255)


def water(x, y, f, n, w, h):
    surface = 4 + 1.5 * math.sin(x * 2 * math.pi / 40)
    if y < surface - 2:
        return TRANSPARENT
    if y < surface:
        return (235, 248, 255, 235)  # foam line
    depth = (y - surface) / (h - surface)
    top, deep = (110, 200, 240), (20, 60, 140)
    colour = mix(top, deep, depth)
    streak = math.sin(x * 0.11 + 3 * math.sin(y * 0.09)) * math.sin(y * 0.5 + x * 0.02)
    light = 1.0 + 0.12 * max(0.0, streak) * (1 - depth)
    return shade(colour, light, int(200 + 45 * depth))


def grass_top(x, y, base_y, period):
    """Grass over the surface below base_y: blades above it, a scalloped rim hanging under it.
    Returns a colour, TRANSPARENT above the blades, or None below the grass."""
    xp = x % period
    blade = 5 + 6 * hash_noise(xp // 3, 0, 7) * (0.6 + 0.4 * math.sin(xp * 2 * math.pi / 32))
    if y < base_y - blade:
        return TRANSPARENT
    rim = base_y + 8 + 3 * math.sin(xp * 2 * math.pi / 16)
    if y > rim + 1.5:
        return None
    if y > rim:
        return (40, 95, 35, 255)
    t = clamp((y - (base_y - 8)) / (rim - base_y + 8))
    return shade(mix((130, 215, 80), (60, 150, 50), t), 0.92 + 0.16 * hash_noise(x, y, 8))


def soil(x, y, period=None):
    """Brown earth with pebbles; with period (pixels) it tiles both ways."""
    cells = period // 8 if period else None
    n = smooth_noise(x, y, 8, seed=9, period=cells)
    colour = shade((140, 92, 52), 0.8 + 0.35 * n)
    # pebbles: one per 32-pixel cell at a hashed spot, checked in neighbouring cells
    cx0, cy0 = x // 32, y // 32
    for cx in (cx0 - 1, cx0, cx0 + 1):
        for cy in (cy0 - 1, cy0, cy0 + 1):
            hx, hy = (cx % (period // 32), cy % (period // 32)) if period else (cx, cy)
            if hash_noise(hx, hy, 21) < 0.35:
                continue
            px = cx * 32 + 6 + 20 * hash_noise(hx, hy, 22)
            py = cy * 32 + 6 + 20 * hash_noise(hx, hy, 23)
            r = 2.5 + 3 * hash_noise(hx, hy, 24)
            d = math.hypot(x + 0.5 - px, (y + 0.5 - py) * 1.3)
            if d <= r:
                return shade((165, 150, 135), 1.15 - 0.35 * (y + 0.5 - py + r) / (2 * r))
            if d <= r + 1.2:
                return shade((90, 60, 35), 1.0)
    if hash_noise(x if not period else x % period, y if not period else y % period, 25) > 0.985:
        return shade((90, 58, 30), 1.0)  # grit
    return colour


def grass_platform(x, y, f, n, w, h):
    top = grass_top(x, y, 12, w)
    if top is not None:
        return top
    # rounded lower corners and a dark rim
    r = 10
    cx = clamp(x + 0.5, r, w - r)
    cy = max(y + 0.5, h - r)
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) if y + 0.5 > h - r else 0.0
    if d > r:
        return TRANSPARENT
    if d > r - 2 or y >= h - 2 or x < 2 or x >= w - 2:
        return (70, 45, 25, 255)
    return soil(x, y)


def stone_platform(x, y, f, n, w, h):
    if x < 1 or y < 1 or x >= w - 1 or y >= h - 1:
        return (55, 55, 62, 255)
    row = (y - 1) // 16
    bx = (x + (16 if row % 2 else 0)) // 32
    lx, ly = (x + (16 if row % 2 else 0)) % 32, (y - 1) % 16
    if lx < 2 or ly < 2:
        return (85, 85, 92, 255)  # mortar
    tone = 0.85 + 0.25 * hash_noise(bx, row, 31) + 0.1 * smooth_noise(x, y, 4, seed=32)
    colour = shade((150, 150, 158), tone)
    if lx < 4 or ly < 4:
        return shade(colour, 1.15)  # lit edge
    if lx > 29 or ly > 13:
        return shade(colour, 0.78)  # shadowed edge
    if y < 8 and hash_noise(x // 3, 0, 33) > 0.55:
        return shade((95, 160, 70), 0.9 + 0.2 * hash_noise(x, y, 34))  # a little moss on top
    return colour


def elevator(x, y, f, n, w, h):
    if x < 1 or y < 1 or x >= w - 1 or y >= h - 1:
        return (40, 42, 50, 255)
    if 11 <= y < 21:
        return (245, 200, 40, 255) if ((x + y) // 8) % 2 == 0 else (35, 35, 40, 255)
    for rx in (8, w - 9):
        for ry in (6, h - 7):
            d = math.hypot(x + 0.5 - rx, y + 0.5 - ry)
            if d < 2.5:
                return shade((200, 205, 215), 1.1 - 0.1 * (y + 0.5 - ry))
    return shade((150, 158, 170), 1.15 - 0.35 * y / h)


def pressure_plate(x, y, f, n, w, h):
    if y >= 10:  # the base, wider than the plate
        if x < 2 or x >= w - 2:
            return TRANSPARENT
        return (60, 62, 70, 255) if y == 10 or y == h - 1 or x < 3 or x >= w - 3 else (110, 112, 122, 255)
    inset = 8 - 0.8 * y
    if x + 0.5 < inset or x + 0.5 > w - inset or y < 2:
        return TRANSPARENT
    if y == 2 or x + 1.5 > w - inset or x - 0.5 < inset:
        return (120, 25, 25, 255)
    return shade((225, 60, 50), 1.2 - 0.06 * y)


def dirt(x, y, f, n, w, h):
    return soil(x, y, period=w)


def dirt_edge(x, y, f, n, w, h):
    top = grass_top(x, y, 14, w)
    return top if top is not None else soil(x, y, period=w)


def goo(x, y, f, n, w, h):
    # a puddle: wavy top, flat bottom, glossy
    surface = 9 + 3 * math.sin(x * 2 * math.pi / 32) + 1.5 * math.sin(x * 2 * math.pi / 13 + 1)
    edge = min(x + 0.5, w - x - 0.5)
    surface = max(surface, h - edge * 1.4)  # sloped ends
    if y + 0.5 < surface or y >= h - 1:
        return TRANSPARENT
    if y + 0.5 < surface + 1.5 or y >= h - 2:
        return (40, 70, 20, 255)
    for bx, by, r in ((22, 20, 3.5), (52, 16, 2.5), (70, 22, 4), (40, 26, 2)):
        d = math.hypot(x + 0.5 - bx, y + 0.5 - by)
        if d < r:
            return (210, 255, 150, 255) if d > r - 1 else (150, 230, 90, 255)
    depth = (y + 0.5 - surface) / max(1.0, h - surface)
    colour = mix((150, 225, 60), (70, 140, 30), depth)
    if y + 0.5 < surface + 4 and 0.5 < math.sin(x * 0.4):
        colour = mix(colour, (235, 255, 200), 0.5)  # gloss
    return opaque(colour)


def nest(f, n, w, h):
    twig = (150, 100, 50)

    def weave(px, py):
        a = math.sin((px + py) * 0.9) + math.sin((px - py) * 0.7 + 1)
        return shade(twig, 0.8 + 0.15 * a + 0.15 * hash_noise(int(px), int(py), 41))

    def rim(px, py):
        return shade(twig, 0.95 + 0.2 * math.sin(px * 1.3 + py * 0.4))

    shapes = [
        Ellipse(48, 22, 40, 10, (90, 60, 30), outline=1.2),  # the hollow's back
        Ellipse(36, 20, 9, 11, (250, 245, 225), outline=1.2),
        Ellipse(54, 19, 9, 11.5, (240, 235, 205), outline=1.2),
        Ellipse(33, 16, 2.5, 4, (255, 255, 255)),
        Polygon([(4, 24), (92, 24), (80, 44), (16, 44)], weave, outline=1.2),
        Ellipse(48, 44, 32, 3, weave),
        Capsule(6, 25, 90, 25, 4.5, rim, outline=1.2),
    ]
    for i in range(6):
        x = 10 + 15 * i
        shapes.append(Capsule(x, 21 + 2 * (i % 2), x + 8, 30 - 2 * (i % 2), 1.0, (120, 80, 40)))
    return shapes, None


def sparkle(x, y, f, n, w, h):
    dx, dy = abs(x + 0.5 - w / 2), abs(y + 0.5 - h / 2)
    arms = max(clamp(1 - dx / 7.5) * clamp(1 - dy / 1.6), clamp(1 - dy / 7.5) * clamp(1 - dx / 1.6))
    glow = clamp(1 - math.hypot(dx, dy) / 5) ** 2
    return (255, 255, 255, int(255 * clamp(max(arms, glow * 0.9))))


def dot(x, y, f, n, w, h):
    """A soft round particle; the emitter tints it (drops, dust, crumbs)."""
    d = math.hypot(x + 0.5 - w / 2, y + 0.5 - h / 2) / (w / 2)
    return (255, 255, 255, int(255 * clamp(1.2 - d) ** 0.8)) if d < 1 else TRANSPARENT


def star_particle(f, n, w, h):
    return [Polygon(star_points(w / 2, h / 2 + 0.5, w * 0.47, w * 0.2), (255, 255, 255), outline=1.0,
                    line=(200, 160, 60))], None


def leaf_particle(f, n, w, h):
    return [Ellipse(w / 2, h / 2, w * 0.45, h * 0.22, (255, 255, 255), angle=0.6, outline=0.8,
                    line=(90, 130, 60))], None


def note_particle(f, n, w, h):
    ink = (40, 30, 60)
    return [Ellipse(w * 0.35, h * 0.75, w * 0.2, h * 0.14, ink, angle=-0.4),
            Capsule(w * 0.52, h * 0.72, w * 0.52, h * 0.15, 1.3, ink),
            Capsule(w * 0.52, h * 0.15, w * 0.8, h * 0.3, 1.3, ink)], None


def tool_frame(f, n, w, h):
    """The frame that marks the chosen tool on the tool bar."""
    return [Box(3, 3, w - 3, h - 3, (255, 230, 120, 90), r=14, outline=3.0, line=(255, 205, 40))], None


# ---------------------------------------------------------------- UI

GOLD, GREY = (255, 205, 40), (165, 165, 178)


def timer(stars):
    """The star timer: a clock, a bar filled to the time left, three stars of which some are won."""
    fill = stars / 3.0
    bar_colour = {3: (90, 200, 70), 2: (240, 200, 50), 1: (240, 120, 40), 0: (0, 0, 0)}[stars]

    def build(f, n, w, h):
        x0, x1 = 40, w - 8
        shapes = [
            Box(x0, 20, x1, 42, (60, 50, 75), r=9, outline=2.0),
            Circle(22, 30, 14, (245, 245, 250), outline=2.0),
            Capsule(22, 30, 22, 21, 1.6, (60, 50, 75)),
            Capsule(22, 30, 29, 30, 1.6, (60, 50, 75)),
        ]
        if fill > 0:
            end = x0 + 3 + (x1 - x0 - 6) * fill
            shapes += [Box(x0 + 3, 23, end, 39, vertical_shade(bar_colour, 23, 39, 0.5), r=6),
                       Box(x0 + 7, 25, end - 4, 28, shade(bar_colour, 1.35), r=1.5)]
        for i in range(3):
            cx = x0 + (x1 - x0) * (i + 1) / 3.0 - 14
            won = i < stars
            shapes.append(Polygon(star_points(cx, 14, 12, 5.2), GOLD if won else GREY, outline=1.6,
                                  line=(150, 90, 20) if won else (90, 90, 100)))
            if won:
                shapes.append(Circle(cx - 2.5, 11, 1.8, (255, 245, 190)))
        return shapes, None

    return sprite(build)


def button(kind):
    """The round pause button: resting, held down (sunk and darker) and released (lit)."""
    face = {"default": (70, 140, 230), "pressed": (45, 100, 185), "unpressed": (105, 170, 245)}[kind]
    sink = 3 if kind == "pressed" else 0

    def build(f, n, w, h):
        shapes = [Circle(32, 35, 27, (30, 50, 95), outline=1.5, line=(25, 30, 50))]
        if kind == "unpressed":
            shapes.insert(0, Circle(32, 33, 31, (255, 240, 150, 110)))
        shapes += [Circle(32, 31 + sink, 27, vertical_shade(face, 4 + sink, 58 + sink, 0.5)),
                   Ellipse(32, 18 + sink, 16, 8, shade(face, 1.25))]
        for bx in (24, 35):
            shapes.append(Box(bx, 19 + sink, bx + 6, 43 + sink, (255, 255, 255), r=2, outline=1.2, line=(30, 50, 95)))
        return shapes, None

    return sprite(build)


# ---------------------------------------------------------------- DDS test pictures


def rock(x, y, f, n, w, h):
    if ((x + 0.5 - w / 2) / (w * 0.45)) ** 2 + ((y + 0.5 - h * 0.55) / (h * 0.4)) ** 2 <= 1.0:
        light = 1.1 - 0.35 * (y / h) - 0.15 * (x / w)
        return shade((125, 118, 110), light * (0.85 + 0.3 * smooth_noise(x, y, 6, seed=11)))
    return TRANSPARENT


def cloud(x, y, f, n, w, h):
    a = 0.0
    for cx, cy, r in ((0.35, 0.55, 0.25), (0.55, 0.45, 0.3), (0.72, 0.58, 0.22)):
        d = math.hypot((x + 0.5) / w - cx, (y + 0.5) / h - cy) / r
        a = max(a, 1.0 - d)
    return (255, 255, 255, int(255 * min(1.0, max(0.0, a * 2.5))))


# ---------------------------------------------------------------- the table


# path, frame width, frame height, frames, drawing
ART = [
    # creatures: strips for the Animator
    ("res/graphics/creatures/chicken_idle.png", *CHICKEN, 4, chicken(chicken_idle)),
    ("res/graphics/creatures/chicken_walk.png", *CHICKEN, 6, chicken(chicken_walk)),
    ("res/graphics/creatures/chicken_jump.png", *CHICKEN, 4, chicken(chicken_jump)),
    ("res/graphics/creatures/chicken_eat.png", *CHICKEN, 6, chicken(chicken_eat)),
    ("res/graphics/creatures/chicken_die.png", *CHICKEN, 4, chicken(chicken_die)),
    ("res/graphics/creatures/fox_idle.png", *FOX, 4, fox(fox_idle)),
    ("res/graphics/creatures/fox_walk.png", *FOX, 6, fox(fox_walk)),
    ("res/graphics/creatures/fox_eat.png", *FOX, 6, fox(fox_eat)),
    ("res/graphics/creatures/fox_laugh.png", *FOX, 4, fox(fox_laugh)),
    ("res/graphics/creatures/frog_idle.png", *FROG, 4, frog(frog_idle)),
    ("res/graphics/creatures/frog_jump.png", *FROG, 6, frog(frog_jump)),
    ("res/graphics/creatures/frog_eat.png", *FROG, 6, frog(frog_eat)),
    ("res/graphics/creatures/frog_sing.png", *FROG, 8, frog(frog_sing)),
    ("res/graphics/creatures/frog_swim.png", *FROG, 4, frog(frog_swim)),
    ("res/graphics/creatures/frog_carry_chicken_idle.png", *FROG, 4, carrying(frog_idle, "chicken")),
    ("res/graphics/creatures/frog_carry_chicken_hop.png", *FROG, 6, carrying(frog_jump, "chicken")),
    ("res/graphics/creatures/frog_carry_chicken_swim.png", *FROG, 4, carrying(frog_swim, "chicken")),
    ("res/graphics/creatures/frog_carry_chicken_eat.png", *FROG, 6, carrying(frog_eat, "chicken")),
    ("res/graphics/creatures/frog_carry_fox_idle.png", *FROG, 4, carrying(frog_idle, "fox")),
    ("res/graphics/creatures/frog_carry_fox_hop.png", *FROG, 6, carrying(frog_jump, "fox")),
    ("res/graphics/creatures/frog_carry_fox_swim.png", *FROG, 4, carrying(frog_swim, "fox")),
    ("res/graphics/creatures/frog_carry_fox_eat.png", *FROG, 6, carrying(frog_eat, "fox")),
    # lures
    ("res/graphics/lures/corn.png", 32, 32, 1, still(corn_shapes)),
    ("res/graphics/lures/apple.png", 32, 32, 1, still(apple_shapes)),
    ("res/graphics/lures/fly.png", 24, 24, 1, still(fly_shapes)),
    # level pieces
    ("res/graphics/platforms/grass.png", 256, 64, 1, grass_platform),
    ("res/graphics/platforms/stone.png", 256, 64, 1, stone_platform),
    ("res/graphics/platforms/elevator.png", 128, 32, 1, elevator),
    ("res/graphics/platforms/pressure_plate.png", 64, 16, 1, pressure_plate),
    ("res/graphics/tiles/dirt.png", 128, 128, 1, dirt),
    ("res/graphics/tiles/dirt_edge.png", 128, 128, 1, dirt_edge),
    ("res/graphics/goo/goo.png", 96, 32, 1, goo),
    ("res/graphics/water/water.png", 320, 96, 1, water),
    ("res/graphics/misc/waterdisplacement.png", 256, 256, 1, water_displacement),
    ("res/graphics/misc/black.png", 4, 4, 1, black),
    ("res/graphics/misc/sky.png", 4, 64, 1, sky),
    ("res/graphics/misc/nest.png", 96, 48, 1, sprite(nest)),
    ("res/graphics/particles/sparkle.png", 16, 16, 1, sparkle),
    # UI
    ("res/graphics/ui/timer_three_star.png", 192, 48, 1, timer(3)),
    ("res/graphics/ui/timer_two_star.png", 192, 48, 1, timer(2)),
    ("res/graphics/ui/timer_one_star.png", 192, 48, 1, timer(1)),
    ("res/graphics/ui/timer_empty.png", 192, 48, 1, timer(0)),
    ("res/graphics/ui/button_default.png", 64, 64, 1, button("default")),
    ("res/graphics/ui/button_pressed.png", 64, 64, 1, button("pressed")),
    ("res/graphics/ui/button_unpressed.png", 64, 64, 1, button("unpressed")),
    # the cursor's pictures, named by the engine itself
    ("res/graphics/item/item_glove_tool_sheet.png", 64, 64, 4, glove(None)),
    ("res/graphics/item/item_glove_grab.png", 64, 64, 1, glove(0.0)),
    ("res/graphics/item/item_glove_release.png", 64, 64, 1, glove(1.0)),
    ("res/graphics/item/item_hammer_tool_sheet.png", 64, 64, 3, sprite(hammer)),
    ("res/graphics/item/item_trampoline_tool_sheet.png", 64, 64, 8, trampoline(False)),
    ("res/graphics/item/item_trampoline_press.png", 64, 64, 1, trampoline(True)),
    ("res/graphics/item/item_foodbait_corn.png", 32, 32, 1, still(corn_shapes)),
    ("res/graphics/item/item_foodbait_apple.png", 32, 32, 1, still(apple_shapes)),
    ("res/graphics/item/item_foodbait_fly_static.png", 32, 32, 1, still(lambda w: fly_shapes(w))),
    # effects and the pieces the level's tools put down
    ("res/graphics/particles/drop.png", 16, 16, 1, dot),
    ("res/graphics/particles/dust.png", 16, 16, 1, dot),
    ("res/graphics/particles/star.png", 24, 24, 1, sprite(star_particle)),
    ("res/graphics/particles/leaf.png", 16, 16, 1, sprite(leaf_particle)),
    ("res/graphics/particles/note.png", 24, 24, 1, sprite(note_particle)),
    ("res/graphics/misc/rock.png", 64, 64, 1, rock),
    ("res/graphics/platforms/trampoline.png", 64, 64, 1, trampoline(True)),
    # the tool bar
    ("res/graphics/ui/tool_frame.png", 80, 80, 1, sprite(tool_frame)),
    ("res/graphics/ui/tool_hammer.png", 64, 64, 1, sprite(hammer)),
    ("res/graphics/ui/tool_trampoline.png", 64, 64, 1, trampoline(True)),
    # DDS files no sample names: they exercise the DDS reader
    ("res/graphics/misc/rock.dds", 64, 64, 1, rock),
    ("res/graphics/misc/cloud.dds", 64, 32, 1, cloud),
]

# DDS files: which format and how many mip-map levels.
DDS_FORMATS = {
    "res/graphics/misc/rock.dds": (b"DXT1", 1),
    "res/graphics/misc/cloud.dds": (b"DXT5", 6),  # 64 x 32 down to 2 x 1
}


def render(width, height, frames, draw):
    """Rows of RGBA tuples, top row first, frames side by side."""
    return [
        [draw(x % width, y, x // width, frames, width, height) for x in range(width * frames)] for y in range(height)
    ]


# ---------------------------------------------------------------- PNG


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filter_row(kind, row, prior):
    """One PNG filter over a row of RGBA bytes (4 bytes a pixel)."""
    if kind == 0:
        return row
    out = bytearray(len(row))
    for i, v in enumerate(row):
        a = row[i - 4] if i >= 4 else 0
        b = prior[i]
        c = prior[i - 4] if i >= 4 else 0
        predictor = (a, b, (a + b) // 2, paeth(a, b, c))[kind - 1]
        out[i] = (v - predictor) & 0xFF
    return bytes(out)


def encode_png(rows):
    """8-bit RGBA; each row takes the filter whose bytes look smallest (the usual heuristic),
    which keeps the smooth pictures small."""
    height, width = len(rows), len(rows[0])
    prior = bytes(width * 4)
    raw = bytearray()
    for row in rows:
        data = bytes(c for pixel in row for c in pixel)
        best = min(
            ((kind, filter_row(kind, data, prior)) for kind in range(5)),
            key=lambda k: sum(v if v < 128 else 256 - v for v in k[1]),
        )
        raw += bytes([best[0]]) + best[1]
        prior = data
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", header)
        + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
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

    # Pictures the table no longer draws would still be loaded at start-up; name them.
    drawn = {os.path.normpath(os.path.join(ROOT, row[0])) for row in ART}
    for folder, _, names in os.walk(os.path.join(ROOT, "res", "graphics")):
        for name in sorted(names):
            full = os.path.normpath(os.path.join(folder, name))
            if name.endswith((".png", ".dds")) and full not in drawn:
                print(f"not drawn by this tool: {os.path.relpath(full, ROOT)}")


if __name__ == "__main__":
    main()
