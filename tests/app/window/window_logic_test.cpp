// The window's logic without a window: twips to pixels, the layout as the client area grows, the
// result line, the progress arithmetic and texts, and the caption pacer's rate.
#include <gtest/gtest.h>

#include "ui/twips.h"
#include "app/window/caption_pacer.h"
#include "app/window/main_layout.h"
#include "app/window/progress.h"
#include "app/window/result_line.h"

namespace marlquin::window {
namespace {

// A twip is 1/1440 inch, so a pixel is 1440 / dpi twips: 15 at 96 dpi, 12 at 120, 10 at 144.
// Pixels come back as whole numbers, and ties go to the even neighbour (0.5 to 0, 1.5 to 2). The
// way back to twips needs no rounding in these cases: 100 pixels at 120 dpi are 100 * 12 = 1200.
TEST(Twips, FifteenToAPixelAt96DpiAndHalvesToEven) {
    EXPECT_EQ(ui::twipsToPixels(4770, 96), 318);
    EXPECT_EQ(ui::twipsToPixels(7.5, 96), 0);   // half a pixel, to the even 0
    EXPECT_EQ(ui::twipsToPixels(22.5, 96), 2);  // one and a half, to the even 2
    EXPECT_EQ(ui::twipsToPixels(1440, 144), 144);
    EXPECT_DOUBLE_EQ(ui::pixelsToTwips(318, 96), 4770);
    EXPECT_DOUBLE_EQ(ui::pixelsToTwips(100, 120), 1200);
}

TEST(MainLayout, DesignSizeKeepsTheDesignRectanglesButTheListsReachTheBottom) {
    const ControlRects rects = layOut(kDesignClientWidth, kDesignClientHeight);
    for (std::size_t i = 0; i < kControlCount; ++i) {
        ui::TwipRect expected = kControls[i].design;
        // Cancel takes Convert's rectangle instead of its own design one, so the two buttons share
        // one place.
        if (i == cmdCancel) expected = kControls[cmdConvertOBJtoUVPOVmesh].design;
        // The height is the client height less a fixed 585 twips (1560 for File1), so a list
        // reaches the bottom whatever height its design rectangle has.
        if (i == Dir1) expected.height = kDesignClientHeight - 585;
        if (i == File1) expected.height = kDesignClientHeight - 1560;
        if (i == lblMissingNormals) expected.top = 3240 - 255;  // directly above lblDegenerate
        // Every control goes through the same four checks, so the trace is what tells which one
        // failed.
        SCOPED_TRACE(kControls[i].name);
        EXPECT_DOUBLE_EQ(rects[i].left, expected.left);
        EXPECT_DOUBLE_EQ(rects[i].top, expected.top);
        EXPECT_DOUBLE_EQ(rects[i].width, expected.width);
        EXPECT_DOUBLE_EQ(rects[i].height, expected.height);
    }
}

// One change of the client size and the gains expected from it. The gains are written out rather
// than computed, because rounding comes in: an extra 1.5 counts as 2, and half of that is 1, not
// 0.75.
struct GrowCase {
    const char* name;
    double extraWidth, extraHeight;
    double half;  // what the lists and the priority group each gain
    double b;     // the whole extra height
};

class MainLayoutGrowth : public ::testing::TestWithParam<GrowCase> {};

// Both lists widen by half and File1 also moves right by half, so its right edge moves by the
// whole rounded extra width. The rounding touches these gains alone: whatever is measured from w
// or h, such as the list heights and the Convert button, follows the exact size, fractions
// included.
TEST_P(MainLayoutGrowth, ExtraWidthIsSharedInHalvesAndTheBottomLinesFollowTheHeight) {
    const GrowCase& c = GetParam();
    const double w = kDesignClientWidth + c.extraWidth;
    const double h = kDesignClientHeight + c.extraHeight;
    const ControlRects r = layOut(w, h);
    EXPECT_DOUBLE_EQ(r[Drive1].width, 2175 + c.half);
    EXPECT_DOUBLE_EQ(r[Dir1].width, 2175 + c.half);
    EXPECT_DOUBLE_EQ(r[Dir1].height, h - 585);
    EXPECT_DOUBLE_EQ(r[File1].left, 2400 + c.half);
    EXPECT_DOUBLE_EQ(r[File1].width, 2295 + c.half);
    EXPECT_DOUBLE_EQ(r[File1].height, h - 1560);
    EXPECT_DOUBLE_EQ(r[lblPriority].left, 3000 + c.half);
    EXPECT_DOUBLE_EQ(r[lblPriority].width, 1695 + c.half);
    EXPECT_DOUBLE_EQ(r[hscrlPriority].left, 3000 + c.half);
    EXPECT_DOUBLE_EQ(r[hscrlPriority].width, 1695 + c.half);
    EXPECT_DOUBLE_EQ(r[lblPriorityGUI].left, 3000 + c.half);
    // Placed from the right end of the priority group, 975 twips back from it. With half = 500
    // that is 3500 + 2195 - 975 = 4720.
    EXPECT_DOUBLE_EQ(r[lblPriorityConvert].left, 3000 + c.half + 1695 + c.half - 975);
    EXPECT_DOUBLE_EQ(r[cmdConvertOBJtoUVPOVmesh].left, w - 1170);
    EXPECT_DOUBLE_EQ(r[cmdCancel].left, w - 1170);
    EXPECT_DOUBLE_EQ(r[cmdCancel].top, 0);
    EXPECT_DOUBLE_EQ(r[lblDegenerate].top, 3240 + c.b);
    EXPECT_DOUBLE_EQ(r[lblMissingNormals].top, 3240 + c.b - 255);
    // The dialect line fills the gap left of Convert, 60 twips from it.
    EXPECT_DOUBLE_EQ(r[lblDialect].left, 2400 + c.half);
    // The right edge is checked instead of the width, since the left edge moves by the rounded
    // half while Convert follows the exact w.
    EXPECT_DOUBLE_EQ(r[lblDialect].left + r[lblDialect].width, w - 1170 - 60);
    EXPECT_DOUBLE_EQ(r[lblDialect].top, 60);
}

// The rounding happens once, on the whole extra size, and the half is not rounded again: 1001
// gives 500.5. A client area below the design size gives negative gains by the same rule. The last
// argument turns each case's name into the test's name, which GoogleTest requires to be unique and
// free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Sizes, MainLayoutGrowth,
                         ::testing::Values(GrowCase{"Plus1000", 1000, 1000, 500, 1000},
                                           GrowCase{"Plus1001", 1001, 1001, 500.5, 1001},
                                           // whole twips of extra size, halves to the even neighbour
                                           GrowCase{"HalfTwipRoundsToEvenZero", 0.5, 0.5, 0, 0},
                                           GrowCase{"OneAndAHalfRoundsToTwo", 1.5, 1.5, 1, 2},
                                           GrowCase{"SmallerThanTheDesign", -300, -450, -150, -450}),
                         [](const ::testing::TestParamInfo<GrowCase>& p) { return std::string(p.param.name); });

// The lists from layOut run to the bottom, across the place of the warning lines, and
// keepListsAboveWarnings then shortens them in place. The missing-normals line lies 255 twips
// above the degenerate one, so it sets the limit whenever it is shown, and the degenerate line
// does so when it stands alone.
TEST(MainLayout, ListsEndAboveTheWarningLinesShown) {
    const ControlRects plain = layOut(kDesignClientWidth + 600, kDesignClientHeight + 900);
    struct Shown {
        bool missing, degenerate;
        Control top;
    };
    for (const Shown shown : {Shown{true, true, lblMissingNormals}, Shown{false, true, lblDegenerate},
                              Shown{true, false, lblMissingNormals}}) {
        // A fresh copy for each case, as the call changes the rectangles it is given and a second
        // one would start from lists already shortened.
        ControlRects r = plain;
        keepListsAboveWarnings(r, shown.missing, shown.degenerate);
        for (Control list : {Dir1, File1}) {
            EXPECT_LT(r[list].top + r[list].height, r[shown.top].top) << kControls[list].name;
            // Guards against cutting too much: a list has to end above the line, yet lose less
            // than 800 twips.
            EXPECT_GT(r[list].height, plain[list].height - 800) << kControls[list].name;
        }
        EXPECT_DOUBLE_EQ(r[Dir1].width, plain[Dir1].width);
    }
    // With neither line shown, the lists keep their full height.
    ControlRects none = plain;
    keepListsAboveWarnings(none, false, false);
    EXPECT_DOUBLE_EQ(none[Dir1].height, plain[Dir1].height);
    ControlRects tiny = layOut(1000, 400);  // the lines above the lists' tops: no height below zero
    keepListsAboveWarnings(tiny, true, true);
    EXPECT_GE(tiny[File1].height, 0);
}

struct WrittenCase {
    const char* name;
    // The outer list has one element for each entry converted, the inner one the files written for
    // that entry.
    std::vector<std::vector<std::string>> files;
    const char* expected;
};

class ResultLine : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(ResultLine, NamesWhatWasWrittenAndWhere) {
    EXPECT_EQ(writtenLine(GetParam().files, "~/models"), GetParam().expected);
}

// Nothing written gives an empty line, without even the folder. One or two entries have all their
// files named, with "and" before the last. With four, the first entry's files are named and the
// others are counted as entries, not files: 4 - 1 = 3.
INSTANTIATE_TEST_SUITE_P(
    Runs, ResultLine,
    ::testing::Values(WrittenCase{"Nothing", {}, ""},
                      WrittenCase{"OneScene", {{"Obese.pov"}}, "Obese.pov in ~/models"},
                      WrittenCase{"OneEntry", {{"figure.inc", "figure.pov"}}, "figure.inc and figure.pov in ~/models"},
                      WrittenCase{"TwoEntries", {{"a.inc", "a.pov"}, {"b.inc", "b.pov"}}, "a.inc, a.pov, b.inc and b.pov in ~/models"},
                      WrittenCase{"ManyEntries", {{"a.pov"}, {"b.pov"}, {"c.pov"}, {"d.pov"}}, "a.pov and the files of 3 more in ~/models"}),
    [](const ::testing::TestParamInfo<WrittenCase>& p) { return std::string(p.param.name); });

// The home folder has to match whole path parts, so /home/anna is not taken for a folder inside
// /home/ann. A slash at the end of the home path makes no difference. A home of "/" is not
// shortened, although every absolute path begins with it.
TEST(ResultLine, TheHomeFolderIsWrittenAsTilde) {
    EXPECT_EQ(folderShown("/home/ann/models", "/home/ann"), "~/models");
    EXPECT_EQ(folderShown("/home/ann", "/home/ann/"), "~");
    EXPECT_EQ(folderShown("/home/anna/models", "/home/ann"), "/home/anna/models");
    EXPECT_EQ(folderShown("/srv/models", "/home/ann"), "/srv/models");
    EXPECT_EQ(folderShown("/srv/models", "/"), "/srv/models");
}

struct RowCase {
    const char* name;
    int32_t done, of;
    float formHeight, pictureHeight;
    // In the order percent, row, pictureRow.
    ProgressRows expected;
};

class ProgressArithmetic : public ::testing::TestWithParam<RowCase> {};

TEST_P(ProgressArithmetic, PercentAndRows) {
    const RowCase& c = GetParam();
    const ProgressRows rows = progressRows(c.done, c.of, c.formHeight, c.pictureHeight);
    EXPECT_EQ(rows.percent, c.expected.percent);
    EXPECT_EQ(rows.row, c.expected.row);
    EXPECT_EQ(rows.pictureRow, c.expected.pictureRow);
}

// A row is the height times the part still to do, so it falls from the full height to 0 as the
// percentage rises. It is taken from the exact fraction, not from the rounded percent: 1 of 8 is
// 12.5, shown as 12, while the row is 300 * 0.875 = 262.5, to the even 262, where 12 percent would
// give 264. A total of zero or less counts as nothing done, which also avoids the division.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressArithmetic,
    ::testing::Values(RowCase{"NothingInAll", 0, 0, 300, 576, {0, 300, 576}},
                      RowCase{"NegativeTotal", 5, -1, 300, 576, {0, 300, 576}},
                      RowCase{"Start", 0, 10, 300, 576, {0, 300, 576}},
                      RowCase{"Half", 5, 10, 300, 576, {50, 150, 288}},
                      RowCase{"Done", 10, 10, 300, 576, {100, 0, 0}},
                      RowCase{"EighthRoundsToEven", 1, 8, 300, 576, {12, 262, 504}},
                      RowCase{"ThreeEighthsRoundsToEven", 3, 8, 300, 576, {38, 188, 360}},
                      RowCase{"HalfRowToEven", 1, 4, 2, 2, {25, 2, 2}}),
    [](const ::testing::TestParamInfo<RowCase>& p) { return std::string(p.param.name); });

