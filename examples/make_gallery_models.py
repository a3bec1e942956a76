#!/usr/bin/env python3
"""Writes the gallery's own models into examples/gallery/, each an OBJ file with its library:

piano.obj  an upright piano in gloss black, +Y up and facing +Z, as figure programs write: a
           dark model
truck.obj  a small truck, +Y up, its front toward +Z: a vehicle, long from front to back
pawn.obj   a chess pawn turned on a lathe, +Z up as CAD and 3D printing write: render it with
           --up z

They carry no normals (marlquin-cli render smooths them) and are free to use like the rest of the
project.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "gallery")


class Obj:
    def __init__(self, name, comment):
        self.name = name
        self.lines = ["# " + comment, "mtllib %s.mtl" % name]
        self.count = 0
        self.material = None

    def use(self, material):
        if material != self.material:
            self.lines.append("usemtl " + material)
            self.material = material

    def vertex(self, x, y, z):
        self.lines.append("v %.5f %.5f %.5f" % (x, y, z))
        self.count += 1
        return self.count

    def face(self, *corners):
        self.lines.append("f " + " ".join(str(c) for c in corners))

    def box(self, material, low, high):
        self.use(material)
        first = self.count + 1
        for x in (low[0], high[0]):
            for y in (low[1], high[1]):
                for z in (low[2], high[2]):
                    self.vertex(x, y, z)
        # corner k is first + 4 ix + 2 iy + iz; each face counter-clockwise seen from outside
        for a, b, c, d in ((0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)):
            self.face(first + a, first + b, first + c, first + d)

    # A cylinder along x from x0 to x1 around (y, z), with its two ends closed.
    def wheel(self, material, x0, x1, y, z, radius, sides=20):
        self.use(material)
        rings = []
        for x in (x0, x1):
            ring = []
            for i in range(sides):
                a = 2 * math.pi * i / sides
                ring.append(self.vertex(x, y + radius * math.cos(a), z + radius * math.sin(a)))
            rings.append(ring)
        for i in range(sides):
            j = (i + 1) % sides
            self.face(rings[0][i], rings[0][j], rings[1][j], rings[1][i])
        self.face(*reversed(rings[0]))
        self.face(*rings[1])

    # The profile's (radius, height) points turned around the z axis, closed at both ends.
    def lathe(self, material, profile, sides=40):
        self.use(material)
        rings = []
        for r, z in profile:
            if r == 0:
                rings.append([self.vertex(0, 0, z)] * sides)
                continue
            rings.append([self.vertex(r * math.cos(2 * math.pi * i / sides), r * math.sin(2 * math.pi * i / sides), z)
                          for i in range(sides)])
        for lower, upper in zip(rings, rings[1:]):
            for i in range(sides):
                j = (i + 1) % sides
                corners = [lower[i], lower[j], upper[j], upper[i]]
                unique = [c for k, c in enumerate(corners) if c not in corners[:k]]
                self.face(*unique)

    def write(self, materials):
        with open(os.path.join(OUT, self.name + ".obj"), "w", newline="\n") as f:
            f.write("\n".join(self.lines) + "\n")
        with open(os.path.join(OUT, self.name + ".mtl"), "w", newline="\n") as f:
            for name, lines in materials:
                f.write("newmtl %s\n%s\n" % (name, "\n".join(lines)))


def piano():
    o = Obj("piano", "an upright piano in gloss black, +Y up, facing +Z")
    o.box("PianoBlack", (-0.75, 0.06, -0.32), (0.75, 1.25, 0.0))    # the case
    o.box("PianoBlack", (-0.76, 1.25, -0.34), (0.76, 1.29, 0.04))   # its lid
    o.box("PianoBlack", (-0.75, 0.0, -0.32), (0.75, 0.06, 0.05))    # the plinth
    for x in (-0.75, 0.69):                                          # the cheeks beside the keys
        o.box("PianoBlack", (x, 0.06, 0.0), (x + 0.06, 0.95, 0.34))
    o.box("PianoBlack", (-0.69, 0.6, 0.0), (0.69, 0.72, 0.32))      # the key bed
    o.box("PianoBlack", (-0.69, 0.8, 0.0), (0.69, 1.0, 0.05))       # the fall board
    o.box("PianoBlack", (-0.69, 0.06, 0.0), (0.69, 0.2, 0.06))      # the kick board
    for x in (-0.62, 0.56):                                          # the toes
        o.box("PianoBlack", (x, 0.0, 0.0), (x + 0.06, 0.06, 0.42))
    white, width = 36, 1.38 / 36
    for k in range(white):
        x = -0.69 + k * width
        o.box("Ivory", (x + 0.002, 0.72, 0.12), (x + width - 0.002, 0.745, 0.32))
    for k in range(white - 1):
        if k % 7 in (2, 6):  # no black key between E and F, nor between B and C
            continue
        x = -0.69 + (k + 1) * width
        o.box("KeyBlack", (x - 0.011, 0.745, 0.19), (x + 0.011, 0.77, 0.32))
    o.write([("PianoBlack", ["Kd 0.02 0.02 0.025", "Ks 0.6 0.6 0.6", "Ns 90"]),
             ("Ivory", ["Kd 0.92 0.9 0.82"]),
             ("KeyBlack", ["Kd 0.01 0.01 0.01", "Ks 0.3 0.3 0.3", "Ns 60"])])


def truck():
    o = Obj("truck", "a small truck, +Y up, its front toward +Z")
    o.box("Chassis", (-0.85, 0.32, -2.0), (0.85, 0.55, 2.05))
    o.box("Cab", (-0.9, 0.55, 1.0), (0.9, 1.55, 2.0))
    o.box("Cab", (-0.9, 0.55, 2.0), (0.9, 0.95, 2.1))              # the bonnet's front
    o.box("Glass", (-0.78, 1.02, 1.99), (0.78, 1.45, 2.02))        # the windscreen
    for x in (-0.91, 0.9):                                          # the side windows
        o.box("Glass", (x, 1.02, 1.2), (x + 0.01, 1.45, 1.85))
    o.box("Cargo", (-0.95, 0.55, -2.0), (0.95, 1.85, 0.9))
    o.box("Chassis", (-0.9, 0.3, 2.08), (0.9, 0.45, 2.2))           # the bumper
    for x in (-0.75, 0.45):                                         # the headlights
        o.box("Lamp", (x, 0.7, 2.09), (x + 0.3, 0.85, 2.12))
    for z in (-1.35, 1.4):
        for x0, x1 in ((-0.95, -0.7), (0.7, 0.95)):
            o.wheel("Tyre", x0, x1, 0.35, z, 0.35)
    o.write([("Chassis", ["Kd 0.25 0.25 0.27"]),
             ("Cab", ["Kd 0.8 0.12 0.06", "Ks 0.5 0.5 0.5", "Ns 60"]),
             ("Cargo", ["Kd 0.85 0.85 0.8"]),
             ("Glass", ["Kd 0.12 0.16 0.2", "Ks 0.8 0.8 0.8", "Ns 120"]),
             ("Lamp", ["Kd 1 0.95 0.75", "Ke 0.6 0.55 0.4"]),
             ("Tyre", ["Kd 0.06 0.06 0.06"])])


def pawn():
    o = Obj("pawn", "a chess pawn turned on a lathe, +Z up, as CAD and 3D printing write it")
    profile = [(0, 0), (1.0, 0), (1.0, 0.12), (0.92, 0.22), (0.95, 0.3), (0.78, 0.38), (0.6, 0.5),
               (0.48, 0.75), (0.38, 1.1), (0.33, 1.38), (0.55, 1.45), (0.58, 1.52), (0.55, 1.58), (0.3, 1.64)]
    head_z, head_r = 2.0, 0.42
    for i in range(1, 13):  # the head, a sphere on the neck
        a = -math.pi / 2 + math.pi * i / 12
        r = head_r * math.cos(a)
        z = head_z + head_r * math.sin(a)
        if z > profile[-1][1]:
            profile.append((r if i < 12 else 0, z))
    o.lathe("PLA", profile)
    o.write([("PLA", ["Kd 0.95 0.45 0.08"])])


def main():
    os.makedirs(OUT, exist_ok=True)
    piano()
    truck()
    pawn()


if __name__ == "__main__":
    main()
