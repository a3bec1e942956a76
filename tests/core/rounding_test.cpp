// The stored mesh's numbers rounded to a number of places: the nearest value of the places, and
// each of the store's lists to its own places, the bounds with the positions.
#include "mesh/rounding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace marlquin {
namespace {

TEST(Rounding, NearestValueOfThePlaces) {
    const struct {
        double value;
        int places;
        double rounded;
    } cases[] = {
        {0.123456, 2, 0.12},   {1.987654, 2, 1.99},  {0.125, 2, 0.13},     {-0.125, 2, -0.13},  {2.5, 0, 3},
        {-2.00004, 4, -2},     {0.1, 15, 0.1},       {1e300, 3, 1e300},    {123456789.123, 15, 123456789.123},
        {0.57735, 3, 0.577},   {7, -1, 7},           {0.33333, 16, 0.33333},
    };
    for (const auto& c : cases) EXPECT_EQ(roundedTo(c.value, c.places), c.rounded) << c.value << " to " << c.places;
    EXPECT_FALSE(std::signbit(roundedTo(-0.004, 2))) << "no negative zero";
}

TEST(Rounding, EachListToItsOwnPlacesAndTheBoundsWithThePositions) {
    MeshStore s;
    s.addVertex({0.126, -1.234, 5});
    s.addVertex({-0.5, 2.345, 0.001});
    s.addNormal({0.57735, 0.57735, 0.57735});
    s.addUV({0.33333, 0.66666});
    roundStore(s, {.vertices = 1, .normals = -1, .uvs = 2});
    EXPECT_EQ(s.Vertices[1].X, 0.1);
    EXPECT_EQ(s.Vertices[2].Y, 2.3);
    EXPECT_EQ(s.Vertices[2].Z, 0);
    EXPECT_EQ(s.Normals[1].X, 0.57735);
    EXPECT_EQ(s.UVs[1].U, 0.33);
    EXPECT_EQ(s.UVs[1].V, 0.67);
    EXPECT_EQ(s.BoundsMaxY, 2.3);
    EXPECT_EQ(s.BoundsMinY, -1.2);
    EXPECT_EQ(s.BoundsMinX, -0.5);
}

}  // namespace
}  // namespace marlquin
