// The command line never loses a user's file, never reports a wrong result as success, and says
// what went wrong in words that name the user's own files.
#include <sys/mount.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/cli_process.h"

namespace marlquin::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// A single triangle whose three corners share one texture point and one normal, small enough to
// convert at once. Most tests care only about names, options and exit statuses, so any valid OBJ
// text serves; a test that needs a warning or a failure adds lines to it or writes its own.
constexpr const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n";

// Asks the shell whether povray is on the PATH. Tests call it just before the first step that
// needs a real picture, so that checks ahead of that step still run on a machine without POV-Ray.
bool povrayInstalled() { return std::system("command -v povray >/dev/null 2>&1") == 0; }

// GoogleTest builds a new fixture object for each test, so each test has its own TempFolder, and
// cli() hands that folder to every run. Exit statuses are compared as plain numbers: 0 for
// success, 1 for a failed run, 2 for a command refused as given, 3 for files left alone because
// they exist.
class CliFaults : public ::testing::Test {
protected:
    // The prefix is shell text that must make sense in front of the program. The tests pass a
    // wrapper ("timeout 60"), a setting joined with && ("ulimit -f 8 &&") and a variable
    // assignment ("PATH=...").
    CliResult cli(const std::string& arguments, const std::string& prefix = {}) { return runCli(folder, arguments, prefix); }
    // Lists what a conversion may leave in one folder, without looking into subfolders: includes,
    // scenes, .part files and names starting with .marlquin-. Sources and pictures are passed
    // over, so an empty list means neither results nor leftovers. A folder that doesn't exist
    // makes directory_iterator throw, which fails the test.
    std::vector<std::string> outputsIn(const std::string& sub = {}) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.file(sub))) {
            std::string name = entry.path().filename().string();
            if (name.ends_with(".inc") || name.ends_with(".pov") || name.ends_with(".part") || name.starts_with(".marlquin-"))
                names.push_back(name);
        }
        // A directory is read in no fixed order; sorting lets callers compare with a written-out
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }
    TempFolder folder;
};

// first and second are the names as the message must show them: in the order of the command line
// and in the user's own spelling, "./a.low.obj" included.
struct Clash {
    const char* arguments;
    const char* first;
    const char* second;
};

// Names are cut at their first dot, so these pairs would write the same two files.
TEST_F(CliFaults, SourcesThatShareTheirOutputNamesAreRefusedBeforeAnythingIsWritten) {
    fs::create_directories(folder.file("sub"));
    fs::create_directories(folder.file("out"));
    fs::create_directories(folder.file("deep/er"));
    fs::create_directories(folder.file("elsewhere"));
    // The target of a relative link is resolved from the folder that holds the link, so this one
    // leads to deep/er. The path elsewhere/link/../a.low.obj is therefore deep/a.low.obj, whose
    // outputs are those of deep/a.obj. Merely striking out "link/.." as text would give
    // elsewhere/a.low.obj and miss the clash.
    fs::create_directory_symlink("../deep/er", folder.file("elsewhere/link"));  // link/.. is deep, not elsewhere
    for (const char* name : {"a.obj", "a.low.obj", "sub/a.obj", "deep/a.obj"}) folder.write(name, kTriangle);
    // In the plain cases a.obj and a.low.obj both come down to a.inc and a.pov. With -o the
    // sources' own folders no longer keep them apart, so a.obj and sub/a.obj clash in out. For
    // export it is the targets t.obj and t.2.obj that clash, not the file after --from.
    const Clash clashes[] = {
        {"convert -y a.obj a.low.obj", "a.obj", "a.low.obj"},
        {"convert -y a.obj a.obj", "a.obj", "a.obj"},
        {"convert -y a.obj ./a.low.obj", "a.obj", "./a.low.obj"},
        {"convert -y -j 2 a.low.obj a.obj", "a.low.obj", "a.obj"},
        {"convert -y -o out a.obj sub/a.obj", "a.obj", "sub/a.obj"},
        {"export -y --from a.obj t.obj t.2.obj", "t.obj", "t.2.obj"},
        {"convert -y deep/a.obj elsewhere/link/../a.low.obj", "deep/a.obj", "elsewhere/link/../a.low.obj"},
        {"convert -y -o elsewhere/link/.. a.obj deep/a.obj", "a.obj", "deep/a.obj"},
    };
    for (const Clash& clash : clashes) {
        CliResult r = cli(clash.arguments);
        EXPECT_EQ(r.status, 2) << clash.arguments;
        // The match stops before the names of the outputs, so only the two sources and their order
        // are fixed here.
        EXPECT_THAT(r.err, HasSubstr(std::string("error: ") + clash.first + " and " + clash.second + " would both write "))
            << clash.arguments;
        EXPECT_EQ(r.out, "") << clash.arguments;
        // deep is looked at as well, because the cases that go through elsewhere/link/.. would
        // write there.
        EXPECT_TRUE(outputsIn().empty() && outputsIn("out").empty() && outputsIn("deep").empty()) << clash.arguments;
    }
}

