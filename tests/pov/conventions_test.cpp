// The writers' shared rules: identifiers from names, the texture for material zero, the overwrite
// question once per run and per file, and the progress pacer's steps.
#include "pov/conventions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pov/writers.h"
#include "tests/pov/test_meshes.h"
#include "tests/support/temp_folder.h"

namespace marlquin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Blanks are trimmed first, and a name that is then empty stays empty. Otherwise the prefix is
// added even if no character survives, so --- gives the bare Marlquin. Different names can fall
// together: skin 1 and skin-1 both give Marlquinskin1.
TEST(StripToAlphaNumerals, KeepsAsciiLettersAndDigitsBehindMarlquin) {
    const struct {
        const char* name;
        const char* cleaned;
    } cases[] = {
        {"Skin", "MarlquinSkin"},
        {"Skin_Left 2", "MarlquinSkinLeft2"},
        {"MAT-01.b", "MarlquinMAT01b"},
        {"---", "Marlquin"},
        {"", ""},
        {"   ", ""},
        {"  Hair  ", "MarlquinHair"},
        {"skin 1", "Marlquinskin1"},
        {"skin-1", "Marlquinskin1"},
        {"Material#25", "MarlquinMaterial25"},
        {"caf\xc3\xa9", "Marlquincaf"},  // bytes outside ASCII are dropped
        {"\tTab", "MarlquinTab"},         // only blanks are trimmed; the tab is dropped
    };
    JobFixture f;
    for (const auto& c : cases) EXPECT_EQ(StripToAlphaNumerals(f.job, c.name), c.cleaned) << '"' << c.name << '"';
    EXPECT_EQ(f.run.CurrentProcedure, "in StripToAlphaNumerals");
}

// Index 0 is the base texture and added materials count from 1. An empty material name still
// leaves the final underscore, which keeps it apart from the base texture.
TEST(TextureIdentifier, NamesTheBaseTextureForMaterialZero) {
    JobFixture f;
    AddMaterial(f.job, "Skin");
    AddMaterial(f.job, "");
    EXPECT_EQ(TextureIdentifier(f.job, 0), "Marlquin_Texture");
    EXPECT_EQ(TextureIdentifier(f.job, 1), "Marlquin_Texture_MarlquinSkin");
    EXPECT_EQ(TextureIdentifier(f.job, 2), "Marlquin_Texture_");
}

// A path below a plain file and an empty path count as missing, while a device such as /dev/null
// exists.
TEST(FileExists, OnlyForSomethingThatIsNotAFolder) {
    TempFolder folder;
    EXPECT_TRUE(FileExists(folder.write("a.inc", "x")));
    EXPECT_FALSE(FileExists(folder.path()));
    EXPECT_FALSE(FileExists(folder.file("missing.inc")));
    EXPECT_FALSE(FileExists(folder.file("a.inc/below")));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(FileExists("/dev/null"));
}

// The overwrite question as the driver's runs meet it: a mesh include and then the scene file for
// each source, with OverwriteAnswer cleared only at the start of a run.
class OverwriteCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // One triangle is enough for the writers to have something to write.
        MeshBuilder(f.job).v(0, 0, 0).v(1, 0, 0).v(0, 1, 0).fan({1, 2, 3}).triangulate();
        base = folder.file("figure");
    }
    // The scene file follows only if the mesh was not cancelled, since a writer that is refused
    // reports it through the flag and not by throwing.
    void convert(const std::string& outputBase) {
        WriteuvPOVMesh2(f.job, outputBase);
        if (!f.run.Cancelled) WriteuvPOVHeader(f.job, outputBase);
    }
    std::string question(const std::string& path) const {
        return "File \"" + path + "\" already exists. Overwrite files?";
    }

    TempFolder folder;
    JobFixture f;
    std::string base;
};

