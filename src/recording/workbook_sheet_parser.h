#pragma once

// Inside the workbook reader only: the parser that collects a sheet's rows into batches, and
// where a sheet's stream may be cut between rows.

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "recording/workbook_reader.h"
#include "recording/workbook_xml.h"

namespace workbook_sheet {

constexpr int kUnnumbered = INT_MIN;

// The rows a parser took from a stretch of a sheet, in order, and what stopped it, if anything.
struct SheetBatch {
    struct Row {
        int Number; // kUnnumbered: the row follows the one before
        size_t Begin; // its cells in Cells
        size_t End;
    };
    std::vector<WorkbookCell> Cells;
    std::vector<Row> Rows;
    size_t OpenRowBegin = 0; // the cells of the row being read begin here
    std::string Problem; // the sheet holds what cannot be carried over; after the rows
    bool Broken = false; // the XML breaks after the rows

    void Clear()
    {
        Cells.clear();
        Rows.clear();
        OpenRowBegin = 0;
        Problem.clear();
        Broken = false;
    }
};

enum class CellKind { Number, SharedString, Text, Boolean, Other };

// One past the last end tag of a row ("</row>" or "</x:row>") in `xml`; 0 when it holds none.
size_t AfterLastRowEnd(std::string_view xml);
// Whether a cut segment holds markup other than elements and text: a comment, a CDATA section or
// a processing instruction could hide a row's end tag, or open before a cut and close after it.
bool HoldsOtherMarkup(std::string_view xml);

} // namespace workbook_sheet

// Collects the rows of a sheet into a batch. Outside the rows it keeps the names of the open
// elements, so that the parser of a later segment can be started inside the same elements.
class CSheetParser final : public workbook_xml::CXmlHandler {
public:
    using SheetBatch = workbook_sheet::SheetBatch;
    using CellKind = workbook_sheet::CellKind;
    static constexpr int kUnnumbered = workbook_sheet::kUnnumbered;

    CSheetParser(const CWorkbookReader& reader, SheetBatch& batch)
        : m_reader(reader)
        , m_batch(&batch)
    {
    }
    void Start(const char* name, const char* qualified, const char** attributes) override;
    void End(const char* name) override;
    void Text(const char* text, int length) override
    {
        // A text goes straight into its cell; anything else is read once the cell ends.
        if (m_inValue)
            (m_kind == CellKind::Text ? m_batch->Cells.back().Text : m_value).append(text, static_cast<size_t>(length));
    }
    // The open elements as start tags, such as "<worksheet><sheetData>".
    std::string OpenTags() const
    {
        std::string tags;
        for (const std::string& name : m_open)
            tags += "<" + name + ">";
        return tags;
    }
    size_t Depth() const { return m_open.size(); }
    // Between two rows, inside `depth` elements.
    bool BetweenRows(size_t depth) const { return m_rowDepth == 0 && m_open.size() == depth; }
    bool InRow() const { return m_rowDepth > 0; }

private:
    void StartCell(const char** attributes);
    void EndCell();
    void Refuse(const char* what)
    {
        m_batch->Problem = what;
        Stop = true;
    }
    void RefuseForeign(const char* name);

    const CWorkbookReader& m_reader;
    SheetBatch* m_batch;
    std::vector<std::string> m_open; // outside the rows
    CellKind m_kind = CellKind::Number;
    std::string m_value;
    int m_rowNumber = kUnnumbered;
    int m_nextColumn = 1;
    int m_rowDepth = 0; // a row inside a row is one more element of the outer row
    bool m_inCell = false; // its cell is the last of the batch
    bool m_inValue = false;
    bool m_hasValue = false;
};
