/*
 * Builds and picks apart result file paths, splitting them at the last '/' and at the last '.'
 * after it. DefaultResultPath puts the time into a name, and FolderOfPath and ExtensionOfPath
 * recover the parts a name was made from. WithoutExtension drops the extension together with its
 * point, and WorkbookPathFor and TextPathFromField put a new extension on what is left.
 * PathForNewRun uses all of these to find a dated name that `exists` reports as free.
 */
#include "uilogic/result_path.h"

#include "base/numeric_locale.h"

std::string DefaultResultPath(const std::string& folder, const std::string& extension, const std::tm& now)
{
    return folder
        + FormatC("/%04d%02d%02d%02d%02d%02d.", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour,
            now.tm_min, now.tm_sec)
        + extension;
}

std::string FolderOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ExtensionOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A point before the last slash belongs to a folder name, so "a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

namespace {

std::string WithoutExtension(const std::string& path)
{
    const std::string extension = ExtensionOfPath(path);
    // A trailing point with an empty extension ("name.") is still cut off; only a path with
    // neither is returned whole.
    return extension.empty() && (path.empty() || path.back() != '.')
        ? path
        : path.substr(0, path.size() - extension.size() - 1);
}

} // namespace

std::string WorkbookPathFor(const std::string& path)
{
    return WithoutExtension(path) + ".xlsx";
}

std::string TextPathFromField(const std::string& field, const std::string& textPath)
{
    if (ExtensionOfPath(field) != "xlsx")
        return field;
    const std::string extension = ExtensionOfPath(textPath);
    // A text path with no extension or with "xlsx" falls back to "csv", so the text file never
    // takes the workbook's name.
    return WithoutExtension(field) + "." + (extension.empty() || extension == "xlsx" ? "csv" : extension);
}

std::string PathForNewRun(const std::string& path, const std::string& lastRunPath, const std::tm& now,
    const std::function<bool(const std::string&)>& exists)
{
    if (lastRunPath.empty() || path != lastRunPath)
        return path;
    const std::string extension = ExtensionOfPath(path);
    const std::string dated = DefaultResultPath(FolderOfPath(path), extension, now);
    std::string candidate = dated;
    constexpr int kMostTries = 1000;
    // A taken dated name "T.csv" becomes "T-2.csv", then "T-3.csv"; the loop stops after n = 1000
    // and returns the last candidate whether or not it is free.
    for (int n = 2; exists(candidate) && n <= kMostTries; ++n)
        candidate = WithoutExtension(dated) + FormatC("-%d.", n) + extension;
    return candidate;
}
