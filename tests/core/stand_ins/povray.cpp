// A stand-in for POV-Ray 3.7 that renders nothing but reads its frames as POV-Ray reads them: an
// INI file's Input_File_Name, Output_File_Name, Initial_Frame, Final_Frame, Subset_Start_Frame,
// Subset_End_Frame and Frame_Step, and the switches +I, +O, +SF, +EF, +KFI, +KFF and +STP after it
// (the last word wins; a value may stand in double quotes). For each frame of the subset (every
// step-th from its start) it writes a small PNG named as POV-Ray names it (the output name less
// its ".png", the number as wide as the final frame's, ".png") and appends "frame N process P"
// (P its process id; and " task T" in a Slurm array task) to the file that $STAND_IN_POVRAY_LOG
// names, if any. The scene must be there, as POV-Ray needs it.
// $STAND_IN_POVRAY_SKIP names a frame it leaves out (still ending well).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::string unquoted(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

bool startsWith(const std::string& text, const std::string& start) { return lower(text).rfind(start, 0) == 0; }

// The smallest PNG: one grey pixel.
const unsigned char kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
                              0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3a, 0x7e, 0x9b,
                              0x55, 0x00, 0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x68, 0x00, 0x00, 0x00,
                              0x82, 0x00, 0x81, 0x4c, 0x17, 0xd7, 0xdf, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae,
                              0x42, 0x60, 0x82};

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> settings;  // by the INI's key, in lower case
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty()) continue;
        if (word[0] == '+' || word[0] == '-') {
            const std::string option = word.substr(1);
            static const std::pair<const char*, const char*> kSwitches[] = {
                {"sf", "subset_start_frame"}, {"ef", "subset_end_frame"}, {"kfi", "initial_frame"},
                {"kff", "final_frame"},       {"stp", "frame_step"},      {"i", "input_file_name"},
                {"o", "output_file_name"}};
            for (const auto& [prefix, key] : kSwitches)
                if (startsWith(option, prefix)) {
                    settings[key] = unquoted(option.substr(std::string(prefix).size()));
                    break;
                }
            continue;
        }
        if (lower(word).size() > 4 && lower(word).substr(word.size() - 4) == ".ini") {
            std::ifstream ini(word);
            if (!ini) {
                std::fprintf(stderr, "Could not open INI file '%s'\n", word.c_str());
                return 1;
            }
            for (std::string line; std::getline(ini, line);) {
                const std::size_t equals = line.find('=');
                if (line.empty() || line[0] == ';' || equals == std::string::npos) continue;
                settings[lower(line.substr(0, equals))] = unquoted(line.substr(equals + 1));
            }
        } else {
            settings["input_file_name"] = word;
        }
    }
    const std::string scene = settings["input_file_name"];
    if (scene.empty() || ::access(scene.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "Parse Error: Cannot open input file '%s'\n", scene.c_str());
        return 1;
    }
    if (!settings.count("initial_frame") || !settings.count("final_frame")) {
        std::fprintf(stderr, "stand-in povray: renders only animations\n");
        return 1;
    }
    const long first = std::atol(settings["initial_frame"].c_str()), last = std::atol(settings["final_frame"].c_str());
    const long from = settings.count("subset_start_frame") ? std::max(first, std::atol(settings["subset_start_frame"].c_str())) : first;
    const long to = settings.count("subset_end_frame") ? std::min(last, std::atol(settings["subset_end_frame"].c_str())) : last;
    const int digits = static_cast<int>(std::to_string(last).size());
    const char* skip = std::getenv("STAND_IN_POVRAY_SKIP");
    const char* log = std::getenv("STAND_IN_POVRAY_LOG");
    const long step = settings.count("frame_step") ? std::max(1L, std::atol(settings["frame_step"].c_str())) : 1;
    for (long frame = from; frame <= to; frame += step) {
        std::printf("Rendering frame %ld of %ld\n", frame - from + 1, to - from + 1);
        if (skip != nullptr && std::atol(skip) == frame) continue;
        char number[32];
        std::snprintf(number, sizeof number, "%0*ld", digits, frame);
        std::string prefix = settings["output_file_name"];
        if (lower(prefix).size() > 4 && lower(prefix).substr(prefix.size() - 4) == ".png") prefix.resize(prefix.size() - 4);
        const std::string picture = prefix + number + ".png";
        std::ofstream out(picture, std::ios::binary);
        out.write(reinterpret_cast<const char*>(kPng), sizeof kPng);
        if (!out.flush()) {
            std::fprintf(stderr, "Cannot write %s\n", picture.c_str());
            return 1;
        }
        if (log != nullptr) {
            const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
            const char* task = std::getenv("SLURM_ARRAY_TASK_ID");
            const std::string line = "frame " + std::to_string(frame) + " process " + std::to_string(::getpid()) +
                                     (task != nullptr ? std::string(" task ") + task : "") + "\n";
            if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
            ::close(fd);
        }
    }
    return 0;
}
