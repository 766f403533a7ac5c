#pragma once

// A database of the line's schema on the test server for one test, dropped with the object, and a
// station store forwarded into it batch after batch.
#include <cctype>
#include <string>

#include "store/forward_batch.h"
#include "store/forward_state.h"
#include "store/result_store.h"
#include "store/server_connection.h"
#include "store/server_migrate.h"
#include "store/server_test_support.h"

class CLineDatabase {
public:
    // The name is folded to lower case, as the server folds an unquoted one.
    explicit CLineDatabase(std::string name)
        : m_name(std::move(name))
    {
        for (char& c : m_name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    ~CLineDatabase()
    {
        if (m_conninfo.empty())
            return;
        CServerConnection admin;
        admin.SetTimeout(20000);
        if (admin.Open(m_server.Conninfo("postgres")))
            (void)admin.Exec(("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)").c_str()); // best effort
    }
    CLineDatabase(const CLineDatabase&) = delete;
    CLineDatabase& operator=(const CLineDatabase&) = delete;

    bool Available() const { return m_server.Available(); }
    // Makes the database anew with the line's schema; false with the cause.
    [[nodiscard]] bool Create(std::string& cause)
    {
        if (!m_server.FreshDatabase(m_name, cause))
            return false;
        m_conninfo = m_server.Conninfo(m_name);
        CServerConnection server;
        int from = 0;
        if (!server.Open(m_conninfo)) {
            cause = server.Problem();
            return false;
        }
        return InitServerSchema(server, from, cause);
    }
    const std::string& Conninfo() const { return m_conninfo; }

private:
    CTestServer m_server;
    std::string m_name;
    std::string m_conninfo;
};

// Forwards every row of the store to the server, two rows a batch (many batches, each boundary
// crossed); false with the cause.
[[nodiscard]] inline bool ForwardAll(CResultStore& store, const std::string& conninfo, std::string& cause)
{
    CServerConnection server;
    ForwardTarget target;
    if (!server.Open(conninfo)) {
        cause = server.Problem();
        return false;
    }
    if (!PrepareForwardSession(server, cause)
        || !LoadForwardTarget(store.Handle(), ServerIdentity(conninfo), target, cause))
        return false;
    ForwardBatchResult result;
    do {
        if (!ForwardBatch(store.Handle(), server, target, 2, result, cause))
            return false;
    } while (result.More);
    return true;
}
