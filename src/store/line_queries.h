#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/server_connection.h"
#include "store/store_queries.h"

// The questions the db listings ask, answered alike by the station's store and by the line's
// server: one set of result structs, SQL per backend behind them, so that a run forwarded from a
// station reads the same in both. Every call returns false (or RunLookup::Failed) with Problem().
class IRunQueries {
public:
    virtual ~IRunQueries() = default;

    [[nodiscard]] virtual bool Runs(const StoreFilter& filter, std::vector<StoredRunLine>& runs) = 0;
    // The run whose UUID is `prefix` or begins with it (and no other run's does); `id` is the
    // backend's own key of the run, for ForEachRow.
    [[nodiscard]] virtual RunLookup FindRun(
        const std::string& prefix, int64_t& id, StoreRun& run, StoredEnd& end, std::vector<StoreChannel>& channels)
        = 0;
    // The run's rows in the order recorded, readings in channel order; `onRow` returns false to stop.
    [[nodiscard]] virtual bool ForEachRow(int64_t runId, const std::function<bool(const StoreRow&)>& onRow) = 0;
    [[nodiscard]] virtual bool Yield(YieldGroup by, const StoreFilter& filter, std::vector<YieldLine>& lines) = 0;
    // Every measurement of the part, newest first.
    [[nodiscard]] virtual bool FindSerial(const std::string& serial, std::vector<SerialHit>& hits) = 0;
    // The alarms the run raised, in the order raised.
    [[nodiscard]] virtual bool Alarms(int64_t runId, std::vector<StoreAlarm>& alarms) = 0;
    [[nodiscard]] virtual const std::string& Problem() const = 0;
};

// The station's store answers through its own queries.
class CStationQueries final : public IRunQueries {
public:
    explicit CStationQueries(sqlite3* db)
        : m_queries(db)
    {
    }

    [[nodiscard]] bool Runs(const StoreFilter& filter, std::vector<StoredRunLine>& runs) override
    {
        return m_queries.Runs(filter, runs);
    }
    [[nodiscard]] RunLookup FindRun(const std::string& prefix, int64_t& id, StoreRun& run, StoredEnd& end,
        std::vector<StoreChannel>& channels) override
    {
        return m_queries.FindRun(prefix, id, run, end, channels);
    }
    [[nodiscard]] bool ForEachRow(int64_t runId, const std::function<bool(const StoreRow&)>& onRow) override
    {
        return m_queries.ForEachRow(runId, onRow);
    }
    [[nodiscard]] bool Yield(YieldGroup by, const StoreFilter& filter, std::vector<YieldLine>& lines) override
    {
        return m_queries.Yield(by, filter, lines);
    }
    [[nodiscard]] bool FindSerial(const std::string& serial, std::vector<SerialHit>& hits) override
    {
        return m_queries.FindSerial(serial, hits);
    }
    [[nodiscard]] bool Alarms(int64_t runId, std::vector<StoreAlarm>& alarms) override
    {
        return m_queries.Alarms(runId, alarms);
    }
    [[nodiscard]] const std::string& Problem() const override { return m_queries.Problem(); }

private:
    CStoreQueries m_queries;
};

// The measurements of a part on one station only (all of them when `station` is empty).
void KeepStation(const std::string& station, std::vector<SerialHit>& hits);

// Yield groups in the station's order: channels by number with the front terminals first (named
// "FRONT"), every other group by its text's bytes.
void OrderYieldLines(YieldGroup by, std::vector<YieldLine>& lines);

// The line's server answers from the rows its stations forwarded. Its runs are keyed by UUID: the
// ids FindRun hands out are this object's own, valid until it is destroyed.
class CServerQueries final : public IRunQueries {
public:
    // Connects; a string holding a password is refused. False with Problem() (never the string).
    [[nodiscard]] bool Open(const std::string& conninfo);
    CServerConnection& Connection() { return m_connection; }

    [[nodiscard]] bool Runs(const StoreFilter& filter, std::vector<StoredRunLine>& runs) override;
    [[nodiscard]] RunLookup FindRun(const std::string& prefix, int64_t& id, StoreRun& run, StoredEnd& end,
        std::vector<StoreChannel>& channels) override;
    [[nodiscard]] bool ForEachRow(int64_t runId, const std::function<bool(const StoreRow&)>& onRow) override;
    [[nodiscard]] bool Yield(YieldGroup by, const StoreFilter& filter, std::vector<YieldLine>& lines) override;
    [[nodiscard]] bool FindSerial(const std::string& serial, std::vector<SerialHit>& hits) override;
    // A server whose schema predates alarms has none to give.
    [[nodiscard]] bool Alarms(int64_t runId, std::vector<StoreAlarm>& alarms) override;
    [[nodiscard]] const std::string& Problem() const override { return m_problem; }

    // The UUID behind an id FindRun gave (empty for none).
    [[nodiscard]] std::string UuidOf(int64_t id) const;
    // An id for a run known by its UUID (as FindRun would give it).
    [[nodiscard]] int64_t IdOf(const std::string& uuid);

private:
    [[nodiscard]] bool Fail();
    [[nodiscard]] bool Query(const char* sql, const std::vector<ServerValue>& params, ServerResult& result);
    [[nodiscard]] bool Channels(const std::string& uuid, std::vector<StoreChannel>& channels);

    CServerConnection m_connection;
    std::vector<std::string> m_uuids; // id - 1 -> UUID
    std::string m_problem;
};

// The UUIDs that begin with `prefix` (any case) lie between `low` and `high`, the prefix padded
// with the least and the greatest digits: the key's own index answers. False when no UUID can
// begin with it.
[[nodiscard]] bool UuidPrefixRange(const std::string& prefix, std::string& low, std::string& high);

// A field of a server result: its text, "" for NULL; as a number, 0 for NULL or no number.
[[nodiscard]] std::string FieldText(const ServerValue& value);
[[nodiscard]] int64_t FieldInt(const ServerValue& value);
[[nodiscard]] double FieldReal(const ServerValue& value); // NaN for NULL
