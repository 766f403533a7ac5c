#include "store/store_import.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "recording/save_result.h"
#include "store/store_queries.h"
#include "store/store_sql.h"

namespace {

constexpr size_t kBatchRows = 8192; // rows a transaction: large enough for speed, small in memory
constexpr double kSecondsPerDay = 86400.0;

bool IsNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// The local-clock seconds of the start of a run's rows. A file with times but no dates counts them
// from midnight: the day is then the file's last change; a file without times starts at that change.
double LocalBase(const std::string& path, const ResultRun& run)
{
    if (run.StartStamp >= 2 * kSecondsPerDay)
        return 0.0;
    struct stat status { };
    const std::time_t changed = ::stat(path.c_str(), &status) == 0 ? status.st_mtime : std::time(nullptr);
    // The offset at that moment: the UTC fields read back as local time differ from it by the offset.
    std::tm utc = UtcTimeOf(changed);
    utc.tm_isdst = -1;
    const double clock = static_cast<double>(changed) + static_cast<double>(changed - std::mktime(&utc));
    if (run.StartStamp >= 0)
        return std::floor(clock / kSecondsPerDay) * kSecondsPerDay;
    return clock;
}

double LocalSecondsOf(double base, const ResultRun& run, const ResultRow& row)
{
    return base + std::max(run.StartStamp, 0.0) + row.Seconds;
}

std::string ValueKey(const std::string& text)
{
    double value = 0.0;
    return IsNumber(text, value) ? FormatC("%.10g", value) : text;
}

} // namespace

int64_t UtcMsOfLocal(double localSeconds, int32_t* utcOffsetMin, LocalClockCache* cache)
{
    const double whole = std::floor(localSeconds);
    const auto clock = static_cast<std::time_t>(whole);
    const int64_t halfHour = static_cast<int64_t>(clock) / 1800;
    LocalClockCache once;
    LocalClockCache& known = cache != nullptr ? *cache : once;
    if (halfHour != known.HalfHour) {
        std::tm parts = UtcTimeOf(clock);
        parts.tm_isdst = -1;
        known.OffsetSeconds = static_cast<int64_t>(clock) - static_cast<int64_t>(std::mktime(&parts));
        known.HalfHour = halfHour;
    }
    if (utcOffsetMin != nullptr)
        *utcOffsetMin = static_cast<int32_t>(known.OffsetSeconds / 60);
    return (static_cast<int64_t>(clock) - known.OffsetSeconds) * 1000 + std::llround((localSeconds - whole) * 1000.0);
}

std::vector<int32_t> ChannelsOfLayout(const ResultLayout& layout, const std::vector<StoreChannel>& known)
{
    std::vector<int32_t> channels(static_cast<size_t>(std::max(layout.Steps, 1)), 0);
    if (!layout.MuxOn)
        return channels;
    for (size_t i = 0; i < channels.size(); ++i) {
        const std::string& name = layout.Names[i];
        channels[i] = static_cast<int32_t>(i + 1);
        const auto named = std::find_if(
            known.begin(), known.end(), [&name](const StoreChannel& c) { return c.Channel > 0 && c.Name == name; });
        if (named != known.end()) {
            channels[i] = named->Channel;
            continue;
        }
        const size_t digits = name.find_last_not_of("0123456789");
        const std::string number = digits == std::string::npos ? name : name.substr(digits + 1);
        if (!number.empty() && number.size() <= 2) {
            const int channel = std::atoi(number.c_str());
            if (channel >= 1 && channel <= static_cast<int>(kMaxSteps))
                channels[i] = channel;
        }
    }
    return channels;
}

