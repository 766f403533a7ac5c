// History on the line's server: the station store's History questions in PostgreSQL's SQL over
// the forwarded tables. Judgements are texts there; an empty text may arrive as NULL or as ''.
#include "uilogic/history_line.h"

#include "base/numeric_locale.h"

namespace {

// Ten seconds in milliseconds, handed to the connection before it opens.
constexpr int64_t kLineTimeoutMs = 10000;

// The judgements of a part that failed, as recorded and as the instrument sends them.
constexpr const char* kBadJudgements = "bad(t) AS (VALUES ('FAIL'), ('ERR'), ('Hi'), ('Lo'), ('HI'), ('LO'))";
// A row failed: by its total when it has one (a scan), else by its readings.
constexpr const char* kRowFailed
    = "(CASE WHEN coalesce(r.total_judge, '') <> '' THEN r.total_judge IN (SELECT t FROM bad) "
      "ELSE EXISTS (SELECT 1 FROM reading d WHERE d.run_uuid = r.run_uuid AND d.seq = r.seq AND "
      "(d.comparator IN (SELECT t FROM bad) OR d.judge IN (SELECT t FROM bad))) END)";

// An empty filter text becomes NULL, so the query's $n IS NULL test switches that filter off.
ServerValue Optional(const std::string& text)
{
    return text.empty() ? ServerValue() : ServerValue(text);
}

ServerValue Optional(const std::optional<int64_t>& value)
{
    // A present bound is sent as decimal text, which the query casts to bigint; an absent one is
    // sent as NULL.
    return value ? ServerValue(FormatC("%lld", static_cast<long long>(*value))) : ServerValue();
}

} // namespace

bool CLineHistory::Open(const std::string& conninfo)
{
    // The name is taken before connecting; the messages of Fail and ReadRun start with it.
    m_name = ServerIdentity(conninfo);
    // The operator waits for the answer: a server that does not answer is given up soon.
    m_queries.Connection().SetTimeout(kLineTimeoutMs);
    if (m_queries.Open(conninfo))
        return true;
    // On a failed connect the problem comes from the queries object, not from Fail.
    m_problem = m_queries.Problem();
    return false;
}

bool CLineHistory::Fail(const std::string& what)
{
    // Always returns false so a caller can return Fail(...) directly; the message joins the server
    // name, what was attempted and the connection's own problem.
    m_problem = m_name + ": " + what + ": " + m_queries.Connection().Problem();
    return false;
}

bool CLineHistory::ListRuns(const HistoryFilter& filter, std::vector<HistoryRun>& runs)
{
    // Cleared first, so any failure leaves no runs.
    runs.clear();
    std::optional<int64_t> since, until;
    // A Since or Until text that is not a valid day fails the whole listing with kEnterDate.
    if (!HistoryBounds(filter, since, until)) {
        m_problem = kEnterDate;
        return false;
    }
    // Start times are compared in station-local milliseconds (start_ms plus the offset in minutes
    // times 60000) against the day bounds, with the upper one exclusive. A run with no run_end row
    // counts as ended 0, and gap rows are left out of both counts. $6 picks all runs for 0, runs
    // with rows and none failed for 1, runs with any failed row for 2, and runs whose ended is not
    // 1 for 3. Runs come newest first, with the UUID breaking ties.
    const std::string sql = std::string("WITH ") + kBadJudgements
        + ", runs AS (SELECT u.uuid, u.start_ms, u.utc_offset_min, u.station, u.operator, u.lot, u.part_no, u.model, "
          "u.instrument_serial, u.method, u.channel, u.result_path, coalesce(e.ended, 0) AS ended, e.cause, "
          "(SELECT count(*) FROM run_row r WHERE r.run_uuid = u.uuid AND NOT r.gap) AS rows, "
          "(SELECT count(*) FROM run_row r WHERE r.run_uuid = u.uuid AND NOT r.gap AND "
        + kRowFailed
        + ") AS failed FROM run u LEFT JOIN run_end e ON e.run_uuid = u.uuid "
          "WHERE ($1::bigint IS NULL OR u.start_ms + u.utc_offset_min * 60000 >= $1::bigint) "
          "AND ($2::bigint IS NULL OR u.start_ms + u.utc_offset_min * 60000 < $2::bigint) "
          "AND ($3::text IS NULL OR u.lot = $3::text) AND ($4::text IS NULL OR u.operator = $4::text) "
          "AND ($5::text IS NULL OR u.part_no = $5::text) AND ($7::text IS NULL OR u.station = $7::text)) "
          "SELECT * FROM runs WHERE $6::int = 0 OR ($6::int = 1 AND rows > 0 AND failed = 0) "
          "OR ($6::int = 2 AND failed > 0) OR ($6::int = 3 AND ended <> 1) ORDER BY start_ms DESC, uuid DESC";
    ServerResult result;
    // Parameters go in $1 to $7 order, so Station follows the result filter; the result is always
    // bound as integer text and never as NULL.
    if (!m_queries.Connection().Exec(sql.c_str(),
            { Optional(since), Optional(until), Optional(filter.Lot), Optional(filter.Operator),
                Optional(filter.PartNo), FormatC("%d", static_cast<int>(filter.Result)), Optional(filter.Station) },
            &result))
        return Fail("the runs cannot be listed");
    for (const auto& row : result.Rows) {
        HistoryRun run;
        // The UUID text becomes the queries' own id, which ReadRun later maps back with UuidOf.
        run.Id = m_queries.IdOf(FieldText(row[0]));
        run.StartMs = FieldInt(row[1]);
        run.UtcOffsetMin = static_cast<int32_t>(FieldInt(row[2]));
        run.Station = FieldText(row[3]);
        run.Operator = FieldText(row[4]);
        run.Lot = FieldText(row[5]);
        run.PartNo = FieldText(row[6]);
        run.Model = FieldText(row[7]);
        run.InstrumentSerial = FieldText(row[8]);
        run.Method = FieldText(row[9]);
        run.Channel = FieldText(row[10]);
        run.ResultPath = FieldText(row[11]);
        run.Ended = static_cast<RunEnd>(FieldInt(row[12]));
        run.Cause = FieldText(row[13]);
        run.Rows = FieldInt(row[14]);
        run.Failed = FieldInt(row[15]);
        runs.push_back(std::move(run));
    }
    return true;
}

