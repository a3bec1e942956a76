#include "core/animation.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <unordered_set>

#include "mesh/material_library.h"
#include "mesh/rounding.h"
#include "mesh/store.h"
#include "numbers/to_text.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "pov/animation_scene.h"
#include "pov/conventions.h"
#include "pov/dialects.h"
#include "pov/framing.h"
#include "pov/identifiers.h"
#include "core/batch.h"
#include "run/chunk_workers.h"
#include "run/error.h"

namespace marlquin {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLongestName = 100;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The file's name without its folder and its last extension, which a frame's number ends.
std::string stemOf(const std::string& path) {
    std::string name = platform::FileNamePart(path);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

struct NumberedName {
    std::string prefix;  // what comes before the number
    std::string digits;  // empty when the name ends in no number
};

NumberedName numberedNameOf(const std::string& path) {
    std::string stem = stemOf(path);
    std::size_t start = stem.size();
    while (start > 0 && isDigit(stem[start - 1])) --start;
    return {stem.substr(0, start), stem.substr(start)};
}

// The number the digits give, or -1 when it is above kMostFrameNumber.
int32_t frameNumberOf(std::string_view digits) {
    int64_t number = 0;
    for (char c : digits) {
        number = number * 10 + (c - '0');
        if (number > kMostFrameNumber) return -1;
    }
    return static_cast<int32_t>(number);
}

// "the files hold two sequences: cam.* (120 files) and walk* (48 files)" when the names fall into
// groups by what comes before their numbers, each of several files, whose numbers meet: the shell's
// glob took in two sequences. Empty otherwise (names that merely differ before their numbers, such
// as left_1 and lean_2, may be one sequence).
std::string twoSequencesIn(const std::vector<std::string>& sources) {
    struct Group {
        std::string prefix;
        std::unordered_set<int32_t> numbers;
        std::size_t files = 0;
    };
    std::vector<Group> groups;
    for (const std::string& source : sources) {
        const NumberedName named = numberedNameOf(source);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.prefix == named.prefix; });
        if (group == groups.end()) group = groups.insert(groups.end(), {named.prefix, {}, 0});
        group->numbers.insert(frameNumberOf(named.digits));
        ++group->files;
    }
    if (groups.size() < 2) return {};
    std::unordered_set<int32_t> seen;
    bool meet = false;
    for (const Group& group : groups) {
        if (group.files < 2) return {};
        for (int32_t number : group.numbers) meet = !seen.insert(number).second || meet;
    }
    if (!meet) return {};
    std::string told = "the files hold " + std::string(groups.size() == 2 ? "two" : std::to_string(groups.size())) + " sequences: ";
    for (std::size_t i = 0; i < groups.size(); ++i)
        told += (i == 0 ? "" : i + 1 == groups.size() ? " and " : ", ") + groups[i].prefix + "* (" + std::to_string(groups[i].files) + " files)";
    return told + "; give the files of one";
}

// "frame 2 is missing between ...", "frames 2 to 4 are ...", with a step "frames 3, 5 and 7 are ...".
std::string missingFrames(const Frame& before, const Frame& after, int32_t step) {
    const int32_t first = before.number + step, last = after.number - step;
    std::string which = first == last ? "frame " + std::to_string(first) : "frames " + std::to_string(first);
    if (first != last && (step == 1 || (last - first) / step > 3)) which += (step == 1 ? " to " : ", ... ") + std::to_string(last);
    else if (first != last)
        for (int32_t number = first + step; number <= last; number += step) which += (number == last ? " and " : ", ") + std::to_string(number);
    return which + (first == last ? " is" : " are") + " missing between " + before.source + " and " + after.source;
}

// What the name of an animation holds: characters that POV-Ray's strings, its options, the shell
// and ffmpeg's file patterns all read as they are.
bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '-' || c == '.' || c == '+';
}
bool isNameStart(char c) { return isNameCharacter(c) && c != '-' && c != '.'; }

// The text with every occurrence of the name taken out.
std::string withoutName(const std::string& text, const std::string& name) {
    if (name.empty()) return text;
    std::string rest;
    std::size_t from = 0;
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, from)) {
        rest.append(text, from, at - from).push_back('\x01');
        from = at + name.size();
    }
    return rest.append(text, from, std::string::npos);
}

