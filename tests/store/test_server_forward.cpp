// Forwarding to a real PostgreSQL server (label server): the schema made and refused, a run that
// reads on the server as in the store, a batch sent twice, a station role that cannot delete,
// failures named without the password, TLS, and the forwarder's thread beside a writer.
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "server_test_support.h"
#include "store/forward_batch.h"
#include "store/forward_thread.h"
#include "store/server_migrate.h"
#include "store/server_schema.h"
#include "store_test_support.h"

namespace {

// Ends each row with a newline, so a store query's rows compare as one string with ServerRows
// output, such as "16\n". An empty list gives an empty string.
std::string Joined(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& row : rows)
        text += row + '\n';
    return text;
}

// The store's rows, readings, runs and ends, and the server's, in one layout.
struct Comparison {
    const char* Store;
    const char* Server;
};
// The store keeps judgements as ids into a judgement table and the run's end inside run; the
// server keeps judgement texts and a separate run_end table. The queries join or split to meet in
// one layout. Server uuids are ordered as text to match the store's order. Values are printed to
// nine decimals on both sides so doubles read alike. gap::int turns the server's boolean into the
// store's 0/1.
const Comparison kSame[] = {
    { "SELECT r.uuid, s.name, r.start_ms, r.utc_offset_min, r.program, r.version, r.idn, r.model, "
      "r.instrument_serial, r.interface, r.port, r.method, r.interval_s, r.count, r.channel, r.result_path, "
      "r.setup_text, r.note, r.operator, r.lot, r.part_no FROM run r JOIN station s ON s.id = r.station_id "
      "ORDER BY r.uuid",
        "SELECT uuid, station, start_ms, utc_offset_min, program, version, idn, model, instrument_serial, "
        "interface, port, method, interval_s, count, channel, result_path, setup_text, note, operator, lot, part_no "
        "FROM run ORDER BY uuid::text" },
    { "SELECT r.uuid, c.channel, c.name, c.unit, c.upper, c.lower, c.reference FROM run_channel c "
      "JOIN run r ON r.id = c.run_id ORDER BY r.uuid, c.channel",
        "SELECT run_uuid, channel, name, unit, upper, lower, reference FROM run_channel ORDER BY run_uuid::text, "
        "channel" },
    { "SELECT uuid, end_ms, ended, cause FROM run WHERE ended <> 0 ORDER BY uuid",
        "SELECT run_uuid, end_ms, ended, cause FROM run_end ORDER BY run_uuid::text" },
    { "SELECT r.uuid, w.id, w.number, w.time_ms, w.serial, w.retest, j.text, w.gap FROM row w "
      "JOIN run r ON r.id = w.run_id LEFT JOIN judgement j ON j.id = w.total_judge ORDER BY r.uuid, w.id",
        "SELECT run_uuid, seq, number, time_ms, serial, retest, total_judge, gap::int FROM run_row "
        "ORDER BY run_uuid::text, seq" },
    { "SELECT r.uuid, g.row_id, g.channel, g.value_text, CASE WHEN g.value IS NULL THEN NULL ELSE "
      "printf('%.9f', g.value) END, c.text, j.text FROM reading g JOIN row w ON w.id = g.row_id "
      "JOIN run r ON r.id = w.run_id LEFT JOIN judgement c ON c.id = g.comparator "
      "LEFT JOIN judgement j ON j.id = g.judge ORDER BY r.uuid, g.row_id, g.channel",
        "SELECT run_uuid, seq, channel, value_text, round(value::numeric, 9), comparator, judge FROM reading "
        "ORDER BY run_uuid::text, seq, channel" },
    { "SELECT r.uuid, a.id, a.row_number, a.time_ms, a.channel, a.name, a.kind, a.text FROM alarm a "
      "JOIN run r ON r.id = a.run_id ORDER BY r.uuid, a.id",
        "SELECT run_uuid, seq, row_number, time_ms, channel, name, kind, text FROM alarm ORDER BY run_uuid::text, "
        "seq" },
};

// Each pair must give a non-empty answer on the store side, so two empty tables cannot pass as
// equal. SCOPED_TRACE names the server query of any mismatch.
void ExpectTheSame(sqlite3* db, CServerConnection& server)
{
    for (const Comparison& same : kSame) {
        SCOPED_TRACE(same.Server);
        const std::string stored = Joined(QueryRows(db, same.Store));
        EXPECT_FALSE(stored.empty());
        EXPECT_EQ(ServerRows(server, same.Server), stored);
    }
}

