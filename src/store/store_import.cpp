#include "store/store_import.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "recording/save_result.h"
#include "store/store_import_rows.h"
#include "store/store_import_writer.h"
#include "store/store_queries.h"
#include "store/store_sql.h"

namespace {

// Blocks in flight between the reading and the writing thread, and what fills one: a few
// megabytes in all, whatever the file's length.
constexpr size_t kBlocks = 4;
constexpr size_t kBlockRows = 2048;
constexpr size_t kBlockReadings = 16384;
// Rows a transaction: the fixed cost of a commit spread over many rows, while another capture
// writing to the store waits a fraction of a second at most (far within its busy time-out).
constexpr int64_t kTransactionRows = 32768;
constexpr double kSecondsPerDay = 86400.0;

} // namespace

double LocalBaseOf(const std::string& path, const ResultRun& run)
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
    stored.TotalJudge = row.Gap ? std::string() : row.Total;
    stored.Temperature = row.Gap ? std::string() : row.Temperature;
    stored.Readings.clear();
    if (row.Gap)
        return;
    const int steps = std::max(run.Layout.Steps, 1);
    for (int i = 0; i < steps; ++i) {
        const auto at = static_cast<size_t>(i);
        StoreReading reading;
        reading.Channel = at < channels.size() ? channels[at] : i + 1;
        reading.ValueText = row.Steps.Values[at];
        reading.Value = ImportValueOf(reading.ValueText);
        reading.Comparator = run.Layout.Comp[at] >= 0 ? row.Steps.Comps[at] : std::string();
        reading.Judge = run.Layout.Judge[at] >= 0 ? row.Steps.Judges[at] : std::string();
        stored.Readings.push_back(std::move(reading));
    }
}

struct CStoreImport::State {
    std::string Path;
    bool Started = false; // a run's first block was taken
    bool Skipping = false; // the current run is already in the store
    CImportWriter* Writer = nullptr;
    ImportCounts* Counts = nullptr;
    std::vector<int64_t> Added; // the runs this import stored
};

bool CStoreImport::Known(const State& state, int64_t firstMs, int64_t precisionMs, bool& known)
{
    CQueryStatement select(m_store.Handle(),
        "SELECT r.id FROM run r WHERE r.result_path = ?1 AND "
        "(SELECT min(w.time_ms) FROM row w WHERE w.run_id = r.id) / ?3 = ?2 / ?3");
    select.Bind(1, state.Path);
    select.Bind(2, firstMs);
    select.Bind(3, precisionMs);
    known = false;
    // A run this import has just stored is another run of the same file that began in the same
    // second (two Starts in quick succession), not this one.
    while (!known && select.Step())
        known = std::find(state.Added.begin(), state.Added.end(), select.Int(0)) == state.Added.end();
    if (select.Failed()) {
        m_problem = "the store could not be read";
        return false;
    }
    return true;
}

