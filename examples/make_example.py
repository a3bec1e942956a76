#!/usr/bin/env python3
"""Writes the bundled example: a small standing figure as a figure program exports it.

figure.obj  groups, materials, v/vt/vn corners, quads, triangles, 5- to 8-corner faces,
            a face before the first group, CR LF line ends
figure.mtl  one image-mapped and several coloured materials
uvtest.png  a UV test image: red grows with u, green with v, with a checker
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


class Obj:
    def __init__(self):
        self.lines = []
        self.nv = self.nt = self.nn = 0

    def emit(self, text):
        self.lines.append(text)

    def v(self, x, y, z):
        self.emit("v %.6f %.6f %.6f" % (x, y, z))
        self.nv += 1
        return self.nv

    def vt(self, u, v):
        self.emit("vt %.6f %.6f" % (u, v))
        self.nt += 1
        return self.nt

    def vn(self, x, y, z):
        length = math.sqrt(x * x + y * y + z * z) or 1.0
        self.emit("vn %.6f %.6f %.6f" % (x / length, y / length, z / length))
        self.nn += 1
        return self.nn

    def face(self, corners):
        self.emit("f " + " ".join("%d/%d/%d" % c for c in corners))


def cylinder(obj, cx, cz, y0, y1, radius, sides, u0=0.0, u1=1.0):
    """Side quads around the axis and a cap of `sides` corners at each end."""
    ring = []
    for y in (y0, y1):
        ring.append([obj.v(cx + radius * math.cos(2 * math.pi * i / sides), y,
                           cz + radius * math.sin(2 * math.pi * i / sides)) for i in range(sides)])
    normals = [obj.vn(math.cos(2 * math.pi * i / sides), 0, math.sin(2 * math.pi * i / sides)) for i in range(sides)]
    uvs = [[obj.vt(u0 + (u1 - u0) * i / sides, v) for i in range(sides + 1)] for v in (0.0, 1.0)]
    for i in range(sides):
        j = (i + 1) % sides
        obj.face([(ring[0][i], uvs[0][i], normals[i]), (ring[0][j], uvs[0][i + 1], normals[j]),
                  (ring[1][j], uvs[1][i + 1], normals[j]), (ring[1][i], uvs[1][i], normals[i])])
    for level, ny in ((0, -1), (1, 1)):
        n = obj.vn(0, ny, 0)
        cap = [obj.vt(0.5 + 0.5 * math.cos(2 * math.pi * i / sides), 0.5 + 0.5 * math.sin(2 * math.pi * i / sides))
               for i in range(sides)]
        order = range(sides) if ny > 0 else reversed(range(sides))
        obj.face([(ring[level][i], cap[i], n) for i in order])


def sphere(obj, cx, cy, cz, radius, rings, segments):
    """Quads between the rings, triangles at the poles."""
    def point(r, s):
        theta, phi = math.pi * r / rings, 2 * math.pi * s / segments
        return (math.sin(theta) * math.cos(phi), math.cos(theta), math.sin(theta) * math.sin(phi))
    top = obj.v(cx, cy + radius, cz)
    bottom = obj.v(cx, cy - radius, cz)
    grid, normals, uvs = {}, {}, {}
    for r in range(1, rings):
        for s in range(segments):
            x, y, z = point(r, s)
            grid[r, s] = obj.v(cx + radius * x, cy + radius * y, cz + radius * z)
            normals[r, s] = obj.vn(x, y, z)
    for r in range(rings + 1):
        for s in range(segments + 1):
            uvs[r, s] = obj.vt(s / segments, 1 - r / rings)
    n_top, n_bottom = obj.vn(0, 1, 0), obj.vn(0, -1, 0)
    for s in range(segments):
        t = (s + 1) % segments
        obj.face([(top, uvs[0, s], n_top), (grid[1, t], uvs[1, s + 1], normals[1, t]),
                  (grid[1, s], uvs[1, s], normals[1, s])])
        for r in range(1, rings - 1):
            obj.face([(grid[r, s], uvs[r, s], normals[r, s]), (grid[r, t], uvs[r, s + 1], normals[r, t]),
                      (grid[r + 1, t], uvs[r + 1, s + 1], normals[r + 1, t]),
                      (grid[r + 1, s], uvs[r + 1, s], normals[r + 1, s])])
        last = rings - 1
        obj.face([(bottom, uvs[rings, s], n_bottom), (grid[last, s], uvs[last, s], normals[last, s]),
                  (grid[last, t], uvs[last, s + 1], normals[last, t])])


def write_obj(path):
    obj = Obj()
    obj.emit("# Marlquin example figure")
    obj.emit("mtllib figure.mtl")
    # A floor tile before the first group: it belongs to no group and no material.
    corners = [obj.v(x, 0, z) for x, z in ((-0.6, -0.6), (-0.6, 0.6), (0.6, 0.6), (0.6, -0.6))]
    up = obj.vn(0, 1, 0)
    tile_uv = [obj.vt(u, v) for u, v in ((0, 0), (0, 1), (1, 1), (1, 0))]
    obj.face([(c, t, up) for c, t in zip(corners, tile_uv)])
    parts = [
        ("hip", "Trousers", lambda: cylinder(obj, 0, 0, 0.90, 1.05, 0.17, 8)),
        ("lThigh", "Trousers", lambda: cylinder(obj, -0.09, 0, 0.05, 0.90, 0.075, 7)),
        ("rThigh", "Trousers", lambda: cylinder(obj, 0.09, 0, 0.05, 0.90, 0.075, 7)),
        ("chest", "Shirt", lambda: cylinder(obj, 0, 0, 1.05, 1.50, 0.19, 16)),
        ("lArm", "Skin", lambda: cylinder(obj, -0.25, 0, 0.85, 1.45, 0.05, 6)),
        ("rArm", "Skin", lambda: cylinder(obj, 0.25, 0, 0.85, 1.45, 0.05, 5)),
        ("neck", "Skin", lambda: cylinder(obj, 0, 0, 1.50, 1.58, 0.05, 6)),
        ("head", "Skin", lambda: sphere(obj, 0, 1.68, 0, 0.11, 8, 12)),
    ]
    for group, material, build in parts:
        obj.emit("g " + group)
        obj.emit("usemtl " + material)
        build()
    with open(path, "wb") as out:
        out.write(("\r\n".join(obj.lines) + "\r\n").encode("ascii"))


def write_mtl(path):
    text = """# Marlquin example materials
newmtl Shirt
Kd 1 1 1
map_Kd uvtest.png

newmtl Trousers
Kd 0.15 0.2 0.45

newmtl Skin
Kd 0.85 0.65 0.5
"""
    with open(path, "wb") as out:
        out.write(text.replace("\n", "\r\n").encode("ascii"))


def write_uv_png(path, size=128):
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # no filter
        v = 1 - y / (size - 1)
        for x in range(size):
            u = x / (size - 1)
            dark = ((x * 8 // size) + (y * 8 // size)) % 2
            scale = 0.6 if dark else 1.0
            rows += bytes((int(255 * u * scale), int(255 * v * scale), int(80 * scale)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                  + chunk(b"IEND", b""))


if __name__ == "__main__":
    write_obj(os.path.join(HERE, "figure.obj"))
    write_mtl(os.path.join(HERE, "figure.mtl"))
    write_uv_png(os.path.join(HERE, "uvtest.png"))