// A store of two runs: one ended with odd texts, gap rows, readings that are no number and alarms;
// one still running.
void WriteStore(CResultStore& store, int rows)
{
    StoreRun run = MakeRun();
    // A tab, a newline and a backslash in the note check that texts reach the server unchanged.
    run.Note = "tab\there, a line\nbreak and a \\ backslash";
    // Channel 1 has a non-ASCII unit and limits; channel 2 has only empty texts.
    const std::vector<StoreChannel> channels { { 1, "CH1", "Ω", "1.1", "0.9", "1.0" }, { 2, "CH 2", "", "", "", "" } };
    ASSERT_TRUE(store.BeginRun(run, channels)) << store.Problem();
    for (int number = 1; number <= rows; ++number) {
        // Each row has 42 readings. Every third row gets a serial ending in a backslash; the
        // others get an empty serial.
        StoreRow row = MakeRow(number, 42, number % 3 == 0 ? "SN\\" + std::to_string(number) : "");
        // Row 5 carries a reading that is no number: its text is kept, its value is NaN, and it is
        // judged ERR, failing the row.
        if (number == 5) {
            row.Readings[4].ValueText = "+OVER";
            row.Readings[4].Value = std::numeric_limits<double>::quiet_NaN();
            row.Readings[4].Judge = "ERR";
            row.TotalJudge = "FAIL";
        }
        ASSERT_TRUE(store.AppendRow(row)) << store.Problem();
        // Rows 5 and 7 each get an alarm whose name contains a tab and whose text ends in a
        // backslash.
        if (number == 5 || number == 7) {
            ASSERT_TRUE(store.AppendAlarm({ number, row.TimeMs, 5, "CH\t5", "run-rule", "CH\t5 run rule 1 broken\\" }))
                << store.Problem();
        }
        // After every tenth row comes a gap row with no readings, one millisecond later. With 12
        // rows that makes one gap; with 45 rows, four gaps.
        if (number % 10 == 0) {
            StoreRow gap;
            gap.Gap = true;
            gap.TimeMs = row.TimeMs + 1;
            ASSERT_TRUE(store.AppendRow(gap)) << store.Problem();
        }
    }
    ASSERT_TRUE(store.EndRun(RunEnd::Failed, "Communication error.")) << store.Problem();
    // The second run gets three rows of two readings each and is never ended, so it stays running.
    StoreRun second = MakeRun("LOT-8", "Ida");
    ASSERT_TRUE(store.BeginRun(second, {})) << store.Problem();
    for (int number = 1; number <= 3; ++number)
        ASSERT_TRUE(store.AppendRow(MakeRow(number, 2))) << store.Problem();
}

// Loads this server's forwarding position from the store and prepares the session. It then sends
// batches of at most batchRows rows until ForwardBatch reports nothing more. More starts true so
// the loop runs at least once. A failed ASSERT returns only from this helper, not from the calling
// test.
void ForwardAll(sqlite3* db, CServerConnection& server, const std::string& conninfo, int64_t batchRows)
{
    ForwardTarget target;
    std::string cause;
    ASSERT_TRUE(LoadForwardTarget(db, ServerIdentity(conninfo), target, cause)) << cause;
    ASSERT_TRUE(PrepareForwardSession(server, cause)) << cause;
    ForwardBatchResult batch { 0, 0, 0, true };
    while (batch.More)
        ASSERT_TRUE(ForwardBatch(db, server, target, batchRows, batch, cause)) << cause;
}

// Gives the fixture's station role `grants` (as db init prints them, after their CREATE ROLE line)
// on `database`, connects as that role, and writes the two runs of WriteStore into `store`.
void StationWithAStore(const CTestServer& test, CServerConnection& admin, const std::string& database,
    const std::string& grants, CServerConnection& station, CResultStore& store, const std::string& file)
{
    // The first line of the grant text is the CREATE ROLE, and the fixture has already made the
    // role, so it is skipped. If there were no newline, npos + 1 would wrap to 0 and the whole
    // text would run.
    ASSERT_TRUE(admin.ExecScript(grants.substr(grants.find('\n') + 1).c_str())) << admin.Problem();
    ASSERT_TRUE(station.Open(test.Conninfo(database, test.Get("STATION")))) << station.Problem();
    ASSERT_TRUE(store.Open(file)) << store.Problem();
    WriteStore(store, 12);
}

