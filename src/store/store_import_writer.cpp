/*
 * Writes import blocks into SQLite inside a transaction that the first Write opens and Commit or
 * Rollback ends. Row ids are handed out ahead, from max(id) + 1, so readings can name their rows
 * without reading ids back. Rows and readings go in multi-row INSERTs of power-of-two sizes, each
 * size prepared once and cached. Judgement texts are mapped to ids as they are first needed.
 * Per-channel reading counts gather in memory and are added to reading_count just before COMMIT.
 * SetRun and AddTexts must come before the blocks that refer to that run or those texts.
 */
#include "store/store_import_writer.h"

#include <algorithm>

#include "store/store_schema.h"

namespace {

// Readings take 6 parameters each (768 at 128), so both kinds stay under SQLite's older default
// limit of 999 host parameters.
constexpr size_t kLargest = 128; // rows or readings in the largest statement (896 parameters at most)

// The largest power of two that is at most `count` and kLargest, and its exponent.
size_t ChunkOf(size_t count, size_t& exponent)
{
    size_t size = 1;
    exponent = 0;
    // For example, count 300 gives 128 with exponent 7, and count 5 gives 4 with exponent 2. The
    // Write loop splits 300 rows into 128, 128, 32, 8 and 4.
    while (size * 2 <= count && size * 2 <= kLargest) {
        size *= 2;
        ++exponent;
    }
    return size;
}

// "(?,?,...)" repeated `tuples` times, comma-separated.
std::string Tuples(const char* tuple, size_t tuples)
{
    std::string text;
    for (size_t i = 0; i < tuples; ++i) {
        text += i == 0 ? "" : ",";
        text += tuple;
    }
    return text;
}

bool StepOnce(CStoreStatement& statement)
{
    // Every statement is reset right after its one step, so it can be bound again. Only
    // SQLITE_DONE counts as success.
    const bool done = statement.Step() == SQLITE_DONE;
    statement.Reset();
    return done;
}

} // namespace

void CImportWriter::SetRun(int64_t runId, int32_t utcOffsetMin, const std::vector<int32_t>& channels)
{
    m_runId = runId;
    m_utcOffsetMin = utcOffsetMin;
    // `channels` maps a reading's position in its row to the channel stored.
    m_channels = channels;
}

void CImportWriter::AddTexts(const std::vector<std::string>& texts)
{
    for (const std::string& text : texts) {
        // New texts take the next indexes in the order given, matching the numbering the blocks
        // use. Their ids stay unknown (-1) until first used.
        m_texts.push_back(text);
        m_ids.push_back(-1);
    }
}

bool CImportWriter::Fail(const char* what)
{
    m_problem = std::string(what) + ": " + StoreErrorText(m_db);
    return false;
}

CStoreStatement* CImportWriter::Statement(bool readings, size_t exponent)
{
    // One cached statement per kind and exponent, at most eight of each (exponents 0 to 7).
    CStoreStatement& statement = (readings ? m_readingInserts : m_rowInserts)[exponent];
    if (statement.Get() != nullptr)
        return &statement;
    const std::string sql = readings
        ? "INSERT INTO reading(row_id, channel, value_text, value, comparator, judge) VALUES "
            + Tuples("(?,?,?,?,?,?)", size_t { 1 } << exponent)
        : "INSERT INTO row(id, run_id, number, time_ms, total_judge, gap, temperature) VALUES "
            + Tuples("(?,?,?,?,?,?,?)", size_t { 1 } << exponent);
    return statement.Prepare(m_db, sql.c_str()) ? &statement : nullptr;
}

