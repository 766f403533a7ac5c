#include "settings/setting_data.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <SimpleIni.h>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "base/text_file.h"

namespace {

// Like the profile functions: leading digits count, anything unreadable is 0. A value that is not
// wholly a number is noted (with the value taken) for the operator.
int32_t ReadInt(const CSimpleIniA& ini, const char* section, const char* key, int32_t fallback,
    std::map<std::string, std::string>& warnings)
{
    const char* text = ini.GetValue(section, key, nullptr);
    if (text == nullptr)
        return fallback;
    size_t used = 0;
    const int64_t value = StrToLongLongC(text, &used);
    const auto result = used == 0 ? 0 : static_cast<int32_t>(value);
    if (used == 0 || used != std::strlen(text))
        warnings[key] = FormatC(kConfigValueNotANumber, key, text, static_cast<int>(result));
    return result;
}

// A value outside its list of choices falls back to the default, with a note for the operator.
int32_t Chosen(
    int32_t value, int32_t choices, int32_t fallback, const char* key, std::map<std::string, std::string>& warnings)
{
    if (value >= 0 && value < choices)
        return value;
    warnings[key] = FormatC(kConfigValueNotAChoice, key, FormatC("%d", static_cast<int>(value)).c_str(),
        FormatC("%d", static_cast<int>(fallback)).c_str());
    return fallback;
}

std::string ReadText(const CSimpleIniA& ini, const char* section, const char* key, const std::string& fallback)
{
    const char* text = ini.GetValue(section, key, nullptr);
    return text == nullptr ? fallback : std::string(text);
}

// A number of the "C" convention from `low` to `high`; anything else is noted and `fallback` is used.
double ReadRangedReal(const CSimpleIniA& ini, const char* section, const char* key, double low, double high,
    double fallback, std::map<std::string, std::string>& warnings)
{
    const char* text = ini.GetValue(section, key, nullptr);
    double value = 0.0;
    if (text == nullptr)
        return fallback;
    if (ParseDoubleC(text, value) && value >= low && value <= high)
        return value;
    warnings[key] = FormatC(kConfigValueNotAChoice, key, text, FormatC("%g", fallback).c_str());
    return fallback;
}

// A whole number from `low` to `high`; anything else is noted and `fallback` is used.
int32_t ReadRangedInt(const CSimpleIniA& ini, const char* section, const char* key, int32_t low, int32_t high,
    int32_t fallback, std::map<std::string, std::string>& warnings)
{
    const char* text = ini.GetValue(section, key, nullptr);
    if (text == nullptr)
        return fallback;
    size_t used = 0;
    const int64_t value = StrToLongLongC(text, &used);
    if (used != 0 && used == std::strlen(text) && value >= low && value <= high)
        return static_cast<int32_t>(value);
    warnings[key] = FormatC(kConfigValueNotAChoice, key, text, std::to_string(fallback).c_str());
    return fallback;
}

// [ALARM]: MarginPercent is a share of the span, 0 (off) up to half of it, where every reading
// inside the limits would be marginal; each alarm kind is off at 0.
void ReadAlarmKeys(const CSimpleIniA& ini, CSettingData& data, std::map<std::string, std::string>& warnings)
{
    data.MarginPercent
        = ReadRangedReal(ini, "ALARM", "MarginPercent", 0.0, kMaxMarginPercent, kDefaultMarginPercent, warnings);
    AlarmSettings& alarms = data.Alarms;
    const AlarmSettings defaults;
    alarms.ConsecutiveFail
        = ReadRangedInt(ini, "ALARM", "ConsecutiveFail", 0, kMaxAlarmCount, defaults.ConsecutiveFail, warnings);
    alarms.YieldScans = ReadRangedInt(ini, "ALARM", "YieldScans", 0, kMaxAlarmCount, defaults.YieldScans, warnings);
    alarms.YieldPercent = ReadRangedReal(ini, "ALARM", "YieldPercent", 0.0, 100.0, defaults.YieldPercent, warnings);
    alarms.RunRules = ReadRangedInt(ini, "ALARM", "RunRules", 0, 1, defaults.RunRules, warnings);
    alarms.CpkBelow = ReadRangedReal(ini, "ALARM", "CpkBelow", 0.0, kMaxCpkBelow, defaults.CpkBelow, warnings);
    alarms.CpkAfter = ReadRangedInt(ini, "ALARM", "CpkAfter", 2, kMaxAlarmCount, defaults.CpkAfter, warnings);
    alarms.StopOnAlarm = ReadRangedInt(ini, "ALARM", "StopOnAlarm", 0, 1, defaults.StopOnAlarm, warnings);
}

int32_t Flag(int32_t value)
{
    return value != 0 ? 1 : 0;
}

void SetInt(CSimpleIniA& ini, const char* section, const char* key, int64_t value)
{
    ini.SetValue(section, key, FormatC("%lld", static_cast<long long>(value)).c_str());
}

// The number of the first line that is not blank, a comment, a "[SECTION]" or a "KEY=VALUE" under
// a section; 0 when every line is one of them.
int FirstLineOutsideIniLayout(const std::string& text)
{
    bool inSection = false;
    int number = 0;
    size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++number;
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == ';' || line[first] == '#')
            continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            inSection = true;
            continue;
        }
        const size_t equals = line.find('=');
        if (!inSection || equals == std::string::npos || equals == 0)
            return number;
    }
    return 0;
}

} // namespace

