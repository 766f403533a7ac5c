/*
 * Reads an xlsx archive with libzip by streaming its XML parts through expat into small handler
 * structs, each collecting one kind of fact. Open reads the workbook structure and its
 * relationships first (both required), then the shared strings, styles and custom properties, and
 * finally scans the archive's entry names. After the structure, each step only records a problem
 * text, which later steps may set or overwrite, and Open still succeeds. Every handler has a Stop
 * flag that the dispatchers check, so a handler can end a part early without ReadPart treating the
 * part as broken.
 */
#include "recording/workbook_reader.h"

#include <algorithm>
#include <cstring>

#include <zip.h>

#include "base/numeric_locale.h"
#include "recording/workbook_xml.h"

namespace workbook_xml {

// Walks expat's attribute array of name/value pairs, which ends at a null name, and compares each
// name after LocalName, so a prefixed "r:id" matches a wanted "id".
const char* Attribute(const char** attributes, const char* wanted)
{
    for (size_t i = 0; attributes[i] != nullptr; i += 2) {
        if (std::strcmp(LocalName(attributes[i]), wanted) == 0)
            return attributes[i + 1];
    }
    return nullptr;
}

// The fallback comes back both when the attribute is absent and when no digits were parsed (used
// stays 0): numFmtId="164" gives 164, while a missing or non-numeric one gives the fallback.
int IntAttribute(const char** attributes, const char* wanted, int fallback)
{
    const char* text = Attribute(attributes, wanted);
    size_t used = 0;
    const long long value = text != nullptr ? StrToLongLongC(text, &used) : 0;
    return used == 0 ? fallback : static_cast<int>(value);
}

namespace {

    // Once a handler sets Stop, every later event is dropped here, even though expat keeps parsing
    // the buffer it was given until ReadPart breaks off.
    void XMLCALL OnStart(void* data, const char* name, const char** attributes)
    {
        auto* handler = static_cast<CXmlHandler*>(data);
        if (!handler->Stop)
            handler->Start(LocalName(name), name, attributes);
    }
    void XMLCALL OnEnd(void* data, const char* name)
    {
        auto* handler = static_cast<CXmlHandler*>(data);
        if (!handler->Stop)
            handler->End(LocalName(name));
    }
    void XMLCALL OnText(void* data, const char* text, int length)
    {
        auto* handler = static_cast<CXmlHandler*>(data);
        if (!handler->Stop)
            handler->Text(text, length);
    }

} // namespace

void Attach(XML_Parser parser, CXmlHandler& handler)
{
    XML_SetUserData(parser, &handler);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
}

XML_Parser NewParser(CXmlHandler& handler)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser != nullptr)
        Attach(parser, handler);
    return parser;
}

} // namespace workbook_xml

using namespace workbook_xml;

namespace {

// Where a relationship target lies inside the archive ("worksheets/sheet1.xml" → "xl/worksheets/sheet1.xml").
std::string PartOf(const std::string& target)
{
    // A leading '/' makes the target absolute in the archive ("/xl/worksheets/sheet1.xml" →
    // "xl/worksheets/sheet1.xml"); anything else is relative to "xl/".
    return target.rfind('/', 0) == 0 ? target.substr(1) : "xl/" + target;
}

} // namespace