// Running the initializer twice shows what "from" means: the version found before migrating. A
// fresh database reports 0; the second call finds the current version and applies nothing. Each
// applied step leaves one row in vx_schema, which gives the "1\n2\n" listing. Inserting 99 makes
// the server look newer than this code, and the initializer must refuse it with the cause
// NewerServerSchemaCause(99).
TEST(ServerSchema, InitCreatesOnceAndRefusesANewerVersionOrAForeignTable)
{
    const CTestServer test;
    VX_REQUIRE_SERVER(test);
    std::string cause;
    ASSERT_TRUE(test.FreshDatabase("vx_t_init", cause)) << cause;
    CServerConnection server;
    ASSERT_TRUE(server.Open(test.Conninfo("vx_t_init"))) << server.Problem();
    int from = -1;
    ASSERT_TRUE(InitServerSchema(server, from, cause)) << cause;
    EXPECT_EQ(from, 0);
    ASSERT_TRUE(InitServerSchema(server, from, cause)) << cause;
    EXPECT_EQ(from, kServerSchemaVersion);
    EXPECT_EQ(ServerRows(server, "SELECT version FROM vx_schema ORDER BY version"), "1\n2\n");
    ASSERT_TRUE(server.Exec("INSERT INTO vx_schema(version) VALUES (99)"));
    EXPECT_FALSE(InitServerSchema(server, from, cause));
    EXPECT_EQ(cause, NewerServerSchemaCause(99));

    // A database that already holds an unrelated table called run must be refused and not altered.
    // The empty count shows that no rows were written into that table.
    ASSERT_TRUE(test.FreshDatabase("vx_t_foreign", cause)) << cause;
    CServerConnection foreign;
    ASSERT_TRUE(foreign.Open(test.Conninfo("vx_t_foreign"))) << foreign.Problem();
    ASSERT_TRUE(foreign.Exec("CREATE TABLE run(contact text)"));
    EXPECT_FALSE(InitServerSchema(foreign, from, cause));
    EXPECT_NE(cause.find("another kind"), std::string::npos) << cause;
    EXPECT_EQ(ServerRows(foreign, "SELECT count(*) FROM run"), "0\n") << "nothing of theirs touched";
}

TEST(ServerSchema, AnUpgradeKeepsEveryRowAndTheStationsRoleSendsAlarmsAfterIt)
{
    const CTestServer test;
    VX_REQUIRE_SERVER(test);
    std::string cause;
    ASSERT_TRUE(test.FreshDatabase("vx_t_upgrade", cause)) << cause;
    CServerConnection admin;
    ASSERT_TRUE(admin.Open(test.Conninfo("vx_t_upgrade"))) << admin.Problem();
    // A server of the first version, and its station role with the GRANTs of then.
    ASSERT_TRUE(admin.ExecScript(ServerMigrationTo(1))) << admin.Problem();
    std::string grants = ServerGrantText(test.Get("STATION"), "vx_t_upgrade");
    // The version-1 grants had no alarm table, so ", alarm" (seven characters) is cut from today's
    // grant text to rebuild them.
    grants.erase(grants.find(", alarm"), 7);
    const std::string conninfo = test.Conninfo("vx_t_upgrade", test.Get("STATION"));
    CServerConnection station;
    CStoreFolder folder;
    CResultStore store;
    StationWithAStore(test, admin, "vx_t_upgrade", grants, station, store, folder / "results.sqlite");
    // The old server takes the rows and the ended run; its alarms stay in the station's store.
    ForwardAll(store.Handle(), station, conninfo, 5);
    EXPECT_EQ(ServerRows(admin, "SELECT count(*) FROM run_row"), "16\n");

    int from = 0;
    // The admin upgrades in place from version 1. The row counts before and after must match: 16
    // rows over the two runs.
    ASSERT_TRUE(InitServerSchema(admin, from, cause)) << cause;
    EXPECT_EQ(from, 1);
    EXPECT_EQ(ServerRows(admin, "SELECT version FROM vx_schema ORDER BY version"), "1\n2\n");
    EXPECT_EQ(ServerRows(admin, "SELECT count(*), count(DISTINCT run_uuid) FROM run_row"), "16|2\n")
        << "nothing dropped";
    // The running run ends after the upgrade: its alarm goes with its end, by the same role.
    ASSERT_TRUE(store.AppendAlarm({ 3, 1, 0, "FRONT", "yield", "FRONT yield 0.0 % over the last 3 scans" }));
    ASSERT_TRUE(store.EndRun(RunEnd::Stopped, "FRONT yield 0.0 % over the last 3 scans")) << store.Problem();
    ForwardAll(store.Handle(), station, conninfo, 5);
    EXPECT_EQ(ServerRows(admin, "SELECT row_number, kind, text FROM alarm"),
        "3|yield|FRONT yield 0.0 % over the last 3 scans\n");
    EXPECT_EQ(ServerRows(admin, "SELECT cause FROM run_end WHERE ended = 2 OR cause LIKE 'FRONT%'"),
        "FRONT yield 0.0 % over the last 3 scans\n");
}

