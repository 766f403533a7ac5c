// libFuzzer target: any bytes inside a sheet's rows must read the same cut into small segments
// read side by side as read by one parser from start to end (the same rows, the same refusal or
// break after the same rows), and never crash either way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <unistd.h>

#include "base/numeric_locale.h"
#include "recording/workbook_reader.h"
#include "recording/zip_parts.h"

namespace {

constexpr const char* kWorkbookXml = R"(<workbook><sheets><sheet name="Data" r:id="rId1"/></sheets></workbook>)";
constexpr const char* kRelsXml
    = R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";
constexpr const char* kStylesXml
    = R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="hh:mm:ss"/></numFmts><cellXfs><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs></styleSheet>)";
constexpr const char* kStringsXml = R"(<sst><si><t>PASS</t></si><si><t>FAIL</t></si></sst>)";

// The one scratch workbook of this fuzzing process, removed when it exits.
struct CScratchFile {
    std::string Path
        = (std::filesystem::temp_directory_path() / ("vx-fuzz-" + std::to_string(::getpid()) + ".xlsx")).string();
    ~CScratchFile() { std::remove(Path.c_str()); }
};

bool WriteWorkbook(const std::string& path, const std::string& sheet)
{
    const std::pair<const char*, std::string> parts[] = { { "xl/workbook.xml", kWorkbookXml },
        { "xl/_rels/workbook.xml.rels", kRelsXml }, { "xl/styles.xml", kStylesXml },
        { "xl/sharedStrings.xml", kStringsXml }, { "xl/worksheets/sheet1.xml", sheet } };
    return WriteZipParts(path, parts);
}

std::string Read(const std::string& path, unsigned workers, size_t segmentBytes)
{
    CWorkbookReader reader;
    if (!reader.Open(path))
        return "not opened";
    reader.SetParallel(workers, segmentBytes);
    std::string rows;
    const bool read = reader.ReadRows(0, [&](int row, std::span<const WorkbookCell> cells) {
        rows += FormatC("%d:", row);
        for (const WorkbookCell& cell : cells) {
            rows += FormatC("%d/%d/%.17g/%s/%s|", cell.Column, static_cast<int>(cell.Type), cell.Number,
                cell.Text.c_str(), std::string(cell.FormatCode).c_str());
        }
        rows += '\n';
        return rows.size() < 1000000;
    });
    return rows + (read ? "read" : "not read: " + reader.Problem());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CScratchFile scratch;
    const std::string sheet = R"(<?xml version="1.0" encoding="UTF-8"?><worksheet><sheetData>)"
        + std::string(reinterpret_cast<const char*>(data), size) + "</sheetData></worksheet>";
    if (!WriteWorkbook(scratch.Path, sheet))
        return 0;
    const std::string alone = Read(scratch.Path, 0, size_t { 1 } << 20);
    for (const size_t segment : { 16, 61 }) {
        if (Read(scratch.Path, 2, segment) != alone) {
            std::fprintf(stderr, "segments of %zu bytes read otherwise than one parser:\n%s\n", segment, alone.c_str());
            std::abort();
        }
    }
    return 0;
}