// What an earlier frame said in the same words, but for its own name, is left out, so that a
// warning every frame gives is told once.
RecordedMessages::Filter onceForAllFrames(std::unordered_set<std::string>& told, const std::string& source) {
    return [&told, source, name = platform::FileNamePart(source)](RecordedMessages::Kind kind, const std::string& text) {
        return told.insert(static_cast<char>('0' + static_cast<int>(kind)) + withoutName(withoutName(text, source), name)).second;
    };
}

// What the scene needs of a frame once the frame's store is gone.
struct FrameSummary {
    Bounds box;
    std::vector<PointRecord> outline;  // POV-Ray 3.7
    Framing framing;                   // POV-Ray 3.7, when the camera follows the frame
    std::vector<SceneMaterial> materials;
    std::string guard, baseTexture;  // POV-Ray 3.7's
};

struct FrameRun {
    bool convert = false;  // its include is out of date
    platform::FileUnit unit;
    std::optional<RecordedMessages> messages;
    FrameSummary summary;
    bool cancelled = false;
    // When it failed: the error, and what the run was doing.
    std::string failure;
    std::string_view failedAction, failedProcedure;
};

FrameSummary summaryOf(Job& job, bool follow) {
    const MeshStore& s = job.store;
    FrameSummary summary;
    summary.box = boundsOf(s);
    const bool forPovRay37 = job.run.MeshType == kPovRay37;
    if (forPovRay37) {
        summary.outline = outlineOf(s, job.run.ThreadsPerFile);
        if (follow) summary.framing = frameModel(s, job.run.View, job.run.Up, job.run.ThreadsPerFile);
    }
    std::vector<std::string> identifiers;
    if (forPovRay37) {
        const ModelIdentifiers names = modelIdentifiersOf(job, job.run.ModelName);
        identifiers = names.textures;
        summary.guard = names.guard;
        summary.baseTexture = names.textures[0];
    }
    const std::vector<const LibraryMaterial*> definitions = s.Library.materialsOf(s.Materials);
    for (int m = 1; m <= s.MaterialCount(); ++m) {
        SceneMaterial material;
        material.identifier = forPovRay37 ? identifiers[static_cast<std::size_t>(m)] : TextureIdentifier(job, static_cast<int16_t>(m));
        if (forPovRay37 && definitions[static_cast<std::size_t>(m)] != nullptr) material.definition = *definitions[static_cast<std::size_t>(m)];
        material.objPath = job.run.SourceFile;
        summary.materials.push_back(std::move(material));
    }
    return summary;
}

// A frame's own run: it reads the frame, writes its mesh include aside when it is out of date,
// and keeps what the scene needs of it.
void runFrame(const Job& animationJob, const RunState& settings, const Frame& frame, const std::string& includeBase,
              bool follow, const std::atomic<bool>& stop, FrameRun& result) {
    MeshStore store;
    RunState run = settings;
    result.messages.emplace(run, stop);
    Job job{store, run, *result.messages, animationJob.files};
    if (result.convert) job.unit = &result.unit;
    try {
        InitialiseDataStore(job);
        readSource(job, frame.source);
        if (!run.Cancelled) roundStore(store, placesAskedBy(run));  // the frame's own store, which nothing keeps
        const MeshWriter writer = dialectOf(run.MeshType).convertWriter;
        if (!run.Cancelled && result.convert && writer != nullptr) writer(job, includeBase);
        if (!run.Cancelled && run.MeshType == kPovRay37) showHeldLibraryWarnings(job);
        if (!run.Cancelled) result.summary = summaryOf(job, follow);
    } catch (const std::exception&) {
        result.failure = currentError().description;
    }
    if (!result.failure.empty()) {
        result.failedAction = run.CurrentAction;
        result.failedProcedure = run.CurrentProcedure;
    }
    result.cancelled = run.Cancelled;
}

// A frame's run: the animation's conversion settings, under the action it runs and at its
// progress interval, with the overwrite question left to the animation, and each of the frames
// converted at once given its share of the threads.
RunState frameSettingsOf(const RunState& run, const Animation& animation, unsigned jobs) {
    RunState settings;
    settings.conversion() = run.conversion();
    settings.CurrentAction = run.CurrentAction;
    settings.CurrentProcedure = run.CurrentProcedure;
    settings.Priority = run.Priority;
    settings.OverwriteAnswer = true;
    if (jobs > 1 && settings.ThreadsPerFile == 0)
        settings.ThreadsPerFile = static_cast<uint16_t>(threadsEachOf(jobs));
    settings.ModelName = povIdentifierOf(animation.name());
    settings.MaterialsInclude = animation.materialsName();
    return settings;
}

