#include "core/render.h"

#include "mesh/names.h"
#include "numbers/to_text.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/temporary_folder.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace marlquin {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLogLimit = std::size_t{1} << 20;

std::string reasonOf(int error) { return std::generic_category().message(error); }

// POV-Ray splits an option at its blanks unless its value is in double quotes, and refuses an
// option with a byte outside ASCII, so a value with a double quote, a control character or such a
// byte cannot be passed at all.
bool passableInQuotes(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F && c != '"';
    });
}

std::string quotedOption(std::string_view option, std::string_view value) {
    std::string text(option);
    text.append(1, '"').append(value).append(1, '"');
    return text;
}

std::string secondsText(std::chrono::milliseconds limit) {
    const bool wholeSeconds = limit.count() % 1000 == 0;
    const long long count = wholeSeconds ? limit.count() / 1000 : limit.count();
    return std::to_string(count) + (wholeSeconds ? " second" : " millisecond") + (count == 1 ? "" : "s");
}

// What POV-Ray printed, line by line: its last megabyte, for the report of a failure.
class OutputLog {
public:
    void add(std::string_view line) {
        text_.append(line).append(1, '\n');
        if (text_.size() > 2 * kLogLimit) text_.erase(0, text_.find('\n', text_.size() - kLogLimit) + 1);
    }
    std::string take() {
        if (text_.size() > kLogLimit) text_.erase(0, text_.find('\n', text_.size() - kLogLimit) + 1);
        return std::move(text_);
    }

private:
    std::string text_;
};

// Hands each progress line of the output to the watcher. POV-Ray ends a progress line with a
// carriage return, so that a terminal shows the next one over it. Its render threads report their
// counts out of order at times; a count below one already told is left out, so that the progress
// a watcher sees never goes back.
class ProgressLines {
public:
    explicit ProgressLines(const std::function<void(const RenderProgress&)>& watcher) : watcher_(watcher) {}

    // The frame of a slice that a line begins ("Rendering frame 2 of 15"), counted from 0.
    void startFrame(int32_t frame) {
        if (frame <= frame_) return;
        frame_ = frame;
        told_.reset();
    }
    void take(std::string_view line) {
        if (!watcher_) return;
        if (std::optional<RenderProgress> progress = progressOf(line); progress && advances(*progress)) {
            progress->frame = frame_;
            told_ = *progress;
            watcher_(*progress);
        }
    }

private:
    bool advances(const RenderProgress& progress) const {
        if (!told_) return true;
        if (progress.stage != told_->stage) return progress.stage > told_->stage;
        return progress.done >= told_->done;
    }

    const std::function<void(const RenderProgress&)>& watcher_;
    std::optional<RenderProgress> told_;
    int32_t frame_ = 0;
};

// The frame a line of an animation's run begins, counted from 0: "Rendering frame K of N".
std::optional<int32_t> frameBegunBy(std::string_view line) {
    constexpr std::string_view kBegins = "Rendering frame ";
    if (!line.starts_with(kBegins)) return std::nullopt;
    line.remove_prefix(kBegins.size());
    int32_t k = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), k);
    if (error != std::errc() || end == line.data() || k < 1) return std::nullopt;
    return k - 1;
}

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        if (end > 0) lines.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

bool isFatal(std::string_view line) {
    return line.starts_with("Fatal error") || line.starts_with("Failed to parse") || line.starts_with("Problem with option") ||
           line == "Render failed";
}

// POV-Ray wraps a long message onto lines that begin with a blank.
bool isContinuation(std::string_view line) { return line.starts_with(' '); }

RenderResult failed(std::string message, std::string log = {}) {
    return {RenderOutcome::Failed, std::move(message), std::move(log), {}};
}

std::string unpassableMessage(std::string_view value) {
    return "POV-Ray cannot be given the path \"" + std::string(value) +
           "\": it has a double quote, a control character or a letter outside ASCII.";
}

std::optional<std::string> pictureIn(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string picture{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in) return std::nullopt;
    return picture;
}

// Puts the finished picture at its place the way every output file is written: beside its name
// first, then renamed over it, so that a failure (a full disk) leaves the earlier file.
std::error_code placePicture(const std::string& picture, const std::string& to) {
    std::error_code error;
    auto target = platform::localFileSystem().create(to, error);
    if (!target) return error;
    if ((error = target->write(picture.data(), picture.size()))) return error;
    return target->close();
}

struct PictureFormat {
    const char* extension;
    const char* option;
    const char* povrayExtension;  // which POV-Ray keeps; it adds its own to any other
};
constexpr PictureFormat kPictureFormats[] = {{".png", "+FN", ".png"}, {".jpg", "+FJ", ".jpg"}, {".jpeg", "+FJ", ".jpg"},
                                             {".tga", "+FT", ".tga"}, {".ppm", "+FP", ".ppm"}, {".bmp", "+FB", ".bmp"}};

