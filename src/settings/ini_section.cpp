#include "settings/ini_section.h"

#include <algorithm>

#include <SimpleIni.h>

#include "base/text_file.h"

bool WriteIniSection(const std::string& path, const std::string& section, const IniKeys& keys)
{
    CSimpleIniA ini;
    ini.SetUnicode();
    ini.SetSpaces(false);
    for (const auto& [key, value] : keys) {
        if (ini.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0)
            return false;
    }
    std::string text;
    if (ini.Save(text) < 0)
        return false;
    // ReplaceTextFile ends every line with CR LF, as the configuration file is written on every
    // platform; the CR SimpleIni adds on Windows would be doubled.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return ReplaceTextFile(path, text);
}

std::map<std::string, std::string> ReadIniSection(const std::string& path, const std::string& section)
{
    std::map<std::string, std::string> keys;
    CSimpleIniA ini;
    ini.SetUnicode();
    if (ini.LoadFile(path.c_str()) < 0)
        return keys;
    CSimpleIniA::TNamesDepend names;
    ini.GetAllKeys(section.c_str(), names);
    for (const auto& name : names)
        keys[name.pItem] = ini.GetValue(section.c_str(), name.pItem, "");
    return keys;
}
