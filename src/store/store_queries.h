#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "acquisition/step_arrays.h"
#include "store/result_store.h"

// The questions the station's store answers: its runs, a run's rows, yield per group, a part's
// measurements, and the file's integrity. Read only; every statement is prepared once and bound
// with parameters.

// A prepared statement, finalised with the object. Column and binding indexes as SQLite counts
// them (columns from 0, parameters from 1).
class CQueryStatement {
public:
    CQueryStatement(sqlite3* db, const std::string& sql);
    ~CQueryStatement();
    CQueryStatement(const CQueryStatement&) = delete;
    CQueryStatement& operator=(const CQueryStatement&) = delete;

    // A bad index fails the step, which is checked.
    void Bind(int index, int64_t value) { (void)sqlite3_bind_int64(m_statement, index, value); }
    void Bind(int index, const std::string& text)
    {
        (void)sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void BindNull(int index) { (void)sqlite3_bind_null(m_statement, index); }
    // A row is ready: true; done or failed: false (Failed() tells which).
    [[nodiscard]] bool Step();
    void Reset();
    [[nodiscard]] bool Failed() const { return m_failed; }
    [[nodiscard]] int64_t Int(int column) const { return sqlite3_column_int64(m_statement, column); }
    [[nodiscard]] double Real(int column) const; // NaN for NULL
    [[nodiscard]] std::string Text(int column) const;
    [[nodiscard]] bool IsNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

private:
    sqlite3_stmt* m_statement = nullptr;
    bool m_failed = false;
};

// Which runs a question is about; an empty text or a zero bound lets every run through.
struct StoreFilter {
    int64_t SinceMs = 0; // runs started at or after, UTC ms
    int64_t UntilMs = 0; // runs started before, UTC ms
    std::string Lot;
    std::string Operator;
    std::string PartNo;
    std::string Station;
};

// The filter's conditions on the run table (alias r), bound by BindRunFilter from parameter ?1 on.
inline constexpr const char* kRunFilterSql
    = " (?1 = 0 OR r.start_ms >= ?1) AND (?2 = 0 OR r.start_ms < ?2)"
      " AND (?3 = '' OR r.lot = ?3) AND (?4 = '' OR r.operator = ?4)"
      " AND (?5 = '' OR r.part_no = ?5)"
      " AND (?6 = '' OR r.station_id = (SELECT id FROM station WHERE name = ?6))";
void BindRunFilter(CQueryStatement& statement, const StoreFilter& filter);

// A run as the listing shows it. Passed and failed count judged readings, as the summary does.
struct StoredRunLine {
    std::string Uuid;
    int64_t StartMs = 0;
    int32_t UtcOffsetMin = 0;
    std::string Station;
    std::string InstrumentSerial;
    std::string Operator;
    std::string Lot;
    std::string PartNo;
    int64_t Rows = 0;
    int64_t Passed = 0;
    int64_t Failed = 0;
};

enum class YieldGroup { Channel, Day, Lot, Operator, Part, Station };

struct YieldLine {
    std::string Group; // the channel (0: the front terminals), the local day, the lot, ...
    int64_t Passed = 0;
    int64_t Failed = 0;
    int64_t Other = 0; // judged neither way (counted where it costs nothing)
};

// One measurement of a part.
struct SerialHit {
    std::string Uuid;
    std::string Station;
    std::string Lot;
    std::string Operator;
    int32_t UtcOffsetMin = 0;
    std::vector<StoreChannel> Channels; // the run's channel names, for the readings
    StoreRow Row;
};

enum class RunLookup { Found, Unknown, Ambiguous, Failed };

// How a run ended, as the store keeps it.
struct StoredEnd {
    RunEnd How = RunEnd::Running;
    int64_t EndMs = 0; // UTC ms; 0 while running
    std::string Cause;
};

// The name under which the front terminals' readings are kept, as the run statistics name them.
inline constexpr const char* kStoreFrontName = "FRONT";

class CStoreQueries {
public:
    explicit CStoreQueries(sqlite3* db)
        : m_db(db)
    {
    }

    [[nodiscard]] bool Runs(const StoreFilter& filter, std::vector<StoredRunLine>& runs);
    // The run whose UUID is `prefix` or begins with it (and no other run's does).
    [[nodiscard]] RunLookup FindRun(
        const std::string& prefix, int64_t& id, StoreRun& run, StoredEnd& end, std::vector<StoreChannel>& channels);
    // The run's rows in the order recorded, readings in channel order; `onRow` returns false to stop.
    [[nodiscard]] bool ForEachRow(int64_t runId, const std::function<bool(const StoreRow&)>& onRow);
    // How many rows the run holds, and the times of its first and last row (UTC ms, 0 without rows).
    [[nodiscard]] bool RowSpan(int64_t runId, int64_t& rows, int64_t& firstMs, int64_t& lastMs);
    [[nodiscard]] bool Yield(YieldGroup by, const StoreFilter& filter, std::vector<YieldLine>& lines);
    // The alarms raised during the run, in the order raised.
    [[nodiscard]] bool Alarms(int64_t runId, std::vector<StoreAlarm>& alarms);
    // Every measurement of the part, newest first.
    [[nodiscard]] bool FindSerial(const std::string& serial, std::vector<SerialHit>& hits);
    // "ok", or the lines PRAGMA integrity_check gives.
    [[nodiscard]] bool Integrity(std::vector<std::string>& lines);
    // The ids and result files of every run, oldest first.
    [[nodiscard]] bool RunFiles(std::vector<std::pair<int64_t, std::string>>& runs);

    [[nodiscard]] const std::string& Problem() const { return m_problem; }

private:
    [[nodiscard]] bool Fail();
    [[nodiscard]] bool Channels(int64_t runId, std::vector<StoreChannel>& channels);
    // The judgement texts by id (the file keeps each text once).
    [[nodiscard]] bool LoadJudgements();
    [[nodiscard]] const std::string& Judgement(const CQueryStatement& statement, int column) const;
    // Runs `sql`, whose rows are (key, channel > 0, judge id, comparator id, count), and adds each
    // count to the key's passed or failed; keys in the order met.
    [[nodiscard]] bool Tally(CQueryStatement& select, std::vector<YieldLine>& lines);
    // The yield per day of the station's clock (see store_queries_yield.cpp).
    [[nodiscard]] bool YieldByDay(const StoreFilter& filter, std::vector<YieldLine>& lines);

    sqlite3* m_db;
    std::string m_problem;
    std::vector<std::string> m_judgements;
    bool m_judgementsLoaded = false;
};

// The name a reading's channel goes by: "FRONT" for the front terminals, else the run's name of
// the MUX channel, else its number.
[[nodiscard]] std::string ChannelName(const std::vector<StoreChannel>& channels, int32_t channel);

enum class StoreVerdict { Pass, Fail, Other };
// Whether a reading passed, failed or says nothing about the part, by the rule of the run
// statistics: a MUX channel by its channel judgement where it has one, else the comparator's.
[[nodiscard]] StoreVerdict VerdictOf(bool muxChannel, const std::string& judge, const std::string& comparator);

// A stored row as the recorders and the live view take it: the readings at positions 0, 1, ...
// in the order stored, with their channels' names. Returns the number of positions (at least 1).
int ToStepArrays(const StoreRow& row, const std::vector<StoreChannel>& channels, StepArrays& steps);