namespace {

// Shared strings: the text of each <si>, its runs joined; phonetic hints are not part of the text.
// At most `budget` bytes are kept (each string's own size counted too): past it the part stops.
struct CStringsParser final : CXmlHandler {
    CStringsParser(std::vector<std::string>& strings, size_t budget)
        : Strings(strings)
        , Budget(budget)
    {
    }
    void Start(const char* name, const char*, const char**) override
    {
        if (std::strcmp(name, "si") == 0) {
            Strings.emplace_back();
            // Each <si> charges the size of a string object, so a flood of empty strings also
            // exhausts the budget.
            Spend(sizeof(std::string));
        } else if (std::strcmp(name, "rPh") == 0)
            InPhonetic = true;
        else if (std::strcmp(name, "t") == 0)
            InText = !InPhonetic && !Strings.empty();
    }
    void End(const char* name) override
    {
        if (std::strcmp(name, "t") == 0)
            InText = false;
        else if (std::strcmp(name, "rPh") == 0)
            InPhonetic = false;
    }
    void Text(const char* text, int length) override
    {
        // The first chunk that pushes Used past Budget is not appended; Spend has set Exceeded and
        // Stop, so the rest of the part is skipped.
        if (InText && Spend(static_cast<size_t>(length)))
            Strings.back().append(text, static_cast<size_t>(length));
    }
    bool Spend(size_t bytes)
    {
        Used += bytes;
        Exceeded = Exceeded || Used > Budget;
        Stop = Stop || Exceeded;
        return !Exceeded;
    }
    std::vector<std::string>& Strings;
    size_t Budget;
    size_t Used = 0;
    bool Exceeded = false;
    bool InText = false;
    bool InPhonetic = false;
};

// Number formats and the cell formats (cellXfs) that use them.
struct CStylesParser final : CXmlHandler {
    void Start(const char* name, const char*, const char** attributes) override
    {
        if (std::strcmp(name, "numFmt") == 0) {
            const char* code = Attribute(attributes, "formatCode");
            // Later numFmt entries with the same id replace earlier ones; a missing id is stored
            // under 0.
            Codes[IntAttribute(attributes, "numFmtId", 0)] = code != nullptr ? code : "";
        } else if (std::strcmp(name, "cellXfs") == 0) {
            InCellFormats = true;
        } else if (InCellFormats && std::strcmp(name, "xf") == 0) {
            // Only xf elements inside cellXfs count, so cellStyleXfs entries are skipped; an
            // entry's position is its style index, and Plain means font, fill and border ids are
            // all 0.
            Styles.push_back({ IntAttribute(attributes, "numFmtId", 0),
                IntAttribute(attributes, "fontId", 0) == 0 && IntAttribute(attributes, "fillId", 0) == 0
                    && IntAttribute(attributes, "borderId", 0) == 0 });
        }
    }
    void End(const char* name) override
    {
        if (std::strcmp(name, "cellXfs") == 0)
            InCellFormats = false;
    }
    std::map<int, std::string> Codes;
    struct Entry {
        int NumberFormat;
        bool Plain;
    };
    std::vector<Entry> Styles;
    bool InCellFormats = false;
};

// The sheets of workbook.xml with their relationship ids, and the relationships' targets.
struct CStructureParser final : CXmlHandler {
    void Start(const char* name, const char*, const char** attributes) override
    {
        // Both workbook.xml and its relationships part run through this one handler: sheets come
        // from the first, Relationship elements from the second.
        const char* id = Attribute(attributes, "id");
        if (std::strcmp(name, "sheet") == 0) {
            const char* sheetName = Attribute(attributes, "name");
            Sheets.push_back({ sheetName != nullptr ? sheetName : "", id != nullptr ? id : "" });
        } else if (std::strcmp(name, "definedName") == 0) {
            DefinedNames = true;
        } else if (std::strcmp(name, "Relationship") == 0) {
            const char* target = Attribute(attributes, "Target");
            const char* type = Attribute(attributes, "Type");
            const char* relation = Attribute(attributes, "Id");
            // A relationship missing any of the three attributes is left out, so a sheet pointing
            // at it later fails ReadStructure.
            if (target != nullptr && type != nullptr && relation != nullptr)
                Targets[relation] = { target, type };
        }
    }
    std::vector<std::pair<std::string, std::string>> Sheets; // name, relationship id
    std::map<std::string, std::pair<std::string, std::string>> Targets; // id → target, type
    bool DefinedNames = false;
};

// The custom document properties, by name (their values are texts).
struct CPropertiesParser final : CXmlHandler {
    void Start(const char* name, const char*, const char** attributes) override
    {
        if (std::strcmp(name, "property") == 0) {
            const char* property = Attribute(attributes, "name");
            Name = property != nullptr ? property : "";
            Value.clear();
        }
    }
    void End(const char* name) override
    {
        // Value gathers all text inside the property, including that of its typed child element; a
        // property without a name is dropped, and a repeated name keeps the last value.
        if (std::strcmp(name, "property") == 0 && !Name.empty())
            Properties[Name] = Value;
        if (std::strcmp(name, "property") == 0)
            Name.clear();
    }
    void Text(const char* text, int length) override
    {
        if (!Name.empty())
            Value.append(text, static_cast<size_t>(length));
    }
    std::string Name;
    std::string Value;
    std::map<std::string, std::string> Properties;
};

} // namespace

CWorkbookReader::~CWorkbookReader()
{
    if (m_archive != nullptr)
        zip_discard(m_archive);
}

bool CWorkbookReader::ReadPart(const std::string& part, CXmlHandler& handler, bool required)
{
    zip_file_t* file = zip_fopen(m_archive, part.c_str(), 0);
    // A part that is not in the archive is fine unless it is required.
    if (file == nullptr)
        return !required;
    XML_Parser parser = NewParser(handler);
    char buffer[64 * 1024];
    bool ok = parser != nullptr;
    while (ok) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        // A read of 0 bytes tells expat the input is final; a failed read or parse error ends the
        // loop.
        if (n < 0
            || XML_Parse(parser, buffer, static_cast<int>(std::max<zip_int64_t>(n, 0)), n == 0) != XML_STATUS_OK) {
            ok = handler.Stop; // a handler that stopped early is not a broken part
            break;
        }
        if (n == 0 || handler.Stop)
            break;
    }
    if (parser != nullptr)
        XML_ParserFree(parser);
    zip_fclose(file);
    return ok;
}

