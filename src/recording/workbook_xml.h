#pragma once

// Inside the workbook reader only: expat's callbacks turned into calls on a handler object.

#include <expat.h>

namespace workbook_xml {

// Element names without their namespace prefix ("x:row" and "row" are the same element).
// Inline: it runs for every element of a sheet, and its names are a few characters long.
inline const char* LocalName(const char* name)
{
    const char* local = name;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == ':')
            local = c + 1;
    }
    return local;
}
const char* Attribute(const char** attributes, const char* wanted);
int IntAttribute(const char** attributes, const char* wanted, int fallback);

// The SAX handler of one part: element starts and ends and the text between them.
class CXmlHandler {
public:
    virtual ~CXmlHandler() = default;
    // `name` is the local name; `qualified` keeps its prefix.
    virtual void Start(const char* name, const char* qualified, const char** attributes) = 0;
    virtual void End(const char*) { }
    virtual void Text(const char*, int) { }
    // Set by a handler that has seen enough (or something it cannot take); parsing then stops.
    bool Stop = false;
};

// A parser that reports to `handler`; the caller frees it with XML_ParserFree.
XML_Parser NewParser(CXmlHandler& handler);
// Makes `parser` report to `handler` (again, after XML_ParserReset).
void Attach(XML_Parser parser, CXmlHandler& handler);

} // namespace workbook_xml
