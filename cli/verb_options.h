#pragma once
// The options that several verbs of marlquin-cli share, worded alike in each verb's help, and the
// checks of their values as a user writes them.
#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/session.h"

namespace marlquin::cli {

// What a verb does with its files, for the wording of the options it shares with the others.
enum class Command { Reads, Writes, Renders, ConvertsSeveral };

// A whole number in decimal digits from least to most. CLI11's own reading takes a leading 0 for
// octal and 0x for hex, so the text is checked here and handed on as plain decimal.
CLI::Validator wholeNumber(long long least, long long most);

// The dialect, -y, the reading's and the normals' options, -q, -v and --threads.
void addCommonOptions(CLI::App& command, Settings& settings, Command kind);
void addCopyTexturesOption(CLI::App& command, Settings& settings);
// Normals given, once the file is read, to the corners that have none; every dialect writes them.
void addNormalRepairOptions(CLI::App& command, Settings& settings);
// Smaller files: the numbers rounded to N decimal places once the file is read.
void addRoundingOptions(CLI::App& command, Settings& settings);
// --stats: where the mesh's statistics are written, the scene, the mesh include, both or neither.
void addStatisticsOption(CLI::App& command, Settings& settings);
// --name: the identifier the 3.7 include declares the model under.
void addNameOption(CLI::App& command, Settings& settings);
// Of the 3.7 scene: which of the model's axes the camera takes as up.
void addUpOption(CLI::App& command, Settings& settings);
// Of the 3.7 scene: where the camera looks from, with the verb's help text.
void addViewOption(CLI::App& command, Settings& settings, const std::string& help);
// Of the 3.7 scene: a camera of its own, as text, read by withCamera once --up is known.
void addCameraOption(CLI::App& command, std::string& text);

// The settings with the camera of --camera, when it was given.
Settings withCamera(const Settings& settings, const std::string& cameraText);

// --name names one model: refused, with a usage error, for several files. True when refused.
bool refuseNameForSeveral(const Settings& settings, const std::vector<std::string>& files);

}  // namespace marlquin::cli