CSettingData::CSettingData()
    : CSettingData(DecideDataFolder(ExecutablePath()))
{
}

CSettingData::CSettingData(std::string dataFolder)
    : FileDir(dataFolder)
    , DataFolder(std::move(dataFolder))
{
}

std::string CSettingData::DecideDataFolder(const std::string& executablePath)
{
    const size_t slash = executablePath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : executablePath.substr(0, slash);
    const std::string installed = InstalledDataFolder(folder);
    return installed.empty() ? folder : installed;
}

bool CSettingData::CheckFile(const std::string& path, std::string& problem)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        problem = path + ": " + FileErrorText(ENOENT);
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        problem = path + ": " + FileErrorText(EISDIR);
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        problem = path + ": " + FileErrorText(errno != 0 ? errno : EACCES);
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CSimpleIniA ini;
    ini.SetUnicode();
    // A configuration is text: NUL bytes or a failed parse mean some other kind of file.
    if (text.find('\0') != std::string::npos || ini.LoadData(text) < 0) {
        problem = path + ": not a configuration file (Vx6207App.ini layout)";
        return false;
    }
    // The parser takes nearly anything; a settings file, a CSV or a stray line would silently
    // give the defaults. Every line must be a section, a key in a section, or a comment.
    const int stray = FirstLineOutsideIniLayout(text);
    if (stray != 0) {
        problem = path
            + FormatC(": not a configuration file (Vx6207App.ini layout): line %d is neither [SECTION] "
                      "nor KEY=VALUE",
                stray);
        return false;
    }
    return true;
}

