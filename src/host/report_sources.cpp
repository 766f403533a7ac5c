/*
 * Fills a ReportData from one run of a result file, from one run of the station's store, or from
 * every run of a lot in the store. Each entry point resets the data, sets the title and creates a
 * single CReportBuilder once the first run's start and setup snapshot are known. Rows are then
 * streamed into the builder; consecutive gap rows are folded into one gap, added when the next
 * data row arrives or at the end. Finish is called only after the last row. The MeasSetData whose
 * address goes to SetConditions lives in the entry point's frame for the whole build.
 */
#include "host/report_sources.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "host/result_view.h"
#include "host/setup_snapshot.h"
#include "settings/file_manager.h"
#include "store/store_queries.h"

namespace {

constexpr const char* kRunReport = "Run report";
constexpr const char* kLotReport = "Lot report";
// Turns a UTC offset given in minutes into milliseconds.
constexpr int64_t kMsPerMinute = 60000;

std::filesystem::path PathOf(const std::string& utf8)
{
    // Going through u8string makes the bytes read as UTF-8 rather than in the system's narrow
    // encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// "YYYY-MM-DD hh:mm:ss" of seconds since 1970 on the local clock.
std::string StampText(double localSeconds)
{
    // Fractions of a second are dropped, so 90.7 s is shown as 90 s. The month and year fields are
    // rebased to calendar numbers.
    const std::tm parts = UtcTimeOf(static_cast<std::time_t>(std::floor(localSeconds)));
    return FormatC("%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
        parts.tm_hour, parts.tm_min, parts.tm_sec);
}

std::string StationText(int64_t utcMs, int32_t utcOffsetMin)
{
    // int32 times int64 is computed in int64, so large offsets cannot overflow. An offset of 120
    // min adds 7 200 000 ms before the stamp is formatted.
    return StampText(static_cast<double>(utcMs + utcOffsetMin * kMsPerMinute) / 1000.0);
}

// Adds a value to a field that lists the distinct values of a lot's runs.
void Join(std::string& field, const std::string& value)
{
    // Follows the same rule as Joined in the HTML writer. Example: with field "A, B", the value B
    // is found as ", B" and skipped, while C makes "A, B, C".
    if (value.empty() || field == value || field.find(value + ", ") == 0
        || field.find(", " + value) != std::string::npos)
        return;
    field += field.empty() ? value : ", " + value;
}

// The [RUN] section a capture leaves beside its snapshot: the instrument and how the run was taken.
void ReadRunRecord(const std::string& snapshot, ReportData& data)
{
    std::filesystem::path record = PathOf(snapshot);
    // The run record shares the snapshot's path, with .ini as its extension.
    record.replace_extension(".ini");
    std::string address, port, interval;
    for (const auto& [key, value] : ReadIniSection(record.string(), kRunSection)) {
        // Each key is matched against this table. Unknown keys are ignored, and a key that repeats
        // keeps its last value. Address, Port and Interval are gathered here and folded into
        // Interface and Method afterwards.
        const std::pair<const char*, std::string*> fields[] = { { "Idn", &data.Idn }, { "Model", &data.Model },
            { "Serial", &data.Serial }, { "Program", &data.Recorder }, { "Interface", &data.Interface },
            { "Method", &data.Method }, { "Address", &address }, { "Port", &port }, { "Interval", &interval } };
        for (const auto& [name, field] : fields)
            if (key == name)
                *field = value;
    }
    if (!address.empty() || !port.empty())
        data.Interface += " " + address + (address.empty() || port.empty() ? "" : ":") + port;
    if (data.Method == "INTERVAL" && !interval.empty())
        data.Method += ", every " + interval + " s";
}

// Reads the conditions a run kept in the store (the text of its setup snapshot).
bool ConditionsFromText(const std::string& text, MeasSetData& data)
{
    CRecordingPrompt quiet; // conditions that do not read only cost the limits
    CFileManager file(quiet);
    // As it was, sendable or not: it describes the run, it is never sent.
    if (text.empty() || !file.ReadText(text, 0))
        return false;
    // `data` is overwritten only when the text was read successfully.
    data = file.Data;
    return true;
}

// The rows of one stored run, `offsetMs` after the report's start.
bool AddStoredRows(CStoreQueries& queries, int64_t id, const StoreRun& run, const std::vector<StoreChannel>& channels,
    CReportBuilder& builder, const std::string& label, int64_t startMs, ReportRun& shown, std::string& problem)
{
    // A run is multiplexed unless it was taken on the front channel, and it is a scan only when
    // its channel is SCAN.
    const bool muxOn = run.Channel != kStoreFrontName;
    const bool muxScan = run.Channel == "SCAN";
    // NaN means no gap is open. lostMs keeps the first gap row's clock time, so the gap can be
    // shown as a station time.
    double lostAt = NAN;
    int64_t lostMs = 0;
    StepArrays steps;
    const bool read = queries.ForEachRow(id, [&](const StoreRow& row) {
        ++shown.Rows;
        // Times are measured from the report's start, which is the first run's start in a lot
        // report, so all runs of a lot share one time axis.
        const double seconds = static_cast<double>(row.TimeMs - startMs) / 1000.0;
        if (row.Gap) {
            // Only the first row of a run of gap rows sets the times; later gap rows leave them as
            // they are. Gap rows still count in Rows.
            lostMs = std::isnan(lostAt) ? row.TimeMs : lostMs;
            lostAt = std::isnan(lostAt) ? seconds : lostAt;
            return true;
        }
        if (!std::isnan(lostAt))
            builder.AddGap(lostAt, std::max(seconds - lostAt, 0.0), StationText(lostMs, run.UtcOffsetMin), label);
        lostAt = NAN;
        const int count = ToStepArrays(row, channels, steps);
        builder.AddRow(seconds, steps, count, muxOn, muxScan);
        return true;
    });
    if (!std::isnan(lostAt))
        builder.AddGap(lostAt, -1.0, StationText(lostMs, run.UtcOffsetMin), label);
    if (!read)
        problem = "The store could not be read: " + queries.Problem();
    return read;
}

// The alarms the run raised, the channel's name taken off the front of each text.
bool AddStoredAlarms(CStoreQueries& queries, int64_t id, const StoreRun& run, ReportData& data)
{
    std::vector<StoreAlarm> alarms;
    if (!queries.Alarms(id, alarms))
        return false;
    for (const StoreAlarm& alarm : alarms) {
        // rfind at position 0 tests whether the text starts with the name and a space. For
        // example, name CH1 with text "CH1 4 consecutive FAIL" gives the rule "4 consecutive
        // FAIL". Any other text is kept whole.
        const bool named = !alarm.Name.empty() && alarm.Text.rfind(alarm.Name + " ", 0) == 0;
        data.Alarms.push_back(ReportAlarm { StationText(alarm.TimeMs, run.UtcOffsetMin), alarm.Name,
            named ? alarm.Text.substr(alarm.Name.size() + 1) : alarm.Text, alarm.RowNumber });
    }
    return true;
}

void TakeStoredFacts(const StoreRun& run, const StoredEnd& end, ReportData& data, ReportRun& shown)
{
    // Per-run facts go into `shown`. The instrument fields are joined over runs, so a lot taken on
    // two instruments lists both.
    shown.Label = run.Uuid;
    shown.Started = StationText(run.StartMs, run.UtcOffsetMin);
    // An EndMs of 0 is taken as no end recorded, so End shows "-".
    shown.Ended = end.EndMs != 0 ? StationText(end.EndMs, run.UtcOffsetMin) : std::string();
    shown.Operator = run.Operator;
    shown.Lot = run.Lot;
    shown.PartNo = run.PartNo;
    shown.Station = run.Station;
    shown.Note = run.Note;
    Join(data.Model, run.Model);
    Join(data.Serial, run.InstrumentSerial);
    Join(data.Idn, run.Idn);
    Join(data.Recorder, run.Program + (run.Version.empty() ? "" : " " + run.Version));
    Join(data.Interface, run.Interface + (run.Port.empty() ? "" : " " + run.Port));
    Join(data.Method, run.Method);
}

// One stored run into the report; `conditions` keeps the first snapshot met, which sets the limits.
bool AddStoredRun(CStoreQueries& queries, const std::string& uuid, ReportData& data,
    std::optional<CReportBuilder>& builder, MeasSetData& conditions, int64_t& startMs, std::string& problem)
{
    int64_t id = 0;
    StoreRun run;
    StoredEnd end;
    std::vector<StoreChannel> channels;
    // Each case other than Found leaves an operator message in `problem` and adds nothing to
    // `data`.
    switch (queries.FindRun(uuid, id, run, end, channels)) {
    case RunLookup::Found:
        break;
    case RunLookup::Unknown:
        problem = FormatC(kReportUnknownRun, uuid.c_str());
        return false;
    case RunLookup::Ambiguous:
        problem = FormatC(kReportAmbiguousRun, uuid.c_str());
        return false;
    case RunLookup::Failed:
        problem = "The store could not be read: " + queries.Problem();
        return false;
    }
    // Only the first run creates the builder, sets the report's start and reads its snapshot.
    // Every later run of a lot is judged by those same limits and placed on that same time axis.
    if (!builder) {
        builder.emplace(data);
        startMs = run.StartMs;
        if (ConditionsFromText(run.SetupText, conditions)) {
            builder->SetConditions(&conditions);
            data.Conditions = ConditionsSummary(conditions);
        }
    }
    // `shown` refers into data.Runs. Nothing else adds runs until this call returns, so the
    // reference stays valid.
    ReportRun& shown = data.Runs.emplace_back();
    TakeStoredFacts(run, end, data, shown);
    if (!AddStoredAlarms(queries, id, run, data)) {
        problem = "The store could not be read: " + queries.Problem();
        return false;
    }
    // The run's UUID labels its gaps only in a lot report; in a single-run report the label stays
    // empty.
    return AddStoredRows(queries, id, run, channels, *builder, data.Title == kLotReport ? run.Uuid : std::string(),
        startMs, shown, problem);
}

} // namespace

bool ReportFromFile(const std::string& path, size_t run, ReportData& data, std::string& problem)
{
    data = ReportData {};
    data.Title = kRunReport;
    CResultReader reader;
    std::optional<CReportBuilder> builder;
    MeasSetData conditions;
    ReportRun shown;
    bool showing = false;
    double lostAt = NAN;
    double startStamp = -1.0;
    // Stamps exist only when the run gave a start stamp (0 or more); otherwise they are empty and
    // show as "-".
    const auto at = [&](double seconds) { return startStamp >= 0 ? StampText(startStamp + seconds) : std::string(); };
    const auto onRun = [&](size_t index, const ResultRun& begun) {
        // Returning false stops the read once the run asked for has gone by. With kNewestRun every
        // run is shown in turn, and each resets the data, so the last one remains.
        if (run != kNewestRun && index > run)
            return false; // the run asked for has ended
        showing = run == kNewestRun || index == run;
        if (!showing)
            return true;
        // What an earlier run of the file gave goes: its record may differ from this run's.
        data = ReportData {};
        data.Title = kRunReport;
        // `data` is reassigned in place, so the builder holds the same object it was created with,
        // now empty.
        builder.emplace(data);
        const std::string snapshot = SetupSnapshotOf(path, begun);
        if (!snapshot.empty() && LoadSetupSnapshot(snapshot, conditions)) {
            builder->SetConditions(&conditions);
            data.Conditions = ConditionsSummary(conditions);
        }
        if (!snapshot.empty())
            ReadRunRecord(snapshot, data);
        shown = ReportRun {};
        shown.Label = path;
        shown.Started = begun.Started;
        startStamp = begun.StartStamp;
        lostAt = NAN;
        return true;
    };
    const auto onRow = [&](size_t index, const ResultRow& row) {
        // Rows of runs that are not shown are read past without being counted.
        if (!showing)
            return true;
        ++shown.Rows;
        // End follows the last row read, including a trailing gap row.
        shown.Ended = at(row.Seconds);
        if (row.Gap) {
            lostAt = std::isnan(lostAt) ? row.Seconds : lostAt;
            return true;
        }
        if (!std::isnan(lostAt))
            builder->AddGap(lostAt, std::max(row.Seconds - lostAt, 0.0), at(lostAt), {});
        lostAt = NAN;
        // The layout of this row's run gives the step count and the mux flags the row was written
        // with.
        const ResultLayout& layout = reader.Runs()[index].Layout;
        builder->AddRow(row.Seconds, row.Steps, layout.Steps, layout.MuxOn, layout.MuxScan);
        return true;
    };
    const ResultReadEnd end = reader.Read(path, onRun, onRow);
    const size_t runs = reader.Runs().size();
    if (end == ResultReadEnd::NotResults) {
        problem = reader.Problem();
        return false;
    }
    // An empty builder means no run was ever shown, for example a file with no runs. The message
    // numbers runs from 1: asking for index 3 in a two-run file gives "holds 2 run(s); there is no
    // run 4."
    if ((run != kNewestRun && run >= runs) || !builder) {
        problem = FormatC("%s holds %llu run(s); there is no run %llu.", path.c_str(),
            static_cast<unsigned long long>(runs), static_cast<unsigned long long>(run == kNewestRun ? 1 : run + 1));
        return false;
    }
    if (!std::isnan(lostAt))
        builder->AddGap(lostAt, -1.0, at(lostAt), {});
    // A cut or skipped read still gives a report, but with the reader's reason shown as partial.
    if (end == ResultReadEnd::Cut || end == ResultReadEnd::Skipped)
        data.Partial = reader.Problem();
    builder->Finish();
    // Only the one shown run is listed, with its rows counted and its end taken from its last row.
    data.Runs = { shown };
    return true;
}

bool ReportFromStoredRun(CResultStore& store, const std::string& uuid, ReportData& data, std::string& problem)
{
    data = ReportData {};
    data.Title = kRunReport;
    CStoreQueries queries(store.Handle());
    std::optional<CReportBuilder> builder;
    MeasSetData conditions;
    int64_t startMs = 0;
    if (!AddStoredRun(queries, uuid, data, builder, conditions, startMs, problem))
        return false;
    // Finish is reached only when the run was found and all its alarms and rows were read.
    builder->Finish();
    return true;
}

bool ReportFromLot(CResultStore& store, const std::string& lot, ReportData& data, std::string& problem)
{
    data = ReportData {};
    data.Title = kLotReport;
    CStoreQueries queries(store.Handle());
    StoreFilter filter;
    filter.Lot = lot;
    std::vector<StoredRunLine> runs;
    if (!queries.Runs(filter, runs)) {
        problem = "The store could not be read: " + queries.Problem();
        return false;
    }
    // An empty lot name would let every run through the filter.
    if (lot.empty() || runs.empty()) {
        problem = FormatC(kReportUnknownLot, lot.c_str());
        return false;
    }
    // Runs are sorted by start, and a stable sort keeps the query's order among runs that start
    // together. The earliest run then sets the report's start and its conditions.
    std::stable_sort(runs.begin(), runs.end(),
        [](const StoredRunLine& one, const StoredRunLine& other) { return one.StartMs < other.StartMs; });
    std::optional<CReportBuilder> builder;
    MeasSetData conditions;
    int64_t startMs = 0;
    for (const StoredRunLine& line : runs)
        if (!AddStoredRun(queries, line.Uuid, data, builder, conditions, startMs, problem))
            return false;
    // The builder exists here, because at least one run was added without failure.
    builder->Finish();
    return true;
}

bool StoredRunUuid(CResultStore& store, int64_t runId, std::string& uuid)
{
    CQueryStatement select(store.Handle(), "SELECT uuid FROM run WHERE id = ?1");
    select.Bind(1, runId);
    // False when no run has that id, or when the step fails.
    if (!select.Step())
        return false;
    uuid = select.Text(0);
    return true;
}
