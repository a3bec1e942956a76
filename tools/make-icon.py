#!/usr/bin/env python3
"""Draws the program's icon from the bundled figure: a scalable marlquin.svg and marlquin-N.png
for N of 16, 24, 32, 48, 64 and 128 pixels, with marlquin.png at 256, all on a transparent
ground with the figure filling the square's height. Each size is drawn from the mesh itself (with
16 samples a pixel at least), so that the small ones stay sharp. At 16 and 24 pixels the whole
figure would be a sliver a few pixels wide: those show its head and shoulders, filling the square.

    tools/make-icon.py [OUTPUT_FOLDER]     (default app/window/pictures)
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 24, 32, 48, 64, 128, 256)
SMALL = (16, 24)  # drawn as head and shoulders
# The shirt's colour stands for its checker image; the others are the materials' own Kd.
COLOURS = {"Shirt": (0.2, 0.62, 0.3)}
TURN, TILT = math.radians(-30), math.radians(12)  # a three-quarter view from a little above
LIGHT = (-0.4, 0.6, 0.7)
MARGIN = 0.04  # of the square, above and below the figure


def read_materials(path):
    colours, name = {}, None
    for line in open(path, encoding="utf-8"):
        words = line.split()
        if words[:1] == ["newmtl"]:
            name = words[1]
        elif words[:1] == ["Kd"] and name:
            colours[name] = tuple(float(w) for w in words[1:4])
    colours.update(COLOURS)
    return colours


def read_faces(path, colours):
    vertices, faces, colour = [], [], (0.8, 0.8, 0.8)
    for line in open(path, encoding="utf-8"):
        words = line.split()
        if not words:
            continue
        if words[0] == "v":
            vertices.append(tuple(float(w) for w in words[1:4]))
        elif words[0] == "usemtl":
            colour = colours.get(words[1], (0.8, 0.8, 0.8))
        elif words[0] == "f":
            faces.append(([vertices[int(w.split("/")[0]) - 1] for w in words[1:]], colour))
    return faces


def viewed(p):
    x, y, z = p
    x, z = x * math.cos(TURN) + z * math.sin(TURN), -x * math.sin(TURN) + z * math.cos(TURN)
    y, z = y * math.cos(TILT) - z * math.sin(TILT), y * math.sin(TILT) + z * math.cos(TILT)
    return x, y, z


def shaded(points, colour):
    a, b, c = points[0], points[1], points[2]
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    length = math.sqrt(sum(k * k for k in n)) or 1.0
    light = math.sqrt(sum(k * k for k in LIGHT))
    lambert = abs(sum(n[i] * LIGHT[i] for i in range(3))) / length / light  # faces show both sides
    return tuple(min(1.0, k * (0.35 + 0.75 * lambert)) for k in colour)


def scene(faces):
    """The faces in the unit square (y down), far ones first, each with its colour."""
    polygons = []
    for points, colour in faces:
        view = [viewed(p) for p in points]
        on_the_ground = all(abs(p[1]) < 1e-6 for p in points)  # drawn first: everything stands on it
        depth = math.inf if on_the_ground else sum(p[2] for p in view) / len(view)
        polygons.append((depth, [(p[0], p[1]) for p in view], shaded(view, colour), on_the_ground))
    xs = [x for _, poly, _, _ in polygons for x, _ in poly]
    ys = [y for _, poly, _, _ in polygons for _, y in poly]
    scale = (1 - 2 * MARGIN) / max(max(xs) - min(xs), max(ys) - min(ys))
    cx, cy = (max(xs) + min(xs)) / 2, (max(ys) + min(ys)) / 2
    polygons.sort(key=lambda p: -p[0])  # the camera looks along -z: the largest z is farthest
    return [([(0.5 + (x - cx) * scale, 0.5 - (y - cy) * scale) for x, y in poly], colour, ground)
            for _, poly, colour, ground in polygons]


def head_and_shoulders(polygons):
    """The figure without its ground, cut below the shoulders and scaled to fill the square."""
    body = [(poly, colour) for poly, colour, ground in polygons if not ground]
    top = min(y for poly, _ in body for _, y in poly)
    bottom = max(y for poly, _ in body for _, y in poly)
    band = top + 0.3 * (bottom - top)  # the head, the shoulders and the upper arms
    xs = [x for poly, _ in body for x, y in poly if y <= band]
    side = max(band - top, max(xs) - min(xs)) * 1.04
    left, upper = (max(xs) + min(xs)) / 2 - side / 2, top - 0.02 * side
    return [([((x - left) / side, (y - upper) / side) for x, y in poly], colour) for poly, colour in body]


def whole(polygons):
    return [(poly, colour) for poly, colour, _ in polygons]


def svg(polygons):
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">']
    for poly, colour in polygons:
        fill = "#%02x%02x%02x" % tuple(round(k * 255) for k in colour)
        points = " ".join("%.2f,%.2f" % (x * 256, y * 256) for x, y in poly)
        out.append('<polygon points="%s" fill="%s" stroke="%s" stroke-width="0.4" stroke-linejoin="round"/>'
                   % (points, fill, fill))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def raster(polygons, size):
    k = max(4, 64 // size)  # samples across a pixel
    n = size * k
    rows = [[None] * n for _ in range(n)]
    for poly, colour in polygons:
        pts = [(x * n, y * n) for x, y in poly]
        top = max(0, int(math.floor(min(y for _, y in pts))))
        bottom = min(n - 1, int(math.ceil(max(y for _, y in pts))))
        for row in range(top, bottom + 1):
            yc = row + 0.5
            crossings = []
            for i in range(len(pts)):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
                if (y0 <= yc) != (y1 <= yc):
                    crossings.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            for a, b in zip(crossings[0::2], crossings[1::2]):
                start, end = max(0, int(math.ceil(a - 0.5))), min(n, int(math.floor(b - 0.5)) + 1)
                if end > start:
                    rows[row][start:end] = [colour] * (end - start)
    pixels = bytearray()
    for py in range(size):
        pixels.append(0)  # the row's filter: none
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(py * k, py * k + k):
                for c in rows[sy][px * k:px * k + k]:
                    if c is not None:
                        r, g, b, covered = r + c[0], g + c[1], b + c[2], covered + 1
            if covered:
                pixels += bytes((round(255 * r / covered), round(255 * g / covered), round(255 * b / covered),
                                 round(255 * covered / (k * k))))
            else:
                pixels += bytes(4)
    return pixels


def png(size, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(pixels), 9)) + \
        chunk(b"IEND", b"")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "app", "window", "pictures")
    examples = os.path.join(HERE, "..", "examples")
    polygons = scene(read_faces(os.path.join(examples, "figure.obj"),
                                read_materials(os.path.join(examples, "figure.mtl"))))
    with open(os.path.join(out, "marlquin.svg"), "w", encoding="utf-8") as f:
        f.write(svg(whole(polygons)))
    for size in SIZES:
        name = "marlquin.png" if size == 256 else "marlquin-%d.png" % size
        drawn = head_and_shoulders(polygons) if size in SMALL else whole(polygons)
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(size, raster(drawn, size)))


if __name__ == "__main__":
    main()