// Every source is tried; each file's messages name it, also when several are converted at once.
TEST_F(CliFaults, EverySourceIsTriedAndALastLineSumsUp) {
    folder.write("a.obj", kTriangle);
    folder.write("bad.obj", "v 1 2\n");
    folder.write("c.obj", kTriangle);
    // The second round converts all three at once, and the same exact output is expected: the
    // results must come in the order of the arguments, not in the order in which the conversions
    // finish.
    for (const char* options : {"", "-j 3 "}) {
        CliResult r = cli(std::string("convert -y -q ") + options + "a.obj bad.obj c.obj");
        EXPECT_EQ(r.status, 1) << options;
        EXPECT_EQ(r.out, "wrote: ./a.inc\nwrote: ./a.pov\nwrote: ./c.inc\nwrote: ./c.pov\n"
                         "2 of 3 files converted; failed: bad.obj\n")
            << options;
        EXPECT_THAT(r.err, HasSubstr("error: ./bad.obj:1: vertex statement needs 3 numbers")) << options;
        // This run meets the files of the one before, so it depends on -y. With -v the error
        // carries a second message, which names the source as it was typed, without "./".
        r = cli(std::string("convert -y -v ") + options + "a.obj bad.obj c.obj");
        EXPECT_THAT(r.err, HasSubstr("error: bad.obj: An unexpected error was encountered while Reading .OBJ file"))
            << options;
        fs::remove(folder.file("a.inc"));
    }
}

TEST_F(CliFaults, ARefusedOverwriteSaysWhatExistsAndWhatToDo) {
    folder.write("a.obj", kTriangle);
    folder.write("b.obj", kTriangle);
    folder.write("a.png", "precious");
    folder.write("b.pov", "earlier scene");
    fs::create_directories(folder.file("out"));
    folder.write("out/a.pov", "earlier scene");

    // There is no check for POV-Ray in this test, so the refusal has to come before the program is
    // needed.
    CliResult render = cli("render a.obj");
    EXPECT_EQ(render.status, 3);
    EXPECT_EQ(render.err, "./a.png exists; use -y to overwrite it\n");
    EXPECT_EQ(folder.read("a.png"), "precious");

    // Only the scene exists in out, and the include's name is free. Writing the include first and
    // then stopping at the scene would leave a new a.inc beside an old a.pov.
    CliResult convert = cli("convert -q -o out a.obj");
    EXPECT_EQ(convert.status, 3);
    EXPECT_EQ(convert.err, "out/a.pov exists; use -y to overwrite it\n");
    EXPECT_EQ(outputsIn("out"), std::vector<std::string>{"a.pov"}) << "the include waits for the scene";

    // Without a terminal, a refused file does not stop the others.
    CliResult several = cli("convert -q b.obj a.obj");
    EXPECT_EQ(several.status, 3);
    // b.obj comes first and is refused, and a.obj is still converted. The refused file is listed
    // as "not converted" rather than "failed", and the status is 3 rather than 1.
    EXPECT_EQ(several.out, "wrote: ./a.inc\nwrote: ./a.pov\n1 of 2 files converted; not converted: b.obj\n");
    EXPECT_EQ(folder.read("b.pov"), "earlier scene");
}