const PictureFormat* formatOf(const std::string& output) {
    const std::string extension = asciiFolded(fs::path(output).extension().string());
    if (extension.empty()) return &kPictureFormats[0];
    for (const PictureFormat& format : kPictureFormats)
        if (extension == format.extension) return &format;
    return nullptr;
}

// What POV-Ray adds to the name of an animation's picture: the frame number, with leading zeros
// to the width of the last number.
std::string frameSuffixOf(const std::optional<RenderRequest::Frame>& frame, int32_t numbered) {
    if (!frame) return {};
    return zeroPadded(numbered, std::to_string(frame->last).size());
}

}  // namespace

std::optional<RenderProgress> progressOf(std::string_view line) {
    auto number = [&](std::string_view& text, long long& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end == text.data()) return false;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        return true;
    };
    RenderProgress progress;
    if (line.starts_with("Parsing ")) {
        line.remove_prefix(8);
        if (!number(line, progress.done) || !line.starts_with("K tokens")) return std::nullopt;
        return progress;
    }
    if (!line.starts_with("Rendered ")) return std::nullopt;
    line.remove_prefix(9);
    progress.stage = RenderProgress::Stage::Rendering;
    if (!number(line, progress.done) || !line.starts_with(" of ")) return std::nullopt;
    line.remove_prefix(4);
    if (!number(line, progress.total) || !line.starts_with(" pixels") || progress.total <= 0) return std::nullopt;
    return progress;
}

// POV-Ray's own account of a failure (render.h says what it quotes).
std::string povrayErrorOf(std::string_view log) {
    const std::vector<std::string_view> lines = linesOf(log);
    const auto fatal = std::find_if(lines.begin(), lines.end(), isFatal);
    std::vector<std::string> quoted;
    if (fatal == lines.end()) {
        for (auto line = lines.end() - static_cast<std::ptrdiff_t>(std::min(kQuotedLastLines, lines.size())); line != lines.end(); ++line)
            quoted.emplace_back(*line);
    } else {
        for (auto last = fatal; last != lines.begin() && quoted.size() < kQuotedErrorEntries;) {
            auto head = last - 1;
            while (head != lines.begin() && isContinuation(*head)) --head;
            std::string entry(*head);
            for (auto part = head + 1; part != last; ++part) entry.append(" ").append(part->substr(1));
            if (entry.find("Error") == std::string::npos) break;
            quoted.insert(quoted.begin(), std::move(entry));
            last = head;
        }
        for (auto line = fatal; line != lines.end() && line - fatal < static_cast<std::ptrdiff_t>(kQuotedFatalLines) &&
                                *line != "Render failed";
             ++line)
            quoted.emplace_back(*line);
    }
    std::string text;
    for (const std::string& line : quoted) text.append(text.empty() ? "" : "\n").append(line);
    return text;
}

std::string pictureFormatOf(const std::string& output) {
    const PictureFormat* format = formatOf(output);
    return format ? format->option : std::string();
}

