// Opening a store: a file of version 1 migrated after a backup, and every file the store cannot
// use refused with its path and cause, the file left as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "store/store_migrate.h"
#include "store/store_schema.h"
#include "store/store_test_support.h"

namespace {

const std::string kFixture = std::string(VX_STORE_FIXTURES) + "/store_v1.sqlite";

std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A store of the current version with some rows, closed (its log folded into the file).
void WriteStore(const std::string& path, int rows)
{
    CResultStore store;
    ASSERT_TRUE(store.Open(path)) << store.Problem();
    StoreRun run = MakeRun();
    ASSERT_TRUE(store.BeginRun(run, {})) << store.Problem();
    for (int number = 1; number <= rows; ++number)
        ASSERT_TRUE(store.AppendRow(MakeRow(number, 6))) << store.Problem();
    ASSERT_TRUE(store.EndRun(RunEnd::Completed, {}));
}

#ifndef _WIN32 // POSIX modes and mounts
// The read-only place for root, who ignores permission bits: a tmpfs mounted read-only.
bool MountReadOnly(const std::string& folder, bool withStore, std::function<void()>& undo, std::string& reason)
{
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
        reason = "cannot mount a tmpfs here";
        return false;
    }
    undo = [folder] { (void)::umount(folder.c_str()); }; // teardown
    if (withStore)
        WriteStore(folder + "/results.sqlite", 3);
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        reason = "cannot mount read-only here";
        return false;
    }
    return true;
}
#endif

struct BadStore {
    const char* Name;
    // Makes the file or folder in `folder`; returns its path, or empty with the reason it cannot be made here.
    std::function<std::string(const std::string& folder, std::function<void()>& undo, std::string& reason)> Make;
    const char* Cause;
};

const BadStore kBadStores[] = {
    { "a folder",
        [](const std::string& folder, std::function<void()>&, std::string&) {
            std::filesystem::create_directory(folder + "/results.sqlite");
            return folder + "/results.sqlite";
        },
        "it is a folder" },
    { "a text file",
        [](const std::string& folder, std::function<void()>&, std::string&) {
            WriteBytes(folder + "/results.sqlite", "No.,Date,Time,CH1\r\n1,2026/12/14,04:00:00,+1.0E+00\r\n");
            return folder + "/results.sqlite";
        },
        "file is not a database" },
    { "a truncated store",
        [](const std::string& folder, std::function<void()>&, std::string&) {
            const std::string path = folder + "/results.sqlite";
            WriteStore(path, 300);
            std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
            return path;
        },
        "damaged" },
    { "a newer schema",
        [](const std::string& folder, std::function<void()>&, std::string&) {
            const std::string path = folder + "/results.sqlite";
            WriteStore(path, 3);
            CStoreReader reader(path);
            (void)QueryText(reader.Db(), "PRAGMA user_version=6"); // checked by the refusal
            return path;
        },
        "its schema version 6 is newer than version 5" },
    { "a database of another program",
        [](const std::string& folder, std::function<void()>&, std::string&) {
            const std::string path = folder + "/results.sqlite";
            sqlite3* db = nullptr;
            (void)sqlite3_open(path.c_str(), &db); // a failure shows in the refusal's cause
            (void)sqlite3_exec(db, "CREATE TABLE contacts(name TEXT)", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            return path;
        },
        "another kind" },
#ifndef _WIN32 // POSIX modes and mounts
    { "a read-only file",
        [](const std::string& folder, std::function<void()>& undo, std::string& reason) {
            const std::string path = folder + "/results.sqlite";
            if (::geteuid() != 0) {
                WriteStore(path, 3);
                (void)::chmod(path.c_str(), 0444); // checked by the refusal
                return path;
            }
            return MountReadOnly(folder, true, undo, reason) ? path : std::string();
        },
        "read-only" },
    { "a read-only folder",
        [](const std::string& folder, std::function<void()>& undo, std::string& reason) {
            if (::geteuid() != 0) {
                (void)::chmod(folder.c_str(), 0555); // checked by the refusal
                undo = [folder] { (void)::chmod(folder.c_str(), 0755); }; // teardown
                return folder + "/results.sqlite";
            }
            return MountReadOnly(folder, false, undo, reason) ? folder + "/results.sqlite" : std::string();
        },
        "unable to open database file" },
#endif
};

} // namespace