// Each file is its own run, yet as in one run a yes covers the later files and a no ends the batch.
TEST_F(CliFaults, OnATerminalOneAnswerCoversTheWholeCommand) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script (util-linux) is not installed";
    folder.write("a.obj", kTriangle);
    folder.write("c.obj", kTriangle);
    // Creates the outputs of both sources, so that each of them would have cause to ask in the
    // runs below.
    ASSERT_EQ(cli("convert -q a.obj c.obj").status, 0);
    // script runs the command on a pseudo-terminal, feeds it the reply, and with -e passes on its
    // exit status; its own record goes to /dev/null, and what the terminal showed is kept in
    // terminal.txt. The result is the status, or -1 if the shell did not exit normally, together
    // with that text.
    auto answer = [&](const char* reply) {
        std::string command = "cd '" + folder.path() + "' && printf '" + reply + "\\n' | script -qec \"'" MARLQUIN_CLI
                              "' convert -q a.obj c.obj\" /dev/null >terminal.txt 2>&1";
        int raw = std::system(command.c_str());
        return std::make_pair(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.read("terminal.txt"));
    };
    auto [yes, yesShown] = answer("y");
    EXPECT_EQ(yes, 0) << yesShown;
    // The questions are counted by their question marks, so no other message of this run may
    // contain one.
    EXPECT_EQ(std::count(yesShown.begin(), yesShown.end(), '?'), 1) << yesShown;
    EXPECT_THAT(yesShown, HasSubstr("2 of 2 files converted"));
    auto [no, noShown] = answer("n");
    EXPECT_EQ(no, 3) << noShown;
    EXPECT_EQ(std::count(noShown.begin(), noShown.end(), '?'), 1) << noShown;
    // c.obj is listed too although it was never asked about, since the no given for a.obj ended
    // the batch.
    EXPECT_THAT(noShown, AllOf(HasSubstr("Cancelled by User"), HasSubstr("0 of 2 files converted; not converted: a.obj, c.obj")));
}

TEST_F(CliFaults, OutputsGoIntoTheFolderOfOutDir) {
    folder.write("a.low.obj", kTriangle);
    fs::create_directories(folder.file("out"));
    CliResult r = cli("convert -q -t 2 --out-dir out a.low.obj");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote: out/a.inc\nwrote: out/a.pov\n");
    // The include line holds the bare name, not out/a.inc, because the scene and the include lie
    // in the same folder.
    EXPECT_THAT(folder.read("out/a.pov"), HasSubstr("#include \"a.inc\""));
    EXPECT_TRUE(outputsIn().empty());
    // missing does not exist, so deeper could only be made by making two levels. The command is
    // refused and the upper folder must not appear either.
    EXPECT_EQ(cli("convert -o missing/deeper a.low.obj").status, 2);
    EXPECT_FALSE(fs::exists(folder.file("missing")));
}

TEST_F(CliFaults, SourcesWithoutAnOutputNameAndPipesAtOutputNamesAreRefused) {
    // Cut at its first dot, this name leaves nothing to call the outputs by.
    folder.write(".hidden.obj", kTriangle);
    CliResult hidden = cli("convert -y .hidden.obj");
    EXPECT_EQ(hidden.status, 1);
    EXPECT_THAT(hidden.err, HasSubstr("./.hidden.obj begins with a dot"));
    EXPECT_TRUE(outputsIn().empty());

    folder.write("a.obj", kTriangle);
    // Opening a pipe for writing blocks until somebody reads it, and nobody does here. The program
    // has to look at what kind of file it is before opening it; timeout ends the run if it
    // doesn't.
    ASSERT_EQ(::mkfifo(folder.file("a.inc").c_str(), 0600), 0);
    CliResult pipe = cli("convert -y a.obj", "timeout 60");
    EXPECT_EQ(pipe.status, 1) << "it must neither hang (124) nor succeed";
    EXPECT_THAT(pipe.err, HasSubstr("./a.inc: cannot write: it is a pipe, a device or a socket, not a regular file"));
    // The scene would include a.inc, so it must not be written when the include cannot be.
    EXPECT_FALSE(folder.exists("a.pov"));
}

