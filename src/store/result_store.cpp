#include "store/result_store.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "store/result_store_impl.h"
#include "store/store_migrate.h"

namespace {

// Long enough for another capture's row, or its checkpoint, to finish: waiting is never an error.
constexpr int kBusyTimeoutMs = 10000;

bool UseWriteAheadLog(sqlite3* db, std::string& cause)
{
    CStoreStatement mode;
    if (!mode.Prepare(db, "PRAGMA journal_mode=WAL") || mode.Step() != SQLITE_ROW) {
        cause = StoreErrorText(db);
        return false;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode.Get(), 0));
    if (text == nullptr || std::strcmp(text, "wal") != 0) {
        cause = std::string("the file system does not allow a write-ahead log (journal mode ")
            + (text != nullptr ? text : "unknown") + ")";
        return false;
    }
    // Durable against a crash of the program at every commit; a power loss may take the last rows.
    if (!StoreExec(db, "PRAGMA synchronous=NORMAL")) {
        cause = StoreErrorText(db);
        return false;
    }
    return true;
}

// After each commit: a log grown past its length asks the checkpointer to copy it back.
int AskCheckpoint(void* checkpointer, sqlite3*, const char*, int pages)
{
    constexpr int kCheckpointPages = 1000; // SQLite's own automatic checkpoint length
    if (pages >= kCheckpointPages)
        static_cast<CStoreCheckpointer*>(checkpointer)->Request();
    return SQLITE_OK;
}

} // namespace

CResultStore::CResultStore()
    : m_impl(std::make_unique<Impl>())
{
}

CResultStore::~CResultStore()
{
    Close();
}

bool CResultStore::Open(const std::string& path)
{
    Close();
    m_path = path;
    m_problem.clear();
    if (path.empty())
        return Fail("no file name given");
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return Fail("it is a folder, not a file");
    // Two programs that create the same new file at once can meet in a lock that neither waits
    // for (one still without its write-ahead log): the one refused starts again until the time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    std::string cause;
    bool busy = true;
    while (busy) {
        busy = false;
        cause.clear();
        if (OpenConnection(cause) && OpenSchema(cause, busy) && m_impl->PrepareStatements()) {
            // The log is copied back by the checkpointer's thread instead of by a commit here.
            sqlite3_wal_hook(m_impl->db, AskCheckpoint, &m_impl->checkpointer);
            m_impl->checkpointer.Start(path);
            return true;
        }
        if (cause.empty())
            cause = StoreErrorText(m_impl->db);
        Close();
        busy = busy && std::chrono::steady_clock::now() < deadline;
        if (busy)
            sqlite3_sleep(20);
    }
    return Fail(cause);
}

bool CResultStore::OpenConnection(std::string& cause)
{
    sqlite3*& db = m_impl->db;
    if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        cause = StoreErrorText(db);
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (sqlite3_db_readonly(db, "main") == 1) {
        cause = "no permission to write to the file (it opens read-only)";
        return false;
    }
    return true;
}

bool CResultStore::OpenSchema(std::string& cause, bool& busy)
{
    sqlite3* db = m_impl->db;
    // The first read of the file: a text file, a damaged header or a file shorter than its header
    // says (SQLite compares them under its lock) fails here. Version and tables
    // are read in one snapshot, as another program may be creating the schema meanwhile.
    CStoreStatement first;
    if (!first.Prepare(
            db, "SELECT (SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_schema)")
        || first.Step() != SQLITE_ROW) {
        cause = StoreErrorText(db);
        busy = StoreBusy(db);
        return false;
    }
    const int64_t version = sqlite3_column_int64(first.Get(), 0);
    const int64_t tables = sqlite3_column_int64(first.Get(), 1);
    first.Finalize();
    if (version == 0 && tables != 0) {
        cause = kOtherDatabaseCause;
        return false;
    }
    if (version > kStoreSchemaVersion) {
        cause = NewerSchemaCause(version);
        return false;
    }
    if (version > 0 && version < kStoreSchemaVersion
        && !BackUpStore(db, StoreBackupPath(m_path, static_cast<int>(version)), cause))
        return false;
    if (!UseWriteAheadLog(db, cause)) {
        busy = StoreBusy(db);
        return false;
    }
    return PrepareStoreSchema(db, cause, busy);
}

void CResultStore::Close()
{
    // Its connection gone first, this one is the last and leaves the file whole without its log.
    m_impl->checkpointer.Stop();
    m_impl->FinalizeStatements();
    m_impl->judgements.clear();
    m_impl->runId = 0;
    // Every statement is finalised above, so the close cannot be refused for one left open.
    (void)sqlite3_close(m_impl->db);
    m_impl->db = nullptr;
}

bool CResultStore::IsOpen() const
{
    return m_impl->db != nullptr;
}

const std::string& CResultStore::Path() const
{
    return m_path;
}

const std::string& CResultStore::Problem() const
{
    return m_problem;
}

int64_t CResultStore::RunId() const
{
    return m_impl->runId;
}

sqlite3* CResultStore::Handle()
{
    return m_impl->db;
}

bool CResultStore::Fail(const std::string& cause)
{
    m_problem = m_path + ": " + cause;
    return false;
}

bool CResultStore::FailSql(const char* what)
{
    return Fail(std::string(what) + ": " + StoreErrorText(m_impl->db));
}

std::string DefaultStorePath(const std::string& dataFolder)
{
    return (std::filesystem::path(dataFolder) / "results.sqlite").generic_string();
}

std::string StoreErrorText(sqlite3* db)
{
    if (db == nullptr)
        return sqlite3_errstr(SQLITE_NOMEM);
    std::string text = sqlite3_errmsg(db);
    const int code = sqlite3_extended_errcode(db);
    const int systemError = sqlite3_system_errno(db);
    const int primary = code & 0xff;
    // The system's error is kept from the last failed call: only a failure of the file names it.
    if (systemError != 0
        && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_PERM
            || primary == SQLITE_READONLY))
        text += std::string(" (") + std::strerror(systemError) + ")";
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        text += ": the file is damaged or no database";
    if (code == SQLITE_IOERR_LOCK || code == SQLITE_IOERR_RDLOCK || code == SQLITE_IOERR_SHMLOCK
        || code == SQLITE_IOERR_SHMMAP || code == SQLITE_IOERR_SHMOPEN || code == SQLITE_IOERR_CHECKRESERVEDLOCK
        || code == SQLITE_IOERR_UNLOCK)
        text += ": the file system refuses to lock the file (a network share?)";
    return text;
}

bool StoreBusy(sqlite3* db)
{
    const int code = sqlite3_errcode(db);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool StoreExec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool StoreQueryInt(sqlite3* db, const char* sql, int64_t& value)
{
    CStoreStatement query;
    if (!query.Prepare(db, sql) || query.Step() != SQLITE_ROW)
        return false;
    value = sqlite3_column_int64(query.Get(), 0);
    return true;
}
