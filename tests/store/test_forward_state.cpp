// The forwarder's side of the station store without a server: the version 4 migration, the
// connection string's checks, COPY's escaping and the status texts.
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>

#include "settings/setting_data.h"
#include "store/forward_state.h"
#include "store/server_connection.h"
#include "store/store_migrate.h"
#include "store/store_schema.h"
#include "store_test_support.h"

namespace {

const std::string kV1Fixture = std::string(VX_STORE_FIXTURES) + "/store_v1.sqlite";

TEST(ForwardState, AVersion3StoreIsBackedUpThenGainsTheForwardersTablesWithItsRowsWaiting)
{
    CStoreFolder folder;
    const std::string path = folder / "results.sqlite";
    std::filesystem::copy_file(kV1Fixture, path);
    {
        // The version-1 fixture taken to version 3 by the migrations that version's program had.
        CStoreReader v1(path);
        const std::string script
            = std::string("BEGIN;") + StoreMigrationFrom(1) + StoreMigrationFrom(2) + "PRAGMA user_version=3; COMMIT;";
        ASSERT_EQ(sqlite3_exec(v1.Db(), script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(v1.Db());
    }
    std::vector<std::string> rowsBefore;
    {
        CStoreReader v3(path);
        rowsBefore = QueryRows(v3.Db(), "SELECT * FROM row ORDER BY id");
        ASSERT_FALSE(rowsBefore.empty());
        ASSERT_EQ(QueryText(v3.Db(), "SELECT count(*) FROM forward_target"), "ERROR: no such table: forward_target");
    }
    CResultStore store;
    ASSERT_TRUE(store.Open(path)) << store.Problem();
    EXPECT_EQ(QueryInt(store.Handle(), "PRAGMA user_version"), kStoreSchemaVersion);
    EXPECT_EQ(QueryRows(store.Handle(), "SELECT * FROM row ORDER BY id"), rowsBefore);
    ForwardStatus status;
    std::string cause;
    ASSERT_TRUE(ReadForwardStatus(store.Handle(), "line:5432/results", status, cause)) << cause;
    EXPECT_EQ(status.State, ForwardState::Waiting);
    EXPECT_EQ(status.Waiting, static_cast<int64_t>(rowsBefore.size()));
    CStoreReader backup(StoreBackupPath(path, 3));
    EXPECT_EQ(QueryInt(backup.Db(), "PRAGMA user_version"), 3);
    EXPECT_EQ(QueryRows(backup.Db(), "SELECT * FROM row ORDER BY id"), rowsBefore);
}

TEST(ForwardState, AConnectionStringWithAPasswordIsRefusedAndNeverShownWithIt)
{
    struct Case {
        const char* Conninfo;
        bool Accepted;
        const char* Masked; // expected mask; nullptr: not checked
    };
    const Case cases[] = {
        { "host=line.example dbname=vx user=st4 sslmode=verify-full", true,
            "host=line.example dbname=vx user=st4 sslmode=verify-full" },
        { "postgresql://st4@line.example:5433/vx?sslmode=require", true,
            "host=line.example port=5433 dbname=vx user=st4 sslmode=require" },
        { "host=line.example password=s3cret-Pw", false, "host=line.example password=***" },
        { "host=line.example password = 's3cret-Pw x'", false, "host=line.example password=***" },
        { "postgresql://st4:s3cret-Pw@line.example/vx", false, nullptr },
        { "postgresql://st4@line.example/vx?password=s3cret-Pw", false, nullptr },
        { "host=line.example dbname", false, "(unreadable connection string)" },
        { "host='s3cret-Pw", false, "(unreadable connection string)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Conninfo);
        std::string cause;
        EXPECT_EQ(CheckServerConninfo(c.Conninfo, cause), c.Accepted) << cause;
        EXPECT_EQ(cause.find("s3cret"), std::string::npos) << cause;
        const std::string masked = MaskServerConninfo(c.Conninfo);
        EXPECT_EQ(masked.find("s3cret"), std::string::npos) << masked;
        if (c.Masked != nullptr) {
            EXPECT_EQ(masked, c.Masked);
        }
        if (!c.Accepted && cause.find("password") != std::string::npos) {
            EXPECT_EQ(cause, kServerPasswordRefused);
        }
        // The settings file never keeps a string that may hold one.
        if (cause == kServerPasswordRefused) {
            EXPECT_TRUE(ConninfoMayHoldPassword(c.Conninfo));
        } else if (c.Accepted) {
            EXPECT_FALSE(ConninfoMayHoldPassword(c.Conninfo));
        }
        // A failed connection names the server masked, never the password.
        CServerConnection server;
        server.SetTimeout(2000);
        if (!c.Accepted) {
            EXPECT_FALSE(server.Open(c.Conninfo)); // refused before any connection is tried
            EXPECT_EQ(server.Problem().find("s3cret"), std::string::npos) << server.Problem();
        }
    }
    EXPECT_EQ(ServerIdentity("host=line.example dbname=vx user=st4"), "line.example:5432/vx");
    EXPECT_EQ(ServerIdentity("postgresql://st4@line.example:5433/vx"), "line.example:5433/vx");
}

TEST(ForwardState, CopyFieldsKeepEveryCharacterAndTellNullFromEmpty)
{
    struct Case {
        ServerValue Value;
        const char* Copy;
    };
    const Case cases[] = {
        { std::nullopt, "\\N" },
        { std::string(), "" },
        { std::string("+1.00123E+00"), "+1.00123E+00" },
        { std::string("a\tb\nc\rd\\e"), "a\\tb\\nc\\rd\\\\e" },
        { std::string("\\N"), "\\\\N" },
        { std::string("Stück Ω"), "Stück Ω" },
    };
    for (const Case& c : cases) {
        std::string line;
        AppendCopyField(line, c.Value, true);
        EXPECT_EQ(line, c.Copy);
        std::string second = "x";
        AppendCopyField(second, c.Value, false);
        EXPECT_EQ(second, std::string("x\t") + c.Copy);
    }
}

TEST(ForwardState, TheStatusReadsAsTheStatusBarShowsIt)
{
    const int64_t since = 1765800000000;
    const std::time_t seconds = static_cast<std::time_t>(since / 1000);
    std::tm local {};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M", &local);
    const std::pair<ForwardStatus, std::string> cases[] = {
        { ForwardStatus { ForwardState::Off, 0, 0, {} }, "" },
        { ForwardStatus { ForwardState::InSync, 0, 0, {} }, "Server: in sync" },
        { ForwardStatus { ForwardState::Waiting, 1234, 0, {} }, "Server: 1234 rows waiting" },
        { ForwardStatus { ForwardState::Unreachable, 7, since, "connection refused" },
            std::string("Server: unreachable since ") + clock + " (connection refused)" },
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(ForwardStatusText(status), text);
}

} // namespace