// The settings a frame's mesh include is written with: when they change, every include is out
// of date. Kept as a comment line in the scene.
std::string conversionStampOf(const ConversionSettings& settings, const Animation& animation) {
    std::string stamp = "Mesh includes: dialect " + std::to_string(settings.MeshType);
    if (settings.MeshType == kPovRay37) stamp += ", textures in " + animation.materialsName();
    stamp += settings.RemoveDegenerates ? ", repeated corners removed" : ", repeated corners kept";
    if (settings.MeshType == kPovRay37 && settings.SmoothingCrease >= 0)
        stamp += ", smooth normals up to " + bareNumber(settings.SmoothingCrease) + " degrees";
    const std::pair<const char*, int8_t> rounded[] = {
        {"positions", settings.RoundVertices}, {"normals", settings.RoundNormals}, {"texture coordinates", settings.RoundUVs}};
    for (const auto& [what, places] : rounded)
        if (places >= 0) stamp += std::string(", ") + what + " rounded to " + bareNumber(int{places}) + " places";
    if (inMesh(settings.Statistics)) stamp += ", statistics";
    return stamp;
}

// A file's size and time of change (nanoseconds), or nothing when it is not a regular file.
struct FileStamp {
    long long size = -1, time = 0;
};
FileStamp stampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return {static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

std::string absolutePath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? fs::path(path) : absolute).lexically_normal().string();
}

// What a frame's include is made from: the source, as it is now, and the conversion's settings.
std::string fingerprintOf(const Frame& frame, const std::string& settings) {
    const FileStamp source = stampOf(frame.source);
    return "source " + absolutePath(frame.source) + " size " + std::to_string(source.size) + " time " + std::to_string(source.time) +
           "; " + settings;
}

// A record's text holds one entry a line, its fields apart by tabs: those characters are escaped.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}
std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return out;
}

void makeFolder(Job& job, const std::string& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return;
    if (!fs::create_directory(folder, error) && !fs::is_directory(folder)) {
        job.run.CurrentProcedure = "in Animate";
        fail("the folder " + folder + " could not be made: " +
             (error ? error.message() : std::string("a file of that name is in the way")));
    }
}

std::string namingTheFrame(const std::string& description, const std::string& source) {
    if (description.find(source) != std::string::npos) return description;
    return source + ": " + description;
}

// The textures of all the frames, each identifier once, defined as the first frame that names it
// defines it.
void addMaterials(std::vector<SceneMaterial>& all, std::unordered_set<std::string>& identifiers,
                  std::vector<SceneMaterial>& frame) {
    for (SceneMaterial& material : frame)
        if (identifiers.insert(material.identifier).second) all.push_back(std::move(material));
}

// The positions of the gaps' numbers, each run of them with the position of the frame before it.
std::vector<HeldPositions> heldPositionsOf(const Animation& animation) {
    std::vector<HeldPositions> holds;
    const std::vector<Frame>& frames = animation.frames();
    const int32_t step = animation.step();
    auto positionOf = [&](int32_t number) { return number - animation.firstNumber() + 1; };
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (frames[i].number != frames[i - 1].number + step)
            holds.push_back({positionOf(frames[i - 1].number + step), positionOf(frames[i].number - step), positionOf(frames[i - 1].number)});
    return holds;
}

class AnimationRun {
public:
    AnimationRun(Job& job, const Animation& animation, const AnimationOptions& options, AnimationWritten& written)
        : job_(job), animation_(animation), options_(options), written_(written), stamp_(conversionStampOf(job.run, animation)) {
        scene_.meshType = job.run.MeshType;
        scene_.includePrefix = animation.framesFolderName() + "/" + animation.name() + "_";
        scene_.digits = animation.positionDigits();
        scene_.span = animation.lastNumber() - animation.firstNumber();
        scene_.holds = heldPositionsOf(animation);
        scene_.model = povIdentifierOf(animation.name());
    }

