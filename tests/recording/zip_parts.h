#pragma once

// Writes an archive of the given parts: a workbook of any content, for the sheet reader's tests.

#include <span>
#include <string>
#include <utility>
#include <zip.h>

inline bool WriteZipParts(const std::string& path, std::span<const std::pair<const char*, std::string>> parts)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        return false;
    bool ok = true;
    for (const auto& [name, text] : parts) {
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        ok = ok && source != nullptr && zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) >= 0;
    }
    return zip_close(archive) == 0 && ok;
}