// Three of the files exist, but only the first one met, figure.inc, draws a question. The OK is
// kept in OverwriteAnswer, so figure.pov and second.inc are replaced without asking.
TEST_F(OverwriteCheck, AsksOnceAndOkCoversEveryLaterFileOfTheRun) {
    folder.write("figure.inc", "old");
    folder.write("figure.pov", "old");
    folder.write("second.inc", "old");
    convert(base);
    convert(folder.file("second"));
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text, question(folder.file("figure.inc")));
    EXPECT_EQ(f.ui.messages[0].buttons, Buttons::OKCancel);
    EXPECT_EQ(f.ui.messages[0].icon, Icon::None);
    EXPECT_EQ(f.ui.messages[0].title, "Marlquin");
    EXPECT_TRUE(f.run.OverwriteAnswer);
    EXPECT_THAT(folder.read("figure.pov"), ::testing::StartsWith("#version"));
    EXPECT_THAT(folder.read("second.inc"), ::testing::StartsWith("#version"));

    f.run.OverwriteAnswer = false;  // a new run asks again
    convert(base);
    // Two in total: the new run asks once about figure.inc and not again about figure.pov.
    EXPECT_EQ(f.ui.messages.size(), 2u);
}

// The flag also makes convert skip the header, which is why figure.pov never appears.
TEST_F(OverwriteCheck, CancelWritesNothingAndStopsTheSource) {
    folder.write("figure.inc", "old");
    f.ui.answers = {Answer::Cancel};
    convert(base);
    EXPECT_TRUE(f.run.Cancelled);
    EXPECT_FALSE(f.run.OverwriteAnswer);
    EXPECT_EQ(folder.read("figure.inc"), "old");
    EXPECT_FALSE(folder.exists("figure.pov"));
}

// Several writers share figure.inc, so the file is put back before each one and the answer is
// Cancel each time: an OK would be remembered and silence the question for the writers that
// follow.
TEST_F(OverwriteCheck, EveryWriterAsksAboutItsOwnFile) {
    using Writer = void (*)(Job&, const std::string&);
    const struct {
        Writer writer;
        const char* file;
    } writers[] = {
        {WriteuvPOVHeader, "figure.pov"},   {ExportPOVMesh, "figure.inc"},        {WriteuvPOVMesh, "figure.inc"},
        {WriteuvPOVMesh2, "figure.inc"},    {WritePOV_ObeseFaces, "figureObese.pov"}, {WritePOV37Mesh2, "figure.inc"},
    };
    for (const auto& w : writers) {
        folder.write(w.file, "old");
        f.ui.messages.clear();
        f.ui.answers = {Answer::Cancel};
        // The previous writer set this flag, so it is cleared to give the next one a fresh start.
        f.run.Cancelled = false;
        w.writer(f.job, base);
        EXPECT_THAT(f.ui.texts(), ElementsAre(question(folder.file(w.file))));
        EXPECT_EQ(folder.read(w.file), "old") << w.file;
    }
}

// FileExists is false for a folder, so nothing is asked and the failure comes from the write
// itself, with the path in its text.
TEST_F(OverwriteCheck, AFolderInTheWayDrawsNoQuestionButAnErrorNamingIt) {
    std::filesystem::create_directory(folder.file("figure.inc"));
    try {
        WriteuvPOVMesh2(f.job, base);
        // Reached only if the writer did not throw.
        ADD_FAILURE() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.description()), folder.file("figure.inc") + ": cannot write: Is a directory (the file was left as it was)");
    }
    EXPECT_TRUE(f.ui.messages.empty());
}

TEST(ProgressPacer, ReportsAtMultiplesOfTheStepTakenAfterEachReport) {
    JobFixture f;
    f.run.Priority = 25;  // a step of 2: 2.5 rounds to the even neighbour
    ProgressPacer progress(f.job, 20);
    // Gives the first entry, 0 of 20, before any item is done.
    progress.reportNow();
    // Steps that divide neither count done when they are taken: the next report is at the next
    // multiple, not a step after the last report.
    f.ui.onServeEvents = [&] {
        // The handler looks at the last report, so that report must be recorded before events are
        // served, and the new priority must be read after them.
        if (f.ui.progress.back().first == 4) f.run.Priority = 30;  // a step of 3 from here on
        if (f.ui.progress.back().first == 6) f.run.Priority = 35;  // then of 4: 3.5 rounds to even
    };
    // After 4 the step is 3 and the next multiple is 6; after 6 the step is 4 and the next
    // multiple is 8, not 10. Then comes 12, and item 13 reports nothing.
    for (int i = 0; i < 13; ++i) progress.itemDone();
    EXPECT_THAT(f.ui.progress, ElementsAre(Pair(0, 20), Pair(2, 20), Pair(4, 20), Pair(6, 20), Pair(8, 20), Pair(12, 20)));
}

}  // namespace
}  // namespace marlquin::testing
