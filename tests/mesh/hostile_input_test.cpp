// Files that are damaged, huge or not OBJ at all end in a warning or the error report, never in a
// crash, a hang or a flood of message boxes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "tests/mesh/obj_files.h"

namespace marlquin {
namespace {

using testing::ObjReaderTest;

const std::string kNotText = " is not an OBJ text file (it holds binary or UTF-16 data)";

void expectEmptyStore(const MeshStore& s) {
    EXPECT_EQ(s.VertexCount() + s.UVCount() + s.NormalCount() + s.FaceCount() + s.TriangleCount(), 0);
    EXPECT_EQ(s.GroupCount() + s.MaterialCount(), 0);
}

TEST_F(ObjReaderTest, EmptyFileReadsAsNothing) {
    read("");
    EXPECT_EQ(run.LineTotal, 0);
    EXPECT_TRUE(ui.messages.empty());
    expectEmptyStore(store);
}

struct NotTextCase {
    const char* name;
    std::string bytes;
};

class NotTextTest : public ObjReaderTest, public ::testing::WithParamInterface<NotTextCase> {};

// One report, the reader's error, and no warning before it.
TEST_P(NotTextTest, EndsInTheErrorAndReadsNothing) {
    const std::string error = readError(GetParam().bytes);
    EXPECT_EQ(error, path + kNotText);
    EXPECT_EQ(run.CurrentProcedure, "in ReadOBJ");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(run.LineTotal, 0);
    expectEmptyStore(store);
}

std::string utf16LittleEndian(std::string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char c : text) bytes += std::string{c, '\0'};
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotTextTest,
    ::testing::Values(NotTextCase{"Image", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x02\0v 1 2 3\n", 26)},
                      NotTextCase{"Utf16WithByteOrderMark", utf16LittleEndian("v 1 2 3\r\nf 1 1 1\r\n")},
                      NotTextCase{"Utf16BigEndianMarkOnly", "\xFE\xFF"},
                      NotTextCase{"NulLateInTheFirst64KiB", std::string(65535, '#') + std::string(1, '\0')}),
    [](const auto& test) { return std::string(test.param.name); });

// Random bytes without NUL are read as text: each file either reads into a store whose triangles
// name only vertices, texture coordinates and normals that exist, or ends in an error that names
// the file, with at most one governed warning, eleven missing-normal boxes and eleven about
// element lines read other than written either way.
TEST_F(ObjReaderTest, RandomBytesEndCleanly) {
    std::mt19937 random(11);
    const std::string alphabet = "vtnfg usemtl#/.-+eE0123456789\t\r\n\x01\xff";
    int reads = 0, errors = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string bytes;
        int size = static_cast<int>(random() % 4000);
        for (int i = 0; i < size; ++i)
            bytes += (random() % 4 == 0) ? static_cast<char>(1 + random() % 255) : alphabet[random() % alphabet.size()];
        ui.messages.clear();
        try {
            read(bytes);
            ++reads;
            for (int32_t t = 1; t <= store.TriangleCount(); ++t)
                for (int k = 0; k < 3; ++k) {
                    const Corner& c = store.corner(store.Triangles[t], k);
                    ASSERT_TRUE(c.vertex >= 1 && c.vertex <= store.VertexCount()) << c.vertex;
                    ASSERT_TRUE(c.uv >= 0 && c.uv <= store.UVCount()) << c.uv;
                    ASSERT_TRUE(c.normal >= 0 && c.normal <= store.NormalCount()) << c.normal;
                }
        } catch (const ConversionError& error) {
            ++errors;
            const std::string description = error.description();
            EXPECT_TRUE(description.starts_with(path + ":")) << description;  // "path:line: ..." or "path: ..."
            EXPECT_NE(run.CurrentProcedure, "in unspecified") << description;
        }
        EXPECT_LE(ui.messages.size(), 23u) << "round " << round;
    }
    EXPECT_GT(reads, 0);  // both ends are reached
    EXPECT_GT(errors, 0);
}

TEST_F(ObjReaderTest, HugeLineIsQuotedInPart) {
    std::string line = "l";
    line.reserve(100'000'002);
    while (line.size() < 100'000'000) line += " 1";
    read(line + "\n");
    EXPECT_EQ(run.LineTotal, 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "UNSUPPORTED statement encountered:'" + line.substr(0, 1000) +
                  "...' This will be discarded because Marlquin doesn't know about it yet.");
}

TEST_F(ObjReaderTest, FaceOfAMillionCornersKeeps32000) {
    std::string face = "f";
    for (int i = 0; i < 1'000'000; ++i) face += " 1/1/1";
    read("v 0 0 0\nvt 0 0\nvn 0 0 1\n" + face + "\nf 1 1 1\n");
    EXPECT_EQ(store.Faces[1].NumVertices, 1);  // the repeats of one position are removed
    EXPECT_EQ(run.DegenerateCount, 31999 + 2);
    EXPECT_EQ(store.FaceCount(), 2);
    EXPECT_EQ(ui.messages.size(), 1u);  // the cap warning
}

struct HostileErrorCase {
    const char* name;
    std::string text;
    std::string what;
};

class HostileErrorTest : public ObjReaderTest, public ::testing::WithParamInterface<HostileErrorCase> {};

TEST_P(HostileErrorTest, EndsInTheErrorReport) {
    std::string description = readError(GetParam().text);
    EXPECT_EQ(description, path + ":" + GetParam().what);
}

std::string distinctGroups(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "g part" + std::to_string(i) + "\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileErrorTest,
    ::testing::Values(
        HostileErrorCase{"LongNumber", "v " + std::string(400, '9') + " 0 0\n",
                         "1: Overflow: the number " + std::string(40, '9') + "... is too large"},
        HostileErrorCase{"IndexPast2To31", "f 1 99999999999999999999 2\n",
                         "1: Overflow: the index 99999999999999999999 is too large"},
        HostileErrorCase{"IndexTooLargeForADouble", "f 1e400\n", "1: Overflow: the number 1e400 is too large"},
        HostileErrorCase{"ManyGroupNames", distinctGroups(40000),
                         "32768: Overflow: the number of distinct names is too large"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ObjReaderTest, TooManyGroupNamesNameTheProcedure) {
    readError(distinctGroups(32768));
    EXPECT_EQ(run.CurrentProcedure, "in AddGroup");
}

// A source that changes while it is read would give a mesh that is neither the old one nor the
// new: whatever the change, and whenever it comes, the read ends in the error report.
TEST_F(ObjReaderTest, FileChangedWhileItIsReadEndsTheRead) {
    const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    struct Change {
        const char* name;
        std::function<void(const std::string&)> apply;
    } changes[] = {
        {"shortened", [](const std::string& file) { std::filesystem::resize_file(file, 16); }},
        {"grown", [](const std::string& file) { std::ofstream(file, std::ios::app) << "f 3 2 1\n"; }},
        {"rewritten in place", [](const std::string& file) { std::ofstream(file, std::ios::in | std::ios::out) << "v 9"; }},
        {"replaced", [this](const std::string& file) {
             std::filesystem::remove(file);
             folder.write("figure.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
         }},
        {"removed", [](const std::string& file) { std::filesystem::remove(file); }},
    };
    // Priority 2 yields in the sizing pass, between the passes and in the reading pass; a file
    // read in chunks on several threads is checked as one read in order.
    struct When {
        ReadingThreads threads;
        int yield;
    };
    std::vector<When> whens;
    for (const ReadingThreads& threads : {ReadingThreads{1, 0, 0}, ReadingThreads{3, 0, 16}})
        for (int yield : {1, 2, 3, 4}) whens.push_back({threads, yield});
    for (const When& when : whens) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(change.name) + " at yield " + std::to_string(when.yield) + " with " +
                         std::to_string(when.threads.threads) + " threads");
            const std::string file = folder.write("figure.obj", text);
            // An hour old, so that a change within the clock's tick changes its time too.
            std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::hours(1));
            run.Priority = 2;
            int yields = 0;
            ui.onServeEvents = [&] {
                if (++yields == when.yield) change.apply(file);
            };
            try {
                InitialiseDataStore(job);
                ReadOBJ(job, file, when.threads);
                ADD_FAILURE() << "the read ended without an error";
            } catch (const ConversionError& error) {
                EXPECT_EQ(error.description(), file + " changed while it was read");
            }
            EXPECT_EQ(run.CurrentProcedure, "in ReadOBJ");
        }
    }
}

}  // namespace
}  // namespace marlquin