void ToStoreRow(
    const ResultRun& run, const ResultRow& row, const std::vector<int32_t>& channels, int32_t number, StoreRow& stored)
{
    stored.Number = row.Gap ? 0 : number;
    stored.Gap = row.Gap;
    stored.TotalJudge = row.Total;
    stored.Readings.clear();
    if (row.Gap)
        return;
    const int steps = std::max(run.Layout.Steps, 1);
    for (int i = 0; i < steps; ++i) {
        const auto at = static_cast<size_t>(i);
        StoreReading reading;
        reading.Channel = at < channels.size() ? channels[at] : i + 1;
        reading.ValueText = row.Steps.Values[at];
        double value = 0.0;
        if (IsNumber(reading.ValueText, value))
            reading.Value = value;
        reading.Comparator = run.Layout.Comp[at] >= 0 ? row.Steps.Comps[at] : std::string();
        reading.Judge = run.Layout.Judge[at] >= 0 ? row.Steps.Judges[at] : std::string();
        stored.Readings.push_back(std::move(reading));
    }
}

struct CStoreImport::State {
    std::string Path;
    bool Started = false; // the current run's first row was seen
    bool Skipping = false; // the current run is already in the store
    double Base = 0.0;
    LocalClockCache Clock;
    int32_t Number = 0;
    std::vector<int32_t> Channels;
    std::vector<StoreRow> Batch;
    ImportCounts* Counts = nullptr;
};

bool CStoreImport::Known(const std::string& path, int64_t firstMs, int64_t precisionMs, bool& known)
{
    CQueryStatement select(m_store.Handle(),
        "SELECT 1 FROM run r WHERE r.result_path = ?1 AND "
        "(SELECT min(w.time_ms) FROM row w WHERE w.run_id = r.id) / ?3 = ?2 / ?3 LIMIT 1");
    select.Bind(1, path);
    select.Bind(2, firstMs);
    select.Bind(3, precisionMs);
    known = select.Step();
    if (select.Failed()) {
        m_problem = "the store could not be read";
        return false;
    }
    return true;
}

bool CStoreImport::StartRun(State& state, const ResultRun& run, const ResultRow& first)
{
    state.Started = true;
    state.Number = 0;
    state.Base = LocalBase(state.Path, run);
    int32_t offset = 0;
    const int64_t firstMs = UtcMsOfLocal(LocalSecondsOf(state.Base, run, first), &offset);
    bool known = false;
    if (!Known(state.Path, firstMs, 1000, known))
        return false;
    state.Skipping = known;
    if (known) {
        ++state.Counts->RunsKnown;
        return true;
    }
    StoreRun stored;
    stored.StartMs = firstMs;
    stored.UtcOffsetMin = offset;
    stored.ResultPath = state.Path;
    stored.Channel = !run.Layout.MuxOn ? std::string(kStoreFrontName)
        : run.Layout.MuxScan           ? std::string("SCAN")
                                       : std::string();
    std::vector<StoreChannel> channels;
    if (m_describe)
        m_describe(state.Path, run, stored, channels);
    state.Channels = ChannelsOfLayout(run.Layout, channels);
    if (run.Layout.MuxOn && !run.Layout.MuxScan && stored.Channel.empty())
        stored.Channel = FormatC("%d", state.Channels.front());
    // Each position's channel with the name the header gives it, and what the snapshot knew of it.
    std::vector<StoreChannel> named;
    for (size_t i = 0; i < state.Channels.size(); ++i) {
        const int32_t channel = state.Channels[i];
        const auto known = std::find_if(
            channels.begin(), channels.end(), [channel](const StoreChannel& c) { return c.Channel == channel; });
        StoreChannel entry = known != channels.end() ? *known : StoreChannel {};
        entry.Channel = channel;
        if (run.Layout.MuxOn)
            entry.Name = run.Layout.Names[i];
        if (std::none_of(named.begin(), named.end(), [channel](const StoreChannel& c) { return c.Channel == channel; }))
            named.push_back(std::move(entry));
    }
    if (!m_store.BeginRun(stored, named)) {
        m_problem = m_store.Problem();
        return false;
    }
    ++state.Counts->RunsAdded;
    return true;
}