bool CLineHistory::FindSerial(const std::string& serial, std::vector<HistoryMeasurement>& found)
{
    found.clear();
    // The judgement is the row's total when it is not empty, else the non-empty comparator texts
    // of its readings joined by spaces in channel order. Failing readings list their channels,
    // with channel 0 as FRONT: channels 0 and 2 failing give FRONT CH2. The row-failed test is
    // cast to int and read back as a flag.
    const std::string sql = std::string("WITH ") + kBadJudgements
        + " SELECT r.run_uuid, r.time_ms, u.utc_offset_min, r.number, r.retest, r.serial, "
          "coalesce(nullif(r.total_judge, ''), (SELECT string_agg(d.comparator, ' ' ORDER BY d.channel) "
          "FROM reading d WHERE d.run_uuid = r.run_uuid AND d.seq = r.seq AND coalesce(d.comparator, '') <> '')), "
          "(SELECT string_agg(CASE d.channel WHEN 0 THEN 'FRONT' ELSE 'CH' || d.channel END, ' ' ORDER BY d.channel) "
          "FROM reading d WHERE d.run_uuid = r.run_uuid AND d.seq = r.seq AND "
          "(d.comparator IN (SELECT t FROM bad) OR d.judge IN (SELECT t FROM bad))), "
          "u.station, u.operator, u.lot, u.part_no, "
        + kRowFailed
        + "::int FROM run_row r JOIN run u ON u.uuid = r.run_uuid "
          "WHERE r.serial = $1 AND NOT r.gap ORDER BY r.time_ms DESC, r.seq DESC";
    ServerResult result;
    // The serial is matched exactly, and gap rows are excluded.
    if (!m_queries.Connection().Exec(sql.c_str(), { serial }, &result))
        return Fail("the serial number cannot be looked up");
    for (const auto& row : result.Rows) {
        HistoryMeasurement one;
        one.RunId = m_queries.IdOf(FieldText(row[0]));
        one.TimeMs = FieldInt(row[1]);
        one.UtcOffsetMin = static_cast<int32_t>(FieldInt(row[2]));
        one.Number = static_cast<int32_t>(FieldInt(row[3]));
        one.Retest = static_cast<int32_t>(FieldInt(row[4]));
        one.Serial = FieldText(row[5]);
        one.Judgement = FieldText(row[6]);
        one.FailedChannels = FieldText(row[7]);
        one.Station = FieldText(row[8]);
        one.Operator = FieldText(row[9]);
        one.Lot = FieldText(row[10]);
        one.PartNo = FieldText(row[11]);
        one.Failed = FieldInt(row[12]) != 0;
        found.push_back(std::move(one));
    }
    return true;
}

bool CLineHistory::ReadRun(
    int64_t runId, CLiveViewModel& model, ResultShown& shown, const ResultRunObserver& observer, std::string& setup)
{
    // Outputs are reset first, so every failure leaves them empty.
    shown = ResultShown {};
    model.Clear();
    setup.clear();
    const std::string uuid = m_queries.UuidOf(runId);
    int64_t id = 0;
    StoreRun run;
    StoredEnd end;
    std::vector<StoreChannel> channels;
    // An id with no known UUID is Unknown without asking the server.
    const RunLookup lookup = uuid.empty() ? RunLookup::Unknown : m_queries.FindRun(uuid, id, run, end, channels);
    if (lookup == RunLookup::Failed)
        return Fail("the run cannot be read");
    // Any lookup other than Found or Failed is reported as a missing run, named by server and
    // UUID.
    if (lookup != RunLookup::Found) {
        m_problem = FormatC("%s holds no run %s.", m_name.c_str(), uuid.c_str());
        return false;
    }
    StoredRunHead head;
    head.Channel = run.Channel;
    head.StartMs = run.StartMs;
    head.UtcOffsetMin = run.UtcOffsetMin;
    // The setup text goes both to the caller and into the head.
    setup = run.SetupText;
    head.SetupText = setup;
    ServerResult measured;
    // Only channels that have readings in this run are listed, in ascending order.
    if (!m_queries.Connection().Exec(
            "SELECT DISTINCT channel FROM reading WHERE run_uuid = $1::uuid ORDER BY channel", { uuid }, &measured))
        return Fail("the run's channels cannot be read");
    for (const auto& row : measured.Rows) {
        const auto channel = static_cast<int32_t>(FieldInt(row[0]));
        std::string name;
        // Takes the name of the last known channel with this number; a channel not among the run's
        // known channels gets an empty name.
        for (const StoreChannel& known : channels)
            name = known.Channel == channel ? known.Name : name;
        head.Measured.emplace_back(channel, name);
    }
    // The rows are walked through the internal run id that FindRun returned, not through the UUID.
    if (!ReadStoredRun(
            head, [&](const std::function<bool(const StoreRow&)>& onRow) { return m_queries.ForEachRow(id, onRow); },
            model, shown, observer))
        return Fail("the run's rows cannot be read");
    return true;
}
