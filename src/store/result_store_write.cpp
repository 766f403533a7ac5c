/*
 * The write side of CResultStore, using statements that Open prepares once and Close finalises.
 * BeginRun writes the station, the run and its channels in one transaction and only then sets
 * runId, which AppendRow, AppendRows, AppendAlarm and EndRun require through RunOpen. Row writes
 * go through WriteRows: one transaction, InsertRow per row, in-memory reading tallies in
 * Impl::counts, then WriteCounts upserts them before the commit. Any failure rolls back and
 * empties the judgement cache, since ids made in that transaction vanish with it. EndRun clears
 * runId and asks the checkpointer to copy the log back.
 */
#include <chrono>
#include <random>

#include "store/result_store.h"
#include "store/result_store_impl.h"
#include "store/store_schema.h"

namespace {

// A random (version 4) UUID in its text form, 8-4-4-4-12 lower-case hex digits.
std::string MakeUuid()
{
    // Each draw gives a 32-bit word spread over four bytes, lowest byte first, so four draws fill
    // all 16 bytes.
    std::random_device source;
    unsigned char bytes[16];
    for (size_t i = 0; i < sizeof bytes; i += 4) {
        const uint32_t word = source();
        for (size_t k = 0; k < 4; ++k)
            bytes[i + k] = static_cast<unsigned char>(word >> (8 * k));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80); // the RFC's variant
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < sizeof bytes; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 split the 16 bytes into groups of 4, 2, 2, 2 and 6,
        // which become 8-4-4-4-12 hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        // High nibble first: a byte of 0x4a becomes "4a".
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0f];
    }
    return text;
}

// Wall-clock time, the same scale as StartMs and the rows' TimeMs.
int64_t NowUtcMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Steps a statement that returns nothing, then makes it ready for its next use.
bool Run(CStoreStatement& statement)
{
    // Reset runs even after a failure so the statement can be bound again; a statement that yields
    // a row counts as a failure here.
    const bool done = statement.Step() == SQLITE_DONE;
    statement.Reset();
    return done;
}

} // namespace

bool CResultStore::Impl::PrepareStatements()
{
    // The && chain stops at the first failure; Open then calls Close, whose FinalizeStatements
    // finalises every statement, prepared or not. BEGIN IMMEDIATE takes the write lock at the
    // start, so any busy wait happens there and not midway through a transaction. countReading
    // adds n to an existing row with the same key instead of failing.
    return begin.Prepare(db, "BEGIN IMMEDIATE") && commit.Prepare(db, "COMMIT") && rollback.Prepare(db, "ROLLBACK")
        && insertRow.Prepare(db,
            "INSERT INTO row(run_id, number, time_ms, serial, retest, total_judge, gap, temperature) "
            "VALUES(?,?,?,?,?,?,?,?)")
        && insertReading.Prepare(
            db, "INSERT INTO reading(row_id, channel, value_text, value, comparator, judge) VALUES(?,?,?,?,?,?)")
        && countReading.Prepare(db,
            "INSERT INTO reading_count(run_id, channel, judge, comparator, day, n) VALUES(?,?,?,?,?,?)"
            " ON CONFLICT(run_id, channel, judge, comparator, day) DO UPDATE SET n = n + excluded.n")
        && findJudgement.Prepare(db, "SELECT id FROM judgement WHERE text=?")
        && insertJudgement.Prepare(db, "INSERT INTO judgement(text) VALUES(?)")
        && findStation.Prepare(db, "SELECT id FROM station WHERE name=?")
        && insertStation.Prepare(db, "INSERT INTO station(name) VALUES(?)")
        && insertRun.Prepare(db,
            "INSERT INTO run(uuid, station_id, start_ms, utc_offset_min, program, version, idn, model,"
            " instrument_serial, interface, port, method, interval_s, count, channel, result_path, setup_text,"
            " operator, lot, part_no, note, ended) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0)")
        && insertChannel.Prepare(
            db, "INSERT INTO run_channel(run_id, channel, name, unit, upper, lower, reference) VALUES(?,?,?,?,?,?,?)")
        && endRun.Prepare(db, "UPDATE run SET end_ms=?, ended=?, cause=? WHERE id=?")
        && timesMeasured.Prepare(db,
            "SELECT count(*) FROM row JOIN run ON run.id=row.run_id WHERE row.serial=? AND run.lot IS ?"
            " AND row.gap=0")
        && insertAlarm.Prepare(
            db, "INSERT INTO alarm(run_id, row_number, time_ms, channel, name, kind, text) VALUES(?,?,?,?,?,?,?)");
}

void CResultStore::Impl::FinalizeStatements()
{
    // A statement added to Impl must be listed here too, or it stays open when Close calls
    // sqlite3_close.
    for (CStoreStatement* statement :
        { &begin, &commit, &rollback, &insertRow, &insertReading, &countReading, &findJudgement, &insertJudgement,
            &findStation, &insertStation, &insertRun, &insertChannel, &endRun, &timesMeasured, &insertAlarm })
        statement->Finalize();
}

