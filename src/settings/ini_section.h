#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// One section of "Key=value" lines, in the order given.
using IniKeys = std::vector<std::pair<std::string, std::string>>;

// Writes a file holding the one section, in the layout of the configuration file (CR LF lines,
// no blanks around "="). The file is replaced whole or left as it was; false when it cannot be.
[[nodiscard]] bool WriteIniSection(const std::string& path, const std::string& section, const IniKeys& keys);

// The "Key=value" lines of one section of a file; empty when the file or the section is missing.
[[nodiscard]] std::map<std::string, std::string> ReadIniSection(const std::string& path, const std::string& section);
