// "db init --server", "db sync" and "db status": the line server's schema, and the station store's
// rows sent to it from the command line.
#include <chrono>
#include <iostream>
#include <memory>

#include "cli/cli_db.h"
#include "cli/cli_registry.h"
#include "settings/setting_data.h"
#include "store/forward_batch.h"
#include "store/forward_state.h"
#include "store/server_connection.h"
#include "store/server_migrate.h"
#include "store/server_schema.h"

namespace {

using Runners = std::vector<std::pair<CLI::App*, std::function<int()>>>;

// One ServerOptions is made per subcommand and shared through a shared_ptr between the CLI11
// option bindings and the runner lambda, so the parsed values are still there when the runner is
// called. Role is read only by init, BatchRows only by sync.
struct ServerOptions {
    DbOptions Db;
    std::string Server; // --server CONNINFO; empty: [STORE] Server=
    std::string Role = "vx_station";
    // Rows per call to ForwardBatch; --batch keeps it between 1 and 1000000.
    int64_t BatchRows = 2000;
    // Seconds per server call, kept by --timeout between 1 and 3600, and turned into milliseconds
    // before it is passed to SetTimeout.
    int TimeoutSec = 30;
};

// Printed by ConninfoOf only when neither --server nor the configuration gives a connection
// string.
constexpr const char* kNoServer
    = "No line server is configured: give --server CONNINFO or set [STORE] Server= in the configuration.";

// The connection string the options name; empty (the reason on stderr) when there is none to use.
std::string ConninfoOf(const ServerOptions& options)
{
    // The command line wins: the configuration file is loaded only when --server was left empty.
    std::string conninfo = options.Server;
    if (conninfo.empty()) {
        CSettingData config;
        // An empty --config keeps CSettingData's own IniFile.
        if (!options.Db.Config.empty())
            config.IniFile = options.Db.Config;
        config.Load();
        // A load warning under "Server" means the configured value was refused, so its text is
        // printed instead of kNoServer and the result is empty.
        if (config.LoadWarnings.count("Server") != 0) {
            std::cerr << config.LoadWarnings.at("Server") << '\n';
            return {};
        }
        conninfo = config.StoreServer;
    }
    std::string cause;
    // When both sources are empty, the message is printed and the empty string falls through to
    // the return, so callers get the same empty result as for a refused string.
    if (conninfo.empty())
        std::cerr << kNoServer << '\n';
    else if (!CheckServerConninfo(conninfo, cause)) {
        std::cerr << cause << '\n';
        return {};
    }
    return conninfo;
}

int RunInit(const ServerOptions& options)
{
    // An empty result means the reason is already on stderr, so the exit is the usage status.
    const std::string conninfo = ConninfoOf(options);
    if (conninfo.empty())
        return kExitUsage;
    CServerConnection server;
    // Seconds become milliseconds; the 1000LL makes the product a 64-bit value.
    server.SetTimeout(options.TimeoutSec * 1000LL);
    // Set by InitServerSchema to the schema version it found, and compared with
    // kServerSchemaVersion to choose the message.
    int from = 0;
    std::string cause;
    ServerResult database;
    // The database's name is needed for the GRANT text. Requiring a row here is what lets Rows[0]
    // be indexed below, and because of the short-circuit the query runs only after Open succeeded.
    if (!server.Open(conninfo) || !server.Exec("SELECT current_database()", {}, &database) || database.Rows.empty()) {
        std::cerr << server.Problem() << '\n';
        return kExitFailure;
    }
    if (!InitServerSchema(server, from, cause)) {
        std::cerr << cause << '\n';
        return kExitFailure;
    }
    // Equal versions mean the schema was already current and nothing was upgraded.
    if (from == kServerSchemaVersion)
        std::cout << "The server's schema is at version " << kServerSchemaVersion << " already.\n";
    else
        std::cout << "The server's schema is at version " << kServerSchemaVersion << " (it was at version " << from
                  << ").\n";
    // The GRANTs are printed, not executed; value_or("") covers a null database name.
    std::cout << "A station's role may only insert and read; as the database's owner, run:\n"
              << ServerGrantText(options.Role, database.Rows[0][0].value_or(""));
    return kExitOk;
}

// The server's connection string and the station's store, for sync and status; an exit status
// other than kExitOk when either is missing.
int OpenStation(const ServerOptions& options, std::string& conninfo, CResultStore& store)
{
    // The store is opened only once a connection string is found, so a missing server fails with
    // the usage status before any store is touched.
    conninfo = ConninfoOf(options);
    return conninfo.empty() ? kExitUsage : OpenStore(options.Db, store);
}

// Sends batches until the store is in sync; keeps the outage in the store when one fails.
int RunSync(const ServerOptions& options)
{
    std::string conninfo;
    CResultStore store;
    if (const int opened = OpenStation(options, conninfo, store); opened != kExitOk)
        return opened;
    ForwardTarget target;
    std::string cause;
    // The forwarding state is looked up under ServerIdentity(conninfo), so the target is tied to
    // the server this connection string names.
    if (!LoadForwardTarget(store.Handle(), ServerIdentity(conninfo), target, cause)) {
        std::cerr << cause << '\n';
        return kExitFailure;
    }
    CServerConnection server;
    server.SetTimeout(options.TimeoutSec * 1000LL);
    // If OpenForwarding fails, the loop never runs, and the failure is recorded below as an
    // outage.
    bool sent = OpenForwarding(server, conninfo, store.Handle(), target, cause);
    int64_t rows = 0;
    // The first batch starts with More set, so at least one batch is sent once forwarding opened.
    // The loop stops when a batch reports nothing more or a batch fails.
    for (ForwardBatchResult batch { 0, 0, 0, true }; sent && batch.More;) {
        sent = ForwardBatch(store.Handle(), server, target, options.BatchRows, batch, cause);
        rows += batch.Rows;
    }
    ForwardStatus status;
    if (!sent) {
        // The start of an outage is kept from its first failure. For example, if a sync failed at
        // T1 and fails again at T2, UnreachableSinceMs stays at T1; only a zero value takes the
        // current time in milliseconds since the epoch.
        target.UnreachableSinceMs = target.UnreachableSinceMs != 0
            ? target.UnreachableSinceMs
            : std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
        target.Reason = cause;
    } else {
        // A sync that got through ends any recorded outage.
        target.UnreachableSinceMs = 0;
        target.Reason.clear();
    }
    std::string saveCause;
    // The status is read only after the outage is saved, so it reflects this run's result.
    if (!SaveForwardOutage(store.Handle(), target, saveCause)
        || !ReadForwardStatus(store.Handle(), ServerIdentity(conninfo), status, saveCause)) {
        std::cerr << saveCause << '\n';
        return kExitFailure;
    }
    // The row count goes to stderr so that stdout carries only the status text.
    std::cerr << rows << " row(s) sent.\n";
    std::cout << ForwardStatusText(status) << '\n';
    // Exit 0 only when the store is in sync afterwards; any other state gives 1, even when some
    // rows were sent.
    return status.State == ForwardState::InSync ? kExitOk : kExitFailure;
}

// No server connection is made: this prints the forwarding state last recorded in the store. It
// exits 0 whenever that state could be read, whatever the state is.
int RunStatus(const ServerOptions& options)
{
    std::string conninfo;
    CResultStore store;
    if (const int opened = OpenStation(options, conninfo, store); opened != kExitOk)
        return opened;
    ForwardStatus status;
    std::string cause;
    if (!ReadForwardStatus(store.Handle(), ServerIdentity(conninfo), status, cause)) {
        std::cerr << cause << '\n';
        return kExitFailure;
    }
    std::cout << ForwardStatusText(status) << '\n';
    return kExitOk;
}

// required is true only for init; sync and status may fall back to [STORE] Server= in the
// configuration.
void AddServerOption(CLI::App& sub, ServerOptions& options, bool required)
{
    auto* server = sub.add_option("--server", options.Server,
        "The line server: a libpq connection string (host=... dbname=... user=... sslmode=...); the password "
        "comes from libpq's password file or PGPASSWORD");
    if (required)
        server->required();
    // Every subcommand gets --timeout, even status, which never calls the server.
    sub.add_option("--timeout", options.TimeoutSec, "Seconds one server call may take")->check(CLI::Range(1, 3600));
}

} // namespace