    void run() {
        job_.run.CurrentAction = kAnimateAction;
        job_.run.CurrentProcedure = "in Animate";
        if (const std::string problem = problemWithName(animation_.name()); !problem.empty())
            fail("the animation cannot be named \"" + animation_.name() + "\": " + problem);
        if (dialectOf(job_.run.MeshType).convertWriter == nullptr)
            fail("the mesh dialect " + std::to_string(job_.run.MeshType) +
                 " writes no mesh include, which every frame of an animation needs; choose another");
        refuseWritingOverASource();
        makeFolder(job_, animation_.folder());
        makeFolder(job_, animation_.framesFolder());
        convertFrames();
        if (job_.run.Cancelled) return;
        writeSceneAndIni();
    }

private:
    void refuseWritingOverASource() {
        std::vector<std::string> outputs{animation_.scenePath(), animation_.iniPath(), animation_.recordPath()};
        if (job_.run.MeshType == kPovRay37) outputs.push_back(animation_.materialsPath());
        for (const Frame& frame : animation_.frames()) outputs.push_back(animation_.includePath(frame.number));
        if (std::string problem = outputIsASource(animation_, outputs); !problem.empty()) fail(problem);
    }

    void convertFrames() {
        const std::vector<Frame>& frames = animation_.frames();
        const std::size_t count = frames.size();
        const AnimationRecord record(animation_);
        std::vector<FrameRun> runs(count);
        std::vector<std::string> fingerprints(count);
        for (std::size_t i = 0; i < count; ++i) {
            fingerprints[i] = fingerprintOf(frames[i], stamp_);
            const std::string include = animation_.includePath(frames[i].number);
            runs[i].convert = options_.force || !record.owns(include) || record.madeFrom(include) != fingerprints[i];
        }
        const unsigned jobs = static_cast<unsigned>(std::clamp<std::size_t>(options_.jobs, 1, count));
        const RunState settings = frameSettingsOf(job_.run, animation_, jobs);
        const auto total = static_cast<int32_t>(count);
        int32_t done = 0;
        job_.run.AppTitle = "Converting the frames of " + animation_.name() + " - Marlquin";
        job_.ui.progressFile(0, total);
        Batch batch(jobs, BatchPolicy::StopAtTheFirstFailure);
        std::unordered_set<std::string> told;
        batch.run(
            count,
            [&](std::size_t i) {
                FrameRun& frame = runs[i];
                runFrame(job_, settings, frames[i], animation_.includeBase(frames[i].number), options_.follow, batch.stopping(), frame);
                return !frame.failure.empty() ? RunOutcome::Failed : frame.cancelled ? RunOutcome::Cancelled : RunOutcome::Done;
            },
            [&](std::size_t i, RunOutcome) {
                FrameRun& frame = runs[i];
                frame.messages->tell(job_.ui, onceForAllFrames(told, frames[i].source));
                if (!frame.failure.empty()) {
                    job_.run.CurrentAction = frame.failedAction;
                    job_.run.CurrentProcedure = frame.failedProcedure;
                    fail(namingTheFrame(frame.failure, frames[i].source));
                }
                if (!frame.cancelled && frame.convert &&
                    !placeFiles(job_, frame.unit, animation_.includePath(frames[i].number), animation_, fingerprints[i]).empty())
                    written_.includes.push_back(frames[i].number);
                if (frame.cancelled || job_.run.Cancelled) {
                    job_.run.Cancelled = true;
                    return false;
                }
                add(frames[i].number, frame.summary);
                frame.summary = {};  // all that is left of it is in the scene
                frame.messages.reset();
                job_.ui.progressFile(++done, total);
                return true;
            },
            [&] {
                job_.ui.progressFile(done, total);
                if (job_.run.Cancelled) batch.stop();
            });
    }

    void add(int32_t number, FrameSummary& frame) {
        scene_.view.box = firstAdded_ ? frame.box : unionOf(scene_.view.box, frame.box);
        firstAdded_ = false;
        outlines_.insert(outlines_.end(), frame.outline.begin(), frame.outline.end());
        if (options_.follow) scene_.frameViews.push_back({number - animation_.firstNumber() + 1, {frame.box, frame.framing}});
        addMaterials(scene_.materials, identifiers_, frame.materials);
        if (scene_.guard.empty()) {
            scene_.guard = frame.guard;
            scene_.baseTexture = frame.baseTexture;
        }
    }