bool CStoreImport::Flush(State& state)
{
    if (state.Batch.empty())
        return true;
    if (!m_store.AppendRows(state.Batch)) {
        m_problem = m_store.Problem();
        return false;
    }
    state.Counts->RowsAdded += static_cast<int64_t>(state.Batch.size());
    state.Batch.clear();
    return true;
}

namespace {

// A page cache large enough for an import's batches, the connection's own size again afterwards.
class CImportCache {
public:
    explicit CImportCache(sqlite3* db)
        : m_db(db)
    {
        m_saved = db != nullptr && StoreQueryInt(db, "PRAGMA cache_size", m_size)
            && StoreExec(db, "PRAGMA cache_size=-65536");
    }
    ~CImportCache()
    {
        if (m_saved)
            (void)StoreExec(m_db, ("PRAGMA cache_size=" + std::to_string(m_size)).c_str()); // only a speed
    }
    CImportCache(const CImportCache&) = delete;
    CImportCache& operator=(const CImportCache&) = delete;

private:
    sqlite3* m_db;
    int64_t m_size = 0;
    bool m_saved = false;
};

} // namespace

bool CStoreImport::Import(const std::string& path, ImportCounts& counts)
{
    m_problem.clear();
    const CImportCache cache(m_store.Handle());
    std::error_code error;
    State state;
    state.Path = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error).generic_string();
    if (state.Path.empty())
        state.Path = path;
    state.Counts = &counts;
    bool failed = false;
    const auto endRun = [&]() {
        if (!state.Started || state.Skipping || failed)
            return !failed;
        if (!Flush(state) || !m_store.EndRun(RunEnd::Completed, {})) {
            m_problem = m_problem.empty() ? m_store.Problem() : m_problem;
            failed = true;
        }
        return !failed;
    };
    CResultReader reader;
    const auto onRun = [&](size_t, const ResultRun&) {
        if (!endRun())
            return false;
        state.Started = false;
        return true;
    };
    int64_t rowsRead = 0;
    const auto onRow = [&](size_t index, const ResultRow& row) {
        const ResultRun& run = reader.Runs()[index];
        ++counts.RowsRead;
        if (m_progress && m_every > 0 && ++rowsRead % m_every == 0)
            m_progress(rowsRead);
        if (!state.Started && !StartRun(state, run, row)) {
            failed = true;
            return false;
        }
        if (state.Skipping)
            return true;
        state.Batch.emplace_back();
        ToStoreRow(run, row, state.Channels, row.Gap ? 0 : ++state.Number, state.Batch.back());
        state.Batch.back().TimeMs = UtcMsOfLocal(LocalSecondsOf(state.Base, run, row), nullptr, &state.Clock);
        if (state.Batch.size() >= kBatchRows && !Flush(state)) {
            failed = true;
            return false;
        }
        return true;
    };
    const ResultReadEnd end = reader.Read(path, onRun, onRow);
    // The rows read before a fault are kept: they are what the file holds.
    const bool ended = endRun();
    if (failed || !ended)
        return false;
    switch (end) {
    case ResultReadEnd::Whole:
    case ResultReadEnd::Stopped:
        return true;
    case ResultReadEnd::Skipped:
    case ResultReadEnd::Cut:
    case ResultReadEnd::NotResults:
        break;
    }
    m_problem = reader.Problem();
    return end == ResultReadEnd::Skipped;
}

