#include "store/server_schema.h"

namespace {

// Identifiers of the temporary tables the forwarder copies into are not part of the schema: they
// live in each session and are made by the forwarder.
const char* const kServerVersion1 = R"sql(
CREATE TABLE IF NOT EXISTS vx_schema(
    version integer PRIMARY KEY,
    applied_at timestamptz NOT NULL DEFAULT now());
CREATE TABLE run(
    uuid uuid PRIMARY KEY,
    station text NOT NULL,
    start_ms bigint NOT NULL,
    utc_offset_min integer NOT NULL DEFAULT 0,
    program text, version text,
    idn text, model text, instrument_serial text,
    interface text, port text,
    method text, interval_s double precision, count integer, channel text,
    result_path text, setup_text text, note text,
    operator text, lot text, part_no text,
    received_at timestamptz NOT NULL DEFAULT now());
CREATE INDEX run_by_station ON run(station, start_ms);
CREATE INDEX run_by_start ON run(start_ms);
CREATE INDEX run_by_lot ON run(lot, start_ms);
CREATE INDEX run_by_operator ON run(operator, start_ms);
CREATE INDEX run_by_part ON run(part_no, start_ms);
CREATE TABLE run_end(
    run_uuid uuid PRIMARY KEY REFERENCES run(uuid),
    end_ms bigint,
    ended integer NOT NULL,
    cause text);
CREATE TABLE run_channel(
    run_uuid uuid NOT NULL REFERENCES run(uuid),
    channel integer NOT NULL,
    name text, unit text, upper text, lower text, reference text,
    PRIMARY KEY(run_uuid, channel));
CREATE TABLE run_row(
    run_uuid uuid NOT NULL,
    seq bigint NOT NULL,
    number integer NOT NULL,
    time_ms bigint NOT NULL,
    serial text,
    retest integer NOT NULL DEFAULT 0,
    total_judge text,
    gap boolean NOT NULL DEFAULT false,
    received_at timestamptz NOT NULL DEFAULT statement_timestamp(),
    PRIMARY KEY(run_uuid, seq));
CREATE INDEX run_row_by_serial ON run_row(serial) WHERE serial IS NOT NULL;
CREATE INDEX run_row_by_time ON run_row(time_ms);
CREATE TABLE reading(
    run_uuid uuid NOT NULL,
    seq bigint NOT NULL,
    channel integer NOT NULL,
    value_text text NOT NULL,
    value double precision,
    comparator text,
    judge text,
    PRIMARY KEY(run_uuid, seq, channel));
CREATE INDEX reading_failed_by_channel ON reading(channel, judge) WHERE judge IS DISTINCT FROM 'PASS';
INSERT INTO vx_schema(version) VALUES (1);
)sql";

// Version 1 to 2: the alarms raised during each run. The stations' roles that may insert runs may
// insert alarms too, so that an upgrade needs no new GRANT on any station.
const char* const kServerVersion2 = R"sql(
CREATE TABLE alarm(
    run_uuid uuid NOT NULL REFERENCES run(uuid),
    seq bigint NOT NULL,
    row_number integer NOT NULL,
    time_ms bigint NOT NULL,
    channel integer NOT NULL,
    name text,
    kind text NOT NULL,
    text text NOT NULL,
    PRIMARY KEY(run_uuid, seq));
DO $$
DECLARE station_role text;
BEGIN
    FOR station_role IN SELECT DISTINCT grantee FROM information_schema.role_table_grants
        WHERE table_schema = current_schema() AND table_name = 'run' AND privilege_type = 'INSERT'
            AND grantee <> current_user
    LOOP
        EXECUTE format('GRANT SELECT, INSERT ON alarm TO %I', station_role);
    END LOOP;
END $$;
INSERT INTO vx_schema(version) VALUES (2);
)sql";

} // namespace

const char* ServerMigrationTo(int version)
{
    switch (version) {
    case 1:
        return kServerVersion1;
    case 2:
        return kServerVersion2;
    default:
        return nullptr;
    }
}

std::string QuoteServerIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ServerGrantText(const std::string& role, const std::string& database)
{
    const std::string r = QuoteServerIdentifier(role);
    const std::string d = QuoteServerIdentifier(database);
    // TEMPORARY: the forwarder copies each batch into temporary tables first (COPY cannot skip a
    // row that is already there; the INSERT ... SELECT that follows can).
    return "CREATE ROLE " + r + " LOGIN;  -- its password: ALTER ROLE " + r + " PASSWORD '...'\n"
        + "GRANT CONNECT, TEMPORARY ON DATABASE " + d + " TO " + r + ";\n" + "GRANT USAGE ON SCHEMA public TO " + r
        + ";\n" + "GRANT SELECT ON vx_schema TO " + r + ";\n"
        + "GRANT SELECT, INSERT ON run, run_end, run_channel, run_row, reading, alarm TO " + r + ";\n";
}