// A batch size of 7 splits the 45-row run across many batches, so batch boundaries are tested too.
TEST(ServerForward, ARunReadsOnTheServerAsInTheStoreAndABatchSentTwiceIsStoredOnce)
{
    const CTestServer test;
    VX_REQUIRE_SERVER(test);
    std::string cause;
    ASSERT_TRUE(test.FreshDatabase("vx_t_same", cause)) << cause;
    const std::string conninfo = test.Conninfo("vx_t_same");
    CServerConnection server;
    int from = 0;
    ASSERT_TRUE(server.Open(conninfo) && InitServerSchema(server, from, cause)) << server.Problem() << cause;
    CStoreFolder folder;
    CResultStore store;
    ASSERT_TRUE(store.Open(folder / "results.sqlite")) << store.Problem();
    WriteStore(store, 45);
    ForwardAll(store.Handle(), server, conninfo, 7);
    ExpectTheSame(store.Handle(), server);
    // Gap rows carry no readings, so the count is 45 × 42 + 3 × 2 = 1896.
    EXPECT_EQ(ServerRows(server, "SELECT count(*) FROM reading"), "1896\n"); // 45 x 42 + 3 x 2

    // The position lost (a kill after the server's commit): everything is sent again, stored once.
    ASSERT_EQ(QueryText(store.Handle(), "UPDATE forward_target SET row_id = 0"), "NULL");
    ASSERT_EQ(QueryText(store.Handle(), "DELETE FROM forward_run"), "NULL");
    ForwardAll(store.Handle(), server, conninfo, 1000);
    ExpectTheSame(store.Handle(), server);

    // The running run's end follows once it has one; the status says in sync.
    ASSERT_TRUE(store.EndRun(RunEnd::Completed, ""));
    ForwardAll(store.Handle(), server, conninfo, 1000);
    ExpectTheSame(store.Handle(), server);
    ForwardStatus status;
    ASSERT_TRUE(ReadForwardStatus(store.Handle(), ServerIdentity(conninfo), status, cause)) << cause;
    EXPECT_EQ(ForwardStatusText(status), "Server: in sync");
}

