#include "store/store_schema.h"

// Texts are NULL when empty, judgements are ids into judgement: a reading then costs its value
// text, its number and a few bytes of keys, which keeps it under 64 bytes on disk. PASS has id 1,
// which SQLite stores in no byte at all. Only readings that did not pass are indexed by channel
// (the question is which parts failed on a channel); counting all of a channel scans the table,
// which is as fast as scanning a full index and saves a sixth of the file. Yields read
// reading_count instead: the readings of each run counted by channel, judgement, comparator (0: none)
// and the day of their row in the same transaction as the row, so that a yield over millions of
// readings sums a few lines per run instead of sorting every reading.
// A migrated file and a new one have their columns in the same order (columns added by a migration
// come last here too).
const char* const kStoreSchemaCurrent = R"sql(
CREATE TABLE station(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE);
CREATE TABLE judgement(
    id INTEGER PRIMARY KEY,
    text TEXT NOT NULL UNIQUE);
INSERT INTO judgement(id, text) VALUES
    (1, 'PASS'), (2, 'FAIL'), (3, 'ERR'), (4, 'OFF'), (5, 'IN'), (6, 'HI'), (7, 'LO');
CREATE TABLE run(
    id INTEGER PRIMARY KEY,
    uuid TEXT NOT NULL UNIQUE,
    station_id INTEGER NOT NULL REFERENCES station(id),
    start_ms INTEGER NOT NULL,
    utc_offset_min INTEGER NOT NULL DEFAULT 0,
    end_ms INTEGER,
    program TEXT, version TEXT,
    idn TEXT, model TEXT, instrument_serial TEXT,
    interface TEXT, port TEXT,
    method TEXT, interval_s REAL, count INTEGER, channel TEXT,
    result_path TEXT, setup_text TEXT, note TEXT,
    ended INTEGER NOT NULL DEFAULT 0,
    cause TEXT,
    operator TEXT, lot TEXT, part_no TEXT);
CREATE INDEX run_by_start ON run(start_ms);
CREATE INDEX run_by_lot ON run(lot, start_ms);
CREATE INDEX run_by_operator ON run(operator, start_ms);
CREATE INDEX run_by_part ON run(part_no, start_ms);
CREATE TABLE run_channel(
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    channel INTEGER NOT NULL,
    name TEXT, unit TEXT, upper TEXT, lower TEXT, reference TEXT,
    PRIMARY KEY(run_id, channel)) WITHOUT ROWID;
CREATE TABLE row(
    id INTEGER PRIMARY KEY,
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    number INTEGER NOT NULL,
    time_ms INTEGER NOT NULL,
    serial TEXT,
    retest INTEGER NOT NULL DEFAULT 0,
    total_judge INTEGER REFERENCES judgement(id),
    gap INTEGER NOT NULL DEFAULT 0,
    temperature TEXT);
CREATE INDEX row_by_run ON row(run_id, number);
CREATE INDEX row_by_serial ON row(serial) WHERE serial IS NOT NULL;
CREATE TABLE reading(
    row_id INTEGER NOT NULL REFERENCES row(id) ON DELETE CASCADE,
    channel INTEGER NOT NULL,
    value_text TEXT NOT NULL,
    value REAL,
    comparator INTEGER REFERENCES judgement(id),
    judge INTEGER REFERENCES judgement(id),
    PRIMARY KEY(row_id, channel)) WITHOUT ROWID;
CREATE INDEX reading_failed_by_channel ON reading(channel, judge) WHERE judge > 1;
CREATE TABLE reading_count(
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    channel INTEGER NOT NULL,
    judge INTEGER NOT NULL,
    comparator INTEGER NOT NULL,
    day INTEGER NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY(run_id, channel, judge, comparator, day)) WITHOUT ROWID;
CREATE TABLE forward_target(
    id INTEGER PRIMARY KEY,
    server TEXT NOT NULL UNIQUE,
    row_id INTEGER NOT NULL DEFAULT 0,
    unreachable_since_ms INTEGER,
    reason TEXT);
CREATE TABLE forward_run(
    target_id INTEGER NOT NULL REFERENCES forward_target(id) ON DELETE CASCADE,
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    ended INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY(target_id, run_id)) WITHOUT ROWID;
CREATE TABLE alarm(
    id INTEGER PRIMARY KEY,
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    row_number INTEGER NOT NULL,
    time_ms INTEGER NOT NULL,
    channel INTEGER NOT NULL,
    name TEXT,
    kind TEXT NOT NULL,
    text TEXT NOT NULL);