    void writeSceneAndIni() {
        const std::string& name = animation_.name();
        if (scene_.meshType == kPovRay37) {
            const Bounds& box = scene_.view.box;
            if (std::string problem = unrenderableReachOf({box.low.X, box.low.Y, box.low.Z}, {box.high.X, box.high.Y, box.high.Z}); !problem.empty())
                fail(problem);
            scene_.view.framing = framePoints(outlines_, job_.run.View, job_.run.Up, job_.run.ThreadsPerFile);
        }
        const std::string first = std::to_string(animation_.firstNumber()),
                          last = std::to_string(animation_.lastNumber()) +
                                 (animation_.step() > 1 ? ", every " + std::to_string(animation_.step()) + " apart" : "");
        scene_.comments = {name + ": frames " + first + " to " + last + ", each frame's mesh in " + scene_.includePrefix +
                               animation_.numbered(animation_.firstNumber()) + ".inc and on.",
                           "Render every frame with: povray " + name + ".ini", stamp_};
        AnimationIni ini;
        ini.comments = {"Renders the animation " + name + ".pov, frames " + first + " to " + last + ", into " +
                            animation_.pictureName(animation_.firstNumber()) + " to " +
                            animation_.pictureName(animation_.lastNumber()) + ".",
                        "Run it in this folder: povray " + name + ".ini"};
        ini.scene = name + ".pov";
        ini.picturePrefix = name + "_";
        ini.firstFrame = animation_.firstNumber();
        ini.lastFrame = animation_.lastNumber();
        ini.step = animation_.step();
        ini.width = options_.width;
        ini.height = options_.height;

        platform::FileUnit unit;
        const FilesKeptAside aside(job_, unit);
        WriteAnimationScene(job_, animation_.scenePath(), scene_);
        if (scene_.meshType == kPovRay37) WriteAnimationMaterials(job_, animation_.materialsPath(), scene_);
        WriteAnimationIni(job_, animation_.iniPath(), ini);
        job_.run.CurrentAction = kAnimateAction;
        job_.run.CurrentProcedure = "in Animate";
        for (std::string& file : placeFiles(job_, unit, animation_.inFolder(name) + ".*", animation_)) written_.files.push_back(std::move(file));
    }

    Job& job_;
    const Animation& animation_;
    const AnimationOptions& options_;
    AnimationWritten& written_;
    const std::string stamp_;
    AnimationScene scene_;
    bool firstAdded_ = true;
    std::vector<PointRecord> outlines_;
    std::unordered_set<std::string> identifiers_;
};

}  // namespace

FrameOrder orderFrames(const std::vector<std::string>& sources, const FrameChoice& choice) {
    FrameOrder order;
    for (const std::string& source : sources) {
        const NumberedName named = numberedNameOf(source);
        if (named.digits.empty()) {
            order.problem = source + " has no frame number at the end of its name";
            return order;
        }
        const int32_t number = frameNumberOf(named.digits);
        if (number < 0) {
            order.problem = "the frame number of " + source + " is larger than " + std::to_string(kMostFrameNumber);
            return order;
        }
        order.frames.push_back({source, number});
    }
    if (order.frames.size() < 2) {
        order.problem = "an animation needs two frames or more";
        return order;
    }
    if (std::string both = twoSequencesIn(sources); !both.empty()) {
        order.problem = both;
        return order;
    }
    std::stable_sort(order.frames.begin(), order.frames.end(), [](const Frame& a, const Frame& b) { return a.number < b.number; });
    for (std::size_t i = 1; i < order.frames.size(); ++i)
        if (const Frame &before = order.frames[i - 1], &after = order.frames[i]; after.number == before.number) {
            order.problem = before.source + " and " + after.source + " are both frame " + std::to_string(after.number);
            return order;
        }
    std::erase_if(order.frames, [&](const Frame& frame) { return frame.number < choice.first || frame.number > choice.last; });
    if (order.frames.empty()) return order;
    const int32_t step = std::max(choice.step, 1), from = order.frames.front().number;
    std::erase_if(order.frames, [&](const Frame& frame) { return (frame.number - from) % step != 0; });
    for (std::size_t i = 1; i < order.frames.size() && !choice.allowGaps; ++i)
        if (const Frame &before = order.frames[i - 1], &after = order.frames[i]; after.number != before.number + step) {
            order.problem = missingFrames(before, after, step);
            order.gap = true;
            return order;
        }
    return order;
}