namespace {

constexpr size_t kDifferencesNamed = 5;

std::string RowKey(int64_t utcMs, bool gap, const std::vector<std::string>& values)
{
    std::string key
        = FormatC("%lld|%d", static_cast<long long>(utcMs >= 0 ? utcMs / 1000 : (utcMs - 999) / 1000), gap ? 1 : 0);
    for (const std::string& value : values)
        key += '|' + ValueKey(value);
    return key;
}

struct KeyPlace {
    int64_t Count = 0; // rows of the file less rows of the store with this key
    int64_t FirstRow = 0; // 1-based, where the key was first met
    int64_t TimeMs = 0;
};

std::string PlaceText(const KeyPlace& place, int32_t utcOffsetMin)
{
    const auto local = static_cast<std::time_t>((place.TimeMs + int64_t { utcOffsetMin } * 60000) / 1000);
    const std::tm parts = UtcTimeOf(local);
    return FormatC("row %lld, %04d-%02d-%02d %02d:%02d:%02d", static_cast<long long>(place.FirstRow),
        parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

} // namespace

bool CompareRunWithFile(const std::string& path, int64_t firstMs,
    const std::function<bool(const std::function<bool(const StoreRow&)>&)>& storedRows, RunDifference& difference)
{
    difference = {};
    std::unordered_map<std::string, KeyPlace> keys;
    CResultReader reader;
    bool inRun = false;
    bool found = false;
    double base = 0.0;
    int32_t offset = 0;
    std::vector<std::string> values;
    LocalClockCache clock;
    const auto onRow = [&](size_t index, const ResultRow& row) {
        const ResultRun& run = reader.Runs()[index];
        if (row.Place == 1) {
            base = LocalBase(path, run);
            const int64_t first = UtcMsOfLocal(LocalSecondsOf(base, run, row), &offset);
            inRun = !found && first / 1000 == firstMs / 1000;
            found = found || inRun;
        }
        if (!inRun)
            return true;
        const int64_t utcMs = UtcMsOfLocal(LocalSecondsOf(base, run, row), nullptr, &clock);
        values.clear();
        for (int i = 0; !row.Gap && i < std::max(run.Layout.Steps, 1); ++i)
            values.push_back(row.Steps.Values[static_cast<size_t>(i)]);
        KeyPlace& place = keys[RowKey(utcMs, row.Gap, values)];
        if (place.FirstRow == 0)
            place = { 0, row.Place, utcMs };
        ++place.Count;
        ++difference.FileRows;
        return true;
    };
    const ResultReadEnd end = reader.Read(
        path, [](size_t, const ResultRun&) { return true; }, onRow);
    if (end == ResultReadEnd::NotResults || !found) {
        difference.Problem = end == ResultReadEnd::NotResults ? reader.Problem() : path + " does not hold the run";
        return false;
    }
    difference.FileRead = true;
    const bool read = storedRows([&](const StoreRow& row) {
        ++difference.StoreRows;
        values.clear();
        for (const StoreReading& reading : row.Readings)
            values.push_back(reading.ValueText);
        KeyPlace& place = keys[RowKey(row.TimeMs, row.Gap, values)];
        if (place.FirstRow == 0)
            place = { 0, difference.StoreRows, row.TimeMs };
        --place.Count;
        return true;
    });
    if (!read) {
        difference.Problem = "the store could not be read";
        return false;
    }
    std::vector<KeyPlace> onlyInFile;
    std::vector<KeyPlace> onlyInStore;
    for (const auto& [key, place] : keys) {
        if (place.Count > 0)
            onlyInFile.push_back(place);
        else if (place.Count < 0)
            onlyInStore.push_back(place);
    }
    const auto byRow = [](const KeyPlace& a, const KeyPlace& b) { return a.FirstRow < b.FirstRow; };
    std::sort(onlyInFile.begin(), onlyInFile.end(), byRow);
    std::sort(onlyInStore.begin(), onlyInStore.end(), byRow);
    for (size_t i = 0; i < onlyInFile.size() && i < kDifferencesNamed; ++i)
        difference.OnlyInFile.push_back(PlaceText(onlyInFile[i], offset));
    for (size_t i = 0; i < onlyInStore.size() && i < kDifferencesNamed; ++i)
        difference.OnlyInStore.push_back(PlaceText(onlyInStore[i], offset));
    return true;
}