TEST(ServerForward, ARowAnotherForwarderInsertsMeanwhileIsStoredOnce)
{
    // A `db sync` beside a capture's forwarder, both on the same store: the other inserts one of
    // the batch's rows after this one looked for its rows and before its copy reaches that row.
    const CTestServer test;
    VX_REQUIRE_SERVER(test);
    std::string cause;
    ASSERT_TRUE(test.FreshDatabase("vx_t_race", cause)) << cause;
    const std::string conninfo = test.Conninfo("vx_t_race");
    CServerConnection server;
    CServerConnection other;
    int from = 0;
    ASSERT_TRUE(server.Open(conninfo) && InitServerSchema(server, from, cause)) << server.Problem() << cause;
    ASSERT_TRUE(other.Open(conninfo)) << other.Problem();
    CStoreFolder folder;
    CResultStore store;
    ASSERT_TRUE(store.Open(folder / "results.sqlite")) << store.Problem();
    WriteStore(store, 45);
    // Only the first run has a row numbered 30. The result is uuid|id|number|time_ms, and the
    // store's row id is the server's seq.
    const std::vector<std::string> row = QueryRows(store.Handle(),
        "SELECT r.uuid || '|' || w.id || '|' || w.number || '|' || w.time_ms FROM row w JOIN run r ON r.id = w.run_id "
        "WHERE w.number = 30");
    ASSERT_EQ(row.size(), 1u);
    const std::string uuid = row[0].substr(0, row[0].find('|'));
    const std::string rest = row[0].substr(uuid.size() + 1);
    const std::string seq = rest.substr(0, rest.find('|'));
    // Inside an open transaction, the other connection inserts the row with the same run_uuid and
    // seq as the forwarder will send, without committing it yet.
    ASSERT_TRUE(other.Exec("BEGIN"));
    ASSERT_TRUE(other.Exec("INSERT INTO run_row(run_uuid, seq, number, time_ms, serial, total_judge) SELECT $1::uuid, "
                           "$2::bigint, 30, $3::bigint, 'SN\\30', 'PASS'",
        { uuid, seq, rest.substr(rest.rfind('|') + 1) }))
        << other.Problem();
    // The forwarder runs on its own thread, because this thread must commit the other transaction
    // while the forwarder waits on it. The lambda captures by reference, so join must come before
    // any of these locals go away.
    std::thread forwarding([&] { ForwardAll(store.Handle(), server, conninfo, 1000); });
    // Committed once this forwarder waits for it on the row's key, or before it gets there: either
    // way its copy meets the row.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(other.Exec("COMMIT")) << other.Problem();
    forwarding.join();
    ExpectTheSame(store.Handle(), server);
}

TEST(ServerForward, WhatAServerLostAfterTakingItIsSentAgainOnTheNextConnection)
{
    // A server that acknowledged batches and then lost them (a crash while committing
    // asynchronously, a fail-over to a standby behind it): the store's position says they are
    // there, the check after connecting finds they are not.
    const CTestServer test;
    VX_REQUIRE_SERVER(test);
    // Lost is a script run on the server after a full forward. Rewound is whether the position
    // check must find the server behind the store.
    struct Case {
        const char* Name;
        const char* Lost; // what the server loses, as its owner would
        bool Rewound;
    };
    // SELECT 1 changes nothing, so that case must not rewind. Each other case removes something
    // the store believes was sent.
    const Case cases[] = {
        { "nothing", "SELECT 1", false },
        { "the last rows", "DELETE FROM reading WHERE seq > 30; DELETE FROM run_row WHERE seq > 30", true },
        { "the last row",
            "DELETE FROM reading WHERE seq = (SELECT max(seq) FROM run_row); "
            "DELETE FROM run_row WHERE seq = (SELECT max(seq) FROM run_row)",
            true },
        { "a run's end", "DELETE FROM run_end", true },
        { "everything",
            "DELETE FROM alarm; DELETE FROM reading; DELETE FROM run_row; DELETE FROM run_end; DELETE FROM "
            "run_channel; "
            "DELETE FROM run",
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string cause;
        // The same database name is used for every case, so each case starts from a fresh
        // database.
        ASSERT_TRUE(test.FreshDatabase("vx_t_lost", cause)) << cause;
        const std::string conninfo = test.Conninfo("vx_t_lost");
        CServerConnection server;
        int from = 0;
        ASSERT_TRUE(server.Open(conninfo) && InitServerSchema(server, from, cause)) << server.Problem() << cause;
        CStoreFolder folder;
        CResultStore store;
        ASSERT_TRUE(store.Open(folder / "results.sqlite")) << store.Problem();
        WriteStore(store, 45);
        ForwardAll(store.Handle(), server, conninfo, 7);
        ASSERT_TRUE(server.ExecScript(c.Lost)) << server.Problem();

        // The check runs on a new connection, as after a reconnect. Its rewound result tells
        // whether the stored position was ahead of what the server holds.
        CServerConnection again;
        ASSERT_TRUE(again.Open(conninfo)) << again.Problem();
        ForwardTarget target;
        ASSERT_TRUE(LoadForwardTarget(store.Handle(), ServerIdentity(conninfo), target, cause)) << cause;
        bool rewound = false;
        ASSERT_TRUE(CheckForwardPosition(store.Handle(), again, target, rewound, cause)) << cause;
        EXPECT_EQ(rewound, c.Rewound);
        // After the check, a plain forward must fill the gap: the server matches the store again,
        // and a second check finds nothing to rewind.
        ForwardAll(store.Handle(), again, conninfo, 7);
        ExpectTheSame(store.Handle(), again);
        ASSERT_TRUE(CheckForwardPosition(store.Handle(), again, target, rewound, cause)) << cause;
        EXPECT_FALSE(rewound) << "once sent again, the server holds the position";
    }
}

TEST(ServerForward, AStationRoleInsertsAndReadsButCannotDeleteOrUpdate)
{
    const CTestServer test;
    VX_REQUIRE_SERVER(test);
    std::string cause;
    ASSERT_TRUE(test.FreshDatabase("vx_t_role", cause)) << cause;
    CServerConnection admin;
    int from = 0;
    ASSERT_TRUE(admin.Open(test.Conninfo("vx_t_role")) && InitServerSchema(admin, from, cause)) << cause;
    // The GRANTs as db init prints them; the role itself the fixture has made.
    const std::string conninfo = test.Conninfo("vx_t_role", test.Get("STATION"));
    CServerConnection station;
    CStoreFolder folder;
    CResultStore store;
    StationWithAStore(test, admin, "vx_t_role", ServerGrantText(test.Get("STATION"), "vx_t_role"), station, store,
        folder / "results.sqlite");
    // The station role must be able to send everything, and read it back, with only the granted
    // rights.
    ForwardAll(store.Handle(), station, conninfo, 5);
    ExpectTheSame(store.Handle(), station);
    // Each statement must be refused for lack of privilege, not for some other error, and the
    // admin's count afterwards shows nothing was lost.
    for (const char* sql : { "DELETE FROM run_row", "DELETE FROM reading", "UPDATE run SET lot = 'X'",
             "TRUNCATE run_row", "DROP TABLE reading", "DELETE FROM vx_schema" }) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(station.Exec(sql));
        EXPECT_EQ(station.SqlState(), "42501") << station.Problem(); // insufficient privilege
    }
    EXPECT_EQ(ServerRows(admin, "SELECT count(*) FROM run_row"), "16\n"); // 12 rows, 1 gap, 3 of the second run
}

