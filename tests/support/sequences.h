#pragma once
// OBJ sequences made for the tests of animations: a cube moving past a cube that stays put.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace marlquin::testing {

// The eight corners and six faces of a cube, its vertices numbered from first.
inline std::string cubeText(double x, double y, double z, double half, int first, const std::string& material) {
    std::string text;
    char line[128];
    for (int dx : {-1, 1})
        for (int dy : {-1, 1})
            for (int dz : {-1, 1}) {
                std::snprintf(line, sizeof line, "v %g %g %g\n", x + dx * half, y + dy * half, z + dz * half);
                text += line;
            }
    text += "usemtl " + material + "\n";
    const int faces[6][4] = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5}, {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
    for (const auto& face : faces) {
        std::snprintf(line, sizeof line, "f %d %d %d %d\n", face[0] + first - 1, face[1] + first - 1, face[2] + first - 1,
                      face[3] + first - 1);
        text += line;
    }
    return text;
}

struct MovingCube {
    int frames = 12;
    int first = 1;              // the first frame's number
    std::string name = "walk_";  // each file is the name, the number with `digits` digits, ".obj"
    int digits = 1;
    int special = 5;             // the frame whose moving cube has a material of its own (0: none)
};

// Frame k: a red marker cube at the origin, and a blue cube (green in the special frame) moving
// from x = -3 to x = 3 at the height 1.5. Returns the file names, in frame order.
inline std::vector<std::string> writeMovingCube(const TempFolder& folder, const MovingCube& sequence = {}) {
    folder.write("scene.mtl", "newmtl marker\nKd 0.9 0.1 0.1\nnewmtl box\nKd 0.1 0.3 0.9\nnewmtl special\nKd 0.1 0.9 0.2\n");
    std::vector<std::string> names;
    for (int k = 0; k < sequence.frames; ++k) {
        const int number = sequence.first + k;
        std::string digits = std::to_string(number);
        if (digits.size() < static_cast<std::size_t>(sequence.digits)) digits.insert(0, sequence.digits - digits.size(), '0');
        const double x = sequence.frames > 1 ? -3 + 6.0 * k / (sequence.frames - 1) : 0;
        const std::string text = "mtllib scene.mtl\n" + cubeText(0, 0, 0, 0.5, 1, "marker") +
                                 cubeText(x, 1.5, 0, 0.4, 9, number == sequence.special ? "special" : "box");
        names.push_back(sequence.name + digits + ".obj");
        folder.write(names.back(), text);
    }
    return names;
}

}  // namespace marlquin::testing
