// What POV-Ray strings can hold: image keywords, texts a POV-Ray string would change, and image
// paths a POV-Ray 3.7 string cannot hold.
#include "pov/pov_strings.h"

#include <gtest/gtest.h>

#include <string>

namespace marlquin {
namespace {

TEST(PovImageKeyword, NamesEachKindAsAnImageMapDoes) {
    EXPECT_EQ(povImageKeyword(ImageKind::Jpeg), "jpeg");
    EXPECT_EQ(povImageKeyword(ImageKind::Tiff), "tiff");
    // No image kind gives an empty keyword, not an error.
    EXPECT_EQ(povImageKeyword(ImageKind::None), "");
}

// Blanks and ASCII punctuation pass, apart from the two characters with a meaning inside a POV-Ray
// string: a double quote ends it and a backslash starts an escape. Control characters, including
// 0x7f, and bytes outside ASCII are refused as well.
TEST(IsPlainPovString, RefusesWhatAPovRayStringWouldChange) {
    for (const char* text : {"", "a b/c#1.png", "../x~y!.tga", "/abs/path/(1).png"}) EXPECT_TRUE(isPlainPovString(text)) << text;
    for (const char* text : {"a\"b", "a\\b", "a\tb", "a\x7f", "caf\xC3\xA9.png", "\x1b[0m"})
        EXPECT_FALSE(isPlainPovString(text)) << text;
}

TEST(PovImagePathProblem, RefusesPathsAPovRay37StringCannotHold) {
    EXPECT_EQ(povImagePathProblem("maps/skin tone.png"), "");
    // 255 characters is the longest path accepted; one more gives the length message, which states
    // the actual count.
    EXPECT_EQ(povImagePathProblem(std::string(255, 'a')), "");
    EXPECT_EQ(povImagePathProblem(std::string(256, 'a')),
              "has a path of 256 characters, more than the 255 a POV-Ray 3.7 string can hold");
    EXPECT_EQ(povImagePathProblem("caf\xC3\xA9.png"),
              "has a double quote, a control character or a letter outside ASCII in its path, which a POV-Ray 3.7 scene "
              "cannot name");
}

}  // namespace
}  // namespace marlquin
