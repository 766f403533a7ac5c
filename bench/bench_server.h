#pragma once

// What the benchmarks against a PostgreSQL server share: the tests' fixture (Debian's postgresql
// package) starts a throw-away server in a folder of the working directory, and a fresh database
// of the line's schema is made on it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "store/server_connection.h"
#include "store/server_migrate.h"

struct BenchServer {
    std::map<std::string, std::string> Env; // the fixture's server.env: PORT, ADMIN, PASSFILE...
    std::string Base; // host, port and user, without a database
    std::string Conninfo; // the fresh database
};

inline std::map<std::string, std::string> ReadBenchEnv(const std::string& path)
{
    std::map<std::string, std::string> env;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        if (const size_t equals = line.find('='); equals != std::string::npos)
            env[line.substr(0, equals)] = line.substr(equals + 1);
    return env;
}

// Starts the server in `folder`/pg and makes `database` anew with the schema; false (told on
// stderr) when it cannot.
inline bool StartBenchServer(const std::string& folder, const std::string& database, BenchServer& server)
{
    if (std::system(("/usr/bin/python3 " VX_PG_FIXTURE " start " + folder + "/pg >/dev/null").c_str()) != 0) {
        std::fprintf(stderr, "the PostgreSQL server could not be started\n");
        return false;
    }
    server.Env = ReadBenchEnv(folder + "/pg/server.env");
    ::setenv("PGPASSFILE", server.Env["PASSFILE"].c_str(), 1);
    server.Base = "host=127.0.0.1 port=" + server.Env["PORT"] + " user=" + server.Env["ADMIN"];
    server.Conninfo = server.Base + " dbname=" + database;
    CServerConnection admin;
    CServerConnection line;
    admin.SetTimeout(60000);
    int from = 0;
    std::string cause;
    if (!admin.Open(server.Base + " dbname=postgres")
        || !admin.Exec(("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)").c_str())
        || !admin.Exec(("CREATE DATABASE " + database).c_str()) || !line.Open(server.Conninfo)
        || !InitServerSchema(line, from, cause)) {
        std::fprintf(stderr, "%s%s%s\n", admin.Problem().c_str(), line.Problem().c_str(), cause.c_str());
        return false;
    }
    return true;
}

inline void StopBenchServer(const std::string& folder)
{
    (void)std::system(("/usr/bin/python3 " VX_PG_FIXTURE " stop " + folder + "/pg >/dev/null").c_str());
}

// The first field of a query's first row ("-1" when it fails, "NULL" for no value).
inline std::string BenchServerValue(CServerConnection& server, const char* sql)
{
    ServerResult result;
    if (!server.Exec(sql, {}, &result) || result.Rows.empty() || result.Rows[0].empty())
        return "-1";
    return result.Rows[0][0].value_or("NULL");
}
