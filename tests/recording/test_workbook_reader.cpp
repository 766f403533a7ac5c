// A sheet cut into segments that several parsers read side by side must give exactly what one
// parser reading it from start to end gives: the same rows in the same order, the same refusals
// and breaks after the same rows, whatever the sheet holds at a cut.
#include <gtest/gtest.h>
#include <string>

#include "base/numeric_locale.h"
#include "recording/recording_test_support.h"
#include "recording/result_reader.h"
#include "recording/save_excel.h"
#include "recording/workbook_reader.h"
#include "recording/zip_parts.h"

namespace {

// Names one sheet, "Data", and links it through rId1.
constexpr const char* kWorkbookXml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// Resolves rId1 to the worksheet part, the only sheet the reader can reach.
constexpr const char* kRelsXml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";
// Index 0 is "PASS". Index 1 is "FAIL" split into two runs, so the reader must join runs to
// produce one text.
constexpr const char* kStringsXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>PASS</t></si><si><r><t>FA</t></r><r><t>IL</t></r></si></sst>)";
// Cell format 1 refers to the custom number format 164. A cell with s="1" must therefore report
// format index 1 and the code "yyyy-mm-dd".
constexpr const char* kStylesXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy-mm-dd"/></numFmts><cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0"/></cellXfs></styleSheet>)";

// The sheet text varies from test to test; the other four parts are the same every time.
bool WriteWorkbook(const std::string& path, const std::string& sheet)
{
    const std::pair<const char*, std::string> parts[] = { { "xl/workbook.xml", kWorkbookXml },
        { "xl/_rels/workbook.xml.rels", kRelsXml }, { "xl/sharedStrings.xml", kStringsXml },
        { "xl/styles.xml", kStylesXml }, { "xl/worksheets/sheet1.xml", sheet } };
    return WriteZipParts(path, parts);
}

// One row of every kind of cell: a number, a dated number, an inline text, a shared text joined
// from runs, a truth value, and a text with markup characters in it.
std::string Row(int row, const std::string& prefix, bool numbered)
{
    // The prefix (for example "x:") is put before every element name so that prefixed sheets are
    // built by the same code.
    const std::string p = prefix;
    // When numbered, the row gets r="7" and each cell gets a reference such as r="B7"; otherwise
    // both are left out.
    const std::string r = numbered ? FormatC(" r=\"%d\"", row) : "";
    const auto at = [&](const char* column) { return numbered ? FormatC(" r=\"%s%d\"", column, row) : std::string(); };
    // Column B holds 46000 + row/7, so row 7 gives "46001.000000". D alternates between shared
    // strings 0 and 1 with row parity. E is "1" on every third row. F decodes to "a </row> & b".
    return "<" + p + "row" + r + "><" + p + "c" + at("A") + "><" + p + "v>" + std::to_string(row) + "</" + p + "v></"
        + p + "c><" + p + "c" + at("B") + " s=\"1\"><" + p + "v>" + FormatC("%.6f", 46000 + row / 7.0) + "</" + p
        + "v></" + p + "c><" + p + "c" + at("C") + " t=\"inlineStr\"><" + p + "is><" + p + "t>"
        + FormatC("%.5E", row * 1.5e-3) + "</" + p + "t></" + p + "is></" + p + "c><" + p + "c" + at("D") + " t=\"s\"><"
        + p + "v>" + std::to_string(row % 2) + "</" + p + "v></" + p + "c><" + p + "c" + at("E") + " t=\"b\"><" + p
        + "v>" + std::to_string(row % 3 == 0) + "</" + p + "v></" + p + "c><" + p + "c" + at("F") + " t=\"inlineStr\"><"
        + p + "is><" + p + "t>a &lt;/row&gt; &amp; b</" + p + "t></" + p + "is></" + p + "c></" + p + "row>";
}

