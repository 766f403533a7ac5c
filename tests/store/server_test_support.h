#pragma once

// What the tests against the throw-away PostgreSQL server share (pg_fixture.py starts it and
// writes its address into the file VX_TEST_SERVER names): its connection strings, a fresh
// database per test, and plain queries on the server.
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "store/server_connection.h"

class CTestServer {
public:
    CTestServer()
    {
        const char* file = std::getenv("VX_TEST_SERVER");
        std::ifstream env(file == nullptr ? "" : file);
        for (std::string line; std::getline(env, line);) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos)
                m_env[line.substr(0, equals)] = line.substr(equals + 1);
        }
        // The passwords of the admin and the station role, as a station keeps them: libpq's file.
        if (Available())
            ::setenv("PGPASSFILE", Get("PASSFILE").c_str(), 1);
    }
    bool Available() const { return m_env.count("PORT") != 0; }
    std::string Get(const std::string& key) const { return m_env.count(key) != 0 ? m_env.at(key) : std::string(); }
    std::string Conninfo(const std::string& database, const std::string& user = "vxadmin") const
    {
        return "host=127.0.0.1 port=" + Get("PORT") + " dbname=" + database + " user=" + user;
    }
    // Drops the database if a former run left it and makes it anew; false with the cause.
    bool FreshDatabase(const std::string& name, std::string& cause) const
    {
        CServerConnection admin;
        admin.SetTimeout(20000);
        const bool made = admin.Open(Conninfo("postgres"))
            && admin.Exec(("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)").c_str())
            && admin.Exec(("CREATE DATABASE " + name).c_str());
        cause = admin.Problem();
        return made;
    }

private:
    std::map<std::string, std::string> m_env;
};

// The first column of each row of a query, joined with '|' per row and '\n' between rows; NULL as
// "NULL"; "ERROR: ..." when it fails.
inline std::string ServerRows(CServerConnection& server, const std::string& sql)
{
    ServerResult result;
    if (!server.Exec(sql.c_str(), {}, &result))
        return "ERROR: " + server.Problem();
    std::string text;
    for (const auto& row : result.Rows) {
        for (size_t column = 0; column < row.size(); ++column)
            text += (column == 0 ? "" : "|") + row[column].value_or("NULL");
        text += '\n';
    }
    return text;
}

#define VX_REQUIRE_SERVER(server)                                                                                      \
    if (!(server).Available())                                                                                         \
    GTEST_SKIP() << "no test server (VX_TEST_SERVER): run through ctest, which starts one"
