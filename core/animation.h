#pragma once
// An animation from a sequence of OBJ files, one a frame, as figure programs and 3D suites export
// them (walk_1.obj ... walk_120.obj): the frames ordered by the number at the end of their names,
// each converted into a mesh include of its own, one scene that declares the frames' materials
// once, frames the camera once on all of them and includes the mesh of the frame being rendered,
// and an INI from which POV-Ray renders every frame alone. A run again on the same frames and
// settings converts only what is out of date, as make does.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/driver.h"
#include "platform/files.h"

namespace marlquin {

inline constexpr std::string_view kAnimateAction = "Converting .OBJ sequence to POV animation";

// What the user is told with a FrameOrder's problem.
inline constexpr std::string_view kWhatASequenceNeeds =
    "A sequence needs two or more OBJ files whose names end in the numbers of its frames, one after another, such as "
    "walk_1.obj, walk_2.obj, walk_3.obj.";

// The largest frame number: POV-Ray reads its frame options as single-precision numbers, which
// hold every whole number only up to 16777216.
inline constexpr int32_t kMostFrameNumber = 9999999;

struct Frame {
    std::string source;
    int32_t number = 0;  // the number at the end of the file's name
};

// Which frames of a sequence an animation takes: those numbered first to last, every step-th
// number from the first of them on. A number missing among them is a gap, which refuses the
// sequence, or with allowGaps is held: the frame before it shows through it.
struct FrameChoice {
    int32_t first = 0, last = kMostFrameNumber;
    int32_t step = 1;
    bool allowGaps = false;
};

// The frames chosen, in the order of their numbers (walk_2 before walk_10), or, naming the files,
// what keeps them from being one sequence: fewer than two files, a name without a number at its
// end, two with the same number, a gap. Fewer than two frames may be left of the choice.
struct FrameOrder {
    std::vector<Frame> frames;
    std::string problem;  // empty when the frames make a sequence
    bool gap = false;     // the problem is a number missing
};
FrameOrder orderFrames(const std::vector<std::string>& sources, const FrameChoice& choice = {});

// The part of the file names before their numbers that all frames share, without trailing "_",
// "-", "." or blanks ("walk"); "animation" when nothing is left of it.
std::string sequenceNameOf(const std::vector<Frame>& frames);

// Why the text cannot name an animation (its files and POV-Ray's strings hold the name), or empty.
std::string problemWithName(std::string_view name);

// The files of an animation, in its folder: NAME.pov, NAME.ini (and for POV-Ray
// 3.7 NAME_materials.inc), a mesh include for each frame in
// NAME_frames/, numbered by the frame's position in the sequence (from 1), and the pictures
// POV-Ray renders, NAME_ and the frame number (with leading zeros to the width of the last number,
// as POV-Ray writes it) and ".png". NAME_frames/NAME.record keeps what the animation wrote.
// The animation renders every step-th number from the first frame's to the last's; a number
// without a frame (a held gap) shows the frame before it.
class Animation {
public:
    // frames: in order, as orderFrames gives them, their numbers step apart or gaps of it.
    Animation(std::string folder, std::string name, std::vector<Frame> frames, int32_t step = 1);

    const std::string& folder() const { return folder_; }
    const std::string& name() const { return name_; }
    const std::vector<Frame>& frames() const { return frames_; }
    int32_t firstNumber() const { return frames_.front().number; }
    int32_t lastNumber() const { return frames_.back().number; }
    int32_t step() const { return step_; }
    // The numbers rendered, first to last, step apart; a picture each.
    std::vector<int32_t> numbers() const;
    // The frame whose mesh the number shows: its own, or in a gap the one before it.
    const Frame& frameShown(int32_t number) const;
    int digits() const { return digits_; }
    std::string numbered(int32_t number) const;  // "07"
    // The digits of the includes' positions, from 1 to the last's.
    int positionDigits() const { return positionDigits_; }

