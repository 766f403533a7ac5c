// "db": the questions the station's results store answers, and the files that go in and out of it.
#include "cli/cli_db.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "cli/cli_common.h"
#include "cli/cli_registry.h"
#include "host/store_feed.h"
#include "recording/save_result.h"
#include "settings/setting_data.h"
#include "store/store_queries.h"

void AddStoreOptions(CLI::App& sub, DbOptions& options)
{
    // Left empty, StoreFileOf derives the path from the configuration instead.
    sub.add_option("--store", options.Store, "The results store (the station's in the data folder by default)");
    sub.add_option("--config", options.Config, "Configuration file (Vx6207App.ini layout)")
        ->check(CLI::Validator(
            [](std::string& path) {
                std::string problem;
                return CSettingData::CheckFile(path, problem) ? std::string() : problem;
            },
            "FILE", "configuration file"));
}

void AddCsvOption(CLI::App& sub, DbOptions& options)
{
    sub.add_flag("--csv", options.Csv, "Print the listing as CSV");
}

void AddServerOption(CLI::App& sub, DbOptions& options)
{
    // excludes("--store") names the option, so AddStoreOptions must have added --store to the same
    // subcommand first, as every subcommand below does.
    sub.add_option("--server", options.Server,
           "Ask the line's PostgreSQL server (a libpq connection string, its password in the password file)")
        ->excludes("--store")
        ->check(CLI::Validator(
            [](std::string& conninfo) {
                // CheckServerConninfo runs during parsing, so a malformed connection string fails
                // there, before any connection is tried.
                std::string cause;
                return CheckServerConninfo(conninfo, cause) ? std::string() : cause;
            },
            "CONNINFO", "connection string"));
}

std::string StoreFileOf(const DbOptions& options)
{
    // An explicit --store wins, and the configuration is not loaded at all.
    if (!options.Store.empty())
        return options.Store;
    CSettingData config;
    if (!options.Config.empty())
        config.IniFile = options.Config;
    config.Load();
    // A station whose captures no longer feed the store still asks the file they fed.
    config.StoreEnabled = 1;
    return StorePathOf(config);
}

int OpenStore(const DbOptions& options, CResultStore& store, bool create)
{
    const std::string path = StoreFileOf(options);
    std::error_code error;
    // The error_code keeps exists from throwing; without create, a missing store is reported as
    // kNoStore instead of being opened.
    if (!create && !std::filesystem::exists(path, error)) {
        std::cerr << FormatC(kNoStore, path.c_str()) << '\n';
        return kExitFailure;
    }
    if (!store.Open(path)) {
        std::cerr << kFailedToOpenFile << '\n' << path << ": " << store.Problem() << '\n';
        return kExitFailure;
    }
    return kExitOk;
}

int OpenBackend(const DbOptions& options, DbBackend& backend)
{
    // Without --server, the local store is opened and the station queries work on its handle, so
    // backend.Store must stay open as long as backend.Queries; both live in the caller's
    // DbBackend.
    if (options.Server.empty()) {
        if (const int status = OpenStore(options, backend.Store); status != kExitOk)
            return status;
        backend.Queries = std::make_unique<CStationQueries>(backend.Store.Handle());
        return kExitOk;
    }
    // With --server, backend.Store is never opened and the queries go to the server alone.
    auto server = std::make_unique<CServerQueries>();
    if (!server->Open(options.Server)) {
        std::cerr << "The server cannot be reached: " << server->Problem() << '\n';
        return kExitFailure;
    }
    backend.Queries = std::move(server);
    return kExitOk;
}

