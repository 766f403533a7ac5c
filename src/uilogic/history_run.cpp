// A stored run shown as a result file's run is shown.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/numeric_locale.h"
#include "host/run_statistics.h"
#include "store/store_queries.h"
#include "uilogic/history_logic.h"

namespace {

constexpr int64_t kProgressRows = 16384;
constexpr int64_t kMsPerMinute = 60000;

// The channels of a run's rows, in the order a row lists them (by number: the front terminal is 0).
struct StoredLayout {
    std::array<int, kMaxSteps + 1> PositionOf {}; // channel 0..42 -> position, -1: not measured
    int Positions = 0;
};

void MakeLayout(const StoredRunHead& head, ResultRun& run, StoredLayout& layout)
{
    layout.PositionOf.fill(-1);
    for (const auto& [channel, name] : head.Measured) {
        if (channel < 0 || channel > static_cast<int32_t>(kMaxSteps) || layout.Positions >= static_cast<int>(kMaxSteps))
            continue; // no channel of this instrument
        const auto position = static_cast<size_t>(layout.Positions++);
        layout.PositionOf[static_cast<size_t>(channel)] = static_cast<int>(position);
        run.Layout.Names[position] = !name.empty() ? name
            : channel == 0                         ? std::string(kFrontChannelName)
                                                   : FormatC("CH%d", static_cast<int>(channel));
    }
    run.Layout.Steps = std::max(layout.Positions, 1);
}

// A stored row as a result file's row reads.
ResultRow ToResultRow(const StoreRow& stored, const ResultRun& run, const StoredLayout& layout, int64_t firstMs)
{
    ResultRow row;
    row.Gap = stored.Gap;
    row.Seconds = static_cast<double>(stored.TimeMs - firstMs) / 1000.0;
    row.Total = stored.TotalJudge;
    row.Steps.Names = run.Layout.Names;
    for (const StoreReading& reading : stored.Readings) {
        const int channel = reading.Channel;
        const int position = channel >= 0 && channel <= static_cast<int>(kMaxSteps)
            ? layout.PositionOf[static_cast<size_t>(channel)]
            : -1;
        if (position < 0)
            continue;
        const auto at = static_cast<size_t>(position);
        row.Steps.Values[at] = reading.ValueText;
        row.Steps.Comps[at] = reading.Comparator;
        row.Steps.Judges[at] = reading.Judge;
    }
    return row;
}

} // namespace

bool ReadStoredRun(const StoredRunHead& head, const StoredRowReader& forEachRow, CLiveViewModel& model,
    ResultShown& shown, const ResultRunObserver& observer)
{
    ResultRun run;
    run.Layout.MuxOn = !head.Channel.empty() && head.Channel != "FRONT";
    run.Layout.MuxScan = head.Channel == "SCAN";
    run.Started = StationTime(head.StartMs, head.UtcOffsetMin);
    run.StartStamp = static_cast<double>(head.StartMs + head.UtcOffsetMin * kMsPerMinute) / 1000.0;
    // The limits the run kept judge its capability and marginal readings from its first row on.
    MeasSetData conditions;
    model.SetConditions(LoadSetupText(head.SetupText, conditions) ? &conditions : nullptr);
    StoredLayout layout;
    MakeLayout(head, run, layout);
    if (observer.Begin)
        observer.Begin(run);
    int64_t firstMs = -1;
    double lostAt = NAN;
    bool stopped = false;
    const bool read = forEachRow([&](const StoreRow& stored) {
        firstMs = firstMs < 0 ? stored.TimeMs : firstMs;
        ResultRow row = ToResultRow(stored, run, layout, firstMs);
        row.Place = ++shown.Rows;
        AddShownRow(model, run, row, lostAt);
        run.Rows = shown.Rows;
        if (observer.Row)
            observer.Row(run, row);
        stopped = shown.Rows % kProgressRows == 0 && observer.Progress && !observer.Progress(shown.Rows);
        return !stopped;
    });
    if (!read)
        return false;
    if (stopped) {
        shown.Whole = false;
        shown.Problem = "reading was cancelled";
    }
    shown.Runs = { run };
    shown.Run = 0;
    return true;
}

bool CHistoryQueries::ReadRun(
    int64_t runId, CLiveViewModel& model, ResultShown& shown, const ResultRunObserver& observer, std::string& setup)
{
    shown = ResultShown {};
    model.Clear();
    setup.clear();
    sqlite3* db = m_store.Handle();
    CQueryStatement head(db, "SELECT channel, setup_text, start_ms, utc_offset_min FROM run WHERE id = ?1");
    if (head.Failed())
        return Fail("the run cannot be read");
    head.Bind(1, runId);
    if (!head.Step()) {
        if (head.Failed())
            return Fail("the run cannot be read");
        m_problem = FormatC("%s holds no run %lld.", m_store.Path().c_str(), static_cast<long long>(runId));
        return false;
    }
    StoredRunHead stored;
    stored.Channel = head.Text(0);
    setup = head.Text(1);
    stored.SetupText = setup;
    stored.StartMs = head.Int(2);
    stored.UtcOffsetMin = static_cast<int32_t>(head.Int(3));
    CQueryStatement channels(db,
        "SELECT DISTINCT d.channel, c.name FROM row r JOIN reading d ON d.row_id = r.id "
        "LEFT JOIN run_channel c ON c.run_id = r.run_id AND c.channel = d.channel WHERE r.run_id = ?1 "
        "ORDER BY d.channel");
    channels.Bind(1, runId);
    while (channels.Step())
        stored.Measured.emplace_back(static_cast<int32_t>(channels.Int(0)), channels.Text(1));
    if (channels.Failed())
        return Fail("the run's channels cannot be read");
    CStoreQueries queries(db);
    if (!ReadStoredRun(
            stored, [&](const std::function<bool(const StoreRow&)>& onRow) { return queries.ForEachRow(runId, onRow); },
            model, shown, observer))
        return Fail("the run's rows cannot be read");
    return true;
}
