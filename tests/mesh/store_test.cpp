// The mesh store: names looked up without case in ASCII, the name limit, a reset, the bounds that
// hold the origin, and when the store has normals.
#include "mesh/store.h"

#include <gtest/gtest.h>

#include <string>

#include "mesh/job.h"
#include "run/error.h"
#include "tests/support/recording_ui.h"

namespace marlquin {
namespace {

using testing::JobFixture;

// Numbers start at 1, and a name that differs only in ASCII case gets the number of the first one.
// The spelling added first is the one kept.
TEST(Names, LookupFoldsAsciiLettersOnly) {
    JobFixture f;
    EXPECT_EQ(AddMaterial(f.job, "Skin"), 1);
    EXPECT_EQ(AddMaterial(f.job, "skin"), 1);
    EXPECT_EQ(AddMaterial(f.job, "SKIN"), 1);
    EXPECT_EQ(f.store.MaterialCount(), 1);
    EXPECT_EQ(f.store.Materials[1], "Skin");
    EXPECT_EQ(AddMaterial(f.job, "Hair"), 2);
    EXPECT_EQ(f.run.CurrentProcedure, "in AddMaterial");
    // Other bytes compare exactly: the two spellings of a-umlaut are different names.
    EXPECT_EQ(AddGroup(f.job, "\xC3\x84rmel"), 1);
    // The second bytes, 84 and A4, differ only in the bit that separates ASCII capitals from small
    // letters, so folding every byte would wrongly merge these names.
    EXPECT_EQ(AddGroup(f.job, "\xC3\xA4rmel"), 2);
    EXPECT_EQ(f.run.CurrentProcedure, "in AddGroup");
}

TEST(Names, EmptyNameIsAName) {
    JobFixture f;
    EXPECT_EQ(AddGroup(f.job, ""), 1);
    EXPECT_EQ(AddGroup(f.job, ""), 1);
    EXPECT_EQ(f.store.GroupCount(), 1);
    // Slot 0 is not a counted group: the empty name added above got number 1, and the count is 1.
    EXPECT_EQ(f.store.Groups[0], "");
}

TEST(Names, The32768thNameIsAnOverflow) {
    NameList names;
    for (int i = 1; i <= 32767; ++i) ASSERT_EQ(names.add(std::to_string(i) + "n"), i);
    EXPECT_THROW(names.add("one more"), ConversionError);
    EXPECT_EQ(names.count(), 32767);
    // A known name is still found in a full list, here as "5n" despite the capital, because it
    // needs no new number.
    EXPECT_EQ(names.add("5N"), 5);  // the list is intact after the failure
}

TEST(Store, ResetClearsCountsBoundsAndNames) {
    JobFixture f;
    InitialiseDataStore(f.job);
    f.store.addVertex({2, -3, 4});
    f.store.addUV({0.5, 0.5});
    f.store.addNormal({0, 0, 1});
    f.store.Corners.push_back({1, 1, 1});
    f.store.Faces.push_back({0, 1, 0, 0});
    AddMaterial(f.job, "skin");
    AddGroup(f.job, "body");
    EXPECT_EQ(f.store.BoundsMaxX, 2);
    EXPECT_EQ(f.store.BoundsMinY, -3);

    // The second reset has something of each kind to clear: a vertex, a texture coordinate, a
    // normal, a corner, a face and two names.
    InitialiseDataStore(f.job);
    EXPECT_EQ(f.run.CurrentProcedure, "in InitialiseDataStore");
    const MeshStore& s = f.store;
    EXPECT_EQ(s.VertexCount() + s.UVCount() + s.NormalCount() + s.FaceCount() + s.TriangleCount(), 0);
    EXPECT_EQ(s.MaterialCount() + s.GroupCount(), 0);
    EXPECT_TRUE(s.Corners.empty());
    for (double bound : {s.BoundsMaxX, s.BoundsMaxY, s.BoundsMaxZ, s.BoundsMinX, s.BoundsMinY, s.BoundsMinZ}) EXPECT_EQ(bound, 0);
    // Numbering starts again at 1; had "skin" survived the reset, "hair" would be 2.
    EXPECT_EQ(AddMaterial(f.job, "hair"), 1);
}

// The bounds start at 0 and only widen: X values of 2, 5 and 3.5 give 0 to 5, not 2 to 5, and a Z
// of -1 throughout gives -1 to 0.
TEST(Store, BoundsAlwaysHoldTheOrigin) {
    JobFixture f;
    for (double x : {2.0, 5.0, 3.5}) f.store.addVertex({x, 1, -1});
    EXPECT_EQ(f.store.BoundsMinX, 0);
    EXPECT_EQ(f.store.BoundsMaxX, 5);
    EXPECT_EQ(f.store.BoundsMaxY, 1);
    EXPECT_EQ(f.store.BoundsMinZ, -1);
    EXPECT_EQ(f.store.BoundsMaxZ, 0);
}

TEST(Store, HasNormalsNeedsEveryCornerUsed) {
    JobFixture f;
    // The third number of a corner is its normal, with 0 for none, so only the corner at index 1
    // lacks one.
    f.store.Corners = {{1, 0, 5}, {2, 0, 0}, {3, 0, 7}, {1, 0, 5}, {2, 0, 6}, {3, 0, 7}};
    EXPECT_FALSE(HasNormals(f.job, FaceRecord{0, 3, 0, 0}));
    EXPECT_TRUE(HasNormals(f.job, FaceRecord{3, 3, 0, 0}));
    // A face without corners has none that lacks a normal, so the answer is true.
    EXPECT_TRUE(HasNormals(f.job, FaceRecord{0, 0, 0, 0}));
    EXPECT_TRUE(HasNormals(f.job, FaceRecord{0, 1, 0, 0}));  // only the used corners count
    // A triangle names its three corners by index, where a face gives a first corner and a count;
    // the corner at index 1 makes this one fail too.
    EXPECT_FALSE(HasNormals(f.job, TriangleRecord{{0, 1, 2}, 0, 0}));
    EXPECT_TRUE(HasNormals(f.job, TriangleRecord{{3, 4, 5}, 0, 0}));
    EXPECT_EQ(f.run.CurrentProcedure, "in HasNormals");
}

}  // namespace
}  // namespace marlquin
