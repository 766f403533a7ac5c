#pragma once

#include <string>

// The line server's schema: what one PostgreSQL database holds of every station's runs.
//
// Each table is keyed by what a station already knows, so that forwarding is idempotent (a batch
// sent twice is stored once, ON CONFLICT DO NOTHING) and a station's role needs no more than
// INSERT and SELECT: nothing is ever updated or deleted.
//   vx_schema(version, applied_at): one line per schema version applied.
//   run(uuid PK, station, start_ms, utc_offset_min, the run's conditions..., operator, lot,
//       part_no, received_at): one acquisition, sent when the station starts forwarding it.
//   run_end(run_uuid PK, end_ms, ended, cause): how it ended, sent once it has (a separate table
//       because a station may not UPDATE).
//   run_channel(run_uuid, channel PK; name, unit, upper, lower, reference).
//   run_row(run_uuid, seq PK; number, time_ms, serial, retest, total_judge, gap, received_at):
//       received_at tells the forwarding lag (received_at - time_ms). seq is the
//       row's id in the station's store (unique there and never reused, unlike the row number
//       which is 0 for every gap row), so (run uuid, seq) names a row on the whole line.
//   reading(run_uuid, seq, channel PK; value_text, value, comparator, judge): texts as the station
//       holds them ('PASS', 'FAIL', 'HI'...).
//   alarm(run_uuid, seq PK; row_number, time_ms, channel, name, kind, text): the alarms a run
//       raised (version 2), seq being the alarm's id in the station's store; sent with the run's end.
// Indexes answer the line's questions: runs by station, start, lot, operator and part; rows by
// serial and by time (the day); readings that did not pass by channel. Rows and readings carry no
// foreign keys: they are written by the hundred thousand per second and always after their run in
// the same transaction.

// The schema version this program writes and reads.
inline constexpr int kServerSchemaVersion = 2;

// The script that creates version 1 in an empty database, or takes version - 1 to `version`;
// nullptr when there is none. Each runs inside the caller's transaction and records its version in
// vx_schema. No script drops or rewrites data.
const char* ServerMigrationTo(int version);

// The statements a database owner runs to let a station role insert and read, and nothing more;
// `role` and `database` are quoted as identifiers.
std::string ServerGrantText(const std::string& role, const std::string& database);

// Quotes an identifier for the printed GRANT text (doubling any quote in it).
std::string QuoteServerIdentifier(const std::string& name);
