// Rendering with POV-Ray 3.7 and with a stand-in for it: the scene's folder, library paths and
// images, POV-Ray's own error quoted, the time limit and a stop, what may reach its command line,
// and its progress lines.
#include <algorithm>
#include "core/render.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stop_token>
#include <thread>

#include "platform/process.h"
#include "tests/support/temp_folder.h"

namespace marlquin {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::TempFolder;

const std::string kSceneHead =
    "#version 3.7;\n"
    "global_settings { assumed_gamma 1.0 }\n"
    "camera { location <0, 0, -3> look_at <0, 0, 0> }\n"
    "light_source { <0, 0, -10> rgb 1 }\n";

// Width and height from a PNG file's header; zeros for anything else.
std::pair<int, int> pngSize(const std::string& bytes) {
    // The signature takes 8 bytes, then the first chunk's length and type take 8 more, so the
    // width stands at byte 16 and the height at 20. Both are read only once 24 bytes are known to
    // be there.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto number = [&](std::size_t at) {
        int value = 0;
        // PNG numbers are big-endian: the bytes 0, 0, 1, 64 give 1 * 256 + 64 = 320. The cast
        // matters where char is signed, as a byte of 128 or more would otherwise count as
        // negative.
        for (std::size_t i = at; i < at + 4; ++i) value = value * 256 + static_cast<unsigned char>(bytes[i]);
        return value;
    };
    return {number(16), number(20)};
}

// These tests run the real program. Each test gets its own fixture object, and so its own folder,
// which means that the fixed file names cannot clash between tests.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test here has to check for
        // the program itself.
        if (platform::findProgram("povray").empty()) GTEST_SKIP() << "POV-Ray is not installed: the render tests are skipped.";
    }

    // Fills in a request that should succeed, with the scene and the output in the test's folder;
    // a test then changes just the field it is about. The picture is small to keep renders short,
    // and 32x24 is the size the PNG checks expect.
    RenderRequest requestFor(const std::string& sceneName) {
        RenderRequest request;
        request.scene = folder.file(sceneName);
        request.output = folder.file("picture.png");
        request.width = 32;
        request.height = 24;
        request.timeLimit = 60s;
        return request;
    }

    TempFolder folder;
};

TEST_F(RenderTest, RendersInTheScenesFolderWithItsIncludesAndImages) {
    // The image's name has a blank in it, and the include names it without a folder. It can be
    // found only if POV-Ray looks in the scene's folder, because this request gives no library
    // paths.
    std::filesystem::copy_file(MARLQUIN_SOURCE_DIR "/examples/uvtest.png", folder.file("uv test.png"));
    folder.write("part.inc", "sphere { 0, 1 pigment { image_map { png \"uv test.png\" } } }\n");
    folder.write("scene.pov", kSceneHead + "#include \"part.inc\"\n");

    RenderResult result = renderScene(requestFor("scene.pov"));
    // An assertion that ends the test, since without a rendered picture the checks below would
    // only add noise to the message shown here.
    ASSERT_EQ(result.outcome, RenderOutcome::Rendered) << result.message;
    EXPECT_EQ(pngSize(folder.read("picture.png")), std::make_pair(32, 24));
    EXPECT_THAT(result.log, HasSubstr("POV-Ray finished"));
}

TEST_F(RenderTest, LibraryPathsReachFilesInOtherFolders) {
    // The blank in the folder's name also checks that a library path arrives as one option and is
    // not split in two.
    std::filesystem::create_directories(folder.file("shared parts"));
    folder.write("shared parts/part.inc", "sphere { 0, 1 pigment { rgb 1 } }\n");
    folder.write("scene.pov", kSceneHead + "#include \"part.inc\"\n");
    RenderRequest request = requestFor("scene.pov");
    // The scene names part.inc without its folder, so the include can be resolved only through
    // this path.
    request.libraryPaths = {folder.file("shared parts")};

    RenderResult result = renderScene(request);
    EXPECT_EQ(result.outcome, RenderOutcome::Rendered) << result.message;
}