bool CImportWriter::Begin()
{
    // Every fixed statement is prepared on the first Begin only. BEGIN IMMEDIATE takes the write
    // lock at once, which the id count below relies on.
    if (m_begin.Get() == nullptr
        && !(m_begin.Prepare(m_db, "BEGIN IMMEDIATE") && m_commit.Prepare(m_db, "COMMIT")
            && m_rollback.Prepare(m_db, "ROLLBACK") && m_maxId.Prepare(m_db, "SELECT coalesce(max(id), 0) FROM row")
            && m_findText.Prepare(m_db, "SELECT id FROM judgement WHERE text=?")
            && m_insertText.Prepare(m_db, "INSERT INTO judgement(text) VALUES(?)")
            && m_count.Prepare(m_db,
                "INSERT INTO reading_count(run_id, channel, judge, comparator, day, n) VALUES(?,?,?,?,?,?)"
                " ON CONFLICT(run_id, channel, judge, comparator, day) DO UPDATE SET n = n + excluded.n")))
        return Fail("cannot write the rows");
    if (!StepOnce(m_begin))
        return Fail("cannot write the rows");
    m_open = true;
    m_pending = 0;
    m_counts.clear();
    // The next id SQLite would give: the transaction holds the write lock, so no one takes it first.
    const bool read = m_maxId.Step() == SQLITE_ROW;
    // If max(id) is 41, the first row of the next block gets id 42.
    m_nextId = read ? sqlite3_column_int64(m_maxId.Get(), 0) + 1 : 0;
    m_maxId.Reset();
    if (!read) {
        const bool failed = Fail("cannot write the rows");
        Rollback();
        return failed;
    }
    return true;
}

bool CImportWriter::IdOf(int32_t text, int64_t& id)
{
    // An index past the texts added fails the write instead of reading out of range.
    const auto at = static_cast<size_t>(text);
    if (at >= m_ids.size())
        return false;
    if (m_ids[at] >= 0) {
        id = m_ids[at];
        return true;
    }
    // A text already in the judgement table reuses its id; otherwise it is inserted. Either way
    // the id is kept until a rollback.
    m_findText.TextAlways(1, m_texts[at]);
    const int code = m_findText.Step();
    if (code == SQLITE_ROW)
        id = sqlite3_column_int64(m_findText.Get(), 0);
    m_findText.Reset();
    if (code != SQLITE_ROW) {
        if (code != SQLITE_DONE)
            return false;
        m_insertText.TextAlways(1, m_texts[at]);
        if (!StepOnce(m_insertText))
            return false;
        id = sqlite3_last_insert_rowid(m_db);
    }
    m_ids[at] = id;
    return true;
}

void CImportWriter::CountReading(int32_t channel, int64_t judge, int64_t comparator, int64_t day)
{
    // A negative channel is counted under channel 0. Each channel's entries are searched linearly
    // by judge, comparator and day.
    const auto at = static_cast<size_t>(std::max(channel, 0));
    if (at >= m_counts.size())
        m_counts.resize(at + 1);
    for (Count& count : m_counts[at]) {
        if (count.Judge == judge && count.Comparator == comparator && count.Day == day) {
            ++count.N;
            return;
        }
    }
    m_counts[at].push_back({ judge, comparator, day, 1 });
}

bool CImportWriter::WriteRows(const ImportBlock& block, size_t first, size_t count, int64_t firstId)
{
    size_t exponent = 0;
    (void)ChunkOf(count, exponent); // the caller gives a power of two
    CStoreStatement* statement = Statement(false, exponent);
    if (statement == nullptr)
        return false;
    sqlite3_stmt* s = statement->Get();
    int p = 1;
    for (size_t i = first; i < first + count; ++i) {
        const ImportRow& row = block.Rows[i];
        int64_t total = 0;
        if (!IdOf(row.Total, total))
            return false;
        // A row's id is the block's first id plus its index. WriteReadings adds reading.Row to the
        // same first id, so the readings point at these rows.
        sqlite3_bind_int64(s, p++, firstId + static_cast<int64_t>(i));
        sqlite3_bind_int64(s, p++, m_runId);
        sqlite3_bind_int64(s, p++, row.Number);
        sqlite3_bind_int64(s, p++, row.TimeMs);
        statement->IdOrNull(p++, total);
        sqlite3_bind_int64(s, p++, row.Gap ? 1 : 0);
        statement->Text(p++, row.Temperature); // lives in the block until the step
    }
    return StepOnce(*statement);
}

