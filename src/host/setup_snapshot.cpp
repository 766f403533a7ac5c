/*
 * Records a run's context beside its result file: SaveSetupSnapshot reads the instrument's present
 * conditions, then writes them as a settings file and writes the run's keys from RunKeys as the
 * [RUN] section of an INI file. SetupPathFor names both files from the result path and the local
 * start time, so the two share one stem. SetupStampOf reads that time back out of a name.
 * IsoLocalTime and UtcOffsetMinutes give the start with its UTC offset, worked out by comparing
 * the local and UTC readings of one moment through SecondsOf.
 */
#include "host/setup_snapshot.h"

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "commands/communicate_meas_data.h"
#include "host/startup_settings.h"
#include "link/instrument_link.h"
#include "settings/file_manager.h"

namespace {

// Upper bound of the repeat search in SaveSetupSnapshot; once reached, that name is used whether
// or not it exists.
constexpr int kMaxRepeats = 1000;

// Seconds since 1970 of a broken-down time read as UTC, so that the local and the UTC reading of
// one moment give its offset without the platform's time-zone calls.
int64_t SecondsOf(const std::tm& t)
{
    using namespace std::chrono;
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1 to build a calendar date.
    const sys_days date = year { t.tm_year + 1900 } / month { static_cast<unsigned>(t.tm_mon + 1) }
        / day { static_cast<unsigned>(t.tm_mday) };
    // Whole days since the epoch times 86400, plus the time of day; because the date is included,
    // a local reading past midnight against a UTC reading before it still gives the right
    // difference.
    return date.time_since_epoch().count() * int64_t { 86400 } + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

// Key and any value not listed fall through to "Key".
const char* MethodName(CaptureMethod method)
{
    switch (method) {
    case CaptureMethod::Trigger:
        return "Trigger";
    case CaptureMethod::Interval:
        return "Interval";
    case CaptureMethod::Key:
        break;
    }
    return "Key";
}

// Any nonzero setting is written as "1", so the file holds only 0 or 1.
std::string Flag(int32_t value)
{
    return value != 0 ? "1" : "0";
}

void RemoveQuietly(const std::string& path)
{
    (void)std::remove(path.c_str()); // what cannot be removed is at worst a settings file without its run
}

} // namespace

std::string SetupPathFor(const std::string& resultPath, const std::tm& start, const char* extension, int repeat)
{
    // An extension is only a dot after the last separator: in "data.d/run" the dot belongs to the
    // folder, so the whole path is kept as the stem.
    const size_t slash = resultPath.find_last_of("/\\");
    const size_t dot = resultPath.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? resultPath.substr(0, dot) : resultPath;
    // With a start of 14:55:01 and repeat 2, "DIR/run.csv" becomes
    // "DIR/run.setup-YYYYMMDD-145501-2.vxf"; repeat 1 adds no suffix.
    return stem
        + FormatC(".setup-%04d%02d%02d-%02d%02d%02d", start.tm_year + 1900, start.tm_mon + 1, start.tm_mday,
            start.tm_hour, start.tm_min, start.tm_sec)
        + (repeat > 1 ? FormatC("-%d", repeat) : std::string()) + "." + extension;
}

bool SetupStampOf(const std::string& tail, double& stamp)
{
    std::tm start {};
    // Only the first fourteen digits are read, so a "-2" repeat suffix and the extension that
    // follow are ignored.
    if (std::sscanf(tail.c_str(), "%4d%2d%2d-%2d%2d%2d", &start.tm_year, &start.tm_mon, &start.tm_mday, &start.tm_hour,
            &start.tm_min, &start.tm_sec)
        != 6)
        return false;
    start.tm_year -= 1900;
    start.tm_mon -= 1;
    // The local wall-clock fields go through SecondsOf unchanged, so the stamp counts local time
    // as if it were UTC, not the true epoch moment.
    stamp = static_cast<double>(SecondsOf(start));
    return true;
}

int32_t UtcOffsetMinutes(std::time_t moment)
{
    // A local time of 12:46 against 11:46 UTC is 3600 s, giving 60; zones west of UTC give
    // negative values.
    return static_cast<int32_t>((SecondsOf(LocalTimeOf(moment)) - SecondsOf(UtcTimeOf(moment))) / 60);
}

std::string IsoLocalTime(std::time_t moment)
{
    const std::tm local = LocalTimeOf(moment);
    const int64_t offset = UtcOffsetMinutes(moment);
    // The sign is printed on its own and hours and minutes come from the magnitude: -330 minutes
    // gives "-05:30".
    const int64_t size = offset < 0 ? -offset : offset;
    return FormatC("%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
        local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', static_cast<int>(size / 60),
        static_cast<int>(size % 60));
}

IniKeys RunKeys(const RunFacts& facts, const CInstrumentLink& link, const CSettingData& config, std::time_t start)
{
    IniKeys keys { { "Idn", facts.Idn }, { "Model", facts.Model }, { "Serial", facts.Serial } };
    // A LAN link writes a dotted address, with the highest byte first, and a TCP port; any other
    // interface writes the COM port name and baud rate. "Port" therefore means different things
    // for the two.
    if (link.Interface == InterfaceKind::Lan) {
        const uint32_t ip = link.IpAddress;
        keys.insert(keys.end(),
            { { "Interface", "LAN" },
                { "Address",
                    FormatC("%u.%u.%u.%u", (ip >> 24) & 0xFFU, (ip >> 16) & 0xFFU, (ip >> 8) & 0xFFU, ip & 0xFFU) },
                { "Port", FormatC("%d", static_cast<int>(link.TcpPort)) } });
    } else {
        keys.insert(
            keys.end(), { { "Interface", "COM" }, { "Port", link.ComPort }, { "Baud", FormatC("%u", link.BaudRate) } });
    }
    keys.insert(keys.end(),
        { { "Start", IsoLocalTime(start) }, { "Program", facts.Program }, { "Result", facts.Result },
            { "Method", MethodName(facts.Method) }, { "Interval", FormatC("%.1f", facts.IntervalSec) },
            { "Count", FormatC("%d", static_cast<int>(facts.Count)) }, { "Channel", facts.Channel },
            // What a row holds and how, with the names and values of the configuration file.
            { "SaveDataIndex", Flag(config.SaveDataIndex) }, { "SaveDate", Flag(config.SaveDate) },
            { "SaveTime", Flag(config.SaveTime) }, { "SaveTimeMs", Flag(config.SaveTimeMs) },
            { "SaveJudge", Flag(config.SaveJudge) }, { "SaveMuxJudge", Flag(config.SaveMuxJudge) },
            { "SaveTemp", Flag(config.SaveTemp) }, { "Separator", FormatC("%d", static_cast<int>(config.Separator)) },
            { "Decimal", FormatC("%d", static_cast<int>(config.Decimal)) } });
    return keys;
}

SnapshotResult SaveSetupSnapshot(const std::string& resultPath, std::time_t start, const MeasSetData& base,
    const IniKeys& run, CInstrumentLink& link, IUserPrompt& prompt, IProgressWindow* progress, std::string& problem,
    SnapshotTaken* taken)
{
    // Cleared first, so any text left after a Saved result comes from nothing in this call.
    problem.clear();
    CFileManager file(prompt);
    // Starting from base keeps every value the read-all sequence does not report.
    file.Data = base;
    bool read = false;
    {
        if (progress != nullptr)
            progress->ShowProgress(CapturingTextOf(base.ModelCode));
        // The transfer is scoped to this block and is destroyed before any file is written.
        CCommunicateMeasData transfer(prompt, link);
        read = transfer.ReadAll(file.Data, false); // the instrument's state as it is, sendable or not
        if (!read)
            problem = transfer.Problem();
        if (progress != nullptr)
            progress->CloseProgress();
    }
    if (!read)
        return SnapshotResult::ReadFailed;
    // Two runs started in one second into one name (a text file and a workbook beside it, a quick
    // restart) each keep their own record.
    const std::tm local = LocalTimeOf(start);
    // Finds the first repeat number for which neither the .vxf nor the .ini exists, so both files
    // of a record always share one suffix.
    int repeat = 1;
    while (repeat < kMaxRepeats
        && (FileExists(SetupPathFor(resultPath, local, "vxf", repeat))
            || FileExists(SetupPathFor(resultPath, local, "ini", repeat))))
        ++repeat;
    const std::string settings = SetupPathFor(resultPath, local, "vxf", repeat);
    // Reset so that a failure of Save reports its own error and not one left from earlier; EIO
    // stands in when Save sets none.
    errno = 0;
    if (!file.Save(settings)) {
        problem = settings + ": " + FileErrorText(errno != 0 ? errno : EIO);
        return SnapshotResult::WriteFailed;
    }
    const std::string description = SetupPathFor(resultPath, local, "ini", repeat);
    if (!WriteIniSection(description, kRunSection, run)) {
        problem = description + ": " + FileErrorText(errno != 0 ? errno : EIO);
        RemoveQuietly(settings); // half a record of the run would only mislead
        return SnapshotResult::WriteFailed;
    }
    // Filled only on success; on either failure the caller's SnapshotTaken is left as it was.
    if (taken != nullptr)
        *taken = { settings, file.Data };
    return SnapshotResult::Saved;
}