// One broken scene, given as the text that follows kSceneHead, with the lines that would count as
// quoting its error.
struct FailureCase {
    const char* body;
    std::vector<const char*> quoted;  // lines of POV-Ray's of which the message must hold one
};

TEST_F(RenderTest, AFailureQuotesPovRaysOwnErrorAndLeavesTheOutputAlone) {
    // A quoted line that starts with a newline must also stand at the start of a line in the
    // message. The last case divides by zero before its #error, so POV-Ray has a warning to print
    // as well as the error, and the message must pick the error.
    const FailureCase cases[] = {
        {"sphere { 0, 1 pigment { rgb 1 }\n",
         {"\nFile 'scene.pov' line 5: Parse Error: No matching } in 'sphere', End of File found instead\n",
          "\nFatal error in parser: Cannot parse input."}},
        {"#include \"gone.inc\"\n",
         {"File 'scene.pov' line 5: Possible Parse Error: Cannot find file 'gone.inc', even after trying to append file type "
          "extension.\n",
          "File 'scene.pov' line 5: Parse Error: Cannot open include file gone.inc.\n",
          "Fatal error in parser: Cannot parse input."}},
        {"sphere { 0, 1 pigment { image_map { png \"gone.png\" } } }\n",
         {"Possible Parse Error: Cannot find image file.\n", "\nFatal error in parser: Cannot open file."}},
        {"#declare A = 1/0;\n#error \"given up\"\n",
         {"Parse Error: Parse halted by #error directive: given up", "Fatal error in parser: Cannot parse input."}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.body);
        folder.write("scene.pov", kSceneHead + c.body);
        // Written again in each round, so that a picture replaced or removed by one failing render
        // is noticed in that round.
        folder.write("picture.png", "an older picture");

        RenderResult result = renderScene(requestFor("scene.pov"));
        EXPECT_EQ(result.outcome, RenderOutcome::Failed);
        EXPECT_THAT(result.message, HasSubstr("POV-Ray could not render " + folder.file("scene.pov") + ":\n"));
        // POV-Ray on a busy machine sometimes ends before it has printed all of its messages, so
        // one of them must be quoted, not every one.
        const bool quotesOne = std::any_of(std::begin(c.quoted), std::end(c.quoted), [&](const char* line) {
            // A plain search for the text, newlines included, so a line cut short in the message
            // does not match an entry that ends in a newline.
            return result.message.find(line) != std::string::npos;
        });
        EXPECT_TRUE(quotesOne) << result.message;
        // This phrase tells the user nothing about the cause, so it must not take up room in the
        // message.
        EXPECT_THAT(result.message, Not(HasSubstr("Render failed")));
        EXPECT_THAT(result.message, Not(HasSubstr("Divide by zero")));  // a warning, not the error
        // The old content must survive: a failed render may neither delete the picture nor leave a
        // partial one in its place.
        EXPECT_EQ(folder.read("picture.png"), "an older picture");
    }
}

TEST_F(RenderTest, StopsPovRayAtTheTimeLimit) {
    // The loop has no end, so the parser never gets as far as rendering and the time limit is what
    // ends the run.
    folder.write("scene.pov", kSceneHead + "#while (1) #end\n");
    RenderRequest request = requestFor("scene.pov");
    // Replaces the 60 seconds of requestFor, which are there for renders that should finish. The
    // message below must give this value in milliseconds.
    request.timeLimit = 500ms;

    RenderResult result = renderScene(request);
    EXPECT_EQ(result.outcome, RenderOutcome::TimedOut);
    EXPECT_EQ(result.message, "POV-Ray did not finish " + request.scene + " within 500 milliseconds and was stopped.");
    EXPECT_FALSE(folder.exists("picture.png"));
}