// A number is written with a place for its sign before it, a blank when it is zero or more and a
// minus below zero. That is why the warnings have two blanks after the colon.
TEST(ProgressTexts, CaptionAndWarningsCarryTheSignPlace) {
    EXPECT_EQ(progressCaption(42, "Reading figure.obj"), " 42% Reading figure.obj");
    EXPECT_EQ(progressCaption(0, "Marlquin"), " 0% Marlquin");
    EXPECT_EQ(progressCaption(-3, "Marlquin"), "-3% Marlquin");
    EXPECT_EQ(degenerateWarning(3), "WARNING:  3 Degenerate Triangles found.");
    EXPECT_EQ(missingNormalsWarning(12), "WARNING:  12 Missing Normals.");
}

using namespace std::chrono_literals;

// The pacer is handed the time with each call, so the test steps through exact moments without
// sleeping. offer returns the caption if it may be sent now and otherwise keeps it; due tells when
// the kept one may go, and takeDue hands it over from that moment on.
TEST(CaptionPacer, HoldsBackWithinTheIntervalAndSendsTheNewestAtItsSlot) {
    CaptionPacer pacer(34ms);
    const CaptionPacer::Clock::time_point t0{};
    EXPECT_EQ(pacer.offer(" 1% Reading a.obj", t0 + 1s), " 1% Reading a.obj") << "the first goes at once";
    EXPECT_EQ(pacer.offer(" 2% Reading a.obj", t0 + 1s + 10ms), std::nullopt);
    EXPECT_EQ(pacer.offer(" 3% Reading a.obj", t0 + 1s + 20ms), std::nullopt);
    EXPECT_EQ(pacer.due(), t0 + 1s + 34ms);
    EXPECT_EQ(pacer.takeDue(t0 + 1s + 33ms), std::nullopt);
    EXPECT_EQ(pacer.takeDue(t0 + 1s + 34ms), " 3% Reading a.obj") << "the newest, the one between dropped";
    EXPECT_EQ(pacer.due(), std::nullopt);
    // The repeated caption neither waits nor uses up the slot, which is why the 4% offered at the
    // same moment still goes out at once.
    EXPECT_EQ(pacer.offer(" 3% Reading a.obj", t0 + 2s), std::nullopt) << "the caption shown is not sent again";
    EXPECT_EQ(pacer.due(), std::nullopt);
    EXPECT_EQ(pacer.offer(" 4% Reading a.obj", t0 + 2s), " 4% Reading a.obj") << "after a quiet spell, at once";
}