// One variant of the sheet and whether reading it is expected to stop early.
struct SheetCase {
    const char* Name;
    int Rows;
    // Replaces the row of that number (0: none) with this text, or ends the sheet after it.
    int At = 0;
    std::string Insert {};
    // With EndsThere, SheetOf returns right after the inserted text, leaving sheetData and
    // worksheet unclosed.
    bool EndsThere = false;
    std::string Prefix {};
    // False leaves out the r attributes of rows and cells, so positions must be counted.
    bool Numbered = true;
    std::string Declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
    std::string After {}; // between </sheetData> and </worksheet>
    bool Breaks = false; // a refusal or a break ends the reading
};

// Builds the worksheet with a dimension element and then rows 1 to Rows. The row numbered At is
// swapped for Insert, and After goes between the closing tags.
std::string SheetOf(const SheetCase& c)
{
    const std::string p = c.Prefix;
    // "x:" declares "xmlns:x" for the prefix; an empty prefix declares the default namespace.
    const std::string space = p.empty() ? "xmlns" : "xmlns:" + p.substr(0, p.size() - 1);
    std::string xml = c.Declaration + "\n<" + p + "worksheet " + space
        + "=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><" + p + "dimension ref=\"A1\"/><" + p
        + "sheetData>";
    for (int row = 1; row <= c.Rows; ++row) {
        xml += row == c.At ? c.Insert : Row(row, p, c.Numbered);
        if (row == c.At && c.EndsThere)
            return xml;
    }
    // With Rows at 0 this yields an empty sheetData element.
    return xml + "</" + p + "sheetData>" + c.After + "</" + p + "worksheet>";
}

// Everything a read produced, kept so that split and whole readings can be compared field by
// field.
struct Reading {
    // The result of ReadRows: false when the reading refused the sheet, broke, or was stopped by
    // the handler.
    bool Read = false;
    std::string Problem;
    std::string Rows; // every row and cell as text, in order
    int Count = 0;
};

// With stopAfter at 0 the handler never stops the reading.
Reading ReadSheet(const std::string& path, unsigned workers, size_t segmentBytes, int stopAfter = 0)
{
    Reading reading;
    CWorkbookReader reader;
    // If Open fails, Read stays false and Problem stays empty.
    if (!reader.Open(path))
        return reading;
    // The worker count and segment size are set before ReadRows, which is where they take effect.
    reader.SetParallel(workers, segmentBytes);
    reading.Read = reader.ReadRows(0, [&](int row, std::span<const WorkbookCell> cells) {
        reading.Rows += FormatC("%d:", row);
        for (const WorkbookCell& cell : cells) {
            // %.17g prints the double with enough digits to tell any two values apart, so any
            // difference in parsed numbers shows up in the text.
            reading.Rows += FormatC("%d/%d/%.17g/%s/%s/%d|", cell.Column, static_cast<int>(cell.Type), cell.Number,
                cell.Text.c_str(), std::string(cell.FormatCode).c_str(), cell.FormatIndex);
        }
        reading.Rows += '\n';
        // Count is raised before the comparison, so it is at least 1 and never equals a stopAfter
        // of 0. With stopAfter 123, the 123rd row returns false.
        return ++reading.Count != stopAfter;
    });
    reading.Problem = reader.Problem();
    return reading;
}

} // namespace

