#pragma once
// Private-profile files: the INI files of sections in brackets and "key=value" lines that the
// settings live in. Sections and keys compare without regard to case; a write changes or adds one
// line and keeps every other line, comment and section where it was.
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace marlquin::platform {

// A file beyond this size is no settings file: reads give the default, writes leave it alone.
inline constexpr std::size_t kLargestProfile = std::size_t{1} << 20;

// Places the value of key in section of file, or def (without its trailing blanks) when the file,
// the section or the key is missing or the file cannot be read, in buffer, cut to size - 1
// characters and ended by a character of code 0. A value loses the blanks around it and one pair
// of quotes around it. Returns the number of characters placed before the ending zero.
std::size_t GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view def,
                                    char* buffer, std::size_t size, const std::string& file);

// Sets key in section of file to value, creating the file (and its folder), the section or the
// key when missing. The new file is written beside the old one and renamed over it, so a failure
// leaves the old file whole. Refused (invalid_argument) are line breaks and zeros in any of the
// three texts, "=" in the key and "]" in the section: they would change other lines when read
// back. A file that exists but cannot be read is not replaced, nor one that would grow beyond
// kLargestProfile (file_too_large).
std::error_code WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                                          const std::string& file);

}  // namespace marlquin::platform