bool CImportWriter::WriteReadings(const ImportBlock& block, size_t first, size_t count, int64_t firstId)
{
    size_t exponent = 0;
    (void)ChunkOf(count, exponent); // the caller gives a power of two
    CStoreStatement* statement = Statement(true, exponent);
    if (statement == nullptr)
        return false;
    sqlite3_stmt* s = statement->Get();
    int p = 1;
    for (size_t i = first; i < first + count; ++i) {
        const ImportReading& reading = block.Readings[i];
        int64_t comparator = 0;
        int64_t judge = 0;
        if (!IdOf(reading.Comparator, comparator) || !IdOf(reading.Judge, judge))
            return false;
        const auto position = static_cast<size_t>(reading.Position);
        // A position beyond the run's map is stored as channel Position + 1.
        const int32_t channel = position < m_channels.size() ? m_channels[position] : reading.Position + 1;
        sqlite3_bind_int64(s, p++, firstId + reading.Row);
        sqlite3_bind_int64(s, p++, channel);
        statement->TextAlways(p++, reading.ValueText); // lives in the block until the step
        statement->Real(p++, reading.Value);
        statement->IdOrNull(p++, comparator);
        statement->IdOrNull(p++, judge);
        // Each reading is counted under its own row's day on the station's clock, so a block
        // spanning midnight adds to two days.
        CountReading(channel, judge, comparator, StoreDayOf(block.Rows[reading.Row].TimeMs, m_utcOffsetMin));
    }
    return StepOnce(*statement);
}

bool CImportWriter::Write(const ImportBlock& block)
{
    if (!m_open && !Begin())
        return false;
    const int64_t firstId = m_nextId;
    size_t exponent = 0;
    // Every row of a block is inserted before any of its readings, so the ids the readings name
    // already exist.
    for (size_t at = 0; at < block.RowCount;) {
        const size_t count = ChunkOf(block.RowCount - at, exponent);
        if (!WriteRows(block, at, count, firstId))
            return Fail("cannot write the rows");
        at += count;
    }
    for (size_t at = 0; at < block.ReadingCount;) {
        const size_t count = ChunkOf(block.ReadingCount - at, exponent);
        if (!WriteReadings(block, at, count, firstId))
            return Fail("cannot write the rows");
        at += count;
    }
    // The ids advance only after the whole block has been written. The rows of a failed block
    // leave m_nextId unchanged.
    m_nextId += static_cast<int64_t>(block.RowCount);
    m_pending += static_cast<int64_t>(block.RowCount);
    return true;
}

bool CImportWriter::Commit()
{
    if (!m_open)
        return true;
    // Counts are written inside the same transaction as their readings. ON CONFLICT adds to a
    // count an earlier commit stored, instead of replacing it.
    for (size_t channel = 0; channel < m_counts.size(); ++channel) {
        for (const Count& count : m_counts[channel]) {
            m_count.Int(1, m_runId);
            m_count.Int(2, static_cast<int64_t>(channel));
            m_count.Int(3, count.Judge);
            m_count.Int(4, count.Comparator);
            m_count.Int(5, count.Day);
            m_count.Int(6, count.N);
            if (!StepOnce(m_count)) {
                const bool failed = Fail("cannot write the rows");
                Rollback();
                return failed;
            }
        }
    }
    if (!StepOnce(m_commit)) {
        const bool failed = Fail("cannot write the rows");
        Rollback(); // a commit refused (busy, full) leaves the transaction open
        return failed;
    }
    m_open = false;
    m_pending = 0;
    m_counts.clear();
    return true;
}

void CImportWriter::Rollback()
{
    if (!m_open)
        return;
    (void)StepOnce(m_rollback); // the failure is already reported; nothing more to do if this fails
    m_open = false;
    m_pending = 0;
    m_counts.clear();
    // Texts added in the transaction are gone with it.
    std::fill(m_ids.begin() + 1, m_ids.end(), -1);
}
