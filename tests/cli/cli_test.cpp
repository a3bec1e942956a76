// Runs marlquin-cli as a user would and checks what it prints and how it exits.
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
using ::testing::Not;
using marlquin::testing::TempFolder;

// One finished run of the program. The two texts are complete, so a test can compare them whole
// with EXPECT_EQ and catch any extra line.
struct Result {
    // The exit code, or -1 when the shell that ran the program did not exit normally. The tests
    // tell apart 0 for success, 1 for a file that failed, 2 for bad usage and 3 for an output that
    // was kept.
    int status;
    std::string out;
    std::string err;
};

// GoogleTest builds a new fixture for each test, so each starts in a folder of its own. Calls of
// cli() within one test share that folder: outputs of an earlier call are still there for the
// next, which is why repeated conversions pass -y.
class CliTest : public ::testing::Test {
protected:
    // Runs the program in the test folder with standard input from /dev/null.
    Result cli(const std::string& arguments) {
        // The arguments are pasted in as shell text, so the shell splits them at spaces, and a
        // file name that holds a space must bring its own quotes. The cd lets tests use bare file
        // names and puts both capture files into the test folder, where each call overwrites them.
        std::string command = "cd '" + folder.path() + "' && '" MARLQUIN_CLI "' " + arguments +
                              " </dev/null >stdout.txt 2>stderr.txt";
        // std::system gives a wait status, not an exit code, so it has to be taken apart with
        // WIFEXITED and WEXITSTATUS before it can be compared with 0 to 3.
        int raw = std::system(command.c_str());
        Result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.read("stdout.txt"), folder.read("stderr.txt")};
        return result;
    }
    TempFolder folder;
};

constexpr const char* kTriangle = "v 0.5 -2 3\r\nv 1 0 -0.25\r\nv 0 1e-5 0\r\nvt 0 0\r\nvn 0 0 1\r\nf 1/1/1 2/1/1 3/1/\r\n";

TEST_F(CliTest, InfoPrintsTheStatisticsOfEachFile) {
    folder.write("a.obj", kTriangle);
    folder.write("b.obj", "v 1 1 1\n");
    Result r = cli("info a.obj b.obj");
    EXPECT_EQ(r.status, 0) << r.err;
    // For a.obj the y values -2, 0 and 1e-5 give "-2 to 1E-05", and the z values 3, -0.25 and 0
    // give "-0.25 to 3". The single vertex of b.obj lies at 1 1 1, yet its expected bounds run
    // from 0 to 1 on each axis. An empty line separates the two reports.
    EXPECT_EQ(r.out,
              "file: ./a.obj\nlines: 6\nvertices: 3\nnormals in the file: 1\ncorners without a normal: 1\n"
              "texture coordinates: 1\nfaces: 1\ntriangles: 1\ngroups: 0\nmaterials: 0\n"
              "textures: 0 named, 0 found, 0 missing\nrepeated corners removed: 0\n"
              "bounds: x 0 to 1, y -2 to 1E-05, z -0.25 to 3\n"
              "\n"
              "file: ./b.obj\nlines: 1\nvertices: 1\nnormals in the file: 0\ncorners without a normal: 0\n"
              "texture coordinates: 0\nfaces: 0\ntriangles: 0\ngroups: 0\nmaterials: 0\n"
              "textures: 0 named, 0 found, 0 missing\nrepeated corners removed: 0\n"
              "bounds: x 0 to 1, y 0 to 1, z 0 to 1\n");
    EXPECT_EQ(r.err, "");
    // MatchesRegex must match the whole text, so -v may add just these two lines. The time varies
    // from run to run and is checked by its form alone, with three decimals.
    EXPECT_THAT(cli("info -v a.obj").err,
                MatchesRegex("warning: \\./a\\.obj:6: Normal missing for face # 1\n"
                             "\\./a\\.obj: Importing \\.OBJ in [0-9]+\\.[0-9]{3} s\n"));
}

