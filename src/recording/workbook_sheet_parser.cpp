// The parser that collects a sheet's rows: cells with their kinds, texts and number formats, and
// refusals of what a carried-over workbook would lose.
#include "recording/workbook_sheet_parser.h"

#include <cstring>

#include "base/numeric_locale.h"

using namespace workbook_sheet;
using namespace workbook_xml;

namespace {

// Maps a cell's "t" attribute to how its value is read. One-letter kinds are told apart by the
// first character and a terminator check, without a full string compare. For example "s" gives
// SharedString, "str" gives Text and "e" gives Other, which EndCell refuses.
CellKind KindOf(const char* type)
{
    switch (type[0]) {
    case 'n':
        return type[1] == '\0' ? CellKind::Number : CellKind::Other;
    case 's':
        return type[1] == '\0'              ? CellKind::SharedString
            : std::strcmp(type, "str") == 0 ? CellKind::Text
                                            : CellKind::Other;
    case 'i':
        return std::strcmp(type, "inlineStr") == 0 ? CellKind::Text : CellKind::Other;
    case 'b':
        return type[1] == '\0' ? CellKind::Boolean : CellKind::Other;
    default:
        return CellKind::Other;
    }
}

// A style index; the digits alone, as a cell's "s" attribute holds it.
long long StyleOf(const char* text)
{
    // Reads digits only, so "12" gives 12 while "12x" or "-1" gives -1. Adding stops once the
    // value reaches INT_MAX, which keeps the product inside long long. Any digit left over then
    // makes the result -1.
    long long style = 0;
    for (; *text >= '0' && *text <= '9' && style < INT_MAX; ++text)
        style = style * 10 + (*text - '0');
    return *text == '\0' ? style : -1;
}

// The column of a cell reference such as "AB12" (1-based); 0 when there is none.
int ColumnOf(const char* reference)
{
    // Letters are read as base 26 with A = 1: "AB12" gives 1 * 26 + 2 = 28. A reference without
    // leading capitals, such as "12", gives 0.
    int column = 0;
    for (; *reference >= 'A' && *reference <= 'Z'; ++reference)
        column = column * 26 + (*reference - 'A' + 1);
    return column;
}

bool Is(const char* name, char c)
{
    return name[0] == c && name[1] == '\0';
}

} // namespace

// Searches backwards for "row>" that closes an end tag, either "</row>" or "</prefix:row>". It
// returns the offset just past its '>', or 0 when there is none, which Next treats as no cut. An
// opening "<row>" fails because the character before the name is '<', not '/'.
size_t workbook_sheet::AfterLastRowEnd(std::string_view xml)
{
    const auto nameChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == '.';
    };
    for (size_t at = xml.rfind("row>"); at != std::string_view::npos && at >= 2; at = xml.rfind("row>", at - 1)) {
        size_t name = at;
        if (xml[at - 1] == ':') {
            name = at - 1;
            while (name > 0 && nameChar(xml[name - 1]))
                --name;
        }
        // With a prefix, name + 1 < at requires at least one name character before the ':'. For
        // "</x:row>", name lands on 'x', one before the ':'.
        if (name >= 2 && xml[name - 1] == '/' && xml[name - 2] == '<' && (name == at || name + 1 < at))
            return at + 4;
    }
    return 0;
}

// Finds "<!" or "<?" (comments, sections, declarations, instructions), which a cut could split or
// misread. The search starts at 1 so that at - 1 is always a valid index.
bool workbook_sheet::HoldsOtherMarkup(std::string_view xml)
{
    for (const char mark : { '!', '?' }) {
        for (size_t at = xml.find(mark, 1); at != std::string_view::npos; at = xml.find(mark, at + 1)) {
            if (xml[at - 1] == '<')
                return true;
        }
    }
    return false;
}

// Only the outermost row starts a row; nested ones just raise m_rowDepth. Outside rows, each
// element's qualified name is pushed on m_open, which End pops again.
void CSheetParser::Start(const char* name, const char* qualified, const char** attributes)
{
    if (name[0] == 'r' && std::strcmp(name, "row") == 0) {
        if (m_rowDepth++ > 0)
            return;
        // A row without "r" is numbered by Deliver as the one after the previous row.
        m_rowNumber = IntAttribute(attributes, "r", kUnnumbered);
        m_batch->OpenRowBegin = m_batch->Cells.size();
        m_nextColumn = 1;
    } else if (m_rowDepth == 0) {
        m_open.emplace_back(qualified);
        RefuseForeign(name);
    } else if (Is(name, 'c')) {
        StartCell(attributes);
    } else if (Is(name, 'v') || Is(name, 't')) {
        // A "v" or "t" outside a cell collects nothing and marks no value.
        m_inValue = m_inCell;
        m_hasValue = m_hasValue || m_inCell;
    } else if (Is(name, 'f')) {
        Refuse("formulas");
    } else if (name[0] != 'i' || name[1] != 's' || name[2] != '\0') {
        RefuseForeign(name);
    }
}