TEST(ResultStoreOpen, AStoreItCannotUseIsRefusedWithItsCauseAndLeftAsItWas)
{
    for (const BadStore& bad : kBadStores) {
        SCOPED_TRACE(bad.Name);
        CStoreFolder top;
        const std::string folder = top / "place";
        std::filesystem::create_directory(folder);
        std::function<void()> undo = [] {};
        std::string reason;
        const std::string path = bad.Make(folder, undo, reason);
        if (path.empty()) {
            std::printf("skipping %s: %s\n", bad.Name, reason.c_str());
            undo();
            continue;
        }
        const std::string before = std::filesystem::is_regular_file(path) ? ReadBytes(path) : std::string();
        CResultStore store;
        EXPECT_FALSE(store.Open(path));
        EXPECT_FALSE(store.IsOpen());
        EXPECT_EQ(store.Problem().rfind(path + ": ", 0), 0U) << store.Problem();
        EXPECT_NE(store.Problem().find(bad.Cause), std::string::npos) << store.Problem();
        EXPECT_GT(store.Problem().size(), path.size() + 8) << "a cause is named";
        if (std::filesystem::is_regular_file(path)) {
            EXPECT_TRUE(ReadBytes(path) == before) << "the file is left as it was";
        }
        StoreRun run = MakeRun();
        EXPECT_FALSE(store.BeginRun(run, {})) << "nothing is recorded";
        undo();
    }
}

namespace {

// A file system that refuses every lock, as some network shares do: SQLite's own file access
// with its lock calls answered by a failure.
sqlite3_io_methods gLockFailingMethods;
sqlite3_vfs gLockFailingVfs;

int FailLock(sqlite3_file*, int)
{
    return SQLITE_IOERR_LOCK;
}
int FailShmLock(sqlite3_file*, int, int, int)
{
    return SQLITE_IOERR_SHMLOCK;
}

int OpenWithFailingLocks(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
    const int code = real->xOpen(real, name, file, flags, outFlags);
    if (code == SQLITE_OK && file->pMethods != nullptr) {
        gLockFailingMethods = *file->pMethods;
        gLockFailingMethods.xLock = FailLock;
        gLockFailingMethods.xShmLock = FailShmLock;
        file->pMethods = &gLockFailingMethods;
    }
    return code;
}

} // namespace

TEST(ResultStoreOpen, AFileSystemThatRefusesLocksIsNamedAsTheCause)
{
    CStoreFolder folder;
    const std::string path = folder / "results.sqlite";
    WriteStore(path, 2);
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    ASSERT_NE(real, nullptr);
    gLockFailingVfs = *real;
    gLockFailingVfs.zName = "vx-failing-locks";
    gLockFailingVfs.pAppData = real;
    gLockFailingVfs.xOpen = OpenWithFailingLocks;
    ASSERT_EQ(sqlite3_vfs_register(&gLockFailingVfs, 1), SQLITE_OK);
    CResultStore store;
    const bool opened = store.Open(path);
    const std::string problem = store.Problem();
    store.Close();
    ASSERT_EQ(sqlite3_vfs_unregister(&gLockFailingVfs), SQLITE_OK);
    EXPECT_FALSE(opened);
    EXPECT_NE(problem.find("refuses to lock"), std::string::npos) << problem;
    EXPECT_NE(problem.find(path), std::string::npos) << problem;
}

// The fixture is what the version-1 schema makes: the migration is tested from the real thing.
TEST(ResultStoreOpen, TheVersion1FixtureHasTheVersion1Schema)
{
    sqlite3* made = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &made), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(made, kStoreSchemaVersion1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(made);
    CStoreReader fixture(kFixture);
    const char* kSchema = "SELECT type, name, sql FROM sqlite_schema ORDER BY name";
    EXPECT_EQ(QueryRows(fixture.Db(), kSchema), QueryRows(made, kSchema));
    EXPECT_EQ(QueryInt(fixture.Db(), "PRAGMA user_version"), 1);
    sqlite3_close(made);
}