// info --json: one object a file, on a line of its own, as a JSON parser reads it, with the
// documented keys; a name with quotes, a backslash or a newline stays one string.
TEST_F(CliTest, InfoAsJsonIsOneObjectAFile) {
    folder.write("a.obj", kTriangle);
    folder.write("odd \"name\\\n.obj", "v 1 1 1\n");
    folder.write("textured.obj", "mtllib textured.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl skin\nf 1/1 2/1 3/1\n");
    // Three maps are named and only skin.png is written below, so the counts are 3 named, 1 found
    // and 2 missing. The material eyes is used by no face, but its map counts too.
    folder.write("textured.mtl", "newmtl skin\nmap_Kd skin.png\nmap_Bump gone.png\nnewmtl eyes\nmap_Kd GONE.jpg\n");
    folder.write("skin.png", "not really a picture, but a file");
    // Comparing list(o) with the keys checks their order as well as their presence, since Python
    // keeps the order of the object it read. The newline in the odd file name is replaced so that
    // each object prints as one line.
    folder.write("check.py",
                 "import json, sys\n"
                 "keys = ['file', 'lines', 'vertices', 'normals', 'corners_without_normal', 'texture_coordinates', 'faces',\n"
                 "        'triangles', 'groups', 'materials', 'textures', 'repeated_corners_removed', 'bounds']\n"
                 "for line in sys.stdin:\n"
                 "    o = json.loads(line)\n"
                 "    assert list(o) == keys, list(o)\n"
                 "    t = o['textures']\n"
                 "    b = o['bounds']\n"
                 "    print(o['file'].replace('\\n', '<newline>'), o['vertices'], o['normals'], o['corners_without_normal'],\n"
                 "          t['named'], t['found'], t['missing'], b['x'], b['y'], b['z'])\n");
    // Inside single quotes the shell leaves the double quote, the backslash and the newline as
    // they are, so the program gets the exact name written above. The pipeline's status is that of
    // python3: it is nonzero when a line does not parse or an assertion fails.
    const std::string command = "cd '" + folder.path() + "' && '" MARLQUIN_CLI
                                "' info -q --json a.obj 'odd \"name\\\n.obj' textured.obj | python3 check.py";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string read;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) read.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << read;
    // The numbers went through Python, so the exponent appears as 1e-05 here and not as the 1E-05
    // of the plain text report.
    EXPECT_EQ(read,
              "./a.obj 3 1 1 0 0 0 [0, 1] [-2, 1e-05] [-0.25, 3]\n"
              "./odd \"name\\<newline>.obj 1 0 0 0 0 0 [0, 1] [0, 1] [0, 1]\n"
              "./textured.obj 3 0 0 3 1 2 [0, 1] [0, 1] [0, 0]\n");
}

// A refusal says first what is wrong and what to do, after the file's name; -v adds the action and
// the procedure, as the window's box shows them.
TEST_F(CliTest, RefusalsSayWhatIsWrongFirst) {
    // More than a thousand points, so that the message has to show its thousands separator: 1,204.
    std::string cloud;
    for (int i = 0; i < 1204; ++i) cloud += "v 1 2 3\n";
    folder.write("cloud.obj", cloud);
    folder.write("fill\u00e9 debout.obj", kTriangle);
    struct Refusal {
        std::string arguments, said;
    } refusals[] = {
        {"convert cloud.obj", "error: ./cloud.obj: no faces to write (it holds 1,204 points and no faces)\n"},
        {"render cloud.obj", "error: ./cloud.obj: no faces to write (it holds 1,204 points and no faces)\n"},
        {"export --from cloud.obj other.obj", "error: ./cloud.obj: no faces to write (it holds 1,204 points and no faces)\n"},
        {"convert 'fill\u00e9 debout.obj'",
         "error: ./fill\u00e9 debout.obj: the file name holds a letter outside ASCII, which POV-Ray cannot read; rename it\n"},
        {"convert -v cloud.obj",
         "error: ./cloud.obj: An unexpected error was encountered while Writing to POV-Ray 3.7 mesh2 .INC file in "
         "WritePOV37Mesh2 procedure : ./cloud.obj: no faces to write (it holds 1,204 points and no faces)\n"},
    };
    for (const Refusal& refusal : refusals) {
        const Result r = cli(refusal.arguments);
        EXPECT_EQ(r.status, 1) << refusal.arguments;
        // Only the beginning is compared, so more text may follow the refusal.
        EXPECT_THAT(r.err, StartsWith(refusal.said)) << refusal.arguments;
    }
}

TEST_F(CliTest, BadUsageExitsWithTwo) {
    // In turn: no verb, a verb without files, an unknown verb, a dialect number out of range, and
    // an export without --from. None of the named files exists, and a missing file would give 1,
    // so a 2 shows that the arguments themselves were refused.
    for (const char* arguments : {"", "info", "frobnicate x.obj", "convert -t 99999 a.obj", "export a.obj"})
        EXPECT_EQ(cli(arguments).status, 2) << arguments;
    Result help = cli("-h");
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("convert"));
    EXPECT_THAT(cli("--version").out, HasSubstr("marlquin-cli "));
}