TEST(ServerForward, AFailureNamesItsCauseAndNeverThePassword)
{
    const CTestServer test;
    VX_REQUIRE_SERVER(test);
    ::setenv("PGPASSFILE", "/nonexistent/pgpass", 1);
    ::setenv("PGPASSWORD", "wr0ng-s3cret", 1);
    // The three cases are a wrong password, a closed port, and a password written into the
    // connection string, which the connection refuses before connecting. None of the problem texts
    // may contain the password, checked by its tail "s3cret".
    const std::pair<std::string, std::string> cases[] = {
        { test.Conninfo("postgres"), "password authentication failed" },
        { "host=127.0.0.1 port=1 dbname=vx user=vxadmin", "refused" },
        { "host=127.0.0.1 port=" + test.Get("PORT") + " user=vxadmin password=wr0ng-s3cret",
            "a password belongs in libpq's password file" },
    };
    for (const auto& [conninfo, reason] : cases) {
        SCOPED_TRACE(reason);
        CServerConnection server;
        EXPECT_FALSE(server.Open(conninfo));
        EXPECT_NE(server.Problem().find(reason), std::string::npos) << server.Problem();
        EXPECT_EQ(server.Problem().find("s3cret"), std::string::npos) << server.Problem();
    }
}

TEST(ServerForward, TlsWithTheClustersCertificateIsUsedAndAServerCertificateIsChecked)
{
    const CTestServer test;
    VX_REQUIRE_SERVER(test);
    if (test.Get("SSL") != "1")
        GTEST_SKIP() << "the test cluster has no certificate (openssl missing)";
    const std::string base = test.Conninfo("postgres");
    // sslmode=require encrypts without checking the certificate. verify-full with the cluster's
    // root certificate connects. verify-full with an empty root file cannot verify the server and
    // must fail.
    const std::pair<std::string, bool> cases[] = {
        { base + " sslmode=require", true },
        { base + " sslmode=verify-full sslrootcert=" + test.Get("ROOTCERT"), true },
        { base + " sslmode=verify-full sslrootcert=/dev/null", false },
    };
    for (const auto& [conninfo, connects] : cases) {
        SCOPED_TRACE(conninfo);
        CServerConnection server;
        ASSERT_EQ(server.Open(conninfo), connects) << server.Problem();
        if (connects) {
            // pg_stat_ssl for this backend's own pid shows that the session really uses TLS.
            EXPECT_EQ(ServerRows(server, "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"), "t\n");
        }
    }
}