bool CStoreImport::StartRun(State& state, const ImportBlock& block)
{
    const ResultRun& run = block.Run;
    state.Started = true;
    bool known = false;
    if (!Known(state, block.FirstMs, 1000, known))
        return false;
    state.Skipping = known;
    if (known) {
        ++state.Counts->RunsKnown;
        return true;
    }
    StoreRun stored;
    stored.StartMs = block.FirstMs;
    stored.UtcOffsetMin = block.UtcOffsetMin;
    stored.ResultPath = state.Path;
    stored.Channel = !run.Layout.MuxOn ? std::string(kStoreFrontName)
        : run.Layout.MuxScan           ? std::string("SCAN")
                                       : std::string();
    std::vector<StoreChannel> channels;
    if (m_describe)
        m_describe(state.Path, run, stored, channels);
    const std::vector<int32_t> positions = ChannelsOfLayout(run.Layout, channels);
    if (run.Layout.MuxOn && !run.Layout.MuxScan && stored.Channel.empty())
        stored.Channel = FormatC("%d", positions.front());
    // Each position's channel with the name the header gives it, and what the snapshot knew of it.
    std::vector<StoreChannel> named;
    for (size_t i = 0; i < positions.size(); ++i) {
        const int32_t channel = positions[i];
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
    state.Writer->SetRun(m_store.RunId(), stored.UtcOffsetMin, positions);
    state.Added.push_back(m_store.RunId());
    ++state.Counts->RunsAdded;
    return true;
}

bool CStoreImport::Commit(State& state)
{
    const int64_t rows = state.Writer->Pending();
    if (!state.Writer->Commit()) {
        m_problem = m_store.Path() + ": " + state.Writer->Problem();
        return false;
    }
    state.Counts->RowsAdded += rows;
    return true;
}

bool CStoreImport::EndRun(State& state)
{
    if (!state.Started || state.Skipping)
        return true;
    state.Started = false;
    if (!Commit(state))
        return false;
    if (!m_store.EndRun(RunEnd::Completed, {})) {
        m_problem = m_store.Problem();
        return false;
    }
    return true;
}

namespace {

// The connection set for an import while it lasts, as it was again afterwards: a page cache large
// enough for its transactions, and no foreign-key checks. Those would look up each reading's row and
// both its judgements again (three searches a reading, a third of the import's time), where the
// writer itself has just written the row, found or written the judgements and begun the run.
class CImportSettings {
public:
    explicit CImportSettings(sqlite3* db)
        : m_db(db)
    {
        m_cacheSaved = db != nullptr && StoreQueryInt(db, "PRAGMA cache_size", m_size)
            && StoreExec(db, "PRAGMA cache_size=-65536");
        m_keysOff = db != nullptr && StoreQueryInt(db, "PRAGMA foreign_keys", m_keys) && m_keys != 0
            && StoreExec(db, "PRAGMA foreign_keys=OFF");
    }
    ~CImportSettings()
    {
        if (m_cacheSaved)
            (void)StoreExec(m_db, ("PRAGMA cache_size=" + std::to_string(m_size)).c_str()); // only a speed
        // No transaction is open here (the writer has committed or rolled back), so this cannot fail
        // but for a connection already lost, where nothing is written any more.
        if (m_keysOff)
            (void)StoreExec(m_db, "PRAGMA foreign_keys=ON");
    }
    CImportSettings(const CImportSettings&) = delete;
    CImportSettings& operator=(const CImportSettings&) = delete;

private:
    sqlite3* m_db;
    int64_t m_size = 0;
    int64_t m_keys = 0;
    bool m_cacheSaved = false;
    bool m_keysOff = false;
};

// The judgement texts of a file numbered as they are first met (0: no text). A file holds a handful;
// those are compared one by one, any beyond them looked up by hash.
class CTextNumbers {
public:
    int32_t Of(const std::string& text, ImportBlock& block)
    {
        if (text.empty())
            return 0;
        for (size_t i = 0; i < m_first.size(); ++i) {
            if (m_first[i] == text)
                return static_cast<int32_t>(i + 1);
        }
        if (const auto known = m_more.find(text); known != m_more.end())
            return known->second;
        const auto number = static_cast<int32_t>(m_first.size() + m_more.size() + 1);
        if (m_first.size() < kCompared)
            m_first.push_back(text);
        else
            m_more.emplace(text, number);
        block.NewTexts.push_back(text);
        return number;
    }

private:
    static constexpr size_t kCompared = 16;
    std::vector<std::string> m_first;
    std::unordered_map<std::string, int32_t> m_more;
};

// The reading thread: the file's rows into blocks, each run beginning a block of its own.
void ReadBlocks(const std::string& path, CResultReader& reader, CImportQueue& queue, ResultReadEnd& end)
{
    ImportBlock* block = nullptr;
    CTextNumbers texts;
    double base = 0.0;
    LocalClockCache clock;
    int32_t number = 0;
    const auto onRow = [&](size_t index, const ResultRow& row) {
        const ResultRun& run = reader.Runs()[index];
        const bool starts = row.Place == 1;
        const size_t steps = row.Gap ? 0 : static_cast<size_t>(std::max(run.Layout.Steps, 1));
        if (block == nullptr || (starts && block->RowCount > 0) || block->RowCount >= kBlockRows
            || block->ReadingCount + steps > kBlockReadings) {
            if (block != nullptr)
                queue.PushFull(block);
            block = queue.TakeEmpty();
            if (block == nullptr)
                return false; // the writer has stopped
        }
        if (starts) {
            block->StartsRun = true;
            block->Run = run;
            base = LocalBaseOf(path, run);
            number = 0;
            block->FirstMs = UtcMsOfLocal(LocalSecondsOf(base, run, row), &block->UtcOffsetMin);
        }
        const auto rowIndex = static_cast<uint32_t>(block->RowCount);
        ImportRow& stored = block->NextRow();
        stored.Gap = row.Gap;
        stored.Number = row.Gap ? 0 : ++number;
        stored.TimeMs = UtcMsOfLocal(LocalSecondsOf(base, run, row), nullptr, &clock);
        stored.Total = row.Gap ? 0 : texts.Of(row.Total, *block);
        stored.Temperature = row.Gap ? std::string() : row.Temperature;
        for (size_t i = 0; i < steps; ++i) {
            ImportReading& reading = block->NextReading();
            reading.Row = rowIndex;
            reading.Position = static_cast<int32_t>(i);
            reading.ValueText = row.Steps.Values[i];
            reading.Value = ImportValueOf(reading.ValueText);
            reading.Comparator = run.Layout.Comp[i] >= 0 ? texts.Of(row.Steps.Comps[i], *block) : 0;
            reading.Judge = run.Layout.Judge[i] >= 0 ? texts.Of(row.Steps.Judges[i], *block) : 0;
        }
        return true;
    };
    end = reader.Read(
        path, [](size_t, const ResultRun&) { return true; }, onRow);
    if (block != nullptr)
        queue.PushFull(block);
    queue.Finish();
}

} // namespace

bool CStoreImport::WriteBlocks(State& state, CImportQueue& queue)
{
    int64_t rowsRead = 0;
    while (ImportBlock* block = queue.TakeFull()) {
        state.Writer->AddTexts(block->NewTexts);
        bool written = !block->StartsRun || (EndRun(state) && StartRun(state, *block));
        if (written && state.Started && !state.Skipping) {
            written = state.Writer->Write(*block);
            if (!written)
                m_problem = m_store.Path() + ": " + state.Writer->Problem();
            else if (state.Writer->Pending() >= kTransactionRows)
                written = Commit(state);
        }
        const int64_t before = rowsRead;
        rowsRead += static_cast<int64_t>(block->RowCount);
        state.Counts->RowsRead += static_cast<int64_t>(block->RowCount);
        queue.GiveBack(block);
        if (!written)
            return false;
        if (m_progress && m_every > 0 && rowsRead / m_every > before / m_every)
            m_progress(rowsRead / m_every * m_every);
    }
    return true;
}

bool CStoreImport::Import(const std::string& path, ImportCounts& counts)
{
    m_problem.clear();
    const CImportSettings settings(m_store.Handle());
    std::error_code error;
    State state;
    state.Path = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error).generic_string();
    if (state.Path.empty())
        state.Path = path;
    state.Counts = &counts;
    CImportWriter writer(m_store.Handle());
    state.Writer = &writer;
    // The file is read on a thread of its own while this one writes what it read.
    CImportQueue queue(kBlocks);
    CResultReader reader;
    ResultReadEnd end = ResultReadEnd::Whole;
    std::thread reading;
    try {
        reading = std::thread([&] { ReadBlocks(path, reader, queue, end); });
    } catch (const std::system_error& failure) {
        m_problem = std::string("the file cannot be read on a thread of its own: ") + failure.what();
        return false;
    }
    const bool written = WriteBlocks(state, queue);
    if (!written)
        queue.Close(); // the reading thread stops at its next row
    reading.join();
    if (!written) {
        writer.Rollback();
        if (state.Started && !state.Skipping)
            (void)m_store.EndRun(RunEnd::Failed, m_problem); // the cause is reported already
        return false;
    }
    // The rows read before a fault are kept: they are what the file holds.
    if (!EndRun(state)) {
        writer.Rollback();
        return false;
    }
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