void CSettingData::Load()
{
    CSimpleIniA ini;
    ini.SetUnicode();
    (void)ini.LoadFile(IniPath().c_str()); // a missing or unreadable file gives the defaults
    LoadWarnings.clear();
    ModelCode = ReadInt(ini, "MODEL", "ModelCode", 0, LoadWarnings);
    ComNo = ReadText(ini, "COMM", "ComNo", "COM1");
    BaudRate = ReadInt(ini, "COMM", "BaudRate", 9600, LoadWarnings);
    IFSelect = ReadInt(ini, "COMM", "IFSelect", 0, LoadWarnings);
    LanIPAddr
        = static_cast<uint32_t>(ReadInt(ini, "COMM", "LanIPAddr", static_cast<int32_t>(3232235521U), LoadWarnings));
    for (int i = 0; i < 4; ++i)
        LanIPOctets[static_cast<size_t>(i)] = static_cast<int32_t>((LanIPAddr >> (24 - 8 * i)) & 0xFFU);
    LanPort = ReadInt(ini, "COMM", "LanPort", 23, LoadWarnings);
    SaveDataIndex = Flag(ReadInt(ini, "SAVE", "SaveDataIndex", 1, LoadWarnings));
    SaveDate = Flag(ReadInt(ini, "SAVE", "SaveDate", 1, LoadWarnings));
    SaveTime = Flag(ReadInt(ini, "SAVE", "SaveTime", 1, LoadWarnings));
    SaveTimeMs = Flag(ReadInt(ini, "SAVE", "SaveTimeMs", 0, LoadWarnings));
    SaveJudge = Flag(ReadInt(ini, "SAVE", "SaveJudge", 1, LoadWarnings));
    SaveMuxJudge = Flag(ReadInt(ini, "SAVE", "SaveMuxJudge", 0, LoadWarnings));
    SaveTemp = Flag(ReadInt(ini, "SAVE", "SaveTemp", 0, LoadWarnings));
    NewFilePerRun = Flag(ReadInt(ini, "SAVE", "NewFilePerRun", 0, LoadWarnings));
    SaveSetup = Flag(ReadInt(ini, "SAVE", "SaveSetup", 1, LoadWarnings));
    FilterEnable = Flag(ReadInt(ini, "FILTER", "FilterEnable", 0, LoadWarnings));
    FilterTime = ReadInt(ini, "FILTER", "FilterTime", 100, LoadWarnings);
    CsvEnable = ReadInt(ini, "FILE_TYPE", "CsvEnable", 0, LoadWarnings);
    FileDir = ReadText(ini, "FILE_TYPE", "FileDir", DataFolder);
    FileExtension = ReadText(ini, "FILE_TYPE", "FileExtension", "csv");
    if (FileExtension != "csv" && FileExtension != "txt" && FileExtension != "dat") {
        LoadWarnings["FileExtension"] = FormatC(kConfigValueNotAChoice, "FileExtension", FileExtension.c_str(), "csv");
        FileExtension = "csv";
    }
    Decimal = Chosen(ReadInt(ini, "FILE_TYPE", "Decimal", 0, LoadWarnings), 2, 0, "Decimal", LoadWarnings);
    Separator = Chosen(ReadInt(ini, "FILE_TYPE", "Separator", 0, LoadWarnings), 4, 0, "Separator", LoadWarnings);
    LogType = ReadInt(ini, "LOG_TYPE", "LogType", 0, LoadWarnings);
    LogInterval = ReadInt(ini, "LOG_TYPE", "LogInterval", 0, LoadWarnings);
    LogLimit = ReadInt(ini, "LOG_TYPE", "LogLimit", 1, LoadWarnings);
    GetCompRes = Flag(ReadInt(ini, "LOG_TYPE", "GetCompRes", 0, LoadWarnings));
    LiveView = Flag(ReadInt(ini, "VIEW", "LiveView", 1, LoadWarnings));
    TrendPoints = ReadInt(ini, "VIEW", "TrendPoints", kDefaultTrendPoints, LoadWarnings);
    if (TrendPoints < kMinTrendPoints || TrendPoints > kMaxTrendPoints) {
        LoadWarnings["TrendPoints"] = FormatC(kConfigValueNotAChoice, "TrendPoints",
            std::to_string(TrendPoints).c_str(), std::to_string(kDefaultTrendPoints).c_str());
        TrendPoints = kDefaultTrendPoints;
    }
    ReconnectSeconds = ReadInt(ini, "RECONNECT", "Seconds", 0, LoadWarnings);
    if (ReconnectSeconds < 0 || ReconnectSeconds > kMaxReconnectSeconds) {
        LoadWarnings["Seconds"]
            = FormatC(kConfigValueNotAChoice, "Seconds", std::to_string(ReconnectSeconds).c_str(), "0");
        ReconnectSeconds = 0;
    }
    StorePath = ReadText(ini, "STORE", "Path", "");
    StoreEnabled = Flag(ReadInt(ini, "STORE", "Enabled", 1, LoadWarnings));
    Station = ReadText(ini, "STORE", "Station", "");
    StoreServer = ReadText(ini, "STORE", "Server", "");
    if (ConninfoMayHoldPassword(StoreServer)) {
        LoadWarnings["Server"] = kConfigServerPassword;
        StoreServer.clear();
    }
    Operator = ReadText(ini, "TRACE", "Operator", "");
    Lot = ReadText(ini, "TRACE", "Lot", "");
    PartNo = ReadText(ini, "TRACE", "PartNo", "");
    ReadAlarmKeys(ini, *this, LoadWarnings);
}

template <typename Fill> bool CSettingData::WriteKeys(IUserPrompt& prompt, Fill fill)
{
    CSimpleIniA ini;
    ini.SetUnicode();
    ini.SetSpaces(false);
    (void)ini.LoadFile(IniPath().c_str()); // keys already there stay
    fill(ini);
    std::string text;
    const bool saved = ini.Save(text) >= 0;
    // The file is written with CR LF on every platform; the library already ends lines so on Windows.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    if (!saved || !ReplaceTextFile(IniPath(), text)) {
        prompt.ShowMessage(kFailedToSaveSettings);
        return false;
    }
    return true;
}