// The last caption of a phase is shown before the next phase's, each in a slot of its own.
TEST(CaptionPacer, TheLastCaptionOfAPhaseComesBeforeTheNextPhase) {
    CaptionPacer pacer(34ms);
    const CaptionPacer::Clock::time_point t0{};
    // Sent at t0, which puts the next slots at 34 and 68 ms. The 755000 waits for the first. The
    // 0% belongs to another phase, so it queues behind instead of replacing it, and the 1% then
    // replaces the 0%.
    pacer.offer("500 Sizing a.obj - Marlquin", t0);
    EXPECT_EQ(pacer.offer("755000 Sizing a.obj - Marlquin", t0 + 1ms), std::nullopt);
    EXPECT_EQ(pacer.offer(" 0% Reading a.obj - Marlquin", t0 + 2ms), std::nullopt);
    EXPECT_EQ(pacer.offer(" 1% Reading a.obj - Marlquin", t0 + 3ms), std::nullopt);
    EXPECT_EQ(pacer.takeDue(t0 + 34ms), "755000 Sizing a.obj - Marlquin");
    EXPECT_EQ(pacer.takeDue(t0 + 40ms), std::nullopt);
    EXPECT_EQ(pacer.takeDue(t0 + 68ms), " 1% Reading a.obj - Marlquin");

    // The last caption went at 68 ms, so this one has to wait until 102 ms and is still waiting
    // when the direct one arrives.
    pacer.offer(" 100% Reading a.obj - Marlquin", t0 + 70ms);
    pacer.sentDirectly("Marlquin", t0 + 71ms);
    EXPECT_EQ(pacer.due(), std::nullopt) << "a caption set at once drops what waits";
}

