#pragma once

// The writing side of an import: the rows of a run many to a statement and thousands to a
// transaction. A capture writes one row a transaction through CResultStore; an import of a million
// rows would spend its time in the statements' and transactions' fixed costs that way. The rows
// take their ids from the largest there (SQLite's own choice) while the transaction holds the
// write lock, so the readings of many rows go in with the rows' ids known. The file stays as safe
// as a capture leaves it: WAL, synchronous=NORMAL, and a transaction either whole or not there.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "store/store_import_rows.h"
#include "store/store_sql.h"

class CImportWriter {
public:
    explicit CImportWriter(sqlite3* db)
        : m_db(db)
    {
    }

    // The run the rows belong to (the store's current run), its offset from UTC (its readings are
    // counted by the day of their row) and the channel of each position.
    void SetRun(int64_t runId, int32_t utcOffsetMin, const std::vector<int32_t>& channels);
    // The texts a block met first, appended to those known (index 1 on; 0 is no text).
    void AddTexts(const std::vector<std::string>& texts);
    // Writes the block's rows in the open transaction (one is begun when none is open).
    [[nodiscard]] bool Write(const ImportBlock& block);
    // Rows written in the open transaction.
    [[nodiscard]] int64_t Pending() const { return m_pending; }
    // Commits the open transaction with the readings' counts, if one is open.
    [[nodiscard]] bool Commit();
    // Gives up the open transaction, if one is open.
    void Rollback();
    [[nodiscard]] const std::string& Problem() const { return m_problem; }

private:
    static constexpr size_t kSizes = 8; // statements for 1, 2, 4 ... 128 rows or readings at once
    struct Count {
        int64_t Judge = 0;
        int64_t Comparator = 0;
        int64_t Day = 0;
        int64_t N = 0;
    };

    [[nodiscard]] bool Begin();
    [[nodiscard]] bool Fail(const char* what);
    [[nodiscard]] bool IdOf(int32_t text, int64_t& id);
    [[nodiscard]] CStoreStatement* Statement(bool readings, size_t size);
    [[nodiscard]] bool WriteRows(const ImportBlock& block, size_t first, size_t count, int64_t firstId);
    [[nodiscard]] bool WriteReadings(const ImportBlock& block, size_t first, size_t count, int64_t firstId);
    void CountReading(int32_t channel, int64_t judge, int64_t comparator, int64_t day);

    sqlite3* m_db;
    int64_t m_runId = 0;
    int32_t m_utcOffsetMin = 0;
    std::vector<int32_t> m_channels;
    std::vector<std::string> m_texts { std::string() };
    std::vector<int64_t> m_ids { 0 }; // of m_texts in the judgement table; -1: not asked yet
    bool m_open = false;
    int64_t m_nextId = 0;
    int64_t m_pending = 0;
    std::vector<std::vector<Count>> m_counts; // by channel
    std::array<CStoreStatement, kSizes> m_rowInserts;
    std::array<CStoreStatement, kSizes> m_readingInserts;
    CStoreStatement m_begin, m_commit, m_rollback, m_maxId, m_findText, m_insertText, m_count;
    std::string m_problem;
};
