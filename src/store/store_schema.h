#pragma once

// The store's schema, one script per version: the current one for a new file, each migration from
// one version to the next, and version 1 as it was first written (the migration test builds its
// file from it). A script runs inside the caller's transaction; none of them sets user_version.
//
// Tables: station(id, name); run (one acquisition, its conditions and how it ended);
// run_channel (each channel's limits and unit); row (one recorded row or gap row,
// with the temperature recorded beside it);
// reading (one channel of a row, keyed (row_id, channel), WITHOUT ROWID); judgement (the
// comparator and judgement texts, stored once, referenced by id so that a reading stays small).
// Indexes: runs by start, lot, operator and part number; rows by run and by serial; readings that
// did not pass by channel. reading_count(run_id, channel, judge, comparator, day, n) counts each
// run's readings (judge and comparator 0 when empty) by the day of their row on the station's
// clock, kept with every row: yields sum it.
// forward_target(id, server, row_id, unreachable_since_ms, reason): per line server (its
// host:port/dbname, never a user or password) the last row id it holds (row ids only grow: SQLite
// has one writer at a time, so a row committed later has a larger id) and since when it could not
// be reached, and why; forward_run(target_id, run_id, ended): the runs it holds, and whether it
// holds their end.
// alarm(id, run_id, row_number, time_ms, channel, name, kind, text): each alarm raised during a
// run, with the row (its number in the file) and the channel that raised it, indexed by run.

#include <cstdint>

// The day of a stored time on the station's clock (at the run's offset from UTC), counted from
// 1970-01-01: the day reading_count counts a reading under.
[[nodiscard]] inline int64_t StoreDayOf(int64_t utcMs, int32_t utcOffsetMin)
{
    constexpr int64_t kDayMs = 86400000;
    const int64_t local = utcMs + int64_t { utcOffsetMin } * 60000;
    return local >= 0 ? local / kDayMs : (local - kDayMs + 1) / kDayMs;
}

// The judgement texts every store holds under the same ids (the words of the comparator and the
// channel judgement); other texts get ids from 8 on. The index reading_failed_by_channel holds
// the readings whose judge is above kJudgementPass: a query uses it with "judge > 1" in its WHERE.
inline constexpr int kJudgementPass = 1;
inline constexpr int kJudgementFail = 2;
inline constexpr int kJudgementError = 3;
inline constexpr int kJudgementOff = 4;
inline constexpr int kComparatorIn = 5;
inline constexpr int kComparatorHigh = 6;
inline constexpr int kComparatorLow = 7;

// Creates the tables and indexes of the current version in an empty file.
extern const char* const kStoreSchemaCurrent;

// Creates the tables of version 1 (kept for the migration test; never written by the program).
extern const char* const kStoreSchemaVersion1;

// The script that takes a file of `fromVersion` to fromVersion + 1; nullptr when there is none.
// Runs with foreign keys switched off (tables are rebuilt); the caller checks them afterwards.
const char* StoreMigrationFrom(int fromVersion);
