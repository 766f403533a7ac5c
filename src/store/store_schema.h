#pragma once

// The store's schema, one script per version: the current one for a new file, each migration from
// one version to the next, and version 1 as it was first written (the migration test builds its
// file from it). A script runs inside the caller's transaction; none of them sets user_version.
//
// Tables: station(id, name); run (one acquisition, its conditions and how it ended);
// run_channel (each channel's limits and unit); row (one recorded row or gap row);
// reading (one channel of a row, keyed (row_id, channel), WITHOUT ROWID); judgement (the
// comparator and judgement texts, stored once, referenced by id so that a reading stays small).

// Creates the tables and indexes of the current version in an empty file.
extern const char* const kStoreSchemaCurrent;

// Creates the tables of version 1 (kept for the migration test; never written by the program).
extern const char* const kStoreSchemaVersion1;

// The script that takes a file of `fromVersion` to fromVersion + 1; nullptr when there is none.
// Runs with foreign keys switched off (tables are rebuilt); the caller checks them afterwards.
const char* StoreMigrationFrom(int fromVersion);