TEST_F(RenderTest, FileNamesCannotChangeTheCommand) {
    // The name holds text that would act as options if it were split at its blanks: another output
    // file, a width of 8 and a display switch. A split would show as a picture that is not 32 wide
    // or as a file hijack.png, and both are checked below.
    const std::string sceneName = "a +Ohijack.png +W8 -d.pov";
    folder.write(sceneName, kSceneHead + "sphere { 0, 1 pigment { rgb 1 } }\n");
    RenderRequest request = requestFor(sceneName);
    request.output = folder.file("out put \xC3\xBC.png");  // POV-Ray 3.7 could not be given this name itself

    RenderResult result = renderScene(request);
    ASSERT_EQ(result.outcome, RenderOutcome::Rendered) << result.message;
    EXPECT_EQ(pngSize(folder.read("out put \xC3\xBC.png")), std::make_pair(32, 24));
    EXPECT_FALSE(folder.exists("hijack.png"));
}

TEST_F(RenderTest, RefusesWhatCannotBeRendered) {
    // The file really exists, so the refusal must come from the quote in its name and not from a
    // missing scene.
    folder.write("say \"cheese\".pov", kSceneHead);
    folder.write("ok.pov", kSceneHead);
    // Each request has one thing wrong and is paired with a part of the message it must give. For
    // the name with a quote the message shows the bare file name, while the missing scene is shown
    // with its full path.
    const std::pair<RenderRequest, std::string> cases[] = {
        {requestFor("say \"cheese\".pov"), "POV-Ray cannot be given the path \"say \"cheese\".pov\": it has a double quote"},
        {requestFor("missing.pov"), "The scene file " + folder.file("missing.pov") + " does not exist."},
        {[&] {
             // The function is called on the spot to change one field of a good request. The
             // height stays 24, hence "0x24" in the message.
             RenderRequest r = requestFor("ok.pov");
             r.width = 0;
             return r;
         }(),
         "The picture size 0x24 is not valid."},
        {[&] {
             RenderRequest r = requestFor("ok.pov");
             r.libraryPaths = {"/tmp/caf\xC3\xA9"};
             return r;
         }(),
         "POV-Ray cannot be given the path \"/tmp/caf\xC3\xA9\""},
        {[&] {
             RenderRequest r = requestFor("ok.pov");
             // The scene itself is good here, so only the missing output folder can be the reason
             // for the failure.
             r.output = folder.file("no such folder/picture.png");
             return r;
         }(),
         "The picture could not be written to " + folder.file("no such folder/picture.png") + ": No such file or directory."},
    };
    for (const auto& [request, message] : cases) {
        RenderResult result = renderScene(request);
        EXPECT_EQ(result.outcome, RenderOutcome::Failed) << message;
        EXPECT_THAT(result.message, HasSubstr(message));
    }
    // Four of the five requests name this file as their output, so a refused request that still
    // made a picture would show here.
    EXPECT_FALSE(folder.exists("picture.png"));
}

// The compressed pixels of a PNG file (its IDAT chunks), which leave out the time stamp.
std::string pngPixelData(const std::string& bytes) {
    std::string data;
    // Starts after the 8 bytes of the signature. Each chunk is a length, a type of 4 bytes, the
    // data and a checksum; the loop ends when no full length and type are left, so very short
    // input gives an empty string.
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        std::size_t size = 0;
        for (std::size_t i = at; i < at + 4; ++i) size = size * 256 + static_cast<unsigned char>(bytes[i]);
        // The data may be spread over several IDAT chunks, so they are joined in file order. Where
        // a length runs past the end, substr takes just what is there.
        if (bytes.compare(at + 4, 4, "IDAT") == 0) data += bytes.substr(at + 8, size);
        // The 12 bytes are the length, type and checksum, which the length does not count. A
        // header chunk of 13 bytes at 8 thus leads to the next chunk at 8 + 12 + 13 = 33.
        at += 12 + size;
    }
    return data;
}

