// "db show RUN": a stored run's description and the per-channel table "summary" prints for a file.
#include <cmath>
#include <iostream>

#include "base/numeric_locale.h"
#include "cli/cli_common.h"
#include "cli/cli_db.h"
#include "cli/cli_registry.h"
#include "host/live_view_model.h"
#include "host/result_view.h"
#include "store/store_queries.h"

namespace {

std::string EndText(const StoredEnd& end, int32_t utcOffsetMin)
{
    std::string text;
    switch (end.How) {
    case RunEnd::Running:
        return "not ended (running, or the capture was killed)";
    case RunEnd::Completed:
        text = "completed";
        break;
    case RunEnd::Stopped:
        text = "stopped";
        break;
    case RunEnd::Failed:
        text = "failed";
        break;
    }
    if (end.EndMs != 0)
        text += " at " + StationTime(end.EndMs, utcOffsetMin);
    return end.Cause.empty() ? text : text + ": " + end.Cause;
}

void Describe(const StoreRun& run, const StoredEnd& end, int64_t rows, std::ostream& out)
{
    const auto line = [&out](const char* label, const std::string& value) {
        if (!value.empty())
            out << FormatC("%-14s", label) << value << '\n';
    };
    line("Run:", run.Uuid);
    line("Started:", StationTime(run.StartMs, run.UtcOffsetMin) + " (UTC" + OffsetText(run.UtcOffsetMin) + ")");
    line("Ended:", EndText(end, run.UtcOffsetMin));
    line("Station:", run.Station);
    line("Program:", run.Program + (run.Version.empty() ? "" : " " + run.Version));
    const std::string instrument
        = run.Model + (run.Model.empty() || run.InstrumentSerial.empty() ? "" : " ") + run.InstrumentSerial;
    line("Instrument:", run.Idn.empty() ? instrument : run.Idn);
    line("Interface:", run.Interface + (run.Port.empty() ? "" : " " + run.Port));
    std::string method = run.Method;
    if (run.IntervalSec > 0.0)
        method += FormatC(", every %g s", run.IntervalSec);
    if (run.Count > 0)
        method += FormatC(", %d row(s) asked", run.Count);
    line("Method:", method);
    line("Channel:", run.Channel);
    line("Result file:", run.ResultPath);
    line("Operator:", run.Operator);
    line("Lot:", run.Lot);
    line("Part No.:", run.PartNo);
    line("Note:", run.Note);
    line("Conditions:", run.SetupText.empty() ? std::string("none kept") : std::string("kept (setup snapshot)"));
    line("Rows:", FormatC("%lld", static_cast<long long>(rows)));
}

// The alarms the run raised, one line each: its row, its time and its text. The line server has a
// run's alarms once its end was forwarded.
void ListAlarms(const std::vector<StoreAlarm>& alarms, int32_t utcOffsetMin, std::ostream& out)
{
    out << FormatC("%-14s", "Alarms:") << (alarms.empty() ? std::string("none") : std::to_string(alarms.size()))
        << '\n';
    for (const StoreAlarm& alarm : alarms)
        out << FormatC("  #%-5d ", static_cast<int>(alarm.RowNumber)) << StationTime(alarm.TimeMs, utcOffsetMin, true)
            << "  " << alarm.Text << '\n';
}

} // namespace

int RunShow(const DbOptions& options, const std::string& uuid)
{
    DbBackend backend;
    if (const int status = OpenBackend(options, backend); status != kExitOk)
        return status;
    IRunQueries& queries = *backend.Queries;
    int64_t id = 0;
    StoreRun run;
    StoredEnd end;
    std::vector<StoreChannel> channels;
    const RunLookup lookup = queries.FindRun(uuid, id, run, end, channels);
    if (lookup != RunLookup::Found)
        return ReportRunLookup(static_cast<int>(lookup), uuid, queries.Problem());
    // The rows go to the live view's model as a result file's do, so the table is the summary's.
    const bool muxOn = run.Channel != kStoreFrontName;
    const bool muxScan = run.Channel == "SCAN";
    CLiveViewModel model(TrendLimits { 2, 2 }); // the trend is not shown: keep it small
    // Capability against the limits the run kept with its conditions, none when it kept none.
    MeasSetData setup;
    if (LoadSetupText(run.SetupText, setup))
        model.SetConditions(&setup);
    model.SetMarginPercent(ConfiguredMarginPercent(options.Config));
    int64_t rows = 0;
    int64_t firstMs = -1;
    double lostAt = NAN;
    StepArrays steps;
    const bool read = queries.ForEachRow(id, [&](const StoreRow& row) {
        ++rows;
        if (firstMs < 0)
            firstMs = row.TimeMs;
        const double seconds = static_cast<double>(row.TimeMs - firstMs) / 1000.0;
        if (row.Gap) {
            lostAt = std::isnan(lostAt) ? seconds : lostAt;
            return true;
        }
        if (!std::isnan(lostAt))
            model.AddGap(lostAt, std::max(seconds - lostAt, 0.0));
        lostAt = NAN;
        const int count = ToStepArrays(row, channels, steps);
        model.AddRow(seconds, steps, count, muxOn, muxScan);
        return true;
    });
    if (!read) {
        std::cerr << "The store could not be read: " << queries.Problem() << '\n';
        return kExitFailure;
    }
    std::vector<StoreAlarm> alarms;
    if (!queries.Alarms(id, alarms)) {
        std::cerr << "The store could not be read: " << queries.Problem() << '\n';
        return kExitFailure;
    }
    // The description goes where the summary puts its run line, so stdout stays the table alone.
    Describe(run, end, rows, options.Csv ? std::cerr : std::cout);
    ListAlarms(alarms, run.UtcOffsetMin, options.Csv ? std::cerr : std::cout);
    if (!options.Csv)
        std::cout << '\n';
    PrintStatistics(model.Statistics(), options.Csv);
    return kExitOk;
}
