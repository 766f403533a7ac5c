#pragma once

// Small helpers over the SQLite C API shared by the store's files: a prepared statement that is
// finalised with its owner, binding that stores an empty text as NULL, and the text of a failure.
#include <cstdint>
#include <sqlite3.h>
#include <string>

class CStoreStatement {
public:
    CStoreStatement() = default;
    ~CStoreStatement() { sqlite3_finalize(m_stmt); }
    CStoreStatement(const CStoreStatement&) = delete;
    CStoreStatement& operator=(const CStoreStatement&) = delete;

    [[nodiscard]] bool Prepare(sqlite3* db, const char* sql)
    {
        Finalize();
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) == SQLITE_OK;
    }
    void Finalize()
    {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    sqlite3_stmt* Get() const { return m_stmt; }
    // Ready for the next use: the last result read, the bindings cleared.
    void Reset()
    {
        // The result of the last step was taken by the caller; reset only repeats it.
        (void)sqlite3_reset(m_stmt);
        (void)sqlite3_clear_bindings(m_stmt); // always SQLITE_OK
    }

    // Texts are bound without a copy: every caller binds a string that lives until the step, and
    // Reset() clears the bindings before it can go.
    void Text(int index, const std::string& text) // NULL when empty
    {
        if (text.empty())
            sqlite3_bind_null(m_stmt, index);
        else
            sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    void TextAlways(int index, const std::string& text)
    {
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    void Int(int index, int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
    void IdOrNull(int index, int64_t id) // 0: no id
    {
        if (id == 0)
            sqlite3_bind_null(m_stmt, index);
        else
            sqlite3_bind_int64(m_stmt, index, id);
    }
    void Real(int index, double value) // NULL when no number
    {
        if (value != value)
            sqlite3_bind_null(m_stmt, index);
        else
            sqlite3_bind_double(m_stmt, index, value);
    }
    // One step that returns no row (SQLITE_DONE) or one row (SQLITE_ROW); the code otherwise.
    int Step() { return sqlite3_step(m_stmt); }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// The connection's last failure as the operator reads it: SQLite's text, the system's cause when
// there is one, and a word on locking where the file system refuses locks.
std::string StoreErrorText(sqlite3* db);

// Whether the connection's last failure was a lock held elsewhere (worth trying again).
bool StoreBusy(sqlite3* db);

// Runs statements that return nothing (a script, a pragma); false when one fails.
[[nodiscard]] bool StoreExec(sqlite3* db, const char* sql);

// The integer a one-value query returns; false when it fails or returns nothing.
[[nodiscard]] bool StoreQueryInt(sqlite3* db, const char* sql, int64_t& value);
