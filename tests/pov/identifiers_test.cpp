// The names a POV-Ray 3.7 model include declares: valid identifiers under the model's own, none a
// word of POV-Ray's, none declared twice.
#include "pov/identifiers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pov/conventions.h"
#include "pov/pov_strings.h"
#include "tests/pov/test_meshes.h"

namespace marlquin::testing {
namespace {

using ::testing::ElementsAre;

// Replaced bytes don't map one to one: the two bytes of the accented letter give a single
// underscore. A leading digit gets an underscore in front, a word of POV-Ray's gets one behind,
// and a name with no usable character left becomes "model".
TEST(PovIdentifier, IsMadeValidAndNeverAWordOfPovRays) {
    const struct {
        const char* text;
        const char* identifier;
    } cases[] = {
        {"figure", "figure"},
        {"Figure", "Figure"},
        {"my car", "my_car"},
        {"walk-cycle+2", "walk_cycle_2"},
        {"3dcar", "_3dcar"},
        {"sphere", "sphere_"},       // a keyword
        {"x", "x_"},                 // a keyword of one letter
        {"image_width", "image_width_"},  // a value POV-Ray declares for every scene
        {"caf\xc3\xa9", "caf_"},     // bytes outside ASCII
        {"  Hair  ", "Hair"},
        {"", "model"},
        {"---", "model"},
    };
    for (const auto& c : cases) EXPECT_EQ(povIdentifierOf(c.text), c.identifier) << '"' << c.text << '"';
    EXPECT_EQ(povIdentifierOf(std::string(300, 'a')), std::string(kMostModelIdentifierChars, 'a'));
}

// An empty result means the name is acceptable. Nothing is repaired here: "my car" is refused,
// while povIdentifierOf turns the same text into my_car.
TEST(PovIdentifier, ProblemsOfAChosenNameAreSaid) {
    EXPECT_EQ(identifierProblem("car_2"), "");
    EXPECT_EQ(identifierProblem("_car"), "");
    EXPECT_EQ(identifierProblem(""), "it is empty");
    EXPECT_EQ(identifierProblem("my car"), "only ASCII letters, digits and \"_\" may stand in it");
    EXPECT_EQ(identifierProblem("2car"), "it begins with a digit");
    EXPECT_EQ(identifierProblem("box"), "it is a word of POV-Ray's own");
    // The message spells out 128, so a change to kMostModelIdentifierChars breaks this line.
    EXPECT_EQ(identifierProblem(std::string(kMostModelIdentifierChars + 1, 'a')), "it is longer than 128 characters");
}

TEST(ModelIdentifiers, PutEveryNameUnderTheModelsOwnAndEachOnce) {
    JobFixture f;
    // "skin-1" and "skin_1" clean to the same identifier, "min" runs into the name of the box's
    // low corner, and "map" after the model name "image" gives POV-Ray's keyword image_map.
    for (const char* material : {"Material.001", "skin-1", "skin_1", "min", "", "caf\xc3\xa9", "map"})
        AddMaterial(f.job, material);
    const ModelIdentifiers names = modelIdentifiersOf(f.job, "image");
    EXPECT_EQ(names.model, "image");
    EXPECT_EQ(names.guard, "image_inc");
    EXPECT_EQ(names.low, "image_min");
    EXPECT_EQ(names.high, "image_max");
    EXPECT_EQ(names.centre, "image_centre");
    // Entry 0 belongs to material zero, so a material's number is its index here. The second
    // skin_1 gets _2, image_min is already taken by names.low, and the nameless fifth material is
    // named by its number.
    EXPECT_THAT(names.textures, ElementsAre("image_base_texture", "image_Material_001", "image_skin_1", "image_skin_1_2",
                                            "image_min_2", "image_material_5", "image_caf_", "image_map_"));
    EXPECT_TRUE(names.shortened.empty());
}

TEST(ModelIdentifiers, ALongMaterialNameIsCutToPovRaysLimitAndSaidSo) {
    JobFixture f;
    AddMaterial(f.job, std::string(300, 'A'));
    // The two names differ only in their 301st character, which the cut removes, so only the
    // suffix tells them apart.
    AddMaterial(f.job, std::string(300, 'A') + "b");
    const ModelIdentifiers names = modelIdentifiersOf(f.job, "car");
    // The suffix is counted within the limit: 4 characters of "car_", 249 letters and 2 of "_1"
    // make 255.
    EXPECT_EQ(names.textures[1], "car_" + std::string(249, 'A') + "_1");
    EXPECT_EQ(names.textures[2], "car_" + std::string(249, 'A') + "_2");
    EXPECT_EQ(names.textures[1].size(), kMostPovStringChars);
    EXPECT_THAT(names.shortened, ElementsAre(1, 2));
}

TEST(ModelIdentifier, IsTheRunsChoiceOrMadeFromTheOutputName) {
    RunState run;
    // The folder is dropped, but ".low" is kept as part of the name, its dot becoming an
    // underscore.
    EXPECT_EQ(modelIdentifierOf(run, "/models/Material.low"), "Material_low");
    EXPECT_EQ(modelIdentifierOf(run, "/models/box"), "box_");
    run.ModelName = "car";
    EXPECT_EQ(modelIdentifierOf(run, "/models/box"), "car");
}

}  // namespace
}  // namespace marlquin::testing