TEST(WorkbookSheets, SegmentsReadSideBySideGiveWhatOneParserGives)
{
    const SheetCase cases[] = {
        { .Name = "plain", .Rows = 300 },
        { .Name = "rows and cells without numbers", .Rows = 300, .Numbered = false },
        { .Name = "prefixed names", .Rows = 300, .Prefix = "x:" },
        { .Name = "comment hiding a row end",
            .Rows = 300,
            .At = 120,
            .Insert
            = "<!-- </row>" + std::string(300, ' ') + "<row r=\"9999\"><c><v>7</v></c></row> --><row r=\"120\"/>" },
        { .Name = "section hiding a row end",
            .Rows = 300,
            .At = 150,
            .Insert = "<row r=\"150\"><c r=\"A150\" t=\"inlineStr\"><is><t><![CDATA[</row>" + std::string(300, ' ')
                + "<row r=\"9998\"><c><v>8</v></c></row>]]></t></is></c></row>" },
        { .Name = "formula",
            .Rows = 300,
            .At = 250,
            .Insert = "<row r=\"250\"><c r=\"A250\"><f>1+1</f><v>2</v></c></row>",
            .Breaks = true },
        { .Name = "broken element",
            .Rows = 300,
            .At = 220,
            .Insert = "<row r=\"220\"><c r=\"A220\"><v>1</x></c></row>",
            .Breaks = true },
        { .Name = "sheet cut short",
            .Rows = 300,
            .At = 210,
            .Insert = "<row r=\"210\"><c r=\"A210\"><v>5</v></c></row>",
            .EndsThere = true,
            .Breaks = true },
        { .Name = "merged cells after the rows",
            .Rows = 300,
            .Declaration = R"(<?xml version="1.0"?>)",
            .After = "<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>",
            .Breaks = true },
        { .Name = "declared encoding",
            .Rows = 300,
            .At = 200,
            .Insert = "<row r=\"200\"><c r=\"A200\" t=\"inlineStr\"><is><t>\xb5\xc5</t></is></c></row>",
            .Declaration = R"(<?xml version="1.0" encoding="ISO-8859-1"?>)" },
        { .Name = "a cell of an unknown kind",
            .Rows = 300,
            .At = 280,
            .Insert = "<row r=\"280\"><c r=\"A280\" t=\"e\"><v>#N/A</v></c></row>",
            .Breaks = true },
        { .Name = "rows inside a row",
            .Rows = 300,
            .At = 100,
            .Insert = "<row r=\"100\"><c r=\"A100\"><v>1</v></c><row><c r=\"B100\"><v>2</v></c></row>"
                + std::string(300, ' ') + "<c r=\"C100\"><v>3</v></c></row>" },
        { .Name = "no rows", .Rows = 0 },
    };
    CTempFolder folder;
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case reuses one path. WriteZipParts truncates the archive, so no part carries over
        // from the case before.
        const std::string path = folder.Path() + "/sheet.xlsx";
        ASSERT_TRUE(WriteWorkbook(path, SheetOf(c)));
        // A single parser with no extra workers and a 1 MiB segment serves as the reference
        // reading.
        const Reading alone = ReadSheet(path, 0, size_t { 1 } << 20);
        // Only the cases marked Breaks may end with ReadRows returning false.
        EXPECT_EQ(alone.Read, !c.Breaks);
        // When nothing breaks, or the break comes after the last row (At 0, as with merged cells),
        // row 300 must have been delivered. The last line is found by searching for the newline
        // before the final one.
        if ((!c.Breaks || c.At == 0) && c.Rows > 0) { // every row came before what ended the reading
            EXPECT_EQ(alone.Rows.substr(alone.Rows.rfind('\n', alone.Rows.size() - 2) + 1, 4), "300:");
        }
        if (std::string(c.Name) == "declared encoding") {
            // The inserted bytes, declared ISO-8859-1, must come out re-encoded as the UTF-8
            // sequences searched for here.
            EXPECT_NE(alone.Rows.find("\xc2\xb5\xc3\x85"), std::string::npos); // read as Latin-1
        }
        for (const auto& [workers, segment] :
            { std::pair { 2U, size_t { 97 } }, { 3U, size_t { 1500 } }, { 1U, size_t { 4000 } } }) {
            const Reading split = ReadSheet(path, workers, segment);
            EXPECT_EQ(split.Read, alone.Read) << workers << " " << segment;
            // Even the problem text must match, so a refusal found while splitting reports exactly
            // what the single parser reports.
            EXPECT_EQ(split.Problem, alone.Problem) << workers << " " << segment;
            EXPECT_EQ(split.Count, alone.Count) << workers << " " << segment;
            EXPECT_EQ(split.Rows, alone.Rows) << workers << " " << segment;
        }
    }
}