// Output names are text: a folder named like the model (a common way to ship its textures) is
// no reason to stop, nor does it change the scene's include line; a folder given as a source is
// named for what it is, and an OBJ text under an output's name is not replaced by it.
TEST_F(CliFaults, SourcesAndOutputNamesAreWhatTheySay) {
    folder.write("car.obj", kTriangle);
    fs::create_directories(folder.file("car"));
    fs::create_directories(folder.file("dir.obj"));
    CliResult car = cli("convert -q car.obj");
    EXPECT_EQ(car.status, 0) << car.err;
    EXPECT_THAT(folder.read("car.pov"), HasSubstr("#include \"car.inc\"\r\n"));
    // Source and target are the same file here, and with -y that is allowed for export, unlike the
    // conversion of mesh.inc below.
    EXPECT_EQ(cli("export -q -y --from car.obj car.obj").status, 0);

    // The message has to repeat the source as typed, with the trailing slash where there was one.
    for (const char* source : {"dir.obj", "dir.obj/"}) {
        CliResult r = cli(std::string("convert -y ") + source);
        EXPECT_EQ(r.status, 1) << source;
        EXPECT_THAT(r.err, HasSubstr(std::string(source) + " is a folder, not an OBJ file")) << source;
    }

    // The name is cut to mesh, so the include would be mesh.inc, the source itself. Even -y must
    // not allow that, as the model would be lost.
    folder.write("mesh.inc", kTriangle);
    CliResult self = cli("convert -y mesh.inc");
    EXPECT_EQ(self.status, 1);
    EXPECT_THAT(self.err, HasSubstr("the output mesh.inc is the source"));
    EXPECT_EQ(folder.read("mesh.inc"), kTriangle);
    EXPECT_FALSE(folder.exists("mesh.pov"));
}

