// A line of stations on one PostgreSQL server: STATIONS station processes (vx6207-cli capture),
// each scanning 42 channels at interval 0 from its own simulator into its own store and forwarding
// to one server on this machine, for SECONDS; then the server stopped for OUTAGE seconds while the
// stations go on, and started again. Prints rows on the server against rows in the stations,
// duplicates, the forwarding lag (p50/p99, before the outage), the time to catch up after the
// outage (as a multiple of real time) and rows per second into the server while catching up.
// Usage: bench_line [STATIONS=20] [SECONDS=120] [OUTAGE=600]. Needs Debian's postgresql package
// (the tests' fixture makes the server in ./bench-line). Prints figures; never asserts on time.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Station {
    pid_t Sim = -1;
    pid_t Capture = -1;
    std::string Address, Config, Store;
};

// Steady clock, so a change of the system time during the run does not bend the measured catch-up
// time.
double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Starts a program; its standard output into `output` (a pipe) or /dev/null.
pid_t Spawn(const std::vector<std::string>& args, int* output)
{
    // The pipe is made only when the caller asks for output; otherwise the child's standard output
    // goes to /dev/null and fds stays unused.
    int fds[2] = { -1, -1 };
    if (output != nullptr && ::pipe(fds) != 0)
        return -1;
    // The child replaces itself with the program; if execv fails it leaves through _exit(127), so
    // it never returns into main's loop. The parent gets fork's result as the pid.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        (void)::dup2(output != nullptr ? fds[1] : null, STDOUT_FILENO); // the child's own streams
        (void)::dup2(null, STDERR_FILENO);
        // execv does not search PATH, so args[0] must be a full path. The pointers come from the
        // strings in args, which live until execv has copied them.
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent closes its copy of the write end, so a read on fds[0] sees end of file once the
    // child has closed it. The caller owns the returned read end and must close it.
    if (output != nullptr) {
        ::close(fds[1]);
        *output = fds[0];
    }
    return pid;
}

// Reads one byte at a time, so nothing past the first newline is taken from the pipe. The newline
// is dropped. On end of file or a read error it returns what it has so far, which may be empty. It
// blocks until the child writes its line.
std::string FirstLine(int fd)
{
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// Counts the table row in one station's SQLite store. The 5000 ms busy timeout lets the count wait
// for the capture's write lock instead of failing at once. Any failure, including a store that
// does not exist yet (read-only opening never creates it), gives 0.
int64_t StoreRows(const std::string& path)
{
    sqlite3* db = nullptr;
    int64_t rows = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM row", -1, &count, nullptr) == SQLITE_OK
            && sqlite3_step(count) == SQLITE_ROW)
            rows = sqlite3_column_int64(count, 0);
        // sqlite3_finalize accepts a null statement, so it is called even when prepare failed. The
        // handle is closed outside the if because a failed open can still leave one.
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return rows;
}

int64_t StationRows(const std::vector<Station>& stations)
{
    int64_t rows = 0;
    for (const Station& station : stations)
        rows += StoreRows(station.Store);
    return rows;
}

// Opens a fresh connection on each call and returns -1 when the server cannot be reached. In the
// catch-up loop, -1 stays below the backlog, so the loop keeps polling while the server comes up.
int64_t ServerRows(const std::string& conninfo)
{
    CServerConnection server;
    server.SetTimeout(10000);
    return server.Open(conninfo) ? std::stoll(BenchServerValue(server, "SELECT count(*) FROM run_row")) : -1;
}