// Waits (for an event, not for a time) until the forwarder's status says `state`.
bool WaitForState(const CForwardThread& forwarder, ForwardState state)
{
    // Returns as soon as the state is reached; it polls every 10 ms and gives up after 6000 polls,
    // about 60 seconds.
    for (int attempt = 0; attempt < 6000; ++attempt) {
        if (forwarder.Status().State == state)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ForwardThread, ForwardsWhatAWriterStoresAndEndsInSync)
{
    const CTestServer test;
    VX_REQUIRE_SERVER(test);
    std::string cause;
    ASSERT_TRUE(test.FreshDatabase("vx_t_thread", cause)) << cause;
    const std::string conninfo = test.Conninfo("vx_t_thread");
    CServerConnection server;
    int from = 0;
    ASSERT_TRUE(server.Open(conninfo) && InitServerSchema(server, from, cause)) << cause;
    CStoreFolder folder;
    CResultStore store;
    ASSERT_TRUE(store.Open(folder / "results.sqlite")) << store.Problem();
    CForwardThread forwarder;
    ForwardOptions options;
    options.BatchRows = 50;
    options.PollMs = 20;
    // The thread opens the store file by path and starts before any row exists. It must then pick
    // up rows written through the separate CResultStore handle.
    ASSERT_TRUE(forwarder.Start(folder / "results.sqlite", conninfo, options, cause)) << cause;
    WriteStore(store, 400);
    ASSERT_TRUE(store.EndRun(RunEnd::Completed, ""));
    // Notify wakes the forwarder instead of leaving it until its 20 ms poll.
    forwarder.Notify();
    ASSERT_TRUE(WaitForState(forwarder, ForwardState::InSync)) << ForwardStatusText(forwarder.Status());
    // Stop must finish within its 10-second bound once the thread is in sync. Comparing only after
    // the stop means the server no longer changes.
    EXPECT_TRUE(forwarder.Stop(10000));
    ExpectTheSame(store.Handle(), server);
}

TEST(ForwardThread, AServerThatNeverAnswersIsGivenUpAndStopDoesNotWaitForIt)
{
    // A listener that never accepts: the connection is made by the kernel, the server never speaks.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // A zeroed port makes bind pick a free one, which getsockname then reads back for the
    // connection string.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections into the backlog without accept, so the client connects but
    // never gets an answer.
    ASSERT_EQ(::listen(listener, 16), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string conninfo
        = "host=127.0.0.1 port=" + std::to_string(ntohs(address.sin_port)) + " dbname=vx user=vxadmin";

    CStoreFolder folder;
    CResultStore store;
    ASSERT_TRUE(store.Open(folder / "results.sqlite")) << store.Problem();
    WriteStore(store, 3);
    // The 300 ms time-out must reach Unreachable, with a status naming the time-out. The
    // ten-minute one keeps the call running while Stop is called.
    for (const int64_t timeoutMs : { int64_t { 300 }, int64_t { 600000 } }) {
        SCOPED_TRACE(timeoutMs);
        CForwardThread forwarder;
        ForwardOptions options;
        options.TimeoutMs = timeoutMs;
        std::string cause;
        ASSERT_TRUE(forwarder.Start(folder / "results.sqlite", conninfo, options, cause)) << cause;
        if (timeoutMs < 1000) {
            ASSERT_TRUE(WaitForState(forwarder, ForwardState::Unreachable));
            const std::string text = ForwardStatusText(forwarder.Status());
            EXPECT_NE(text.find("Server: unreachable since "), std::string::npos) << text;
            EXPECT_NE(text.find("no answer within"), std::string::npos) << text;
        }
        // Ten minutes of time-out: Stop abandons the call under way (the test's time-out catches a hang).
        EXPECT_FALSE(forwarder.Stop(0));
    }
    ::close(listener);
    ForwardStatus status;
    std::string cause;
    ASSERT_TRUE(ReadForwardStatus(store.Handle(), ServerIdentity(conninfo), status, cause)) << cause;
    EXPECT_EQ(status.State, ForwardState::Unreachable) << "kept in the store for db status";
    // Nothing was sent: three rows of the ended run and three of the running one are waiting.
    EXPECT_EQ(status.Waiting, 3 + 3);
}

} // namespace