bool CWorkbookReader::Open(const std::string& path)
{
    int error = 0;
    m_archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    // A missing or unparsable structure is the only failure Open reports; the opener takes it to
    // mean the file is no workbook.
    if (m_archive == nullptr || !ReadStructure())
        return false;
    ReadStrings();
    ReadStyles();
    ReadProperties();
    CheckEntries();
    // A workbook with several sheets is carried over only when it carries the owner mark that
    // CreateWorkbook writes into every workbook it starts.
    if (m_problem.empty() && m_sheets.size() > 1 && Property(kOwnerProperty) != kOwnerValue)
        m_problem = "more than one sheet";
    return true;
}

bool CWorkbookReader::ReadStructure()
{
    CStructureParser structure;
    if (!ReadPart("xl/workbook.xml", structure, true) || !ReadPart("xl/_rels/workbook.xml.rels", structure, true))
        return false;
    for (const auto& [name, id] : structure.Sheets) {
        const auto target = structure.Targets.find(id);
        // A sheet whose relationship id has no target fails the whole structure read.
        if (target == structure.Targets.end())
            return false;
        const std::string& type = target->second.second;
        // The relationship type must end in "/worksheet" (10 characters); a chartsheet still gets
        // listed but sets a problem.
        if (type.size() < 10 || type.compare(type.size() - 10, 10, "/worksheet") != 0)
            m_problem = "a sheet that is no worksheet";
        m_sheets.push_back({ name, PartOf(target->second.first) });
    }
    if (structure.DefinedNames)
        m_problem = "defined names";
    // A workbook without sheets is treated as unreadable.
    return !m_sheets.empty();
}

void CWorkbookReader::ReadStrings()
{
    CStringsParser strings(m_strings, m_stringLimit);
    if (!ReadPart("xl/sharedStrings.xml", strings, false))
        m_problem = "unreadable strings";
    if (strings.Exceeded) {
        // Swapping with an empty vector releases the memory of the strings kept so far; the
        // message gives the limit in MiB (bytes shifted right by 20).
        std::vector<std::string>().swap(m_strings);
        m_stringsRefused = true;
        m_problem
            = FormatC("shared strings of more than %llu MiB", static_cast<unsigned long long>(m_stringLimit >> 20));
    }
}

void CWorkbookReader::ReadStyles()
{
    CStylesParser styles;
    if (!ReadPart("xl/styles.xml", styles, false))
        m_problem = "unreadable styles";
    m_formatCodes = std::move(styles.Codes);
    for (const auto& entry : styles.Styles) {
        const auto code = m_formatCodes.find(entry.NumberFormat);
        // The views point into strings held in m_formatCodes' map nodes, which do not move, so
        // they stay valid while the map is left unchanged; ids without a numFmt (built-in formats)
        // get an empty code.
        m_styles.push_back({ entry.NumberFormat, entry.Plain,
            code != m_formatCodes.end() ? std::string_view(code->second) : std::string_view() });
    }
}

void CWorkbookReader::ReadProperties()
{
    CPropertiesParser properties;
    // A missing or unreadable properties part leaves no properties and sets no problem; Property
    // then returns empty, so a multi-sheet workbook without the owner mark is refused.
    if (ReadPart("docProps/custom.xml", properties, false))
        m_properties = std::move(properties.Properties);
}

std::string CWorkbookReader::Property(const std::string& name) const
{
    const auto found = m_properties.find(name);
    return found != m_properties.end() ? found->second : std::string();
}

// Parts that hold what a carried-over workbook would lose.
void CWorkbookReader::CheckEntries()
{
    // Matched as name prefixes: "xl/comments" also covers "xl/comments1.xml", and "xl/pivot"
    // covers both pivot tables and pivot caches.
    static const char* const kForeignParts[]
        = { "xl/charts/", "xl/chartsheets/", "xl/drawings/", "xl/media/", "xl/comments", "xl/threadedComments/",
              "xl/pivot", "xl/tables/", "xl/externalLinks/", "xl/vbaProject", "xl/embeddings/", "xl/calcChain.xml" };
    const zip_int64_t entries = zip_get_num_entries(m_archive, 0);
    // The scan ends at the first problem, whether found here or earlier.
    for (zip_int64_t i = 0; i < entries && m_problem.empty(); ++i) {
        const char* name = zip_get_name(m_archive, static_cast<zip_uint64_t>(i), 0);
        for (const char* foreign : kForeignParts) {
            if (name != nullptr && std::strncmp(name, foreign, std::strlen(foreign)) == 0)
                m_problem = std::string("the part ") + name;
        }
    }
}