// A scene that cannot be replaced (immutable here; another user's in a shared folder is the
// everyday case) is found before the include is: both stay as they were.
TEST_F(CliFaults, APairIsReplacedWholeOrNotAtAll) {
    folder.write("m.obj", kTriangle);
    folder.write("m.inc", "OLD");
    folder.write("m.pov", "OLD");
    // The immutable flag stops even root from writing, replacing or deleting the file, which
    // ordinary permissions would not do.
    if (std::system(("chattr +i '" + folder.file("m.pov") + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "chattr +i needs root and a file system with the flag";
    CliResult r = cli("convert -q -y m.obj");
    // The flag is taken off right after the run, before any expectation, because an immutable file
    // could not be deleted with the test folder.
    std::system(("chattr -i '" + folder.file("m.pov") + "'").c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("could not be put in place: Operation not permitted"));
    EXPECT_EQ(folder.read("m.inc"), "OLD");
    EXPECT_EQ(folder.read("m.pov"), "OLD");
    // Neither the new include nor a temporary file may remain beside the old pair.
    EXPECT_EQ(outputsIn(), (std::vector<std::string>{"m.inc", "m.pov"}));
}

// Names of 240 to 255 characters are legal, and so are their files beside.
TEST_F(CliFaults, TheLongestLegalNamesConvert) {
    // The length counts the extension: 255 means 251 letters and ".obj", the longest name common
    // Linux file systems take. The outputs have extensions of the same length and just fit, but a
    // temporary name made by adding to them would not.
    for (std::size_t length : {240u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'n');
        folder.write(name + ".obj", kTriangle);
        CliResult r = cli("convert -q -y " + name + ".obj");
        EXPECT_EQ(r.status, 0) << length << ": " << r.err;
        EXPECT_TRUE(folder.exists(name + ".inc") && folder.exists(name + ".pov")) << length;
        EXPECT_THAT(folder.read(name + ".pov"), HasSubstr("#include \"" + name + ".inc\""));
    }
    // Three lengths with two files each.
    EXPECT_EQ(outputsIn().size(), 6u) << "nothing left beside them";
}

// A file that warns, its messages sent into a pipe that nobody reads (convert ... 2>&1 | true):
// the conversion ends as it would have without the messages, and leaves nothing half-written.
TEST_F(CliFaults, APipeThatNobodyReadsCostsOnlyTheMessages) {
    // The extra face has only two corners, so there is something to warn about while the triangle
    // can still be converted.
    folder.write("warns.obj", std::string("o first\n") + kTriangle + "f 1 2\n");
    int pipeEnds[2];
    // The reading end is closed before the program starts, so its very first message already meets
    // a broken pipe.
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);
    // The program is spawned directly, since its output must go to this pipe. The file actions run
    // in the order they are added: change to the test folder, take standard input from /dev/null,
    // then put the pipe on standard output and standard error.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    // An ignored signal stays ignored across exec. Resetting SIGPIPE makes sure the program starts
    // with the default, which kills it on a write to the pipe unless it takes care of that itself.
    // The set counts only with the flag given in the next call.
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // argv needs writable char pointers, so the words are kept in strings that live until the
    // spawn is done.
    std::string program = MARLQUIN_CLI, verb = "convert", overwrite = "-y", source = "warns.obj";
    char* argv[] = {program.data(), verb.data(), overwrite.data(), source.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, MARLQUIN_CLI, &actions, &attributes, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[1]);
    const int status = awaitCli(pid);
    // A run killed by SIGPIPE would show up here, with the number of the signal.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_EQ(outputsIn(), (std::vector<std::string>{"warns.inc", "warns.pov"}));
    EXPECT_THAT(folder.read("warns.pov"), HasSubstr("object { warns no_shadow }"));
}

// Past the size limit of files (ulimit -f), a write fails like on a full disk: reported, the
// earlier files left as they were, nothing beside them.
TEST_F(CliFaults, TheFileSizeLimitIsAWriteError) {
    std::string grid;
    // Each step adds a lower and an upper point, so column i has the vertices 2i+1 and 2i+2, and
    // there are 800 in all.
    for (int i = 0; i < 400; ++i) grid += "v " + std::to_string(i) + " 0 0\nv " + std::to_string(i) + " 1 0\n";
    // Joins the lower and upper point of one column with the lower point of the next: i = 1 gives
    // "f 1 3 2" and i = 399 gives "f 797 799 798". The 399 triangles make an include larger than
    // the limit set below.
    for (int i = 1; i < 400; ++i)
        grid += "f " + std::to_string(2 * i - 1) + " " + std::to_string(2 * i + 1) + " " + std::to_string(2 * i) + "\n";
    folder.write("grid.obj", grid);
    folder.write("grid.inc", "earlier include");
    folder.write("grid.pov", "earlier scene");
    // The limit holds for the shell and for what it starts, so it has to be set in the same
    // command line.
    CliResult r = cli("convert -q -y -t 2 grid.obj", "ulimit -f 8 &&");
    // Passing the limit raises SIGXFSZ, which kills a process by default. Status 1 shows that the
    // program lived on to see the failed write and report it.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("grid.inc: cannot write: File too large"));
    EXPECT_EQ(folder.read("grid.inc"), "earlier include");
    EXPECT_EQ(folder.read("grid.pov"), "earlier scene");
    EXPECT_EQ(outputsIn(), (std::vector<std::string>{"grid.inc", "grid.pov"}));
}

// What a verb prints on standard output is its result: a write there that fails fails the command.
TEST_F(CliFaults, AFailedWriteOfStandardOutputFailsTheCommand) {
    folder.write("a.obj", kTriangle);
    folder.write("walk_1.obj", kTriangle);
    folder.write("walk_2.obj", kTriangle);
    // Every write to /dev/full fails as on a full disk. The command is put together by hand
    // because cli() collects standard output itself.
    for (const char* arguments : {"info a.obj", "animate -q --farm print walk_1.obj walk_2.obj", "--help"}) {
        const std::string command =
            "cd '" + folder.path() + "' && '" MARLQUIN_CLI "' " + arguments + " </dev/null >/dev/full 2>stderr.txt";
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << arguments;
        EXPECT_THAT(folder.read("stderr.txt"), HasSubstr("error: standard output: ")) << arguments;
    }
}

// -o on every verb that has it: a missing folder is made (that one only); a missing folder above
// it is an error that names it, and nothing is made.
TEST_F(CliFaults, OutputFoldersAreMadeOneLevelDeep) {
    folder.write("walk_1.obj", kTriangle);
    folder.write("walk_2.obj", kTriangle);
    // The name of the folder goes between the two halves: "convert -q -o " + "made" + "
    // walk_1.obj".
    const std::pair<std::string, std::string> verbs[] = {
        {"convert -q -o ", " walk_1.obj"},
        {"animate -q -o ", " walk_1.obj walk_2.obj"},
    };
    for (const auto& [before, after] : verbs) {
        CliResult made = cli(before + "made" + after);
        EXPECT_EQ(made.status, 0) << before << made.err;
        EXPECT_TRUE(fs::is_directory(folder.file("made"))) << before;
        CliResult refused = cli(before + "missing/made" + after);
        // Only failure is asked for, not a particular status.
        EXPECT_NE(refused.status, 0) << before;
        EXPECT_THAT(refused.err, HasSubstr("missing")) << before;
        EXPECT_FALSE(fs::exists(folder.file("missing"))) << before;
        // The next verb has to find the folder missing again, or it would not show that it makes
        // one.
        fs::remove_all(folder.file("made"));
    }
}

// render -o - writes the picture to standard output, for a pipe; never to a terminal.
TEST_F(CliFaults, RenderToStandardOutput) {
    if (!povrayInstalled()) GTEST_SKIP() << "povray is not installed";
    folder.write("a.obj", kTriangle);
    CliResult r = cli("render -q --size 16x12 -o - a.obj");
    EXPECT_EQ(r.status, 0) << r.err;
    // These eight bytes open every PNG file. Output that began with any message would fail here.
    EXPECT_TRUE(r.out.starts_with("\x89PNG\r\n\x1a\n"));
    // "-" must not be taken as a file name, and the default name must not be used as well.
    EXPECT_FALSE(folder.exists("-") || folder.exists("a.png"));
    // A second run writes into a real pipe, where the file command reads the picture and names its
    // format and size.
    const std::string command = "cd '" + folder.path() + "' && '" MARLQUIN_CLI "' render -q --size 16x12 -o - a.obj | file -";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    EXPECT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    ::pclose(pipe);
    EXPECT_THAT(line, HasSubstr("PNG image data, 16 x 12"));

    int terminal = -1, terminalSide = -1;
    ASSERT_EQ(::openpty(&terminal, &terminalSide, nullptr, nullptr, nullptr), 0);
    // The child needs the terminal as its standard output, which cli() does not offer. It leaves
    // with _exit so that it doesn't run the test program's own exit handlers, and its codes 126
    // and 127 cannot be mistaken for the expected 2.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(terminalSide, 1);
        ::dup2(::open(folder.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
        ::execl(MARLQUIN_CLI, MARLQUIN_CLI, "render", "-o", "-", "a.obj", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(terminalSide);
    // The test keeps its end of the terminal open until the child has ended; closing it earlier
    // would make the child's writes there fail.
    const int status = awaitCli(child);
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    EXPECT_THAT(folder.read("stderr.txt"), HasSubstr("error: -o - writes the picture to standard output, which is a terminal"));
}

struct Usage {
    const char* arguments;
    int status;
    const char* err;  // a part of what it prints on standard error
};

TEST_F(CliFaults, OptionsTakeWhatTheySayAndComplainClearly) {
    folder.write("a.obj", kTriangle);
    fs::create_directories(folder.file("lib"));
    // A stand-in POV-Ray that renders nothing, so that the options are seen to reach it.
    fs::create_directories(folder.file("bin"));
    // A run that gets as far as this script ends with status 1 and "POV-Ray wrote no picture",
    // since success without a picture counts as a failure. Status 2 in the table means the options
    // were refused before that.
    folder.write("bin/povray", "#!/bin/sh\nexit 0\n");
    fs::permissions(folder.file("bin/povray"), fs::perms::owner_all);
    // The folder comes first in the PATH, so the script is found ahead of an installed POV-Ray;
    // /bin has to stay for the shell that runs it.
    const std::string fake = "PATH=" + folder.file("bin") + ":/usr/bin:/bin";
    // Some values are chosen to pass if read wrongly. 4294967300 is 2^32 + 4 and would become mesh
    // type 4 in 32 bits, as 4294967306 would become a size of 10. 0257 read as octal is 175,
    // within the limit of 256, but as decimal it is 257 and refused. 08 is no octal number at all,
    // yet must be taken as 8.
    const Usage cases[] = {
        {"render -q -t 0 --library lib a.obj", 1, "POV-Ray wrote no picture for the scene converted from a.obj"},
        {"render -q -t 0 --library=lib --library lib a.obj", 1, "POV-Ray wrote no picture"},
        {"render --time-limit 0 a.obj", 2, "--time-limit: takes a whole number from 1 to 86400 in decimal digits, not \"0\""},
        {"render --time-limit abc a.obj", 2, "not \"abc\""},
        {"render -o picture.gif a.obj", 2, "picture.gif: POV-Ray writes .png, .jpg, .jpeg, .tga, .ppm and .bmp"},
        {"render -y -o notes.txt a.obj", 2, "notes.txt: POV-Ray writes"},
        {"info --quiet a.obj", 0, ""},
        {"convert --smooth-normals nan a.obj", 2, "--smooth-normals: takes degrees from 0 to 180 in decimal digits, not \"nan\""},
        {"convert --smooth-normals inf a.obj", 2, "not \"inf\""},
        {"convert --smooth-normals 1e400 a.obj", 2, "not \"1e400\""},
        {"convert --smooth-normals 180.5 a.obj", 2, "not \"180.5\""},
        {"render --crease nan a.obj", 2, "--crease: takes degrees from 0 to 180 in decimal digits, not \"nan\""},
        {"render --crease -inf a.obj", 2, "not \"-inf\""},
        {"render --crease=-0.5 a.obj", 2, "not \"-0.5\""},
        {"convert -q -y --smooth-normals 180 a.obj", 0, ""},
        // Numbers in decimal digits only: no hex, no exponent, no sign, no blank, nothing past 64 bits;
        // a leading zero is no octal.
        {"convert --smooth-normals 1e2 a.obj", 2, "--smooth-normals: takes degrees"},
        {"render --crease 0x10 a.obj", 2, "--crease: takes degrees"},
        {"render --time-limit 0x10 a.obj", 2, "--time-limit: takes a whole number"},
        {"render --time-limit +5 a.obj", 2, "--time-limit: takes a whole number"},
        {"render -q -y --time-limit 010 --size 8x6 a.obj", 1, "POV-Ray wrote no picture"},
        {"render -q -y --time-limit 08 --size 8x6 a.obj", 1, "POV-Ray wrote no picture"},
        {"render --size 4294967306x4294967306 a.obj", 2, "--size takes WIDTHxHEIGHT"},
        {"render \"--size=12x 8\" a.obj", 2, "--size takes WIDTHxHEIGHT"},
        {"render --size 0x10x0x10 a.obj", 2, "--size takes WIDTHxHEIGHT"},
        {"render --size 12x-8 a.obj", 2, "--size takes WIDTHxHEIGHT"},
        {"convert -j 0x10 a.obj", 2, "--jobs: takes a whole number from 1 to 256"},
        {"convert -j ' 2' a.obj", 2, "--jobs: takes a whole number"},
        {"convert --threads 1e3 a.obj", 2, "--threads: takes a whole number from 1 to 1024"},
        {"convert -t 0x4 a.obj", 2, "--mesh-type: takes a whole number"},
        {"convert -t 4294967300 a.obj", 2, "--mesh-type: takes a whole number"},
        {"convert -q -y -t 04 -j 02 --threads 010 a.obj", 0, ""},
        {"animate --fps 0x18 a_1.obj a_2.obj", 2, "--fps: takes a whole number from 1 to 240"},
        {"animate --fps 030.0 a_1.obj a_2.obj", 2, "--fps: takes a whole number"},
        {"animate --frames-per-task 99999999999999999999 a_1.obj a_2.obj", 2, "--frames-per-task: takes a whole number"},
        {"animate -j 0257 a_1.obj a_2.obj", 2, "--jobs: takes a whole number from 1 to 256"},
        {"render -q -y --crease 0 --size 8x6 a.obj", 1, "POV-Ray wrote no picture"},
    };
    for (const Usage& usage : cases) {
        CliResult r = cli(usage.arguments, fake);
        EXPECT_EQ(r.status, usage.status) << usage.arguments << "\n" << r.err;
        EXPECT_THAT(r.err, HasSubstr(usage.err)) << usage.arguments;
        // Keeps the answer to a short message: a whole page of help would bury the reason.
        EXPECT_LT(r.err.size(), 400u) << usage.arguments;
        EXPECT_THAT(r.err, Not(HasSubstr("/marlquin-"))) << "a scratch path: " << usage.arguments;
    }
    EXPECT_TRUE(cli("info --quiet a.obj").err.empty()) << "no warning, as with -q";
}

TEST_F(CliFaults, HelpTellsEachCommandsOwnDefaults) {
    CliResult render = cli("render --help");
    // The default mark must stand at mesh type 4 for render and not at type 1. "-j," with its
    // comma is looked for as it would stand in a list of options, so that a "-j" inside another
    // word does not count.
    EXPECT_THAT(render.out, AllOf(HasSubstr("4 POV-Ray 3.7 mesh2 (default)"), Not(HasSubstr("1 uvPOV mesh (default)")),
                                  Not(HasSubstr("-j,")), HasSubstr("--quiet")));
    EXPECT_THAT(cli("info --help").out, Not(HasSubstr("-j,")));
    EXPECT_THAT(cli("convert --help").out, AllOf(HasSubstr("-j"), HasSubstr("--out-dir")));
}

TEST_F(CliFaults, RenderWritesIntoAFolderAndInTheFormatOfTheExtension) {
    if (!povrayInstalled()) GTEST_SKIP() << "povray is not installed";
    folder.write("a.obj", kTriangle);
    fs::create_directories(folder.file("out"));
    // The trailing slash marks a folder, so the picture takes its name from the source and the
    // default format, PNG.
    CliResult inFolder = cli("render -q --size 32x24 -o out/ a.obj");
    EXPECT_EQ(inFolder.status, 0) << inFolder.err;
    EXPECT_EQ(inFolder.out, "wrote: out/a.png\n");
    EXPECT_TRUE(folder.read("out/a.png").starts_with("\x89PNG"));
    // The format is judged by the first bytes of the file, so a PNG under another extension would
    // fail. a.JPEG shows that the case of the extension doesn't matter.
    const std::pair<const char*, const char*> formats[] = {
        {"a.jpg", "\xFF\xD8\xFF"}, {"a.JPEG", "\xFF\xD8\xFF"}, {"a.bmp", "BM"}, {"a.ppm", "P6"}};
    for (const auto& [name, magic] : formats) {
        CliResult r = cli(std::string("render -q --size 32x24 -o ") + name + " a.obj");
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_TRUE(folder.read(name).starts_with(magic)) << name;
    }
    // The scene and include that render makes on its way must not stay beside the source.
    EXPECT_TRUE(outputsIn().empty());
}

TEST_F(CliFaults, RenderErrorsNameTheSourceNotScratchPaths) {
    // Each coordinate still fits a double, whose largest value is about 1.8e308, but the distance
    // from 1e308 to -1e308 is 2e308 and does not. The failure comes before POV-Ray is needed, so
    // this half runs without it.
    folder.write("huge.obj", "v 1e308 1e308 1e308\nv -1e308 0 0\nv 0 1 0\nf 1 2 3\n");
    CliResult overflow = cli("render -q huge.obj");
    EXPECT_EQ(overflow.status, 1);
    EXPECT_THAT(overflow.err, HasSubstr("a number to be written to the scene converted from huge.obj is too large"));
    EXPECT_THAT(overflow.err, Not(HasSubstr("/marlquin-")));

    if (!povrayInstalled()) GTEST_SKIP() << "povray is not installed";
    folder.write("a.obj", kTriangle);
    CliResult r = cli("render -q -t 0 --size 32x24 a.obj");  // no Trimap.mcr anywhere
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("POV-Ray could not render the scene converted from a.obj:"));
    EXPECT_THAT(r.err, Not(HasSubstr("/marlquin-")));
}

// A small file system of its own mounted in the test folder, so that the disk really fills up.
TEST_F(CliFaults, RenderOntoAFullDiskKeepsTheEarlierPictureAndSaysWhy) {
    if (!povrayInstalled()) GTEST_SKIP() << "povray is not installed";
    fs::create_directories(folder.file("full"));
    // Sixteen kilobytes hold the earlier picture but not the new one: 200 x 200 pixels take 40000
    // bytes even at one byte each, and a BMP is not expected to shrink them.
    if (::mount("tmpfs", folder.file("full").c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    folder.write("a.obj", kTriangle);
    folder.write("full/a.bmp", "a good picture");
    CliResult r = cli("render -q -y --size 200x200 -o full/a.bmp a.obj");
    // The picture and the number of entries are read before unmounting, which discards the
    // contents. The expectations come after it, so that a failed one cannot leave the file system
    // mounted in the test folder.
    const std::string kept = folder.read("full/a.bmp");
    // The iterator is a temporary that is gone at the end of this statement; an open directory
    // would keep the file system busy and make the unmounting fail.
    const std::size_t entries = static_cast<std::size_t>(std::distance(fs::directory_iterator(folder.file("full")), {}));
    ::umount(folder.file("full").c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("full/a.bmp: No space left on device"));
    EXPECT_EQ(kept, "a good picture");
    EXPECT_EQ(entries, 1u) << "nothing is left beside it";
}

}  // namespace
}  // namespace marlquin::testing