TEST(ResultStoreOpen, AVersion1StoreIsBackedUpThenMigratedWithItsData)
{
    CStoreFolder folder;
    const std::string path = folder / "results.sqlite";
    std::filesystem::copy_file(kFixture, path);
    const std::string original = ReadBytes(path);
    const char* kRows = "SELECT row.id, run.uuid, number, time_ms, coalesce(%TOTAL%, ''), gap FROM row"
                        " JOIN run ON run.id = row.run_id ORDER BY row.id";
    const char* kReadings = "SELECT row_id, channel, value_text, quote(value), coalesce(%COMP%, ''),"
                            " coalesce(%JUDGE%, '') FROM reading ORDER BY row_id, channel";
    auto textual = [](std::string sql, bool lookup) {
        for (const auto& [field, column] : { std::pair { std::string("%TOTAL%"), std::string("total_judge") },
                 std::pair { std::string("%COMP%"), std::string("comparator") },
                 std::pair { std::string("%JUDGE%"), std::string("judge") } }) {
            const std::string replacement = lookup ? "(SELECT text FROM judgement WHERE id = " + column + ")" : column;
            const size_t at = sql.find(field);
            if (at != std::string::npos)
                sql.replace(at, field.size(), replacement);
        }
        return sql;
    };
    std::vector<std::string> rowsBefore, readingsBefore, runsBefore;
    {
        CStoreReader v1(path);
        rowsBefore = QueryRows(v1.Db(), textual(kRows, false));
        readingsBefore = QueryRows(v1.Db(), textual(kReadings, false));
        runsBefore = QueryRows(v1.Db(), "SELECT * FROM run_channel ORDER BY run_id, channel");
    }
    ASSERT_EQ(rowsBefore.size(), 4U);
    ASSERT_EQ(readingsBefore.size(), 7U);

    CResultStore store;
    ASSERT_TRUE(store.Open(path)) << store.Problem();
    sqlite3* db = store.Handle();
    EXPECT_EQ(QueryInt(db, "PRAGMA user_version"), kStoreSchemaVersion);
    EXPECT_EQ(QueryRows(db, textual(kRows, true)), rowsBefore);
    EXPECT_EQ(QueryRows(db, textual(kReadings, true)), readingsBefore);
    EXPECT_EQ(QueryRows(db, "SELECT * FROM run_channel ORDER BY run_id, channel"), runsBefore);
    EXPECT_EQ(QueryText(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(QueryText(db, "PRAGMA foreign_key_check"), "NULL");
    EXPECT_EQ(QueryRows(db, kCountsAsKept), QueryRows(db, kCountsOfReadings)) << "the old readings are counted";
    EXPECT_EQ(QueryInt(db, "SELECT sum(n) FROM reading_count"), 7);

    const std::string backup = StoreBackupPath(path, 1);
    EXPECT_EQ(backup, path + ".v1.bak");
    {
        CStoreReader old(backup);
        EXPECT_EQ(QueryInt(old.Db(), "PRAGMA user_version"), 1);
        EXPECT_EQ(QueryRows(old.Db(), textual(kRows, false)), rowsBefore);
        EXPECT_EQ(QueryRows(old.Db(), textual(kReadings, false)), readingsBefore);
    }

    // The migrated file has the tables of a new one, column for column, and takes new runs.
    CStoreFolder fresh;
    CResultStore made;
    ASSERT_TRUE(made.Open(fresh / "results.sqlite")) << made.Problem();
    const char* kShape = "SELECT m.type, m.name, m.tbl_name, p.cid, p.name, p.type, p.\"notnull\", p.dflt_value, p.pk"
                         " FROM sqlite_schema m LEFT JOIN pragma_table_info(m.name) p ORDER BY m.name, p.cid";
    EXPECT_EQ(QueryRows(db, kShape), QueryRows(made.Handle(), kShape));
    const char* kIndexes = "SELECT m.name, i.seqno, i.name FROM sqlite_schema m JOIN pragma_index_info(m.name) i"
                           " WHERE m.type = 'index' ORDER BY m.name, i.seqno";
    EXPECT_EQ(QueryRows(db, kIndexes), QueryRows(made.Handle(), kIndexes));
    const char* kWithoutRowid = "SELECT name FROM pragma_table_list WHERE wr = 1 ORDER BY name";
    EXPECT_EQ(QueryRows(db, kWithoutRowid), QueryRows(made.Handle(), kWithoutRowid));
    StoreRun run = MakeRun();
    ASSERT_TRUE(store.BeginRun(run, {})) << store.Problem();
    ASSERT_TRUE(store.AppendRow(MakeRow(1, 3, "SN-1"))) << store.Problem();
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM station"), 1) << "the fixture's station, found again";
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM run"), 3);
    store.Close();

    // Opened again, the store is current: the backup of the first migration stays as it was.
    const std::string backupBytes = ReadBytes(backup);
    ASSERT_TRUE(store.Open(path)) << store.Problem();
    EXPECT_TRUE(ReadBytes(backup) == backupBytes);
    EXPECT_TRUE(ReadBytes(kFixture) == original) << "the fixture in the tree is never written";
}