bool CSettingData::Save(IUserPrompt& prompt)
{
    return WriteKeys(prompt, [this](CSimpleIniA& ini) {
        SetInt(ini, "MODEL", "ModelCode", ModelCode);
        ini.SetValue("COMM", "ComNo", ComNo.c_str());
        SetInt(ini, "COMM", "BaudRate", BaudRate);
        SetInt(ini, "COMM", "IFSelect", IFSelect);
        SetInt(ini, "COMM", "LanIPAddr", static_cast<int32_t>(LanIPAddr)); // stored as a signed decimal
        SetInt(ini, "COMM", "LanPort", LanPort);
        SetInt(ini, "SAVE", "SaveDataIndex", SaveDataIndex);
        SetInt(ini, "SAVE", "SaveDate", SaveDate);
        SetInt(ini, "SAVE", "SaveTime", SaveTime);
        SetInt(ini, "SAVE", "SaveTimeMs", SaveTimeMs);
        SetInt(ini, "SAVE", "SaveJudge", SaveJudge);
        SetInt(ini, "SAVE", "SaveMuxJudge", SaveMuxJudge);
        SetInt(ini, "SAVE", "SaveTemp", SaveTemp);
        SetInt(ini, "SAVE", "NewFilePerRun", NewFilePerRun);
        SetInt(ini, "SAVE", "SaveSetup", SaveSetup);
        SetInt(ini, "FILTER", "FilterEnable", FilterEnable);
        SetInt(ini, "FILTER", "FilterTime", FilterTime);
        SetInt(ini, "FILE_TYPE", "Decimal", Decimal);
        SetInt(ini, "FILE_TYPE", "Separator", Separator);
        SetInt(ini, "RECONNECT", "Seconds", ReconnectSeconds);
        ini.SetValue("STORE", "Path", StorePath.c_str());
        SetInt(ini, "STORE", "Enabled", StoreEnabled);
        ini.SetValue("STORE", "Station", Station.c_str());
        ini.SetValue("STORE", "Server", ConninfoMayHoldPassword(StoreServer) ? "" : StoreServer.c_str());
        ini.SetValue("ALARM", "MarginPercent", FormatC("%g", MarginPercent).c_str());
        SetInt(ini, "ALARM", "ConsecutiveFail", Alarms.ConsecutiveFail);
        SetInt(ini, "ALARM", "YieldScans", Alarms.YieldScans);
        ini.SetValue("ALARM", "YieldPercent", FormatC("%g", Alarms.YieldPercent).c_str());
        SetInt(ini, "ALARM", "RunRules", Alarms.RunRules);
        ini.SetValue("ALARM", "CpkBelow", FormatC("%g", Alarms.CpkBelow).c_str());
        SetInt(ini, "ALARM", "CpkAfter", Alarms.CpkAfter);
        SetInt(ini, "ALARM", "StopOnAlarm", Alarms.StopOnAlarm);
    });
}

bool CSettingData::SaveWindowKeys(IUserPrompt& prompt)
{
    return WriteKeys(prompt, [this](CSimpleIniA& ini) {
        SetInt(ini, "FILE_TYPE", "CsvEnable", CsvEnable);
        ini.SetValue("FILE_TYPE", "FileDir", FileDir.c_str());
        ini.SetValue("FILE_TYPE", "FileExtension", FileExtension.c_str());
        SetInt(ini, "LOG_TYPE", "LogType", LogType);
        SetInt(ini, "LOG_TYPE", "LogInterval", LogInterval);
        SetInt(ini, "LOG_TYPE", "LogLimit", LogLimit);
        SetInt(ini, "LOG_TYPE", "GetCompRes", GetCompRes);
        SetInt(ini, "VIEW", "LiveView", LiveView);
        SetInt(ini, "VIEW", "TrendPoints", TrendPoints);
        ini.SetValue("TRACE", "Operator", Operator.c_str());
        ini.SetValue("TRACE", "Lot", Lot.c_str());
        ini.SetValue("TRACE", "PartNo", PartNo.c_str());
    });
}

bool ConninfoMayHoldPassword(const std::string& conninfo)
{
    std::string lower = conninfo;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("password") != std::string::npos)
        return true;
    // postgresql://user:secret@host: a colon in the part before '@' of the URI's authority.
    const size_t scheme = lower.find("://");
    if (scheme == std::string::npos)
        return false;
    const size_t end = lower.find_first_of("/?", scheme + 3);
    const std::string authority = lower.substr(scheme + 3, end == std::string::npos ? end : end - scheme - 3);
    const size_t at = authority.rfind('@');
    return at != std::string::npos && authority.find(':') < at;
}