// A count is an optional blank or minus, digits, an optional percent sign and then a blank. In "3D
// model" a letter follows the digit, so the text stays whole.
TEST(CaptionPacer, PhaseIsTheCaptionLessItsLeadingCount) {
    EXPECT_EQ(CaptionPacer::phaseOf(" 42% Reading a.obj - Marlquin"), "Reading a.obj - Marlquin");
    EXPECT_EQ(CaptionPacer::phaseOf("-3% Marlquin"), "Marlquin");
    EXPECT_EQ(CaptionPacer::phaseOf("1200 Sizing a.obj - Marlquin"), "Sizing a.obj - Marlquin");
    EXPECT_EQ(CaptionPacer::phaseOf("Marlquin"), "Marlquin");
    EXPECT_EQ(CaptionPacer::phaseOf("3D model"), "3D model") << "digits that are no count of their own";
}

// A caption every 10 microseconds for a second, two phases a second: about 30 sent, and the
// caption shown at the end is the last one offered.
TEST(CaptionPacer, AtMostThirtyASecond) {
    CaptionPacer pacer(34ms);
    const CaptionPacer::Clock::time_point t0{};
    int sent = 0;
    std::string shown, last;
    for (int i = 0; i < 100000; ++i) {
        const auto now = t0 + std::chrono::microseconds(10 * i);
        last = std::to_string(i % 50000) + (i < 50000 ? " Sizing a.obj" : " Reading a.obj");
        // Asked before the offer, so that a caption already waiting gets the slot that has just
        // opened, ahead of the new one.
        if (auto send = pacer.takeDue(now)) shown = *send, ++sent;
        if (auto send = pacer.offer(last, now)) shown = *send, ++sent;
    }
    // Slots fall at 0, 34, 68 and so on up to 29 * 34 = 986 ms, which makes 30 within the second.
    // The lower bound shows that hardly a slot goes unused.
    EXPECT_LE(sent, 30);
    EXPECT_GE(sent, 28);
    // The slot after 986 ms is at 1020 ms, past the loop's last step, so the final caption is
    // still waiting and has to be fetched here.
    const auto end = t0 + 1s + 34ms;
    if (auto send = pacer.takeDue(end)) shown = *send;
    EXPECT_EQ(shown, last);
}

}  // namespace
}  // namespace marlquin::window