// The help lists choices as the words a user types, never the parser's insides.
TEST_F(CliTest, EveryHelpListsChoicesAsWords) {
    for (const char* verb : {"", "info", "convert", "export", "obese", "render", "animate"}) {
        const Result r = cli(std::string(verb) + " --help");
        EXPECT_EQ(r.status, 0) << verb;
        for (const char* inside : {"ENUM", "->", "OR {"}) EXPECT_THAT(r.out, Not(HasSubstr(inside))) << verb;
    }
    EXPECT_THAT(cli("render --help").out, HasSubstr("--view front|three-quarter|side|top"));
    EXPECT_THAT(cli("convert --help").out, HasSubstr("--up y|z"));
    EXPECT_THAT(cli("animate --help").out, HasSubstr("--farm slurm|print"));
    const Result refused = cli("render --view Sideways --up Z a.obj");
    EXPECT_EQ(refused.status, 2);
    // The message repeats the word as it was typed and offers the same list, in the same order, as
    // the help does.
    EXPECT_THAT(refused.err, HasSubstr("--view: takes front|three-quarter|side|top, not \"Sideways\""));
}

TEST_F(CliTest, ConvertListsTheFilesItWrote) {
    folder.write("a.obj", kTriangle);
    Result r = cli("convert -t 2 -q a.obj");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote: ./a.inc\nwrote: ./a.pov\n");
    EXPECT_THAT(folder.read("a.inc"), HasSubstr("mesh2{"));
}

TEST_F(CliTest, ExistingOutputWithoutATerminalIsNotOverwritten) {
    folder.write("a.obj", kTriangle);
    folder.write("a.inc", "keep me");
    // cli() connects standard input to /dev/null, so there is no terminal to ask on: the run must
    // refuse with 3 and name the option that would allow it.
    Result r = cli("convert -q a.obj");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "./a.inc exists; use -y to overwrite it\n") << "nobody cancelled";
    EXPECT_EQ(folder.read("a.inc"), "keep me");
    EXPECT_EQ(cli("convert -q -y a.obj").status, 0);
    EXPECT_THAT(folder.read("a.inc"), Not(HasSubstr("keep me")));
}

// An error says what is wrong first; -v adds the action and the procedure, as the window's box has them.
TEST_F(CliTest, ErrorReportExitsWithOne) {
    folder.write("bad.obj", "v 1 2\n");
    Result r = cli("convert bad.obj");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: ./bad.obj:1: vertex statement needs 3 numbers\n");
    r = cli("convert -v bad.obj");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("error: ./bad.obj: An unexpected error was encountered while Reading .OBJ file in "
                                 "ParseNum procedure : ./bad.obj:1: vertex statement needs 3 numbers\n"));
    // A file that cannot be found counts as a failed file, status 1, and not as bad usage.
    EXPECT_EQ(cli("info missing.obj").status, 1);
}