// A 16 x 16 Targa image whose red grows with u and green with v, with a checker on top.
std::string gradientTarga() {
    // The length 18 must be given, because the header holds zero bytes and a string made from the
    // bare literal would end at the first. It describes an uncompressed image, 16 by 16, with 24
    // bits a pixel.
    std::string image("\0\0\2\0\0\0\0\0\0\0\0\0\x10\0\x10\0\x18\0", 18);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Squares of 4 by 4 pixels alternate, and every other one has its colours halved. The
            // checker makes a shifted or mirrored texture easier to tell apart than a smooth
            // gradient would.
            int dark = (x / 4 + y / 4) % 2 ? 2 : 1;
            // Targa stores blue, green, red. For x = 5 and y = 0 the square is a dark one, giving
            // 40 / 2 = 20, 0 and 80 / 2 = 40.
            image += {static_cast<char>(40 / dark), static_cast<char>(y * 16 / dark), static_cast<char>(x * 16 / dark)};
        }
    return image;
}

// The same triangles as TriMap macro calls and as uvPOV smooth triangles with uv_vectors. The
// last two have a zero normal (written flat) and texture coordinates without area.
struct MappedTriangle {
    // Here each corner is written as position, normal and texture coordinates together; uvpov has
    // the positions and normals first and the three coordinates at the end. A change to one form
    // must be made in the other too, or the pictures differ.
    const char* trimap;
    const char* uvpov;
};
// The second triangle has tilted normals and coordinates below 0 and above 1, so it also covers
// how the image repeats outside its own square.
const MappedTriangle kTriangles[] = {
    {"uv_smooth_triangle(<-1,-1,0>,<0,0,-1>,<0,0>,<1,-1,0>,<0,0,-1>,<1,0>,<1,1,0>,<0,0,-1>,<1,1>)",
     "smooth_triangle{<-1,-1,0> <0,0,-1>,<1,-1,0> <0,0,-1>,<1,1,0> <0,0,-1>uv_vectors <0,0>,<1,0>,<1,1>}"},
    {"uv_smooth_triangle(<-1,-1,0.2>,<0.2,0,-1>,<0.5,-0.25>,<1,1,0>,<0,0.3,-1>,<2.5,1.5>,<-1,1,-0.2>,<0,0,-1>,<0.1,0.9>)",
     "smooth_triangle{<-1,-1,0.2> <0.2,0,-1>,<1,1,0> <0,0.3,-1>,<-1,1,-0.2> <0,0,-1>uv_vectors <0.5,-0.25>,<2.5,1.5>,<0.1,0.9>}"},
    {"uv_smooth_triangle(<-0.5,-0.5,-0.5>,<0,0,0>,<0.2,0.7>,<0.5,-0.5,-0.5>,<0,0,-1>,<0.9,0.1>,<0,0.5,-0.5>,<0,0,-1>,<0.6,0.6>)",
     "triangle{<-0.5,-0.5,-0.5>,<0.5,-0.5,-0.5>,<0,0.5,-0.5>uv_vectors <0.2,0.7>,<0.9,0.1>,<0.6,0.6>}"},
    {"uv_smooth_triangle(<0.2,0.2,-0.8>,<0,0,-1>,<0.7,0.3>,<0.9,0.2,-0.8>,<0,0,-1>,<0.7,0.3>,<0.9,0.9,-0.8>,<0,0,-1>,<0.7,0.3>)",
     "smooth_triangle{<0.2,0.2,-0.8> <0,0,-1>,<0.9,0.2,-0.8> <0,0,-1>,<0.9,0.9,-0.8> <0,0,-1>uv_vectors <0.7,0.3>,<0.7,0.3>,<0.7,0.3>}"},
};