void CSheetParser::RefuseForeign(const char* name)
{
    static const char* const kForeign[] = { "mergeCell", "hyperlink", "conditionalFormatting", "dataValidation",
        "drawing", "legacyDrawing", "tablePart", "picture", "oleObject" };
    for (const char* foreign : kForeign) {
        if (std::strcmp(name, foreign) == 0) {
            m_batch->Problem = std::string("sheet element ") + foreign;
            Stop = true;
        }
    }
}

void CSheetParser::StartCell(const char** attributes)
{
    WorkbookCell& cell = m_batch->Cells.emplace_back();
    m_inCell = true;
    m_inValue = false;
    m_kind = CellKind::Number;
    int column = 0;
    long long style = 0;
    // Expat hands attributes as null-terminated name/value pairs.
    for (size_t i = 0; attributes[i] != nullptr; i += 2) {
        // A cell's attributes carry no prefix; the name's second character says so without a search.
        const char* attribute
            = attributes[i][0] != '\0' && attributes[i][1] == '\0' ? attributes[i] : LocalName(attributes[i]);
        if (Is(attribute, 'r'))
            column = ColumnOf(attributes[i + 1]);
        else if (Is(attribute, 't'))
            m_kind = KindOf(attributes[i + 1]);
        else if (Is(attribute, 's'))
            style = StyleOf(attributes[i + 1]);
    }
    // A cell without a reference takes the column after the previous cell in its row. After "B3"
    // an unreferenced cell gets column 3.
    cell.Column = column > 0 ? column : m_nextColumn;
    m_nextColumn = cell.Column + 1;
    // An out-of-range index, including StyleOf's -1, leaves the cell General with no custom code.
    if (style >= 0 && static_cast<size_t>(style) < m_reader.m_styles.size()) {
        const CWorkbookReader::Style& format = m_reader.m_styles[static_cast<size_t>(style)];
        if (!format.Plain)
            return Refuse("styled cells");
        cell.FormatIndex = format.NumberFormat;
        cell.FormatCode = format.Code;
    }
    m_value.clear();
    m_hasValue = false;
}

void CSheetParser::End(const char* name)
{
    if (m_rowDepth == 0) {
        if (!m_open.empty())
            m_open.pop_back();
    } else if (Is(name, 'v') || Is(name, 't')) {
        m_inValue = false;
    } else if (Is(name, 'c') && m_inCell) {
        EndCell();
    } else if (name[0] == 'r' && std::strcmp(name, "row") == 0 && --m_rowDepth == 0) {
        m_inCell = m_inValue = false; // a cell left open ends with its row
        m_batch->Rows.push_back({ m_rowNumber, m_batch->OpenRowBegin, m_batch->Cells.size() });
    }
}

void CSheetParser::EndCell()
{
    m_inCell = false;
    WorkbookCell& cell = m_batch->Cells.back();
    // A cell without a value is dropped, so the rows' cell ranges stay contiguous. A row left
    // empty then has End == Begin, and Deliver skips it.
    if (!m_hasValue) {
        m_batch->Cells.pop_back();
        return;
    }
    switch (m_kind) {
    case CellKind::SharedString: {
        // An index past the strings, including a negative one that wraps to a huge size_t, leaves
        // the text empty.
        const auto index = static_cast<size_t>(StrToLongLongC(m_value));
        if (index < m_reader.m_strings.size())
            cell.Text = m_reader.m_strings[index];
        return;
    }
    case CellKind::Text:
        return;
    case CellKind::Boolean:
        cell.Type = WorkbookCell::Kind::Boolean;
        // Only "1" is true; any other value, "true" included, reads as 0.
        cell.Number = m_value == "1" ? 1 : 0;
        return;
    case CellKind::Number:
        // The Type stays Text unless the number parses. An unparsable number falls through and is
        // refused like an unknown kind.
        if (ParseDoubleC(m_value, cell.Number)) {
            cell.Type = WorkbookCell::Kind::Number;
            return;
        }
        [[fallthrough]];
    case CellKind::Other:
        return Refuse("cells of a kind that cannot be carried over");
    }
}
