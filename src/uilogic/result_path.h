#pragma once

#include <ctime>
#include <functional>
#include <string>

// The result file offered when the window opens: the configured folder, the date and time as
// fourteen digits (year, month, day, hour, minute, second), a point and the configured extension.
[[nodiscard]] std::string DefaultResultPath(
    const std::string& folder, const std::string& extension, const std::tm& now);

// The folder and the extension of a result path, as kept in the configuration between runs.
[[nodiscard]] std::string FolderOfPath(const std::string& path);
[[nodiscard]] std::string ExtensionOfPath(const std::string& path);

// The workbook that "Save to Excel" writes for a result path: the same folder and name, ".xlsx".
[[nodiscard]] std::string WorkbookPathFor(const std::string& path);
// The text result path after the path field, showing the workbook, was read: a workbook name
// (".xlsx") keeps the text file's extension, any other name is taken as typed.
[[nodiscard]] std::string TextPathFromField(const std::string& field, const std::string& textPath);

// The result file of a Start when each Start takes a new file: the path as it stands when the
// operator changed it since the last run (or there was none), else a dated name of `now` in the
// same folder with the same extension, with "-2", "-3", … added while `exists` says a name is
// taken (two Starts in one second).
[[nodiscard]] std::string PathForNewRun(const std::string& path, const std::string& lastRunPath, const std::tm& now,
    const std::function<bool(const std::string&)>& exists);