namespace {

std::string CsvField(const std::string& text)
{
    // Quotes only a field holding a comma, quote, CR or LF, doubling each quote: a"b becomes
    // "a""b", and plain text passes unchanged.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

void PrintListing(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows, bool csv)
{
    // In the table, each field but the last is padded to its column width plus two spaces; the CSV
    // form ignores the widths.
    const auto print = [csv](const std::vector<std::string>& fields, const std::vector<size_t>& widths) {
        std::string line;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (csv) {
                line += (i > 0 ? "," : "") + CsvField(fields[i]);
            } else {
                line += fields[i];
                if (i + 1 < fields.size())
                    line += std::string(widths[i] - fields[i].size() + 2, ' ');
            }
        }
        std::cout << line << '\n';
    };
    // Each column is as wide as its longest entry over the header and all rows; a row shorter than
    // the header counts as empty there.
    std::vector<size_t> widths(header.size());
    for (size_t i = 0; i < header.size(); ++i) {
        widths[i] = header[i].size();
        for (const auto& row : rows)
            widths[i] = std::max(widths[i], i < row.size() ? row[i].size() : 0);
    }
    print(header, widths);
    for (const auto& row : rows)
        print(row, widths);
}

std::string StationTime(int64_t utcMs, int32_t utcOffsetMin, bool millis)
{
    // Adds the UTC offset, so 120 minutes adds 7,200,000 ms, and the UTC breakdown below then
    // shows the local clock that offset describes.
    const int64_t local = utcMs + int64_t { utcOffsetMin } * 60000;
    // Floors toward minus infinity: local -1500 ms gives (-1500 - 999) / 1000 = -2 s, so the
    // millisecond part below is -1500 + 2000 = 500, inside 0..999.
    const auto seconds = static_cast<std::time_t>(local >= 0 ? local / 1000 : (local - 999) / 1000);
    const std::tm parts = UtcTimeOf(seconds);
    std::string text = FormatC("%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
        parts.tm_hour, parts.tm_min, parts.tm_sec);
    if (millis)
        text += FormatC(".%03d", static_cast<int>(local - int64_t { seconds } * 1000));
    return text;
}

std::string OffsetText(int32_t utcOffsetMin)
{
    const int32_t magnitude = utcOffsetMin < 0 ? -utcOffsetMin : utcOffsetMin;
    // Sign and magnitude are split so hours and minutes print unsigned: -330 gives "-05:30", and 0
    // gives "+00:00".
    return FormatC("%c%02d:%02d", utcOffsetMin < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::string YieldText(int64_t passed, int64_t failed, bool csv)
{
    // With no judged readings the result is an empty CSV field, or "-" in the table, instead of a
    // division by zero.
    if (passed + failed == 0)
        return csv ? std::string() : std::string("-");
    const double percent = 100.0 * static_cast<double>(passed) / static_cast<double>(passed + failed);
    // 3 passed and 1 failed give "75.00" in CSV, a bare number, and "75.0%" in the table.
    return FormatC(csv ? "%.2f" : "%.1f%%", percent);
}

int ReportRunLookup(int lookup, const std::string& run, const std::string& problem)
{
    // An unknown run is a failure and an ambiguous prefix is a usage error; Failed and any other
    // value fall through to the read-error message.
    switch (static_cast<RunLookup>(lookup)) {
    case RunLookup::Found:
        return kExitOk;
    case RunLookup::Unknown:
        std::cerr << FormatC(kUnknownRun, run.c_str()) << '\n';
        return kExitFailure;
    case RunLookup::Ambiguous:
        std::cerr << FormatC(kAmbiguousRun, run.c_str()) << '\n';
        return kExitUsage;
    case RunLookup::Failed:
        break;
    }
    std::cerr << "The store could not be read: " << problem << '\n';
    return kExitFailure;
}

namespace {

// "YYYY-MM-DD" as local midnight, in UTC ms; `nextDay` gives the midnight after it.
bool ParseDay(const std::string& text, bool nextDay, int64_t& utcMs)
{
    int year = 0;
    int month = 0;
    int day = 0;
    char tail = 0;
    // The size test and the trailing %c together admit exactly YYYY-MM-DD, since any extra
    // character would make sscanf return 4; the month must lie in 1..12.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3 || month < 1
        || month > 12 || day < 1 || day > 31)
        return false;
    std::tm parts {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    // mktime normalises an out-of-range day, which is how nextDay's day + 1 rolls over into the
    // next month or year.
    parts.tm_mday = day + (nextDay ? 1 : 0);
    // -1 lets mktime decide whether daylight saving applies, so the result is midnight in this
    // machine's local time zone.
    parts.tm_isdst = -1;
    const std::time_t moment = std::mktime(&parts);
    if (moment == static_cast<std::time_t>(-1))
        return false;
    utcMs = static_cast<int64_t>(moment) * 1000;
    return true;
}

// Keeps the raw --since and --until texts beside the filter; FilterOf turns them into SinceMs and
// UntilMs.
struct FilterOptions {
    std::string Since;
    std::string Until;
    StoreFilter Filter;
};

void AddFilterOptions(CLI::App& sub, FilterOptions& options)
{
    // Dates are checked during parsing with the same ParseDay that FilterOf later uses, which is
    // why FilterOf can ignore its result.
    const auto day = CLI::Validator(
        [](std::string& text) {
            int64_t ms = 0;
            return ParseDay(text, false, ms) ? std::string() : "not a date YYYY-MM-DD: " + text;
        },
        "YYYY-MM-DD", "date");
    sub.add_option("--since", options.Since, "Runs started on or after this day (YYYY-MM-DD)")->check(day);
    sub.add_option("--until", options.Until, "Runs started on or before this day (YYYY-MM-DD)")->check(day);
    sub.add_option("--lot", options.Filter.Lot, "Runs of this lot");
    sub.add_option("--operator", options.Filter.Operator, "Runs of this operator");
    sub.add_option("--part", options.Filter.PartNo, "Runs of this part number");
    sub.add_option("--station", options.Filter.Station, "Runs of this station");
}

StoreFilter FilterOf(const FilterOptions& options)
{
    StoreFilter filter = options.Filter;
    if (!options.Since.empty())
        (void)ParseDay(options.Since, false, filter.SinceMs); // checked when parsed
    if (!options.Until.empty())
        (void)ParseDay(options.Until, true, filter.UntilMs);
    return filter;
}

// The shared error exit for a query that returned false, reporting the backend's own problem text.
int Failed(const IRunQueries& queries)
{
    std::cerr << "The store could not be read: " << queries.Problem() << '\n';
    return kExitFailure;
}

int RunRuns(const DbOptions& options, const FilterOptions& filter)
{
    DbBackend backend;
    if (const int status = OpenBackend(options, backend); status != kExitOk)
        return status;
    IRunQueries& queries = *backend.Queries;
    std::vector<StoredRunLine> runs;
    if (!queries.Runs(FilterOf(filter), runs))
        return Failed(queries);
    std::vector<std::vector<std::string>> rows;
    for (const StoredRunLine& run : runs) {
        // The Rows count is widened to long long for %lld, which int64_t need not be.
        rows.push_back({ run.Uuid, StationTime(run.StartMs, run.UtcOffsetMin), run.Station, run.InstrumentSerial,
            run.Operator, run.Lot, run.PartNo, FormatC("%lld", static_cast<long long>(run.Rows)),
            YieldText(run.Passed, run.Failed, options.Csv) });
    }
    PrintListing(
        { "Run", "Start", "Station", "Instrument", "Operator", "Lot", "Part No.", "Rows", "Yield" }, rows, options.Csv);
    return kExitOk;
}

int RunYield(const DbOptions& options, const FilterOptions& filter, const std::string& by)
{
    // The keys match the IsMember check on --by, so at() finds every value that got through
    // parsing.
    static const std::map<std::string, YieldGroup> kGroups { { "channel", YieldGroup::Channel },
        { "day", YieldGroup::Day }, { "lot", YieldGroup::Lot }, { "operator", YieldGroup::Operator },
        { "part", YieldGroup::Part }, { "station", YieldGroup::Station } };
    DbBackend backend;
    if (const int status = OpenBackend(options, backend); status != kExitOk)
        return status;
    IRunQueries& queries = *backend.Queries;
    std::vector<YieldLine> lines;
    if (!queries.Yield(kGroups.at(by), FilterOf(filter), lines))
        return Failed(queries);
    std::vector<std::vector<std::string>> rows;
    for (const YieldLine& line : lines) {
        rows.push_back({ line.Group, FormatC("%lld", static_cast<long long>(line.Passed)),
            FormatC("%lld", static_cast<long long>(line.Failed)), YieldText(line.Passed, line.Failed, options.Csv) });
    }
    // "part" is titled "Part No."; other group names only gain a capital letter, so "day" heads
    // the column as "Day".
    std::string title = by == "part" ? "Part No." : by;
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    PrintListing({ title, "Passed", "Failed", "Yield" }, rows, options.Csv);
    return kExitOk;
}

int RunFind(const DbOptions& options, const std::string& serial, const std::string& station)
{
    DbBackend backend;
    if (const int status = OpenBackend(options, backend); status != kExitOk)
        return status;
    IRunQueries& queries = *backend.Queries;
    std::vector<SerialHit> hits;
    if (!queries.FindSerial(serial, hits))
        return Failed(queries);
    // The --station filter is applied to the hits after the query, since FindSerial itself takes
    // no station.
    KeepStation(station, hits);
    std::vector<std::vector<std::string>> rows;
    for (const SerialHit& hit : hits) {
        std::vector<std::string> row { StationTime(hit.Row.TimeMs, hit.UtcOffsetMin, true), hit.Uuid, hit.Station,
            hit.Lot, hit.Operator, FormatC("%d", hit.Row.Number), FormatC("%d", hit.Row.Retest), hit.Row.TotalJudge };
        std::string readings;
        for (const StoreReading& reading : hit.Row.Readings) {
            // The table form gathers a part's readings into one column as CHANNEL=VALUE, adding
            // the comparator and judgement only when present, separated by spaces.
            readings += (readings.empty() ? "" : " ") + ChannelName(hit.Channels, reading.Channel) + "="
                + reading.ValueText + (reading.Comparator.empty() ? "" : " " + reading.Comparator)
                + (reading.Judge.empty() ? "" : " " + reading.Judge);
            if (options.Csv) { // one line a reading: a script needs no second parser
                std::vector<std::string> line = row;
                line.insert(line.end(),
                    { ChannelName(hit.Channels, reading.Channel), reading.ValueText, reading.Comparator,
                        reading.Judge });
                rows.push_back(std::move(line));
            }
        }
        if (!options.Csv) {
            row.push_back(readings);
            rows.push_back(std::move(row));
        }
    }
    // CSV and table differ in their last columns: CSV has one reading per line, and the table puts
    // all of a part's readings in one field.
    if (options.Csv)
        PrintListing({ "Time", "Run", "Station", "Lot", "Operator", "Row", "Retest", "Total", "Channel", "Value",
                         "Comparator", "Judgement" },
            rows, true);
    else
        PrintListing(
            { "Time", "Run", "Station", "Lot", "Operator", "Row", "Retest", "Total", "Readings" }, rows, false);
    // A serial with no measurement still exits OK; the note goes to stderr, so stdout holds only
    // the header.
    if (hits.empty())
        std::cerr << "No measurement of " << serial << " in the store.\n";
    return kExitOk;
}

} // namespace

int RunShow(const DbOptions& options, const std::string& run);

namespace {

using Runners = std::vector<std::pair<CLI::App*, std::function<int()>>>;

void AddListings(CLI::App& db, Runners& runners)
{
    {
        auto* sub = db.add_subcommand("runs", "List the runs of the store, oldest first");
        auto options = std::make_shared<DbOptions>();
        auto filter = std::make_shared<FilterOptions>();
        AddStoreOptions(*sub, *options);
        AddServerOption(*sub, *options);
        AddCsvOption(*sub, *options);
        AddFilterOptions(*sub, *filter);
        runners.emplace_back(sub, [options, filter] { return RunRuns(*options, *filter); });
    }
    {
        auto* sub = db.add_subcommand("show", "Describe a run and print its per-channel statistics");
        auto options = std::make_shared<DbOptions>();
        auto run = std::make_shared<std::string>();
        sub->add_option("run", *run, "The run's UUID or the start of it")->required();
        AddStoreOptions(*sub, *options);
        AddServerOption(*sub, *options);
        AddCsvOption(*sub, *options);
        runners.emplace_back(sub, [options, run] { return RunShow(*options, *run); });
    }
    {
        auto* sub
            = db.add_subcommand("yield", "Passed, failed and yield per channel, day, lot, operator, part or station");
        auto options = std::make_shared<DbOptions>();
        auto filter = std::make_shared<FilterOptions>();
        auto by = std::make_shared<std::string>();
        // required together with IsMember means RunYield only ever sees one of the six group
        // names.
        sub->add_option("--by", *by, "channel, day, lot, operator, part or station")
            ->required()
            ->check(CLI::IsMember({ "channel", "day", "lot", "operator", "part", "station" }));
        AddStoreOptions(*sub, *options);
        AddServerOption(*sub, *options);
        AddCsvOption(*sub, *options);
        AddFilterOptions(*sub, *filter);
        runners.emplace_back(sub, [options, filter, by] { return RunYield(*options, *filter, *by); });
    }
    {
        auto* sub = db.add_subcommand("find", "Every measurement of a part, newest first");
        auto options = std::make_shared<DbOptions>();
        auto serial = std::make_shared<std::string>();
        auto station = std::make_shared<std::string>();
        sub->add_option("serial", *serial, "The part's serial number")->required();
        sub->add_option("--station", *station, "Measurements on this station only");
        AddStoreOptions(*sub, *options);
        AddServerOption(*sub, *options);
        AddCsvOption(*sub, *options);
        runners.emplace_back(sub, [options, serial, station] { return RunFind(*options, *serial, *station); });
    }
}

const CCliRegistration kDb(
    "db", "Ask the station's results store; import and export result files", [](CLI::App& db) -> CliRunner {
        // require_subcommand(1) makes CLI11 demand exactly one db subcommand.
        db.require_subcommand(1);
        // The runner list is shared by every Add function and the returned lambda, which holds it
        // after this setup ends.
        auto runners = std::make_shared<Runners>();
        AddListings(db, *runners);
        AddDbExport(db, *runners);
        AddDbImport(db, *runners);
        AddDbCheck(db, *runners);
        AddDbServer(db, *runners);
        return [runners] {
            // The first parsed subcommand in registration order runs; kExitUsage is left for the
            // case where none was parsed.
            for (const auto& [sub, runner] : *runners) {
                if (sub->parsed())
                    return runner();
            }
            return kExitUsage;
        };
    });

} // namespace