CREATE INDEX alarm_by_run ON alarm(run_id, id);
)sql";

// The first version: no part serial, retest, operator, lot or part number; judgements as text.
const char* const kStoreSchemaVersion1 = R"sql(
CREATE TABLE station(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE);
CREATE TABLE run(
    id INTEGER PRIMARY KEY,
    uuid TEXT NOT NULL UNIQUE,
    station_id INTEGER NOT NULL REFERENCES station(id),
    start_ms INTEGER NOT NULL,
    utc_offset_min INTEGER NOT NULL DEFAULT 0,
    end_ms INTEGER,
    program TEXT, version TEXT,
    idn TEXT, model TEXT, instrument_serial TEXT,
    interface TEXT, port TEXT,
    method TEXT, interval_s REAL, count INTEGER, channel TEXT,
    result_path TEXT, setup_text TEXT, note TEXT,
    ended INTEGER NOT NULL DEFAULT 0,
    cause TEXT);
CREATE INDEX run_by_start ON run(start_ms);
CREATE TABLE run_channel(
    run_id INTEGER NOT NULL REFERENCES run(id),
    channel INTEGER NOT NULL,
    name TEXT, unit TEXT, upper TEXT, lower TEXT, reference TEXT,
    PRIMARY KEY(run_id, channel));
CREATE TABLE row(
    id INTEGER PRIMARY KEY,
    run_id INTEGER NOT NULL REFERENCES run(id),
    number INTEGER NOT NULL,
    time_ms INTEGER NOT NULL,
    total_judge TEXT,
    gap INTEGER NOT NULL DEFAULT 0);
CREATE TABLE reading(
    row_id INTEGER NOT NULL REFERENCES row(id),
    channel INTEGER NOT NULL,
    value_text TEXT NOT NULL,
    value REAL,
    comparator TEXT,
    judge TEXT,
    PRIMARY KEY(row_id, channel));
)sql";

namespace {

// Version 1 to 2: the part's serial and retest count on each row, operator, lot and part number
// on each run, judgement texts moved into the lookup table, readings rebuilt WITHOUT ROWID.
// Tables are rebuilt under new names and renamed, as SQLite's own procedure for changes ALTER
// TABLE cannot make has it.
const char* const kMigration1To2 = R"sql(
CREATE TABLE judgement(
    id INTEGER PRIMARY KEY,
    text TEXT NOT NULL UNIQUE);
INSERT INTO judgement(id, text) VALUES
    (1, 'PASS'), (2, 'FAIL'), (3, 'ERR'), (4, 'OFF'), (5, 'IN'), (6, 'HI'), (7, 'LO');
INSERT OR IGNORE INTO judgement(text)
    SELECT total_judge FROM row WHERE total_judge <> ''
    UNION SELECT comparator FROM reading WHERE comparator <> ''
    UNION SELECT judge FROM reading WHERE judge <> '';
ALTER TABLE run ADD COLUMN operator TEXT;
ALTER TABLE run ADD COLUMN lot TEXT;
ALTER TABLE run ADD COLUMN part_no TEXT;
CREATE INDEX run_by_lot ON run(lot, start_ms);
CREATE INDEX run_by_operator ON run(operator, start_ms);
CREATE INDEX run_by_part ON run(part_no, start_ms);
CREATE TABLE run_channel_new(
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    channel INTEGER NOT NULL,
    name TEXT, unit TEXT, upper TEXT, lower TEXT, reference TEXT,
    PRIMARY KEY(run_id, channel)) WITHOUT ROWID;
INSERT INTO run_channel_new SELECT run_id, channel, name, unit, upper, lower, reference FROM run_channel;
DROP TABLE run_channel;
ALTER TABLE run_channel_new RENAME TO run_channel;
CREATE TABLE row_new(
    id INTEGER PRIMARY KEY,
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    number INTEGER NOT NULL,
    time_ms INTEGER NOT NULL,
    serial TEXT,
    retest INTEGER NOT NULL DEFAULT 0,
    total_judge INTEGER REFERENCES judgement(id),
    gap INTEGER NOT NULL DEFAULT 0);
INSERT INTO row_new(id, run_id, number, time_ms, total_judge, gap)
    SELECT r.id, r.run_id, r.number, r.time_ms, j.id, r.gap
    FROM row r LEFT JOIN judgement j ON j.text = r.total_judge;
CREATE TABLE reading_new(
    row_id INTEGER NOT NULL REFERENCES row(id) ON DELETE CASCADE,
    channel INTEGER NOT NULL,
    value_text TEXT NOT NULL,
    value REAL,
    comparator INTEGER REFERENCES judgement(id),
    judge INTEGER REFERENCES judgement(id),
    PRIMARY KEY(row_id, channel)) WITHOUT ROWID;
INSERT INTO reading_new
    SELECT r.row_id, r.channel, r.value_text, r.value, c.id, j.id
    FROM reading r LEFT JOIN judgement c ON c.text = r.comparator LEFT JOIN judgement j ON j.text = r.judge;
DROP TABLE reading;
DROP TABLE row;
ALTER TABLE row_new RENAME TO row;
ALTER TABLE reading_new RENAME TO reading;
CREATE INDEX row_by_run ON row(run_id, number);
CREATE INDEX row_by_serial ON row(serial) WHERE serial IS NOT NULL;
CREATE INDEX reading_failed_by_channel ON reading(channel, judge) WHERE judge > 1;
CREATE TABLE reading_count(
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    channel INTEGER NOT NULL,
    judge INTEGER NOT NULL,
    comparator INTEGER NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY(run_id, channel, judge, comparator)) WITHOUT ROWID;
INSERT INTO reading_count
    SELECT w.run_id, g.channel, coalesce(g.judge, 0), coalesce(g.comparator, 0), count(*)
    FROM reading g JOIN row w ON w.id = g.row_id GROUP BY 1, 2, 3, 4;
)sql";