// A scene file as the converter writes it for either dialect, with its first line given.
std::string convertedScene(const std::string& firstLine, const std::string& include) {
    // The lines end in CR LF. The include lands inside the braces of a union, so it has to hold
    // objects, here a mesh or nothing at all.
    return firstLine +
           "\r\n#declare MarlquinmaxX =  1;\r\ncamera {\r\n    location < 0, 0,-2.5>\r\n    look_at < 0, 0, 0>\r\n}\r\n"
           "light_source { < 0, 0,-5> rgb<1,1,1>}\r\nbackground {rgb<0.5,0.5,0.5>}\r\n"
           "#declare Marlquin_Texture = texture\r\n{\r\n    pigment\r\n    {\r\n        image_map\r\n        {\r\n"
           "            tga \"Marlquin.tga\"\r\n        }\r\n    }\r\n}\r\n"
           "#declare Marlquin_Texture_MarlquinSkin = texture {Marlquin_Texture}\r\n"
           "#declare ConvObject =\r\nunion\r\n{\r\n    #include \"" +
           include + "\"\r\n}\r\nobject {ConvObject}\r\n";
}

// Renders the same triangles through the macro file and through POV-Ray's own uv_mapping, then
// compares the compressed pixels. Equal pixels compress to equal bytes because the same program
// writes both at the same size.
TEST_F(RenderTest, TrimapMacroFileMapsTexturesAsUvMappingDoes) {
    folder.write("Marlquin.tga", gradientTarga());
    std::filesystem::copy_file(MARLQUIN_SOURCE_DIR "/examples/Trimap.mcr", folder.file("Trimap.mcr"));
    // The macro form declares uv_texture at the start of the mesh, ahead of the macro calls,
    // whereas the other form names its texture once after the last triangle.
    std::string trimap = "//Group body\r\n//Texture Skin\r\nmesh{#declare uv_texture = texture {Marlquin_Texture_MarlquinSkin}\r\n";
    std::string uvpov = "//Group body\r\n//Texture Skin\r\nmesh{\r\n";
    for (const MappedTriangle& t : kTriangles) {
        trimap += t.trimap + std::string("\r\n");
        uvpov += t.uvpov + std::string("\r\n");
    }
    folder.write("trimap.inc", trimap + "}\r\n");
    folder.write("uvpov.inc", uvpov + "uv_mapping texture{Marlquin_Texture_MarlquinSkin}}\r\n");
    // An empty include gives a picture of the background alone, which the last check needs for
    // comparison.
    folder.write("empty.inc", "");
    folder.write("trimap.pov", convertedScene("#include \"Trimap.mcr\"", "trimap.inc"));
    folder.write("uvpov.pov", convertedScene("// uvPOV, without its version line", "uvpov.inc"));
    folder.write("empty.pov", convertedScene("", "empty.inc"));

    std::map<std::string, std::string> pixels;
    for (const char* scene : {"trimap", "uvpov", "empty"}) {
        RenderRequest request = requestFor(std::string(scene) + ".pov");
        request.output = folder.file(std::string(scene) + ".png");
        RenderResult result = renderScene(request);
        ASSERT_EQ(result.outcome, RenderOutcome::Rendered) << result.message;
        // The third triangle has a zero normal in its first corner, so this warning would appear
        // if either form passed that normal on to a smooth triangle.
        EXPECT_THAT(result.log, Not(HasSubstr("Warning: Normal vector in mesh cannot be zero")));
        pixels[scene] = pngPixelData(folder.read(std::string(scene) + ".png"));
    }
    // Two files without pixel data would also compare equal, so the comparison below means
    // something only after this check.
    EXPECT_FALSE(pixels["trimap"].empty());
    EXPECT_EQ(pixels["trimap"], pixels["uvpov"]);
    // Guards against both forms drawing nothing: their pictures would then match each other, but
    // they would match the bare background too.
    EXPECT_NE(pixels["trimap"], pixels["empty"]);
}

