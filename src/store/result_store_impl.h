#pragma once

// What a CResultStore holds while open: the connection, the current run and the statements a
// capture uses on every row, prepared once when the file opens.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "store/result_store.h"
#include "store/store_checkpoint.h"
#include "store/store_sql.h"

struct CResultStore::Impl {
    sqlite3* db = nullptr;
    int64_t runId = 0;
    int32_t runOffsetMin = 0; // the run's offset from UTC: a reading is counted on its row's day
    // Judgement texts and their ids; emptied when a transaction is rolled back, since an id
    // made in it is gone with it.
    std::unordered_map<std::string, int64_t> judgements;
    // The readings of the transaction's rows counted by channel, judgement and comparator ids and
    // day, added to reading_count once per transaction (an import writes thousands of rows in one).
    std::map<std::tuple<int32_t, int64_t, int64_t, int64_t>, int64_t> counts;

    // Checkpoints off the appending thread.
    CStoreCheckpointer checkpointer;

    CStoreStatement begin, commit, rollback;
    CStoreStatement insertRow, insertReading, countReading;
    CStoreStatement findJudgement, insertJudgement;
    CStoreStatement findStation, insertStation, insertRun, insertChannel, endRun;
    CStoreStatement timesMeasured, insertAlarm;

    [[nodiscard]] bool PrepareStatements();
    void FinalizeStatements();
    // The id of a judgement text, made when new; 0 for an empty text. Inside a transaction.
    [[nodiscard]] bool JudgementId(const std::string& text, int64_t& id);
    // Adds `counts` to reading_count and empties it. Inside the transaction.
    [[nodiscard]] bool WriteCounts();
};