// Each of the three subcommands gets its own ServerOptions. The runner lambda's copy of the
// shared_ptr keeps the bound storage alive after this function returns, until the runner is called
// after parsing.
void AddDbServer(CLI::App& db, Runners& runners)
{
    {
        auto* sub
            = db.add_subcommand("init", "Create or upgrade the line server's schema; print a station role's GRANTs");
        auto options = std::make_shared<ServerOptions>();
        AddServerOption(*sub, *options, true);
        // --role exists only for init, whose GRANT text names it.
        sub->add_option("--role", options->Role, "The stations' role named in the GRANTs (vx_station)");
        runners.emplace_back(sub, [options] { return RunInit(*options); });
    }
    {
        auto* sub = db.add_subcommand("sync", "Send the store's rows that wait to the line server; 0 when in sync");
        auto options = std::make_shared<ServerOptions>();
        AddServerOption(*sub, *options, false);
        // Only sync and status read the station's store, so only they take the store options.
        AddStoreOptions(*sub, options->Db);
        sub->add_option("--batch", options->BatchRows, "Rows per server transaction")->check(CLI::Range(1, 1000000));
        runners.emplace_back(sub, [options] { return RunSync(*options); });
    }
    {
        auto* sub = db.add_subcommand("status", "Print the line server's state as the status bar shows it");
        auto options = std::make_shared<ServerOptions>();
        AddServerOption(*sub, *options, false);
        AddStoreOptions(*sub, options->Db);
        runners.emplace_back(sub, [options] { return RunStatus(*options); });
    }
}
