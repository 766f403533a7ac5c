/*
 * Prepares a run's data for the station's SQLite result store. It works out the store path and
 * station name, checks serials, and parses reading text into numbers. StoreRowOf and StoreGapRowOf
 * build rows, and StoreChannelsOf describes each measured channel with its unit and comparator
 * limits. UnendedRunWarning looks up the station's newest run; it warns when that run was never
 * marked ended and no capture still holds its result file or the workbook's ".partial" name.
 */
#include "host/store_feed.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <sqlite3.h>

#include "acquisition/process_data.h"
#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "host/setup_snapshot.h" // IsoLocalTime
#include "host/value_text.h"

namespace {

constexpr const char* kPartialSuffix = ".partial"; // a workbook being written is locked under this name

std::string HostName()
{
#ifdef _WIN32
    const char* name = std::getenv("COMPUTERNAME");
    return name != nullptr ? std::string(name) : std::string();
#else
    char name[256] = {};
    // Passing one byte less than the buffer keeps its last zero as a terminator even if the name
    // is cut short.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
#endif
}

std::string Trimmed(const std::string& text)
{
    // Only spaces are trimmed: "  1.5 " becomes "1.5", but tabs stay.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// Whether a capture still writes the file: it holds the file (a text file) or the name its
// workbook is being written under.
bool BeingWritten(const std::string& path)
{
    // A Busy outcome on either the file or its ".partial" name counts as still being written.
    for (const std::string& name : { path, path + kPartialSuffix }) {
        CFileLock probe;
        if (probe.Acquire(name, false) == LockOutcome::Busy)
            return true;
    }
    return false;
}

std::string ColumnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    // A NULL column comes back as an empty string.
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

} // namespace

std::string StorePathOf(const CSettingData& config)
{
    if (config.StoreEnabled == 0)
        return {};
    // Disabled gives an empty path; enabled with no path configured uses the default one in the
    // data folder.
    return config.StorePath.empty() ? DefaultStorePath(config.DataFolder) : config.StorePath;
}

std::string StationNameOf(const CSettingData& config)
{
    if (!config.Station.empty())
        return config.Station;
    const std::string host = HostName();
    // Configured name first, then the host name, then the fixed "station".
    return host.empty() ? std::string("station") : host;
}

bool SerialUsable(const std::string& serial)
{
    // Empty serials pass; control bytes below 0x20 and DEL are refused, while bytes from 0x80 up
    // pass, so UTF-8 text is accepted.
    return serial.size() <= kMaxSerialLength && std::none_of(serial.begin(), serial.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

double StoredValueOf(const std::string& text)
{
    const std::string trimmed = Trimmed(text);
    size_t used = 0;
    const double value = trimmed.empty() ? 0.0 : StrToDoubleC(trimmed, &used);
    // NaN unless the whole trimmed text is a finite number: "1.5E3" gives 1500, while "1.5 Ω", an
    // empty field or an infinity gives NaN.
    if (trimmed.empty() || used != trimmed.size() || !std::isfinite(value))
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

StoreRow StoreRowOf(const RecordedRow& recorded, const StepArrays& steps, bool channelJudges)
{
    StoreRow row;
    row.Number = recorded.Number;
    row.TimeMs = recorded.TimeMs;
    row.Serial = recorded.Serial;
    row.Retest = recorded.Retest;
    row.TotalJudge = recorded.Total;
    row.Temperature = recorded.Temperature;
    row.Readings.reserve(recorded.Channels.size());
    // Readings stop at the number of recorded channels or at kMaxSteps, whichever comes first; the
    // step arrays are read by the same position.
    for (size_t position = 0; position < recorded.Channels.size() && position < kMaxSteps; ++position) {
        StoreReading reading;
        reading.Channel = recorded.Channels[position];
        reading.ValueText = steps.Values[position];
        reading.Value = StoredValueOf(reading.ValueText);
        reading.Comparator = steps.Comps[position];
        // Without per-channel judges the Judge stays empty rather than taking the step's text.
        reading.Judge = channelJudges ? steps.Judges[position] : std::string();
        row.Readings.push_back(std::move(reading));
    }
    return row;
}

StoreRow StoreGapRowOf(int64_t timeMs)
{
    StoreRow row;
    // A gap row carries only its time; the number, serial and readings keep their defaults.
    row.TimeMs = timeMs;
    row.Gap = true;
    return row;
}

std::vector<StoreChannel> StoreChannelsOf(const MeasSetData& data, const std::vector<int32_t>& channels)
{
    std::vector<StoreChannel> result;
    for (const int32_t channel : channels) {
        // A channel of 0 or below, or beyond kMuxChannels, is stored as the front terminals:
        // channel 0, no name, front condition. Channel 4 uses index 3 of the table for
        // MuxMeasMethod.
        const bool front = channel <= 0 || static_cast<size_t>(channel) > kMuxChannels;
        const size_t index = front ? 0 : static_cast<size_t>(channel - 1);
        const MeasCondition& condition = front ? data.Front.Cond : data.Channels(data.MuxMeasMethod)[index];
        const RangeContext context = CProcessData::ContextOf(condition, data.ModelCode);
        const int range = StoredRange(condition, data.ModelCode);
        StoreChannel stored;
        stored.Channel = front ? 0 : channel;
        stored.Name = front ? std::string() : data.Pins(data.MuxMeasMethod)[index].Name;
        stored.Unit = CProcessData::UnitLabel(context, range);
        // With the comparator off, Upper, Lower and Reference are all left at their defaults.
        if (condition.CompOn != 0 && condition.CompMode == CompareMode::Abs) {
            stored.Upper = CountToText(context, range, condition.CompUpper);
            stored.Lower = CountToText(context, range, condition.CompLower);
        } else if (condition.CompOn != 0) {
            // REF%: the reference value and the percentage it may differ either way.
            stored.Reference = CountToText(context, range, condition.CompUpper);
            // Both signed percentages are taken from CompLower, while CompUpper gave the
            // reference.
            stored.Upper = "+" + PercentToText(condition.CompLower) + "%";
            stored.Lower = "-" + PercentToText(condition.CompLower) + "%";
        }
        result.push_back(std::move(stored));
    }
    return result;
}

std::string UnendedRunWarning(CResultStore& store, const std::string& station)
{
    sqlite3* handle = store.Handle();
    // No open store means no warning.
    if (handle == nullptr)
        return {};
    // The station's newest run, and the rows it holds.
    constexpr const char* kQuery = "SELECT r.uuid, r.start_ms, r.result_path, r.ended, "
                                   "(SELECT COUNT(*) FROM row WHERE row.run_id = r.id) "
                                   "FROM run r JOIN station s ON s.id = r.station_id WHERE s.name = ?1 "
                                   "ORDER BY r.start_ms DESC, r.id DESC LIMIT 1";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, kQuery, -1, &statement, nullptr) != SQLITE_OK) {
        // Finalize also runs on a failed prepare; SQLite accepts a null statement there.
        sqlite3_finalize(statement);
        return {};
    }
    std::string warning;
    // SQLITE_TRANSIENT makes SQLite copy the station name, so the string need not outlive the
    // bind.
    sqlite3_bind_text(statement, 1, station.c_str(), -1, SQLITE_TRANSIENT);
    // Only the newest run is checked, ties in start time broken by the higher id; a station with
    // no runs, or whose newest run ended, gives no warning.
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 3) == 0) {
        const std::string path = ColumnText(statement, 2);
        if (!BeingWritten(path)) {
            // The store keeps milliseconds; dividing by 1000 gives the seconds IsoLocalTime
            // expects.
            const auto start = static_cast<std::time_t>(sqlite3_column_int64(statement, 1) / 1000);
            // kUnendedRun takes, in order, the run's uuid, its start, its result path and its row
            // count.
            warning = FormatC(kUnendedRun, ColumnText(statement, 0).c_str(), IsoLocalTime(start).c_str(), path.c_str(),
                sqlite3_column_int(statement, 4));
        }
    }
    sqlite3_finalize(statement);
    return warning;
}

std::string FormatServerNotUsed(const std::string& cause)
{
    // The cause is placed after the fixed text and closed with a full stop.
    return kServerNotUsed + cause + ".";
}