// A stand-in for POV-Ray: it writes its arguments, one a line, into arguments.txt in the folder
// it runs in (the scene's), and "picture" at the path of its +O option.
class FakePovRayTest : public ::testing::Test {
protected:
    // Nothing is skipped here, since the tests need a shell and not POV-Ray. The script takes the
    // output path out of its option by cutting the leading +O and quote and the closing quote:
    // +O"/tmp/p.png" becomes /tmp/p.png.
    void SetUp() override {
        program = folder.write("fake-povray",
                               "#!/bin/sh\n"
                               "printf '%s\\n' \"$@\" > arguments.txt\n"
                               "for a in \"$@\"; do case \"$a\" in +O*) p=${a#+O\\\"}; printf picture > \"${p%\\\"}\";; esac; done\n");
        // The script must be executable to be started. Tests that write other content to
        // fake-povray later do not set this again and rely on it still holding.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        // The scene must exist, as a missing one is refused before anything is started.
        folder.write("scene.pov", kSceneHead);
    }
    // Names the script by its path, so a POV-Ray installed on the machine is not used. Size and
    // time limit keep the defaults of RenderRequest.
    RenderRequest request(const std::string& output) const {
        RenderRequest r;
        r.scene = folder.file("scene.pov");
        r.output = output;
        r.program = program;
        return r;
    }
    TempFolder folder;
    std::string program;
};

// The bytes at the edges of what can stand inside a quoted option: blank and tilde pass,
// the control characters below the blank, DEL, a double quote and bytes outside ASCII do not.
TEST_F(FakePovRayTest, OnlyPrintableAsciiReachesPovRay) {
    const struct {
        std::string folder;
        bool passes;
    } cases[] = {{"/lib/a b", true},    {"/lib/a~", true},      {"/lib/!#", true},    {"/lib/a\x1F", false},
                 {"/lib/a\x7F", false}, {"/lib/a\"", false},    {"/lib/a\x80", false}, {"/lib/a\t", false},
                 {std::string("/lib/a\0b", 7), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.folder));
        // Removes what an earlier round recorded; otherwise the check that the program was not
        // started would find the old file. Removing a file that is not there is no error.
        std::filesystem::remove(folder.file("arguments.txt"));
        RenderRequest r = request(folder.file("picture.png"));
        r.libraryPaths = {c.folder};
        RenderResult result = renderScene(r);
        if (c.passes) {
            ASSERT_EQ(result.outcome, RenderOutcome::Rendered) << result.message;
            // The newlines on both sides make this a match of one whole argument, so the blank in
            // "/lib/a b" did not split it and the double quotes are part of it.
            EXPECT_THAT(folder.read("arguments.txt"), HasSubstr("\n+L\"" + c.folder + "\"\n"));
        } else {
            EXPECT_EQ(result.outcome, RenderOutcome::Failed);
            EXPECT_THAT(result.message, HasSubstr("POV-Ray cannot be given the path"));
            EXPECT_FALSE(folder.exists("arguments.txt")) << "POV-Ray was not started";
        }
    }
}

// The picture is made in a scratch folder under the temporary folder; onto another file system it
// is copied, as a rename cannot cross one.
TEST_F(FakePovRayTest, PictureReachesAnotherFileSystem) {
    struct stat temporary {}, memory {};
    // Equal device numbers mean one file system, where a plain rename would do and the copy would
    // go untested.
    if (::stat(folder.path().c_str(), &temporary) != 0 || ::stat("/dev/shm", &memory) != 0 || temporary.st_dev == memory.st_dev)
        GTEST_SKIP() << "/dev/shm is not another file system here";
    // This folder is shared by the whole machine, so the process number keeps test runs at the
    // same time from using one file.
    const std::string output = "/dev/shm/marlquin-render-test-" + std::to_string(::getpid()) + ".png";
    RenderResult result = renderScene(request(output));
    ASSERT_EQ(result.outcome, RenderOutcome::Rendered) << result.message;
    std::ifstream in(output, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "picture");
    // The file lies outside the test's own folder and so has to be removed by hand.
    std::filesystem::remove(output);
}