TEST_F(CliTest, InfoReadsEveryFilePastOneThatFails) {
    folder.write("a.obj", "v 1 1 1\n");
    folder.write("bad.obj", "v 1 2\n");
    // This file comes after the broken one, so its report proves that reading went on. The failure
    // still decides the exit status.
    folder.write("c.obj", "v 2 2 2\n");
    Result r = cli("info a.obj bad.obj c.obj");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr("file: ./a.obj\n"));
    EXPECT_THAT(r.out, HasSubstr("file: ./c.obj\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("file: ./bad.obj")));
    EXPECT_THAT(r.err, HasSubstr("bad.obj"));
}

TEST_F(CliTest, ExportAndObeseWriteFromTheImportedMesh) {
    folder.write("src.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 2 0\nf 1 2 3 5 4\n");
    Result r = cli("export --from src.obj -t 2 -q one.obj two.obj");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote: ./one.inc\nwrote: ./one.pov\nwrote: ./two.inc\nwrote: ./two.pov\n");
    // An export names its outputs after the targets; nothing may appear under the name of the
    // source.
    EXPECT_FALSE(folder.exists("src.pov"));
    r = cli("obese -q src.obj");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote: ./Obese.pov\n");
    EXPECT_TRUE(folder.exists("Obese.pov"));
}

// Every verb that writes POV-Ray 3.7 smooths a mesh without normals up to 60 degrees unless told
// otherwise; --smooth-normals is the older name of --crease.
TEST_F(CliTest, ConvertDefaultsToPovRay37AndSmoothsUpToTheCreaseUnlessFlat) {
    // The first triangle's normal is (0, 0, 1) and the second's is along (0.6, -0.6, 1), whose
    // cosine with it is 1 / 1.31, or about 40 degrees. That lies between the creases of 10 and 60
    // tried below.
    folder.write("a.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0.6\nf 1 2 3\nf 1 3 4\n");  // folded by 40 degrees
    EXPECT_EQ(cli("convert -q a.obj").status, 0);
    EXPECT_THAT(folder.read("a.inc"), Not(HasSubstr("#version unofficial")));
    EXPECT_THAT(folder.read("a.inc"), HasSubstr("normal_vectors{\r\n4,"));  // the fold is smoothed over
    // With the fold smoothed, each of the 4 vertices has one normal. With a crease of 10 the two
    // vertices on the fold need one for each side, so there are 2 + 2 * 2 = 6. A bare
    // --smooth-normals must not take the file name after it as its angle.
    const struct {
        const char* options;
        const char* normals;  // nullptr: none
    } cases[] = {
        {"--flat", nullptr},
        {"--crease 10", "normal_vectors{\r\n6,"},  // each side keeps its own
        {"--smooth-normals 10", "normal_vectors{\r\n6,"},
        {"--smooth-normals", "normal_vectors{\r\n4,"},
        {"--crease 60", "normal_vectors{\r\n4,"},
    };
    for (const auto& c : cases) {
        for (const char* verb : {"convert -q -y", "export -q -y --from a.obj"}) {
            // The leading space separates the target from the options, and it is why the base
            // name, a or b, is read at index 1 below.
            const std::string target = std::string(verb).starts_with("export") ? " b.obj" : " a.obj";
            ASSERT_EQ(cli(std::string(verb) + " " + c.options + target).status, 0) << verb << " " << c.options;
            const std::string include = folder.read(target.substr(1, 1) + ".inc");
            if (c.normals)
                EXPECT_THAT(include, HasSubstr(c.normals)) << verb << " " << c.options;
            else
                EXPECT_THAT(include, Not(HasSubstr("normal_vectors"))) << verb << " " << c.options;
        }
    }
    // Angles out of range on either side, an unknown view, and --flat together with an angle,
    // which contradict each other.
    for (const char* arguments : {"convert --smooth-normals 181 a.obj", "render --view back a.obj", "render --crease -1 a.obj",
                                  "convert --flat --crease 30 a.obj", "animate --flat --smooth-normals 20 a1.obj a2.obj"})
        EXPECT_EQ(cli(arguments).status, 2) << arguments;
}

TEST_F(CliTest, RenderWritesAPreviewAndLeavesNoSceneBesideTheSource) {
    if (std::system("command -v povray >/dev/null 2>&1") != 0) GTEST_SKIP() << "povray is not installed";
    folder.write("a.obj", kTriangle);
    Result r = cli("render -q --size 32x24 a.obj");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote: ./a.png\n");
    EXPECT_TRUE(folder.read("a.png").starts_with("\x89PNG"));
    EXPECT_FALSE(folder.exists("a.pov"));
    Result old = cli("render -q -t 1 --size 32x24 -o b.png a.obj");
    EXPECT_EQ(old.status, 1);
    // POV-Ray on a busy machine may end before it prints the parse error itself.
    EXPECT_THAT(old.err, AnyOf(HasSubstr("MegaPOV"), HasSubstr("Fatal error in parser")));
    // Whichever way POV-Ray fails, the program must add the dialect that does render, and must
    // leave no picture behind.
    EXPECT_THAT(old.err, HasSubstr("-t 4 renders in POV-Ray 3.7"));
    EXPECT_FALSE(folder.exists("b.png"));
    EXPECT_EQ(cli("render --size 12 a.obj").status, 2);
    // The first render already left a.png, so without -y each of these would end with 3.
    for (const char* view : {"front", "three-quarter", "side", "top"})
        EXPECT_EQ(cli(std::string("render -q -y --flat --size 32x24 --view ") + view + " a.obj").status, 0) << view;
}

TEST_F(CliTest, ParallelConversionWritesAndSaysWhatOneAtATimeDoes) {
    const std::vector<std::string> names{"f0", "f1", "f2", "f3", "f4", "f5"};
    std::string all;
    for (const std::string& name : names) {
        folder.write(name + ".obj", std::string(kTriangle) + "o extra\n");
        all += name + ".obj ";
    }
    // One run without -j is the yardstick. Its includes are read now because the later runs
    // overwrite them.
    Result serial = cli("convert -y " + all);
    std::vector<std::string> serialIncludes;
    for (const std::string& name : names) serialIncludes.push_back(folder.read(name + ".inc"));
    // A copy, not a reference, since append changes it. Files at once and threads are varied apart
    // and together, and none of it may change the status, the order of the messages or a byte of
    // the includes.
    for (std::string options : {"-j 4 ", "-j 4 --threads 1 ", "--threads 3 "}) {
        Result parallel = cli("convert -y " + options.append(all));
        EXPECT_EQ(parallel.status, serial.status) << options;
        EXPECT_EQ(parallel.out, serial.out) << options;
        EXPECT_EQ(parallel.err, serial.err) << options;
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(folder.read(names[i] + ".inc"), serialIncludes[i]) << options << names[i];
    }
    EXPECT_EQ(cli("convert -y --threads 0 " + all).status, 2);
}

}  // namespace