bool CResultStore::Impl::JudgementId(const std::string& text, int64_t& id)
{
    // Id 0 stands for no judgement; callers bind it with IdOrNull.
    id = 0;
    if (text.empty())
        return true;
    // The cache lives until Close or a rollback, so a text such as a judgement repeated on every
    // reading reaches the file once.
    const auto known = judgements.find(text);
    if (known != judgements.end()) {
        id = known->second;
        return true;
    }
    findJudgement.TextAlways(1, text);
    const int code = findJudgement.Step();
    if (code == SQLITE_ROW)
        id = sqlite3_column_int64(findJudgement.Get(), 0);
    findJudgement.Reset();
    // DONE means the text is not in the table yet, so it is inserted; any other code is a read
    // failure.
    if (code != SQLITE_ROW) {
        if (code != SQLITE_DONE)
            return false;
        insertJudgement.TextAlways(1, text);
        if (!Run(insertJudgement))
            return false;
        id = sqlite3_last_insert_rowid(db);
    }
    // Cached only once the row exists in the file.
    judgements.emplace(text, id);
    return true;
}

bool CResultStore::Impl::WriteCounts()
{
    // One upsert per distinct key, not per reading: 1000 rows of two channels, all with the same
    // judgement and comparator on one day, make two upserts.
    for (const auto& [key, count] : counts) {
        countReading.Int(1, runId);
        countReading.Int(2, std::get<0>(key));
        countReading.Int(3, std::get<1>(key));
        countReading.Int(4, std::get<2>(key));
        countReading.Int(5, std::get<3>(key));
        countReading.Int(6, count);
        if (!Run(countReading))
            return false;
    }
    // Emptied only on success; WriteRows also empties it before each transaction.
    counts.clear();
    return true;
}

bool CResultStore::BeginRun(StoreRun& run, const std::vector<StoreChannel>& channels)
{
    Impl& s = *m_impl;
    // RunOpen is not used here, since no run is needed yet; a successful BeginRun replaces a
    // current run, which stays unended in the file.
    if (s.db == nullptr)
        return Fail("the store is not open");
    // Written into the caller's run even when the rest fails.
    if (run.Uuid.empty())
        run.Uuid = MakeUuid();
    if (!Run(s.begin))
        return FailSql("cannot start the run");
    int64_t stationId = 0;
    s.findStation.TextAlways(1, run.Station);
    int code = s.findStation.Step();
    if (code == SQLITE_ROW)
        stationId = sqlite3_column_int64(s.findStation.Get(), 0);
    s.findStation.Reset();
    // A found station keeps its id; DONE means it is new and is inserted; any other code fails the
    // run.
    bool written = code == SQLITE_ROW || code == SQLITE_DONE;
    if (written && code == SQLITE_DONE) {
        s.insertStation.TextAlways(1, run.Station);
        written = Run(s.insertStation);
        stationId = sqlite3_last_insert_rowid(s.db);
    }
    CStoreStatement& r = s.insertRun;
    if (written) {
        r.TextAlways(1, run.Uuid);
        r.Int(2, stationId);
        r.Int(3, run.StartMs);
        r.Int(4, run.UtcOffsetMin);
        // Parameters 5 to 12, then 13 and 14, then 15 to 21 must follow the column order of
        // insertRun.
        const std::string* texts[] = { &run.Program, &run.Version, &run.Idn, &run.Model, &run.InstrumentSerial,
            &run.Interface, &run.Port, &run.Method };
        int index = 5;
        for (const std::string* text : texts)
            r.Text(index++, *text);
        sqlite3_bind_double(r.Get(), 13, run.IntervalSec);
        r.Int(14, run.Count);
        index = 15;
        for (const std::string* text :
            { &run.Channel, &run.ResultPath, &run.SetupText, &run.Operator, &run.Lot, &run.PartNo, &run.Note })
            r.Text(index++, *text);
        written = Run(r);
    }
    // The run insert was this connection's last insert, so its rowid is the run's id that the
    // channels refer to.
    const int64_t runId = sqlite3_last_insert_rowid(s.db);
    for (size_t i = 0; written && i < channels.size(); ++i) {
        const StoreChannel& channel = channels[i];
        CStoreStatement& c = s.insertChannel;
        c.Int(1, runId);
        c.Int(2, channel.Channel);
        int index = 3;
        for (const std::string* text :
            { &channel.Name, &channel.Unit, &channel.Upper, &channel.Lower, &channel.Reference })
            c.Text(index++, *text);
        written = Run(c);
    }
    // A refused commit is rolled back as well, so nothing of the run stays.
    if (!written || !Run(s.commit)) {
        const bool failed = FailSql("cannot write the run");
        (void)Run(s.rollback); // the failure is already reported; a rollback without a transaction is harmless
        s.judgements.clear();
        return failed;
    }
    // Set only after the commit, so a failed BeginRun leaves the earlier state untouched.
    s.runId = runId;
    s.runOffsetMin = run.UtcOffsetMin;
    return true;
}

