// "db import FILE...": result files written before the store existed, with the conditions their
// setup snapshots kept; and "db check": the store's file and what differs from the result files.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "base/numeric_locale.h"
#include "cli/cli_db.h"
#include "cli/cli_registry.h"
#include "host/result_view.h"
#include "host/store_feed.h"
#include "settings/meas_set_data.h"
#include "store/store_import.h"
#include "store/store_queries.h"

namespace {

// Stores result files that were written before the store existed, and checks the store against
// those files. RunImport opens the store, creating it if needed, and hands each file to
// CStoreImport. DescribeFromSnapshot is given to the importer to fill in each run's conditions
// from the setup snapshot beside the file. Each file gets a progress callback, paired with this
// row count, that prints how many rows have been read. RunCheck opens an existing store, checks
// its integrity, then compares every stored run that names a result file with that file.
constexpr int64_t kProgressRows = 100000;

std::string ReadText(const std::string& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened yields empty text and
    // so no keys.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The keys of the [RUN] section a snapshot's description holds.
std::map<std::string, std::string> RunKeysOf(const std::string& iniPath)
{
    std::map<std::string, std::string> keys;
    std::istringstream lines(ReadText(iniPath));
    std::string line;
    bool inRun = false;
    while (std::getline(lines, line)) {
        // Lines are read without text-mode translation, so a CRLF file leaves a '\r' that would
        // otherwise end up in every value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Any line opening with '[' starts a section, and only an exact "[RUN]" turns collection
        // on. Keys before any section are ignored.
        if (!line.empty() && line.front() == '[') {
            inRun = line == "[RUN]";
            continue;
        }
        // The split is at the first '=', so a value may itself hold '='. Keys are not trimmed, and
        // a repeated key keeps its last value.
        const size_t equals = line.find('=');
        if (inRun && equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

// The method as a capture stores it ("KEY") from its name in the record ("Key").
std::string MethodOf(std::string name)
{
    // Only ASCII letters are raised, so "Resistance" becomes "RESISTANCE".
    for (char& c : name)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return name;
}

// The conditions of a run from the snapshot beside its file: the .vxf's text, the channels' names,
// units and limits as a capture stores them, and the [RUN] description (instrument, program, method).
void DescribeFromSnapshot(
    const std::string& path, const ResultRun& run, StoreRun& stored, std::vector<StoreChannel>& channels)
{
    // With no snapshot, `stored` and `channels` are left exactly as the importer had them.
    const std::string snapshot = SetupSnapshotOf(path, run);
    if (snapshot.empty())
        return;
    // The text is kept verbatim because export later compares it byte for byte with the snapshot
    // file before trusting its record.
    stored.SetupText = ReadText(snapshot);
    MeasSetData data;
    if (LoadSetupSnapshot(snapshot, data)) {
        std::vector<StoreChannel> pins;
        // There is one pin per mux channel, numbered from 1 and named from the pins of the
        // snapshot's mux method.
        for (int i = 0; i < kMuxChannels; ++i)
            pins.push_back({ i + 1, data.Pins(data.MuxMeasMethod)[static_cast<size_t>(i)].Name, "", "", "", "" });
        channels = StoreChannelsOf(data, ChannelsOfLayout(run.Layout, pins));
    }
    // Four characters are dropped so that "x.vxf" becomes "x.ini".
    auto keys = RunKeysOf(snapshot.substr(0, snapshot.size() - 4) + ".ini");
    // operator[] yields an empty string for an absent key, so a missing key stores empty text.
    stored.Idn = keys["Idn"];
    stored.Model = keys["Model"];
    stored.InstrumentSerial = keys["Serial"];
    stored.Interface = keys["Interface"];
    // Address "HOST" with Port "5025" gives "HOST:5025"; without an Address, the Port alone is
    // stored.
    stored.Port = keys["Address"].empty() ? keys["Port"] : keys["Address"] + ":" + keys["Port"];
    // "NAME VERSION", kept apart as a capture keeps them.
    const std::string& program = keys["Program"];
    // The split is at the last space, so "Tool 2.1" gives Program "Tool" and Version "2.1". With
    // no space, the version stays empty.
    const size_t space = program.rfind(' ');
    stored.Program = space == std::string::npos ? program : program.substr(0, space);
    stored.Version = space == std::string::npos ? std::string() : program.substr(space + 1);
    stored.Method = MethodOf(keys["Method"]);
    // A missing or unparsable value gives 0.
    stored.IntervalSec = std::atof(keys["Interval"].c_str());
    stored.Count = std::atoi(keys["Count"].c_str());
    // Channel is overwritten only when the record names one.
    if (!keys["Channel"].empty())
        stored.Channel = keys["Channel"];
}

int RunImport(const DbOptions& options, const std::vector<std::string>& files)
{
    CResultStore store;
    // Passing true creates the store if it does not exist, which check does not do.
    if (const int status = OpenStore(options, store, true); status != kExitOk)
        return status;
    CStoreImport import(store);
    import.SetDescribe(DescribeFromSnapshot);
    int status = kExitOk;
    // The callback is set again for each file so that its lines name the file being read.
    for (const std::string& file : files) {
        import.SetProgress(
            [&file](int64_t rows) {
                std::cerr << file << FormatC(": %lld row(s) read\n", static_cast<long long>(rows));
    },
            kProgressRows);
    ImportCounts counts;
    const bool imported = import.Import(file, counts);
    // A reported problem and the counts are printed for every file, including one that failed.
    if (!import.Problem().empty())
        std::cerr << import.Problem() << '\n';
    std::cerr << file
              << FormatC(": %lld run(s) added with %lld row(s); %lld run(s) already in the store.\n",
                     static_cast<long long>(counts.RunsAdded), static_cast<long long>(counts.RowsAdded),
                     static_cast<long long>(counts.RunsKnown));
    // A failed file does not stop the rest; it only makes the exit status a failure.
    if (!imported)
        status = kExitFailure;
}
return status;
}

int RunCheck(const DbOptions& options)
{
    CResultStore store;
    // Without create, a missing store is reported instead of made.
    if (const int status = OpenStore(options, store); status != kExitOk)
        return status;
    CStoreQueries queries(store.Handle());
    std::vector<std::string> integrity;
    // The check passes only when the result is exactly one line, "ok".
    if (!queries.Integrity(integrity) || integrity != std::vector<std::string> { "ok" }) {
        std::cout << "The store is damaged: " << store.Path() << '\n';
        for (const std::string& line : integrity)
            std::cout << "  " << line << '\n';
        // An empty result means the query itself failed, so its problem is shown instead.
        if (integrity.empty())
            std::cout << "  " << queries.Problem() << '\n';
        return kExitFailure;
    }
    std::cout << "Integrity: ok\n";
    std::vector<std::pair<int64_t, std::string>> runs;
    if (!queries.RunFiles(runs)) {
        std::cerr << "The store could not be read: " << queries.Problem() << '\n';
        return kExitFailure;
    }
    int status = kExitOk;
    for (const auto& [id, path] : runs) {
        int64_t rows = 0;
        int64_t firstMs = 0;
        int64_t lastMs = 0;
        // Runs with no result file, an unreadable span or no rows are passed over, and they are
        // not counted as differing.
        if (path.empty() || !queries.RowSpan(id, rows, firstMs, lastMs) || rows == 0)
            continue;
        RunDifference difference;
        // The first row's time lets the comparison find the run in the file; the store's rows are
        // streamed through the callback.
        const bool compared = CompareRunWithFile(
            path, firstMs, [&](const auto& onRow) { return queries.ForEachRow(id, onRow); }, difference);
        if (!compared) {
            std::cout << path << ": " << difference.Problem << '\n';
            status = kExitFailure;
            continue;
        }
        if (difference.OnlyInFile.empty() && difference.OnlyInStore.empty())
            continue;
        status = kExitFailure;
        std::cout << FormatC("%s: %lld row(s) in the file, %lld in the store\n", path.c_str(),
            static_cast<long long>(difference.FileRows), static_cast<long long>(difference.StoreRows));
        for (const std::string& place : difference.OnlyInFile)
            std::cout << "  only in the file: " << place << '\n';
        for (const std::string& place : difference.OnlyInStore)
            std::cout << "  only in the store: " << place << '\n';
    }
    // The count covers every run listed, including those passed over.
    if (status == kExitOk)
        std::cout << FormatC("%llu run(s): the store and their files hold the same rows.\n",
            static_cast<unsigned long long>(runs.size()));
    return status;
}

} // namespace

void AddDbImport(CLI::App& db, std::vector<std::pair<CLI::App*, std::function<int()>>>& runners)
{
    auto* sub = db.add_subcommand("import", "Store the runs of result files (a run already stored is passed over)");
    // Shared ownership keeps the options alive after this returns: CLI11 writes into them and the
    // runner reads them.
    auto options = std::make_shared<DbOptions>();
    auto files = std::make_shared<std::vector<std::string>>();
    // Required, so at least one file must be given.
    sub->add_option("files", *files, "Text result files or .xlsx workbooks")->required();
    AddStoreOptions(*sub, *options);
    runners.emplace_back(sub, [options, files] { return RunImport(*options, *files); });
}

void AddDbCheck(CLI::App& db, std::vector<std::pair<CLI::App*, std::function<int()>>>& runners)
{
    auto* sub = db.add_subcommand("check", "Check the store's file and compare each run with its result file");
    auto options = std::make_shared<DbOptions>();
    AddStoreOptions(*sub, *options);
    runners.emplace_back(sub, [options] { return RunCheck(*options); });
}
