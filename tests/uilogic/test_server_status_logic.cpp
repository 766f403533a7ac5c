// The status bar's server field as the station's store keeps the forwarder's record: rows
// waiting, in sync, an outage and its end, read without writing a byte to the store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <sqlite3.h>

#include "store/server_connection.h"
#include "temp_folder.h"
#include "ui/stored_runs.h"
#include "uilogic/server_status.h"

namespace {

constexpr const char* kServer = "host=127.0.0.1 port=5999 dbname=line user=vx_station";

// Counts rows of forward_target directly through SQLite; it returns -1 if preparing or stepping
// fails, and sqlite3_finalize on a null statement does nothing.
int Records(CResultStore& store)
{
    sqlite3_stmt* count = nullptr;
    int records = -1;
    if (sqlite3_prepare_v2(store.Handle(), "SELECT count(*) FROM forward_target", -1, &count, nullptr) == SQLITE_OK
        && sqlite3_step(count) == SQLITE_ROW)
        records = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    return records;
}

TEST(ServerStatus, EachStateHasItsTextAndOnlyAnOutageAlarms)
{
    (void)setenv("TZ", "UTC0", 1);
    // With TZ set to UTC, tzset makes the C library reread the zone, so the time shown in the
    // expected text does not depend on the machine.
    tzset();
    // A default status shows nothing, and only Unreachable sets the alarm; its time is the base
    // plus 14 * 3600000 + 5 * 60000 ms (14 h 5 min), shown as hour:minute with the reason in
    // parentheses.
    const struct {
        ForwardStatus Status;
        bool Shown;
        const char* Text;
        bool Alarm;
    } cases[] = {
        { {}, false, "", false },
        { { ForwardState::InSync, 0, 0, "" }, true, "Server: in sync", false },
        { { ForwardState::Waiting, 1234, 0, "" }, true, "Server: 1234 rows waiting", false },
        // 1796112000000 is 2026-12-01 08:00 UTC.
        { { ForwardState::Unreachable, 5, 1796112000000 + 14 * 3600000LL + 5 * 60000, "timeout" }, true,
            "Server: unreachable since 22:05 (timeout)", true },
    };
    for (const auto& c : cases) {
        const ServerStatusView view = ServerStatusViewOf(c.Status);
        EXPECT_EQ(view.Shown, c.Shown) << c.Text;
        EXPECT_EQ(view.Text, c.Text);
        EXPECT_EQ(view.Alarm, c.Alarm) << c.Text;
    }
}

TEST(ServerStatus, TheStoresRecordOfTheServerIsReadWithoutWritingToIt)
{
    CScopedTempFolder folder("vx-server-status");
    const std::string path = folder / "station.sqlite";
    // An empty server string is reported as Off, which hides the field.
    CServerStatusReader none(path, "");
    EXPECT_EQ(none.Read().State, ForwardState::Off); // no server configured: no field
    CServerStatusReader reader(path, kServer);
    // With no store file yet, the reader reports InSync and must not create the file.
    EXPECT_EQ(reader.Read().State, ForwardState::InSync); // no store yet: nothing waits
    EXPECT_FALSE(std::filesystem::exists(path)) << "looking made a store";
    ASSERT_TRUE(WriteStoredRuns(path)); // five rows
    ForwardStatus status = reader.Read();
    EXPECT_EQ(status.State, ForwardState::Waiting);
    EXPECT_EQ(status.Waiting, 5);
    CResultStore store;
    ASSERT_TRUE(store.Open(path)) << store.Problem();
    // Zero rows in forward_target show that reading created no record for the server.
    EXPECT_EQ(Records(store), 0) << "the reader made the server's record";
    // The forwarder's record: three rows sent, then an outage, then its end with all sent.
    ForwardTarget target;
    std::string cause;
    // The record is keyed by ServerIdentity(kServer), the same key the reader uses.
    ASSERT_TRUE(LoadForwardTarget(store.Handle(), ServerIdentity(kServer), target, cause)) << cause;
    // RowId 3 marks three of the five rows as sent; the UPDATE writes row_id straight into the
    // table, so 5 - 3 = 2 rows are expected to wait.
    target.RowId = 3;
    target.UnreachableSinceMs = 1796112000000;
    target.Reason = "connection refused";
    ASSERT_TRUE(SaveForwardOutage(store.Handle(), target, cause)) << cause;
    ASSERT_EQ(
        sqlite3_exec(store.Handle(), "UPDATE forward_target SET row_id = 3", nullptr, nullptr, nullptr), SQLITE_OK);
    status = reader.Read();
    EXPECT_EQ(status.State, ForwardState::Unreachable);
    EXPECT_EQ(status.Waiting, 2);
    EXPECT_EQ(status.Reason, "connection refused");
    EXPECT_EQ(status.UnreachableSinceMs, 1796112000000);
    // Clearing the outage time and reason, then pointing row_id at the highest row id, leaves
    // nothing waiting, so the state returns to InSync.
    target.UnreachableSinceMs = 0;
    target.Reason.clear();
    ASSERT_TRUE(SaveForwardOutage(store.Handle(), target, cause)) << cause;
    ASSERT_EQ(sqlite3_exec(store.Handle(), "UPDATE forward_target SET row_id = (SELECT max(id) FROM row)", nullptr,
                  nullptr, nullptr),
        SQLITE_OK);
    EXPECT_EQ(reader.Read().State, ForwardState::InSync);
    // Another server's record is not this one's.
    CServerStatusReader other(path, "host=127.0.0.1 port=5999 dbname=another");
    status = other.Read();
    EXPECT_EQ(status.State, ForwardState::Waiting);
    EXPECT_EQ(status.Waiting, 5);
}

} // namespace