std::string sequenceNameOf(const std::vector<Frame>& frames) {
    std::string common;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string prefix = numberedNameOf(frames[i].source).prefix;
        if (i == 0) {
            common = prefix;
            continue;
        }
        common.resize(static_cast<std::size_t>(std::mismatch(common.begin(), common.end(), prefix.begin(), prefix.end()).first -
                                                common.begin()));
    }
    auto trim = [&] {
        while (!common.empty() && (common.back() == '_' || common.back() == '-' || common.back() == '.' || common.back() == ' '))
            common.pop_back();
    };
    trim();
    for (char& c : common)
        if (!isNameCharacter(c)) c = '_';
    trim();
    while (!common.empty() && !isNameStart(common.front())) common.erase(0, 1);
    return common.empty() ? "animation" : common.substr(0, kLongestName);
}

std::string problemWithName(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.size() > kLongestName) return "the name is longer than " + std::to_string(kLongestName) + " characters";
    for (char c : name)
        if (!isNameCharacter(c))
            return "only ASCII letters, digits and \"_-.+\" may stand in it, which POV-Ray, the shell and ffmpeg read as they are";
    if (!isNameStart(name.front())) return "it begins with \"" + std::string(1, name.front()) + "\", which would hide the files or read as an option";
    return {};
}

Animation::Animation(std::string folder, std::string name, std::vector<Frame> frames, int32_t step)
    : folder_(std::move(folder)), name_(std::move(name)), frames_(std::move(frames)), step_(std::max(step, 1)) {
    digits_ = static_cast<int>(std::to_string(frames_.back().number).size());
    positionDigits_ = static_cast<int>(std::to_string(lastNumber() - firstNumber() + 1).size());
}

std::vector<int32_t> Animation::numbers() const {
    std::vector<int32_t> numbers;
    for (int32_t number = firstNumber(); number <= lastNumber(); number += step_) numbers.push_back(number);
    return numbers;
}

const Frame& Animation::frameShown(int32_t number) const {
    const auto after = std::upper_bound(frames_.begin(), frames_.end(), number, [](int32_t n, const Frame& frame) { return n < frame.number; });
    return after == frames_.begin() ? frames_.front() : *(after - 1);
}

std::string Animation::numbered(int32_t number) const {
    return zeroPadded(number, static_cast<std::size_t>(digits_));
}

std::string Animation::includeBase(int32_t number) const {
    const std::string position = zeroPadded(number - firstNumber() + 1, static_cast<std::size_t>(positionDigits_));
    return framesFolder() + platform::kNativePaths.separator + name_ + "_" + position;
}

AnimationRecord::AnimationRecord(const Animation& animation) : path_(animation.recordPath()) {
    std::ifstream in(path_, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const std::size_t p = line.find('\t'), a = line.find('\t', p + 1), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
        if (c == std::string::npos) continue;
        Entry entry;
        try {
            entry.pendingSince = std::stoll(line.substr(0, p));
            entry.size = std::stoll(line.substr(p + 1, a - p - 1));
            entry.time = std::stoll(line.substr(a + 1, b - a - 1));
        } catch (const std::exception&) {
            continue;
        }
        entry.madeFrom = unescaped(std::string_view(line).substr(c + 1));
        entries_.emplace_back(unescaped(std::string_view(line).substr(b + 1, c - b - 1)), std::move(entry));
    }
}

const AnimationRecord::Entry* AnimationRecord::ownEntry(const std::string& path) const {
    const std::string key = absolutePath(path);
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == key; });
    if (found == entries_.end()) return nullptr;
    const FileStamp now = stampOf(path);
    const Entry& entry = found->second;
    if (now.size < 0) return nullptr;
    const bool written = now.size == entry.size && now.time == entry.time;
    return written || (entry.pendingSince != 0 && now.time >= entry.pendingSince) ? &entry : nullptr;
}

bool AnimationRecord::owns(const std::string& path) const { return ownEntry(path) != nullptr; }