// Version 2 to 3: the temperature each row was recorded with, as the recorder was handed it, so
// that a run exported again is its file byte for byte (rows stored before have none, NULL); and the
// readings counted by the day of their row on the station's clock as well, so that a yield by day
// sums counts even for a run that went on past midnight (counted anew from the readings).
const char* const kMigration2To3 = R"sql(
ALTER TABLE row ADD COLUMN temperature TEXT;
CREATE TABLE reading_count_new(
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    channel INTEGER NOT NULL,
    judge INTEGER NOT NULL,
    comparator INTEGER NOT NULL,
    day INTEGER NOT NULL,
    n INTEGER NOT NULL,
    PRIMARY KEY(run_id, channel, judge, comparator, day)) WITHOUT ROWID;
INSERT INTO reading_count_new
    SELECT w.run_id, g.channel, coalesce(g.judge, 0), coalesce(g.comparator, 0),
        CASE WHEN w.time_ms + r.utc_offset_min * 60000 >= 0 THEN (w.time_ms + r.utc_offset_min * 60000) / 86400000
        ELSE (w.time_ms + r.utc_offset_min * 60000 - 86399999) / 86400000 END, count(*)
    FROM reading g JOIN row w ON w.id = g.row_id JOIN run r ON r.id = w.run_id GROUP BY 1, 2, 3, 4, 5;
DROP TABLE reading_count;
ALTER TABLE reading_count_new RENAME TO reading_count;
)sql";

// Version 3 to 4: where the forwarder stands with each line server it sends to. Only new tables.
const char* const kMigration3To4 = R"sql(
CREATE TABLE forward_target(
    id INTEGER PRIMARY KEY,
    server TEXT NOT NULL UNIQUE,
    row_id INTEGER NOT NULL DEFAULT 0,
    unreachable_since_ms INTEGER,
    reason TEXT);
CREATE TABLE forward_run(
    target_id INTEGER NOT NULL REFERENCES forward_target(id) ON DELETE CASCADE,
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    ended INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY(target_id, run_id)) WITHOUT ROWID;
)sql";

// Version 4 to 5: the alarms raised during each run. Only a new table.
const char* const kMigration4To5 = R"sql(
CREATE TABLE alarm(
    id INTEGER PRIMARY KEY,
    run_id INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
    row_number INTEGER NOT NULL,
    time_ms INTEGER NOT NULL,
    channel INTEGER NOT NULL,
    name TEXT,
    kind TEXT NOT NULL,
    text TEXT NOT NULL);
CREATE INDEX alarm_by_run ON alarm(run_id, id);
)sql";

} // namespace

const char* StoreMigrationFrom(int fromVersion)
{
    switch (fromVersion) {
    case 1:
        return kMigration1To2;
    case 2:
        return kMigration2To3;
    case 3:
        return kMigration3To4;
    case 4:
        return kMigration4To5;
    default:
        return nullptr;
    }
}