    std::string scenePath() const { return inFolder(name_ + ".pov"); }
    std::string iniPath() const { return inFolder(name_ + ".ini"); }
    // POV-Ray 3.7: the textures of the frames, declared once.
    std::string materialsName() const { return name_ + "_materials.inc"; }
    std::string materialsPath() const { return inFolder(materialsName()); }
    std::string framesFolder() const { return inFolder(framesFolderName()); }
    std::string framesFolderName() const { return name_ + "_frames"; }
    // The output base of a frame's mesh include, to which the writers add ".inc".
    std::string includeBase(int32_t number) const;
    std::string includePath(int32_t number) const { return includeBase(number) + ".inc"; }
    std::string pictureName(int32_t number) const { return name_ + "_" + numbered(number) + ".png"; }
    std::string picturePath(int32_t number) const { return inFolder(pictureName(number)); }
    std::string recordPath() const { return framesFolder() + "/" + name_ + ".record"; }
    std::string inFolder(const std::string& name) const;

private:
    std::string folder_;
    std::string name_;
    std::vector<Frame> frames_;
    int digits_ = 1;
    int positionDigits_ = 1;
    int32_t step_ = 1;
};

// What the animation wrote, kept in its record: each file by its absolute path with its size and
// time when written (so that a file changed or put there since is not taken for its own), and what
// it was made from. A picture a farm is to render is noted as pending and taken for the
// animation's own once a file newer than the note stands there.
class AnimationRecord {
public:
    explicit AnimationRecord(const Animation& animation);  // as the record on disk holds it
    // Written by the animation and unchanged since.
    bool owns(const std::string& path) const;
    // What the file was made from, when the animation owns it; else empty.
    std::string madeFrom(const std::string& path) const;
    void noteWritten(const std::string& path, std::string madeFrom = {});
    void notePending(const std::string& path);
    std::error_code save() const;

private:
    struct Entry {
        long long size = -1;  // of the file written; -1: none
        long long time = 0;   // of the file written (nanoseconds)
        long long pendingSince = 0;  // when a file to come was noted (nanoseconds); 0: none
        std::string madeFrom;
    };
    const Entry* ownEntry(const std::string& path) const;

    std::string path_;
    std::vector<std::pair<std::string, Entry>> entries_;
};

struct AnimationOptions {
    unsigned jobs = 1;    // frames converted at once
    bool follow = false;  // the camera frames each frame on its own, rather than all of them once
    bool force = false;   // every frame is converted, also those whose include is up to date
    int width = 640, height = 480;  // of the pictures the INI renders
};

// The folder of the animation, made when it is missing (its parent must be there), then the
// frames converted (those whose source is newer than their include, or all when the conversion's
// settings changed or force asks), each as a Convert writes its files, -j at once, with one
// progress call per frame; then the scene and the INI. A file that would be written with the
// content it has is left untouched, so no question comes up for it. A frame that fails ends the
// run in the error report, which names it; the frames converted before it keep their includes,
// and the scene and the INI are not written.
// What a run wrote: the files it put in place (those that would not change are not), in order.
struct AnimationWritten {
    std::vector<std::string> files;
    std::vector<int32_t> includes;  // the frames whose include was written
};
RunOutcome Animate(Job& job, const Animation& animation, const AnimationOptions& options, AnimationWritten* written = nullptr);

// Puts the files of the unit in place, unless the user refuses to have one that exists
// overwritten (Cancelled is then set); those that would not change are left untouched, and the
// animation's own files (its record says) are replaced without a question. The files placed are
// noted in the record as made from madeFrom. what names them in an error. The files written (not
// those left as they were).
std::vector<std::string> placeFiles(Job& job, platform::FileUnit& unit, const std::string& what, const Animation& animation,
                const std::string& madeFrom = {});

// The animation's outputs among the paths that are one of its frames' sources, as "the output X
// is the source": writing them would lose the frame.
std::string outputIsASource(const Animation& animation, const std::vector<std::string>& outputs);

// True when the file at `path` is missing, or older than any of the files given (those missing
// count as not newer).
bool isOutOfDate(const std::string& path, const std::vector<std::string>& madeFrom);

}  // namespace marlquin