std::string AnimationRecord::madeFrom(const std::string& path) const {
    const Entry* entry = ownEntry(path);
    return entry ? entry->madeFrom : std::string();
}

void AnimationRecord::noteWritten(const std::string& path, std::string madeFrom) {
    const std::string key = absolutePath(path);
    std::erase_if(entries_, [&](const auto& entry) { return entry.first == key; });
    const FileStamp now = stampOf(path);
    if (now.size >= 0) entries_.emplace_back(key, Entry{now.size, now.time, 0, std::move(madeFrom)});
}

void AnimationRecord::notePending(const std::string& path) {
    // The file there now stays the animation's own, if it is, until the one to come replaces it.
    const std::string key = absolutePath(path);
    if (owns(path)) noteWritten(path, madeFrom(path));
    else std::erase_if(entries_, [&](const auto& entry) { return entry.first == key; });
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == key; });
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // A second earlier: a file system's times may lag the clock by a tick.
    const long long since = std::chrono::duration_cast<std::chrono::nanoseconds>(now - std::chrono::seconds(1)).count();
    if (found != entries_.end()) found->second.pendingSince = since;
    else entries_.emplace_back(key, Entry{-1, 0, since, {}});
}

std::error_code AnimationRecord::save() const {
    std::string text;
    for (const auto& [path, entry] : entries_)
        text += std::to_string(entry.pendingSince) + "\t" + std::to_string(entry.size) + "\t" + std::to_string(entry.time) + "\t" +
                escaped(path) + "\t" + escaped(entry.madeFrom) + "\n";
    std::error_code error;
    std::unique_ptr<platform::OutputTarget> target = platform::localFileSystem().create(path_, error);
    if (!target) return error;
    if ((error = target->write(text.data(), text.size()))) return error;
    return target->close();
}

std::string outputIsASource(const Animation& animation, const std::vector<std::string>& outputs) {
    std::map<std::pair<dev_t, ino_t>, const std::string*> sources;
    for (const Frame& frame : animation.frames())
        if (struct stat info {}; ::stat(frame.source.c_str(), &info) == 0) sources.emplace(std::pair{info.st_dev, info.st_ino}, &frame.source);
    for (const std::string& output : outputs) {
        struct stat info {};
        if (::lstat(output.c_str(), &info) != 0) continue;
        if (const auto found = sources.find({info.st_dev, info.st_ino}); found != sources.end())
            return "the output " + output + " is the source " + *found->second;
    }
    return {};
}

std::string Animation::inFolder(const std::string& name) const { return sourcePathIn(folder_, name); }

std::vector<std::string> placeFiles(Job& job, platform::FileUnit& unit, const std::string& what, const Animation& animation,
                                    const std::string& madeFrom) {
    const std::function<void()> serve = servingEventsOf(job);
    // A file left as it was because it would not change is the animation's as much as one written.
    const std::vector<std::string> names = unit.names();
    ChunkWorkers::runAside([&] { unit.dropUnchanged(); }, serve);
    AnimationRecord record(animation);
    std::vector<std::string> written = unit.names();
    for (const std::string& name : written) {
        if (record.owns(name)) continue;
        CheckOverwrite(job, name);
        if (job.run.Cancelled) return {};
    }
    std::error_code error;
    ChunkWorkers::runAside([&] { error = unit.commit(); }, serve);
    if (error) fail(what + ": the written files could not be put in place: " + error.message());
    if (names.empty()) return written;
    for (const std::string& name : names) record.noteWritten(name, madeFrom);
    if ((error = record.save())) fail(animation.recordPath() + ": cannot write: " + error.message());
    return written;
}

bool isOutOfDate(const std::string& path, const std::vector<std::string>& madeFrom) {
    std::error_code error;
    const fs::file_time_type made = fs::last_write_time(path, error);
    if (error) return true;
    return std::any_of(madeFrom.begin(), madeFrom.end(), [&](const std::string& from) {
        std::error_code missing;
        const fs::file_time_type changed = fs::last_write_time(from, missing);
        return !missing && changed > made;
    });
}

RunOutcome Animate(Job& job, const Animation& animation, const AnimationOptions& options, AnimationWritten* written) {
    AnimationWritten ignored;
    return runAsAction(job, [&] { AnimationRun(job, animation, options, written ? *written : ignored).run(); });
}

}  // namespace marlquin