// pg_ctl as the cluster's owner (the postgres user when run as root).
bool PgCtl(const std::map<std::string, std::string>& env, const std::string& action)
{
    // As root, the command runs under runuser as postgres. -w makes pg_ctl wait until the action
    // is done. For example, PORT 5433 and SOCKET /s give "-o '-p 5433 -k /s' start", with the log
    // written to /s/server.log.
    std::string command = (::geteuid() == 0 ? "runuser -u postgres -- " : "") + env.at("BINDIR") + "/pg_ctl -D "
        + env.at("DATA") + " -w ";
    if (action == "stop")
        command += "-m immediate stop";
    else
        command += "-l " + env.at("SOCKET") + "/server.log -o '-p " + env.at("PORT") + " -k " + env.at("SOCKET")
            + "' start";
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int stationCount = argc > 1 ? std::atoi(argv[1]) : 20;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 120;
    const int outage = argc > 3 ? std::atoi(argv[3]) : 600;
    // The path is absolute because it is written into every station's config and handed to child
    // processes.
    const std::string folder = std::filesystem::absolute("bench-line").string();
    std::filesystem::create_directories(folder);
    BenchServer server;
    if (!StartBenchServer(folder, "vx_bench", server))
        return 1;
    const auto& env = server.Env;
    const std::string conninfo = server.Conninfo;
    std::string channels;
    for (int channel = 1; channel <= 42; ++channel)
        channels += (channel > 1 ? "," : "") + std::to_string(channel);
    // The vector is sized up front, so the Station references taken in the loop stay valid.
    std::vector<Station> stations(static_cast<size_t>(stationCount));
    for (int index = 0; index < stationCount; ++index) {
        Station& station = stations[static_cast<size_t>(index)];
        const std::string name = "BENCH-ST" + std::to_string(index + 1);
        station.Store = folder + "/" + name + ".sqlite";
        station.Config = folder + "/" + name + ".ini";
        // The old store is removed so that the counts cover only this run.
        std::filesystem::remove(station.Store);
        // The temporary ofstream flushes and closes at the end of the statement, so the ini file
        // is complete before its capture starts.
        std::ofstream(station.Config) << "[STORE]\nPath=" << station.Store << "\nStation=" << name
                                      << "\nServer=" << conninfo << "\n";
        int out = -1;
        station.Sim = Spawn({ VX_SIM, "--tcp", "0", "--model", "VX6207-02", "--no-front-cable", "--mux-channels",
                                channels, "--mux-select", "1", "--scan-mode", "AUTO" },
            &out);
        // Blocks until the simulator prints its first line. The address is the last word of that
        // line; with no space, rfind gives npos, npos + 1 wraps to 0, and the whole line is used.
        const std::string line = FirstLine(out);
        ::close(out);
        station.Address = line.substr(line.rfind(' ') + 1);
        // A count of 100000000 keeps each capture going until it is interrupted below.
        station.Capture
            = Spawn({ VX_CLI, "capture", "--lan", station.Address, "--model", "VX6207-02", "--interval", "0", "--count",
                        "100000000", "--no-setup", "--config", station.Config, "-o", folder + "/" + name + ".csv" },
                nullptr);
    }
    std::printf(
        "%d stations, 42-channel scans at interval 0, %d s, then a %d s outage\n", stationCount, seconds, outage);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const int64_t beforeOutage = StationRows(stations);
    // Uses epoch milliseconds from the system clock, not the steady clock, because the lag query
    // compares it with the rows' time_ms. Only rows taken before this point enter the lag figures.
    const auto outageStartMs
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    std::printf("before the outage: %lld rows in the stations (%.0f rows/s across the line)\n",
        static_cast<long long>(beforeOutage), static_cast<double>(beforeOutage) / seconds);
    (void)PgCtl(env, "stop"); // a failure shows as no outage in the figures
    std::this_thread::sleep_for(std::chrono::seconds(outage));
    (void)PgCtl(env, "start");
    const auto restarted = Clock::now();
    // This backlog is a fixed target. Stations keep adding rows, so the catch-up is measured to
    // the count they held at the restart.
    const int64_t backlog = StationRows(stations);
    const int64_t onServerAtRestart = ServerRows(conninfo);
    int64_t onServer = onServerAtRestart;
    // Polls every 200 ms and gives up after 3600 s, so a server that never comes back still ends
    // the loop.
    while (onServer < backlog && SecondsSince(restarted) < 3600) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        onServer = ServerRows(conninfo);
    }
    const double catchUp = SecondsSince(restarted);
    // The ratio divides the outage by the catch-up: 600 s caught up in 30 s prints 20. Readings
    // per second count 42 for each row forwarded.
    std::printf("after the outage: %lld rows waited, caught up in %.1f s (%.0f times real time), %.0f rows/s "
                "(%.0f readings/s) into the server\n",
        static_cast<long long>(backlog - onServerAtRestart), catchUp, outage / catchUp,
        static_cast<double>(onServer - onServerAtRestart) / catchUp,
        42.0 * static_cast<double>(onServer - onServerAtRestart) / catchUp);
    // All captures get SIGINT first so they stop together; each one is then reaped before its
    // simulator is stopped.
    for (Station& station : stations)
        (void)::kill(station.Capture, SIGINT);
    for (Station& station : stations) {
        (void)::waitpid(station.Capture, nullptr, 0);
        (void)::kill(station.Sim, SIGTERM);
        (void)::waitpid(station.Sim, nullptr, 0);
        // The sync hands over whatever the station still holds, so the final counts compare
        // complete stores.
        const std::string sync = std::string(VX_CLI) + " db sync --config " + station.Config + " >/dev/null 2>&1";
        (void)std::system(sync.c_str()); // what waits is counted below either way
    }
    CServerConnection line;
    const int64_t inStations = StationRows(stations);
    if (!line.Open(conninfo)) {
        std::fprintf(stderr, "bench_line: %s\n", line.Problem().c_str());
        return 1;
    }
    const std::string rows = BenchServerValue(line, "SELECT count(*) FROM run_row");
    // Duplicates are total rows minus distinct (run_uuid, seq) pairs.
    const std::string distinct = BenchServerValue(line, "SELECT count(DISTINCT (run_uuid, seq)) FROM run_row");
    // The %s stands for the percentile and is filled in by snprintf below. Lag per row is
    // received_at in epoch milliseconds minus time_ms.
    const std::string lag = "SELECT round(percentile_cont(%s) WITHIN GROUP (ORDER BY extract(epoch FROM received_at) "
                            "* 1000 - time_ms)) FROM run_row WHERE time_ms < "
        + std::to_string(outageStartMs);
    char p50[512], p99[512];
    std::snprintf(p50, sizeof p50, lag.c_str(), "0.5");
    std::snprintf(p99, sizeof p99, lag.c_str(), "0.99");
    std::printf("rows on the server %s, in the stations %lld, duplicates %lld\n", rows.c_str(),
        static_cast<long long>(inStations), std::stoll(rows) - std::stoll(distinct));
    std::printf("forwarding lag before the outage: p50 %s ms, p99 %s ms\n", BenchServerValue(line, p50).c_str(),
        BenchServerValue(line, p99).c_str());
    std::printf("server database: %s\n",
        BenchServerValue(line, "SELECT pg_size_pretty(pg_database_size(current_database()))").c_str());
    StopBenchServer(folder);
    return 0;
}