TEST(WorkbookSheets, AHandlerThatStopsGetsNoRowAfterIt)
{
    CTempFolder folder;
    const std::string path = folder.Path() + "/sheet.xlsx";
    // Builds the plain case with 500 numbered rows.
    ASSERT_TRUE(WriteWorkbook(path, SheetOf({ "plain", 500 })));
    for (const auto& [workers, segment] : { std::pair { 0U, size_t { 1 } << 20 }, { 2U, size_t { 200 } } }) {
        // The handler stops after row 123, both for the single parser and for two workers on
        // 200-byte segments.
        const Reading stopped = ReadSheet(path, workers, segment, 123);
        EXPECT_FALSE(stopped.Read);
        EXPECT_EQ(stopped.Count, 123);
        // The last row delivered is row 123, so no row parsed ahead of the stop reaches the
        // handler.
        EXPECT_EQ(stopped.Rows.substr(stopped.Rows.rfind('\n', stopped.Rows.size() - 2) + 1, 4), "123:");
    }
}

TEST(WorkbookStrings, SharedStringsBeyondTheLimitAreRefusedNotHeldInMemory)
{
    // A small sheet whose header and row hold no shared string, beside shared strings that
    // inflate past the limit; reading it must neither hold them nor take its rows for good.
    const std::string sheet = std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)")
        + R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        + R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Number</t></is></c><c r="B1" t="inlineStr"><is><t>MeasValue</t></is></c></row>)"
        + R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2" t="inlineStr"><is><t>1.0E+00</t></is></c></row>)"
        + "</sheetData></worksheet>";
    const std::string strings
        = std::string(R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)") + "<si><t>"
        + std::string(CWorkbookReader::kDefaultStringLimit + 4096, 'a') + "</t></si></sst>";
    CTempFolder folder;
    const std::string book = folder / "big.xlsx";
    const std::pair<const char*, std::string> parts[] = { { "xl/workbook.xml", kWorkbookXml },
        { "xl/_rels/workbook.xml.rels", kRelsXml }, { "xl/sharedStrings.xml", strings },
        { "xl/styles.xml", kStylesXml }, { "xl/worksheets/sheet1.xml", sheet } };
    ASSERT_TRUE(WriteZipParts(book, parts));
    // Kept so that the last check can prove the book was not changed.
    const std::string before = ReadAll(book);
    const std::string refusal = "shared strings of more than 64 MiB";

    // As summary and the results view read it.
    CResultReader results;
    // The handlers accept every run and row. The refusal alone makes the book read as not holding
    // results.
    EXPECT_EQ(results.Read(
                  book, [](size_t, const ResultRun&) { return true; }, [](size_t, const ResultRow&) { return true; }),
        ResultReadEnd::NotResults);
    EXPECT_NE(results.Problem().find(refusal), std::string::npos) << results.Problem();

    // As a capture appending to it: the rows go beside it, and it stays as it was.
    CSettingData config = ConfigWith(true, false, false, false, false, false);
    CRecordingPrompt prompt;
    {
        CSaveExcelNorm recorder(config, prompt, book);
        ASSERT_TRUE(recorder.Open("123456"));
        StepArrays steps;
        ASSERT_TRUE(recorder.Record(0, steps.Values, steps.Comps, steps.Judges, steps.Names, "", ""));
        ASSERT_TRUE(recorder.Finish());
        // The recorder cannot use the refused book, so it writes a new workbook named with "-2"
        // beside it.
        EXPECT_EQ(recorder.Excel().WorkbookPath(), folder / "big-2.xlsx");
    }
    // The capture shows the refusal exactly once.
    ASSERT_EQ(prompt.Texts.size(), 1U);
    EXPECT_NE(prompt.Texts[0].find(refusal), std::string::npos) << prompt.Texts[0];
    // The refused book stays byte for byte as it was.
    EXPECT_TRUE(ReadAll(book) == before);

    // A limit of its own for the reader alone.
    CWorkbookReader small;
    // A 1 MiB limit applies to this reader only, and the new workbook's few strings fit well
    // within it.
    small.SetStringLimit(1 << 20);
    ASSERT_TRUE(small.Open(folder / "big-2.xlsx"));
    EXPECT_TRUE(small.Problem().empty()) << small.Problem(); // its own strings are a few words
}