// Runs inside WriteRows' transaction; on failure it returns without rolling back and leaves that
// to the caller.
bool CResultStore::InsertRow(const StoreRow& row)
{
    Impl& s = *m_impl;
    int64_t totalId = 0;
    if (!s.JudgementId(row.TotalJudge, totalId))
        return false;
    CStoreStatement& r = s.insertRow;
    r.Int(1, s.runId);
    r.Int(2, row.Number);
    r.Int(3, row.TimeMs);
    r.Text(4, row.Serial);
    r.Int(5, row.Retest);
    r.IdOrNull(6, totalId);
    r.Int(7, row.Gap ? 1 : 0);
    r.Text(8, row.Temperature);
    if (!Run(r))
        return false;
    const int64_t rowId = sqlite3_last_insert_rowid(s.db);
    for (const StoreReading& reading : row.Readings) {
        int64_t comparatorId = 0;
        int64_t judgeId = 0;
        if (!s.JudgementId(reading.Comparator, comparatorId) || !s.JudgementId(reading.Judge, judgeId))
            return false;
        CStoreStatement& v = s.insertReading;
        v.Int(1, rowId);
        v.Int(2, reading.Channel);
        v.TextAlways(3, reading.ValueText);
        v.Real(4, reading.Value);
        v.IdOrNull(5, comparatorId);
        v.IdOrNull(6, judgeId);
        if (!Run(v))
            return false;
        // The reading is tallied in memory under its channel, judgement and comparator ids and its
        // row's day at the run's offset.
        ++s.counts[{ reading.Channel, judgeId, comparatorId, StoreDayOf(row.TimeMs, s.runOffsetMin) }];
    }
    return true;
}

bool CResultStore::WriteRows(const StoreRow* rows, size_t count)
{
    Impl& s = *m_impl;
    if (!RunOpen())
        return false;
    if (!Run(s.begin))
        return FailSql("cannot write the row");
    // Tallies left from a transaction that failed are dropped before counting anew.
    s.counts.clear();
    bool written = true;
    for (size_t i = 0; written && i < count; ++i)
        written = InsertRow(rows[i]);
    // The counts go into the same transaction, so reading_count always commits or rolls back
    // together with its readings.
    if (!written || !s.WriteCounts()) {
        const bool failed = FailSql("cannot write the row");
        (void)Run(s.rollback); // the failure is already reported
        s.judgements.clear();
        return failed;
    }
    if (!Run(s.commit)) {
        const bool failed = FailSql("cannot write the row");
        (void)Run(s.rollback); // a commit refused (busy, full) leaves the transaction open
        s.judgements.clear();
        return failed;
    }
    return true;
}

bool CResultStore::AppendRow(const StoreRow& row)
{
    return WriteRows(&row, 1);
}

bool CResultStore::AppendRows(const std::vector<StoreRow>& rows)
{
    return WriteRows(rows.data(), rows.size());
}

// Fail returns false, so the || makes the result false when no run is set.
bool CResultStore::RunOpen()
{
    if (m_impl->db == nullptr)
        return Fail("the store is not open");
    return m_impl->runId != 0 || Fail("no run has been started");
}

bool CResultStore::AppendAlarm(const StoreAlarm& alarm)
{
    Impl& s = *m_impl;
    if (!RunOpen())
        return false;
    CStoreStatement& a = s.insertAlarm;
    a.Int(1, s.runId);
    a.Int(2, alarm.RowNumber);
    a.Int(3, alarm.TimeMs);
    a.Int(4, alarm.Channel);
    a.Text(5, alarm.Name);
    a.TextAlways(6, alarm.Kind);
    a.TextAlways(7, alarm.Text);
    // Without BEGIN the insert commits on its own in autocommit mode.
    return Run(a) || FailSql("cannot write the alarm");
}

bool CResultStore::EndRun(RunEnd how, const std::string& cause)
{
    Impl& s = *m_impl;
    if (!RunOpen())
        return false;
    CStoreStatement& e = s.endRun;
    // The end time is the moment of the call, not the last row's time.
    e.Int(1, NowUtcMs());
    e.Int(2, static_cast<int32_t>(how));
    e.Text(3, cause);
    e.Int(4, s.runId);
    if (!Run(e))
        return FailSql("cannot end the run");
    // Later appends fail with "no run has been started" until the next BeginRun.
    s.runId = 0;
    s.checkpointer.Request(); // the run's rows back in the file while the station waits
    return true;
}

int CResultStore::TimesMeasured(const std::string& lot, const std::string& serial)
{
    Impl& s = *m_impl;
    if (s.db == nullptr) {
        (void)Fail("the store is not open"); // reported through Problem()
        return -1;
    }
    // An empty serial returns 0 without a query.
    if (serial.empty())
        return 0;
    CStoreStatement& q = s.timesMeasured;
    q.TextAlways(1, serial);
    // The query compares lots with IS, which also matches a NULL lot to a NULL parameter, where =
    // would match nothing.
    q.Text(2, lot);
    const int code = q.Step();
    // The number of non-gap rows with this serial in runs of this lot; a failed step gives -1.
    const int count = code == SQLITE_ROW ? sqlite3_column_int(q.Get(), 0) : -1;
    q.Reset();
    if (count < 0)
        (void)FailSql("cannot read the store"); // reported through Problem()
    return count;
}