// A failure quotes as much of POV-Ray's own account as render.h says: several error messages, not
// only the last, each whole, and the fatal lines after them.
TEST_F(FakePovRayTest, AFailureQuotesSeveralOfPovRaysErrorLines) {
    // With a limit of 1 the test could not tell several quoted lines from just the last one.
    static_assert(kQuotedErrorEntries >= 2 && kQuotedFatalLines >= 2 && kQuotedLastLines >= 2);
    std::string account = "Parsing...\n";
    // Writes two entries more than may be quoted, so the first two must be dropped: with a limit
    // of 2, entries 1 to 4 are written and 3 and 4 are expected. The last one is broken over two
    // lines to check that it is joined again.
    for (std::size_t entry = 1; entry <= kQuotedErrorEntries + 2; ++entry)
        account += "File 'scene.pov' line " + std::to_string(entry) + ": Parse Error: number " + std::to_string(entry) +
                   (entry == kQuotedErrorEntries + 2 ? ",\n wrapped" : "") + "\n";
    // Writes one line more than the limit, starting with the fatal one, so the last of them must
    // be left out.
    for (std::size_t line = 1; line <= kQuotedFatalLines + 1; ++line)
        account += (line == 1 ? "Fatal error in parser: Cannot parse input." : "after " + std::to_string(line)) + "\n";
    std::string lastLines;
    for (std::size_t line = 1; line <= kQuotedLastLines + 2; ++line) lastLines += "said " + std::to_string(line) + "\n";
    // Without an error or fatal line to go by, the message falls back on the last lines of the
    // output, so the second round feeds it plain lines only.
    for (const bool fatal : {true, false}) {
        SCOPED_TRACE(fatal ? "with a fatal line" : "without one");
        folder.write("account.txt", fatal ? account : lastLines);
        // Prints the prepared account on the error stream and exits with 1, so the render counts
        // as failed. The relative name works because the program runs in the scene's folder.
        folder.write("fake-povray", "#!/bin/sh\ncat account.txt >&2\nexit 1\n");
        const RenderResult result = renderScene(request(folder.file("picture.png")));
        ASSERT_EQ(result.outcome, RenderOutcome::Failed);
        std::string expected = "POV-Ray could not render " + folder.file("scene.pov") + ":";
        if (fatal) {
            // Starts at 3 because the two oldest entries fall out. The wrapped entry is expected
            // on one line, its break and indent turned into a single blank.
            for (std::size_t entry = 3; entry <= kQuotedErrorEntries + 2; ++entry)
                expected += "\nFile 'scene.pov' line " + std::to_string(entry) + ": Parse Error: number " +
                            std::to_string(entry) + (entry == kQuotedErrorEntries + 2 ? ", wrapped" : "");
            expected += "\nFatal error in parser: Cannot parse input.";
            // The fatal lines are kept from the front, unlike the errors: with a limit of 2, the
            // fatal line and "after 2" stay and "after 3" goes.
            for (std::size_t line = 2; line <= kQuotedFatalLines; ++line) expected += "\nafter " + std::to_string(line);
        } else {
            // Two lines more than the limit were written, so "said 1" and "said 2" are missing
            // from the message.
            for (std::size_t line = 3; line <= kQuotedLastLines + 2; ++line) expected += "\nsaid " + std::to_string(line);
        }
        EXPECT_EQ(result.message, expected);
    }
}

TEST_F(FakePovRayTest, APictureWithNoFolderToGoToIsRefusedBeforePovRayStarts) {
    const RenderResult result = renderScene(request(folder.file("missing/picture.png")));
    EXPECT_EQ(result.outcome, RenderOutcome::Failed);
    EXPECT_EQ(result.message, "The picture could not be written to " + folder.file("missing/picture.png") +
                                  ": No such file or directory.");
    EXPECT_FALSE(folder.exists("arguments.txt")) << "POV-Ray was started";
}

