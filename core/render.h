#pragma once
// Rendering a scene file with POV-Ray, the engine of the render preview. POV-Ray runs in the
// scene's folder, without a display, under a time limit; the picture is written in the format
// its name's extension asks for.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>
#include <string>
#include <vector>

namespace marlquin {

// POV-Ray writes its picture into a scratch folder of this prefix.
inline constexpr std::string_view kRenderFolderPrefix = "marlquin-render";

// What POV-Ray tells of its progress while it runs.
struct RenderProgress {
    enum class Stage { Parsing, Rendering };
    int32_t frame = 0;  // of a slice of frames, from 0
    Stage stage = Stage::Parsing;
    long long done = 0;   // thousands of tokens parsed, or pixels rendered
    long long total = 0;  // pixels to render; 0 while parsing
};

// The progress that one line of POV-Ray's output reports ("Parsing 7307K tokens", "Rendered 1024
// of 76800 pixels (1%)"), if it reports any.
std::optional<RenderProgress> progressOf(std::string_view line);

struct RenderRequest {
    std::string scene;   // the .pov file
    std::string output;  // the picture to write, replaced when it exists; empty: none, it comes back
    // What messages call the scene; the scene's path when empty.
    std::string sceneLabel;
    int width = 640;
    int height = 480;
    std::chrono::milliseconds timeLimit{std::chrono::minutes(2)};
    // More folders in which POV-Ray looks for included files and images.
    std::vector<std::string> libraryPaths;
    bool antialias = true;  // smooths the edges, at some cost in time
    unsigned threads = 0;   // POV-Ray's render threads; 0: as many as it takes on its own
    // One frame of an animation: POV-Ray takes the scene's frames to be first to last, and
    // renders only the one numbered (frame_number in the scene); or, with through, the slice of
    // frames from number to through in the one process, which spares each frame POV-Ray's start.
    // POV-Ray renders every step-th frame of a slice from its number on.
    struct Frame {
        int32_t first = 1, last = 1, number = 1;
        int32_t through = 0;  // 0: number alone
        int32_t step = 1;
        int32_t end() const { return through > number ? through : number; }
    };
    std::optional<Frame> frame;
    // Of a slice: where each frame's picture goes (output is not looked at), and told on the calling
    // thread once it is there, as soon as POV-Ray goes on to the next.
    std::function<std::string(int32_t frame)> framePicture;
    std::function<void(int32_t frame)> onFramePlaced;
    // Told of each progress line POV-Ray prints, on the calling thread; may be empty.
    std::function<void(const RenderProgress&)> onProgress;
    // The program: a bare name is looked for on PATH.
    std::string program = "povray";
    // POV-Ray is ended at once when a stop is requested.
    std::stop_token stop = {};
};

enum class RenderOutcome { Rendered, NotInstalled, Failed, TimedOut, Stopped };

struct RenderResult {
    RenderOutcome outcome = RenderOutcome::Failed;
    // Unless rendered: what went wrong, for the user, with POV-Ray's own error lines.
    std::string message;
    // What POV-Ray printed (its last megabyte), one line to each line of the text.
    std::string log;
    std::string picture;  // the picture's bytes, when the request names no output
};

// POV-Ray's output format for a picture name by its extension, case ignored: PNG (also without an
// extension), JPEG (.jpg, .jpeg), Targa (.tga), PPM (.ppm) or BMP (.bmp). Empty for any other.
std::string pictureFormatOf(const std::string& output);

// What a failure's message quotes of POV-Ray's output: the error messages right before its first
// fatal line (each unwrapped onto one line) and the lines from that fatal line on; or, where it
// names no fatal error, its last lines.
inline constexpr std::size_t kQuotedErrorEntries = 4;
inline constexpr std::size_t kQuotedFatalLines = 3;
inline constexpr std::size_t kQuotedLastLines = 8;

// POV-Ray's own account of a failure in its output, as a failure's message quotes it.
std::string povrayErrorOf(std::string_view log);

// Runs POV-Ray on the scene. The picture reaches request.output only when POV-Ray succeeded.
RenderResult renderScene(const RenderRequest& request);

}  // namespace marlquin
