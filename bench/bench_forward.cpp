// A station's backlog sent to the line server, as `db sync` sends it after a long outage: a store
// of ROWS 42-channel scan rows (runs of 5,000 rows, every 50th part failing on one channel) sent
// in batches of BATCH rows to an empty database of a server on this machine, then the same store
// sent again from position 0 (a position lost after the server's commit: every row is already
// there and must be stored once). Prints rows/s (a row: one 42-channel scan), readings/s and
// server tuples/s (rows + readings) for both, the station process's CPU share, and the bytes a row
// takes on the server.
// Usage: bench_forward [ROWS=50000] [BATCH=2000]. Needs Debian's postgresql package (the tests'
// fixture makes the server in ./bench-forward/pg). Prints figures; never asserts on time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/numeric_locale.h"
#include "bench_rows.h"
#include "bench_server.h"
#include "store/forward_batch.h"
#include "store/result_store.h"
#include "store/server_connection.h"
#include "store/store_sql.h"

namespace {

constexpr int kChannels = 42;
constexpr long kRowsPerRun = 5000;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double ProcessCpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

bool BuildStore(const std::string& path, long rows)
{
    std::filesystem::remove(path);
    CResultStore store;
    if (!store.Open(path))
        return false;
    std::vector<StoreRow> batch;
    for (long first = 1; first <= rows; first += kRowsPerRun) {
        StoreRun run;
        run.Station = "BENCH-ST1";
        run.Channel = "SCAN";
        run.Lot = "LOT-" + std::to_string(first / kRowsPerRun);
        std::vector<StoreChannel> channels;
        for (int channel = 1; channel <= kChannels; ++channel)
            channels.push_back({ channel, "R" + std::to_string(channel), "ohm", "1.1E-3", "0.9E-3", "1E-3" });
        if (!store.BeginRun(run, channels))
            return false;
        batch.resize(static_cast<size_t>(std::min(kRowsPerRun, rows - first + 1)));
        for (size_t i = 0; i < batch.size(); ++i)
            FillStoreRow(first + static_cast<long>(i), kChannels, 500, batch[i]);
        if (!store.AppendRows(batch) || !store.EndRun(RunEnd::Completed, {})) {
            std::fprintf(stderr, "bench_forward: %s\n", store.Problem().c_str());
            return false;
        }
    }
    return true;
}

// Sends the whole store from position 0 as `db sync` does; prints the figures under `name`.
bool SendAll(const std::string& storePath, const std::string& conninfo, long batchRows, const char* name)
{
    CResultStore store;
    if (!store.Open(storePath)
        || !StoreExec(store.Handle(), "DELETE FROM forward_run; UPDATE forward_target SET row_id = 0")) {
        std::fprintf(stderr, "bench_forward: %s\n", store.Problem().c_str());
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    CServerConnection server;
    ForwardTarget target;
    std::string cause;
    bool rewound = false;
    bool sent = server.Open(conninfo) && LoadForwardTarget(store.Handle(), ServerIdentity(conninfo), target, cause)
        && PrepareForwardSession(server, cause) && CheckForwardPosition(store.Handle(), server, target, rewound, cause);
    int64_t rows = 0;
    int64_t readings = 0;
    for (ForwardBatchResult batch { 0, 0, 0, true }; sent && batch.More;) {
        sent = ForwardBatch(store.Handle(), server, target, batchRows, batch, cause);
        rows += batch.Rows;
        readings += batch.Readings;
    }
    const double seconds = SecondsSince(start);
    const double cpu = ProcessCpuSeconds() - cpuStart;
    if (!sent) {
        std::fprintf(stderr, "bench_forward: %s %s\n", server.Problem().c_str(), cause.c_str());
        return false;
    }
    std::printf("%s: %lld rows (%lld readings) in %.2f s: %.0f rows/s, %.0f readings/s, %.0f server tuples/s; "
                "station process CPU %.2f s (%.0f%%)\n",
        name, static_cast<long long>(rows), static_cast<long long>(readings), seconds,
        static_cast<double>(rows) / seconds, static_cast<double>(readings) / seconds,
        static_cast<double>(rows + readings) / seconds, cpu, 100.0 * cpu / seconds);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const long rows = argc > 1 ? std::atol(argv[1]) : 50000;
    const long batchRows = argc > 2 ? std::atol(argv[2]) : 2000;
    const std::string folder = std::filesystem::absolute("bench-forward").string();
    std::filesystem::create_directories(folder);
    const std::string storePath = folder + "/station.sqlite";
    const auto built = std::chrono::steady_clock::now();
    if (!BuildStore(storePath, rows))
        return 1;
    std::printf("store of %ld rows of %d channels made in %.1f s\n", rows, kChannels, SecondsSince(built));
    BenchServer server;
    const bool done = StartBenchServer(folder, "vx_bench_forward", server)
        && SendAll(storePath, server.Conninfo, batchRows, "to an empty server")
        && SendAll(storePath, server.Conninfo, batchRows, "again, all already there");
    if (CServerConnection line; done && line.Open(server.Conninfo)) {
        std::printf("on the server: %s rows, %s readings, %s bytes per row with its readings and indexes\n",
            BenchServerValue(line, "SELECT count(*) FROM run_row").c_str(),
            BenchServerValue(line, "SELECT count(*) FROM reading").c_str(),
            BenchServerValue(line,
                "SELECT (pg_total_relation_size('run_row') + pg_total_relation_size('reading')) "
                "/ (SELECT count(*) FROM run_row)")
                .c_str());
    }
    StopBenchServer(folder);
    return done ? 0 : 1;
}