TEST_F(FakePovRayTest, AStopEndsPovRayAtOnceAndLeavesThePictureAlone) {
    // The file "started" tells the test that the program is running. With exec the sleep takes the
    // place of the shell, so it is the very process that the stop has to end.
    folder.write("fake-povray", "#!/bin/sh\ntouch started\nexec sleep 30\n");
    folder.write("picture.png", "an older picture");
    std::stop_source stop;
    RenderRequest r = request(folder.file("picture.png"));
    r.stop = stop.get_token();
    // The stop comes from a second thread because renderScene blocks this one. Waiting for
    // "started" makes it hit a running program and not a request that has yet to start one.
    std::thread stopper([&] {
        while (!folder.exists("started")) std::this_thread::sleep_for(5ms);
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    const RenderResult result = renderScene(r);
    // The thread uses locals of this test by reference and must be joined before it is destroyed,
    // or the process would be terminated.
    stopper.join();
    // Well below the 30 seconds of the sleep, so passing means it was cut short, with ample room
    // for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(result.outcome, RenderOutcome::Stopped);
    EXPECT_EQ(folder.read("picture.png"), "an older picture");
}

TEST_F(RenderTest, TellsPovRaysProgressAsItRenders) {
    folder.write("scene.pov", kSceneHead + "sphere { 0, 1 pigment { rgb 1 } }\n");
    RenderRequest request = requestFor("scene.pov");
    // A larger picture than the usual 32x24, so that there are more pixels for POV-Ray to report
    // on while it renders.
    request.width = 320;
    request.height = 240;
    std::vector<RenderProgress> told;
    request.onProgress = [&](const RenderProgress& p) { told.push_back(p); };
    ASSERT_EQ(renderScene(request).outcome, RenderOutcome::Rendered);
    // POV-Ray on a busy machine may end before it prints its last lines, so the count is not
    // known, only that the pixels it tells of grow towards the picture's.
    ASSERT_FALSE(told.empty());
    long long before = 0;
    for (const RenderProgress& p : told) {
        // Parsing reports count tokens and have no total, so they cannot be measured against the
        // number of pixels.
        if (p.stage != RenderProgress::Stage::Rendering) continue;
        EXPECT_EQ(p.total, 320 * 240);
        // Equal counts are allowed, as two reports may tell of the same number of pixels; going
        // back is not.
        EXPECT_GE(p.done, before);
        EXPECT_LE(p.done, p.total);
        before = p.done;
    }
    // The list could hold parsing reports alone, which would skip the whole loop body, so this
    // asks for at least one report of finished pixels.
    EXPECT_GT(before, 0);
}

TEST(RenderProgressLines, AreReadAsPovRayWritesThem) {
    // The expected pair is done and total. "7307K" gives 7307, not multiplied by a thousand, and a
    // total of 0 as none is known. A rendering line with a total of 0 is rejected, and so are
    // lines that lack the expected numbers.
    const std::pair<const char*, std::optional<std::pair<long long, long long>>> cases[] = {
        {"Parsing 7307K tokens", std::pair{7307LL, 0LL}},
        {"Rendered 1024 of 76800 pixels (1%)", std::pair{1024LL, 76800LL}},
        {"Rendered 1024 of 0 pixels (1%)", std::nullopt},
        {"Parsing the scene", std::nullopt},
        {"Rendered 12 pixels", std::nullopt},
        {"File 'a.pov' line 3: Parse Warning", std::nullopt},
    };
    for (const auto& [line, expected] : cases) {
        const std::optional<RenderProgress> progress = progressOf(line);
        // Must end the test on a mismatch, because the comparison below reads the expected pair
        // and that would be empty.
        ASSERT_EQ(progress.has_value(), expected.has_value()) << line;
        if (progress) {
            EXPECT_EQ(std::pair(progress->done, progress->total), *expected) << line;
        }
    }
}

// Uses no fixture, so it also runs on machines without POV-Ray. A missing program has an outcome
// of its own, which lets a caller tell it from a scene that failed.
TEST(RenderWithoutPovRay, ANameNotOnPathIsNotInstalled) {
    RenderRequest request;
    request.scene = "scene.pov";
    request.output = "picture.png";
    request.program = "marlquin-no-such-povray";
    RenderResult result = renderScene(request);
    EXPECT_EQ(result.outcome, RenderOutcome::NotInstalled);
    EXPECT_EQ(result.message,
              "POV-Ray is not installed: there is no program \"marlquin-no-such-povray\" on PATH. Install POV-Ray 3.7 or later.");
}

}  // namespace
}  // namespace marlquin
