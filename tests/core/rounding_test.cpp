// The stored mesh's numbers rounded to a number of places: the nearest value of the places, and
// each of the store's lists to its own places, the bounds with the positions; the files written
// rounded while a store kept after the write keeps the numbers it was read with.
#include "mesh/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/driver.h"
#include "pov/dialects.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_folder.h"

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

// 0.00004951 is 0 at 4 places, but 0.0001 at 4 places once rounded to 6 (0.00005).
constexpr const char* kFineNumbers =
    "v 0.00004951 1.23456789 -2.98765432\nv 1 0 0\nv 0 1 0\n"
    "vt 0.33333333 0.66666666\nvn 0.12345678 0.98765432 0.1\nf 1/1/1 2/1/1 3/1/1\n";

struct Step {
    std::string_view action;
    int places;  // for all three lists; -1: not rounded
};

// A store read once and kept between its actions, as the window keeps it.
class KeptStore : public ::testing::Test, public testing::JobFixture {
protected:
    testing::TempFolder folder;
    std::string source = folder.write("fine.obj", kFineNumbers);

    KeptStore() { run.MeshType = kPovRay37; }

    RunOutcome take(const Step& step, const std::string& base) {
        run.RoundVertices = run.RoundNormals = run.RoundUVs = static_cast<int8_t>(step.places);
        run.CurrentAction = step.action;
        const Entry entry{step.action == kExportAction ? base + ".obj" : source, base};
        return Execute_Procedure(job, std::span(&entry, 1));
    }
    // The include and the scene the last of the steps wrote, each write over the one before.
    std::string filesWrittenBy(const std::vector<Step>& steps) {
        for (const Step& step : steps)
            EXPECT_EQ(take(step, folder.file("written")), RunOutcome::Done) << step.action << " at " << step.places;
        return folder.read("written.inc") + folder.read("written.pov");
    }
    void expectStoreAsRead() {
        EXPECT_EQ(store.Vertices[1].X, 0.00004951);
        EXPECT_EQ(store.Vertices[1].Y, 1.23456789);
        EXPECT_EQ(store.BoundsMinZ, -2.98765432);
        EXPECT_EQ(store.Normals[1].Y, 0.98765432);
        EXPECT_EQ(store.UVs[1].U, 0.33333333);
    }
};

TEST_F(KeptStore, WritesRoundedAndKeepsTheNumbersRead) {
    const std::string rounded = filesWrittenBy({{kImportAction, -1}, {kExportAction, 2}});
    EXPECT_NE(rounded.find("1.23"), std::string::npos) << rounded;
    EXPECT_EQ(rounded.find("1.234"), std::string::npos) << rounded;
    expectStoreAsRead();
}

TEST_F(KeptStore, LaterWritesTakeTheNumbersRead) {
    const struct {
        const char* title;
        std::vector<Step> steps, sameAs;
    } cases[] = {
        {"an unrounded export after one rounded to 2", {{kImportAction, -1}, {kExportAction, 2}, {kExportAction, -1}},
         {{kImportAction, -1}, {kExportAction, -1}}},
        {"an unrounded export after a rounded convert", {{kConvertAction, 2}, {kExportAction, -1}},
         {{kImportAction, -1}, {kExportAction, -1}}},
        {"an export at 4 places after one at 6", {{kImportAction, -1}, {kExportAction, 6}, {kExportAction, 4}},
         {{kImportAction, -1}, {kExportAction, 4}}},
    };
    for (const auto& c : cases) {
        const std::string got = filesWrittenBy(c.steps);
        EXPECT_EQ(got, filesWrittenBy(c.sameAs)) << c.title;
    }
}

TEST_F(KeptStore, AWriteThatFailsOrIsCancelledLeavesTheNumbersRead) {
    ASSERT_EQ(take({kImportAction, -1}, ""), RunOutcome::Done);
    EXPECT_EQ(take({kExportAction, 2}, folder.file("missing/figure")), RunOutcome::Failed);
    expectStoreAsRead();
    ASSERT_EQ(take({kExportAction, -1}, folder.file("kept")), RunOutcome::Done);
    ui.answers = {Answer::Cancel};  // to the question whether to write over kept.inc
    EXPECT_EQ(take({kExportAction, 2}, folder.file("kept")), RunOutcome::Cancelled);
    expectStoreAsRead();
}

}  // namespace
}  // namespace marlquin