RenderResult renderScene(const RenderRequest& request) {
    const std::string program = platform::findProgram(request.program);
    if (program.empty())
        return {RenderOutcome::NotInstalled,
                "POV-Ray is not installed: there is no program \"" + request.program + "\" on PATH. Install POV-Ray 3.7 or later.",
                {},
                {}};
    if (request.width <= 0 || request.height <= 0)
        return failed("The picture size " + std::to_string(request.width) + "x" + std::to_string(request.height) + " is not valid.");
    std::string shown = request.sceneLabel.empty() ? request.scene : request.sceneLabel;
    if (std::error_code error; !fs::is_regular_file(request.scene, error))
        return failed("The scene file " + shown + " does not exist.");
    const PictureFormat* format = formatOf(request.output);
    if (!format)
        return failed("POV-Ray cannot write a picture named " + request.output +
                      ": its extension is none of .png, .jpg, .jpeg, .tga, .ppm and .bmp.");

    if (std::error_code error; !request.output.empty() && (error = platform::checkOutputFolder(request.output)))
        return failed("The picture could not be written to " + request.output + ": " + error.message() + ".");
    const fs::path scene(request.scene);
    const std::string sceneName = scene.filename().string();
    // POV-Ray writes into a folder of its own, so that a failed or stopped render never leaves a
    // partial file at the requested place.
    platform::TemporaryFolder scratch{std::string(kRenderFolderPrefix)};
    if (scratch.path().empty()) return failed("No temporary folder could be made for the picture: " + reasonOf(scratch.error()) + ".");
    const std::string named = scratch.path() + "/render" + format->povrayExtension;
    // POV-Ray puts a frame's number into the name it is given.
    const auto pictureOf = [&](int32_t number) { return scratch.path() + "/render" + frameSuffixOf(request.frame, number) + format->povrayExtension; };
    const int32_t firstFrame = request.frame ? request.frame->number : 0, endFrame = request.frame ? request.frame->end() : 0;
    const std::string picture = pictureOf(endFrame);
    for (const std::string& value : {sceneName, picture})
        if (!passableInQuotes(value)) return failed(unpassableMessage(value));

    std::vector<std::string> arguments{quotedOption("+I", sceneName), quotedOption("+O", named),
                                       "+W" + std::to_string(request.width), "+H" + std::to_string(request.height), "-D", format->option};
    if (request.antialias) arguments.insert(arguments.end(), {"+A0.1", "+AM2", "+R3", "-J"});
    if (request.threads != 0) arguments.push_back("+WT" + std::to_string(request.threads));
    if (const auto& frame = request.frame)
        arguments.insert(arguments.end(), {"+KFI" + std::to_string(frame->first), "+KFF" + std::to_string(frame->last),
                                           "+SF" + std::to_string(frame->number), "+EF" + std::to_string(frame->end())});
    if (request.frame && request.frame->step > 1) arguments.push_back("+STP" + std::to_string(request.frame->step));
    for (const std::string& folder : request.libraryPaths) {
        if (!passableInQuotes(folder)) return failed(unpassableMessage(folder));
        arguments.push_back(quotedOption("+L", folder));
    }

    OutputLog output;
    ProgressLines progress(request.onProgress);
    // The frames of a slice before the one POV-Ray goes on to are complete: each takes its place then.
    int32_t placed = firstFrame;
    const int32_t step = request.frame ? std::max(request.frame->step, 1) : 1;
    std::string placeError;
    const bool slice = request.frame && endFrame > firstFrame;
    auto placeBefore = [&](int32_t end) {
        for (; placed < end && placeError.empty(); placed += step) {
            const std::string to = request.framePicture(placed);
            std::optional<std::string> bytes = pictureIn(pictureOf(placed));
            if (!bytes) placeError = "POV-Ray wrote no picture for frame " + std::to_string(placed) + " of " + shown;
            else if (std::error_code error = placePicture(*bytes, to))
                placeError = "The picture could not be written to " + to + ": " + error.message() + ".";
            else if (request.onFramePlaced)
                request.onFramePlaced(placed);
            if (placeError.empty()) fs::remove(pictureOf(placed));
        }
    };
    int32_t current = firstFrame;  // of a slice, the frame POV-Ray is on
    const platform::ProcessRun run = platform::runProcess({program, std::move(arguments), scene.parent_path().string(),
                                                           request.timeLimit,
                                                           [&](std::string_view line) {
                                                               output.add(line);
                                                               if (const std::optional<int32_t> begun = frameBegunBy(line); begun && slice) {
                                                                   // POV-Ray counts a stepped slice's frames by their numbers.
                                                                   current = std::max(current, firstFrame + *begun);
                                                                   progress.startFrame(*begun / step);
                                                                   placeBefore(firstFrame + *begun);
                                                               }
                                                               progress.take(line);
                                                           },
                                                           request.stop});
    if (run.startError != 0) return failed("POV-Ray could not be started (" + program + "): " + reasonOf(run.startError) + ".");
    std::string log = output.take();
    if (slice) shown = "frame " + std::to_string(current) + " of " + request.scene;
    if (run.stopped) return {RenderOutcome::Stopped, "POV-Ray was stopped.", std::move(log), {}};
    if (run.timedOut)
        return {RenderOutcome::TimedOut,
                "POV-Ray did not finish " + shown + " within " + secondsText(request.timeLimit) + " and was stopped.",
                std::move(log),
                {}};
    const std::string povrayError = povrayErrorOf(log);
    const std::string quoted = povrayError.empty() ? std::string(" (it printed nothing)") : ":\n" + povrayError;
    if (run.end.signalled) return failed("POV-Ray " + run.end.text() + " while rendering " + shown + quoted, std::move(log));
    if (!run.end.succeeded())
        return failed("POV-Ray could not render " + shown + quoted, std::move(log));
    if (std::error_code error; !fs::is_regular_file(picture, error))
        return failed("POV-Ray wrote no picture for " + shown + ", though it ended without an error" + quoted, std::move(log));
    if (slice) {
        placeBefore(endFrame + 1);
        if (!placeError.empty()) return failed(placeError, std::move(log));
        return {RenderOutcome::Rendered, {}, std::move(log), {}};
    }
    std::optional<std::string> bytes = pictureIn(picture);
    if (!bytes) return failed("The picture could not be written to " + request.output + ": " + std::make_error_code(std::errc::io_error).message() + ".", std::move(log));
    if (request.output.empty()) return {RenderOutcome::Rendered, {}, std::move(log), std::move(*bytes)};
    if (std::error_code error = placePicture(*bytes, request.output))
        return failed("The picture could not be written to " + request.output + ": " + error.message() + ".", std::move(log));
    return {RenderOutcome::Rendered, {}, std::move(log), {}};
}

}  // namespace marlquin
