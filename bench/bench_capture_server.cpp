// The capture never waits for the line server: readings per second of an in-process capture at
// interval 0 into the station's store with (i) no server configured, (ii) a server that is stopped
// (connection refused), (iii) a slow server (a proxy here that holds every reply of the real server
// for 2 s), (iv) a server that never answers (a socket that listens and never accepts) and
// (v) a server that answers at once; each as a ratio to (i), the best of ROUNDS rounds taken in
// turn. Also the time the capture's end then waits for the forwarder (drain of at most 10 s, as
// the command line's). Usage: bench_capture_server [READINGS=1000] [ROUNDS=3]. Needs Debian's
// postgresql package (the tests' fixture makes the server in ./bench-capture-server/pg). Prints
// figures; never asserts on time.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench_server.h"
#include "host/headless_host.h"
#include "host/meas_controller.h"
#include "link/instrument_link.h"
#include "settings/meas_set_data.h"
#include "sim/simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

class CCountingSink final : public IDisplaySink {
public:
    void RowRecorded(int, const StepArrays&, int, const std::string&, const std::string&) override { ++Rows; }
    std::atomic<size_t> Rows { 0 };
};

// A listening socket on 127.0.0.1 at a free port; -1 when none can be made.
int Listen(int& port, int backlog)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, backlog) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

int ConnectLocal(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Passes a client's bytes to the server at once and the server's back `delayMs` later.
class CDelayProxy {
public:
    CDelayProxy(int serverPort, int delayMs)
        : m_serverPort(serverPort)
        , m_delay(std::chrono::milliseconds(delayMs))
    {
        m_listen = Listen(m_port, 16);
        m_thread = std::thread([this] { Run(); });
    }
    ~CDelayProxy()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    int Port() const { return m_port; }

private:
    struct Pair {
        int Client = -1, Server = -1;
        std::deque<std::pair<Clock::time_point, std::string>> Held; // the server's replies
    };
    int m_serverPort, m_listen = -1, m_port = 0;
    Clock::duration m_delay;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;

    static bool Pass(int from, int to)
    {
        char buffer[65536];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        return got > 0 && ::send(to, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) == got;
    }

    // Relays one round; false when the pair has closed.
    bool Relay(Pair& pair, const pollfd& client, const pollfd& server)
    {
        if ((client.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !Pass(pair.Client, pair.Server))
            return false;
        if ((server.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[65536];
            const ssize_t got = ::read(pair.Server, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            pair.Held.emplace_back(Clock::now() + m_delay, std::string(buffer, static_cast<size_t>(got)));
        }
        while (!pair.Held.empty() && pair.Held.front().first <= Clock::now()) {
            const std::string& data = pair.Held.front().second;
            if (::send(pair.Client, data.data(), data.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(data.size()))
                return false;
            pair.Held.pop_front();
        }
        return true;
    }

    void Run()
    {
        std::vector<Pair> pairs;
        while (!m_stop) {
            std::vector<pollfd> fds { { m_listen, POLLIN, 0 } };
            for (const Pair& pair : pairs) {
                fds.push_back({ pair.Client, POLLIN, 0 });
                fds.push_back({ pair.Server, POLLIN, 0 });
            }
            (void)::poll(fds.data(), fds.size(), 10); // a held reply is due within 10 ms of its time
            if ((fds[0].revents & POLLIN) != 0) {
                const int client = ::accept(m_listen, nullptr, nullptr);
                const int server = client >= 0 ? ConnectLocal(m_serverPort) : -1;
                if (server >= 0)
                    pairs.push_back({ client, server, {} });
                else if (client >= 0)
                    ::close(client);
            }
            for (size_t index = pairs.size(); index-- > 0;) {
                if (!Relay(pairs[index], fds[1 + 2 * index], fds[2 + 2 * index])) {
                    ::close(pairs[index].Client);
                    ::close(pairs[index].Server);
                    pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(index));
                }
            }
        }
        for (const Pair& pair : pairs) {
            ::close(pair.Client);
            ::close(pair.Server);
        }
    }
};

struct CaseResult {
    double PerSecond = 0;
    double DrainSeconds = 0;
};

// One capture of `readings` at interval 0 into a new store, forwarding to `conninfo` (none: empty).
CaseResult Capture(int readings, const std::string& folder, const std::string& conninfo)
{
    SimOptions options;
    options.Model = "VX6207";
    options.LatencyMs = 0; // the instrument answers at once: the capture's own pace
    CSimulator simulator(options);
    CaseResult result;
    if (!simulator.StartTcp(0))
        return result;
    CInstrumentLink link;
    link.Interface = InterfaceKind::Lan;
    link.IpAddress = 0x7F000001;
    link.TcpPort = simulator.TcpPort();
    CSettingData config(folder);
    config.ModelCode = 8;
    config.StoreServer = conninfo;
    MeasSetData data;
    InitMeasSetData(data, 8);
    CRecordingPrompt prompt;
    CHeadlessHost host;
    CCountingSink sink;
    CMeasController controller(config, data, link, prompt, sink, host, host);
    RunRequest request;
    request.Method = CaptureMethod::Interval;
    request.IntervalSec = 0;
    request.Count = readings;
    request.FilePath = folder + "/bench.csv";
    request.StorePath = folder + "/results.sqlite";
    std::filesystem::remove(request.StorePath);
    host.SetHandlers([&](const NotifyMessage& message) { controller.HandleMessage(message); },
        [&](int id) { controller.OnTimer(id); });
    if (controller.Start(request) != StartResult::Started)
        return result;
    // Timed from the first row on, so the preamble's settle time does not count.
    (void)host.Pump([&] { return sink.Rows > 0 || !controller.WorkerExists(); }); // a short count shows it
    const auto start = Clock::now();
    const size_t first = sink.Rows;
    (void)host.Pump([&] { return sink.Rows >= static_cast<size_t>(readings) || !controller.WorkerExists(); });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.PerSecond = seconds > 0 ? static_cast<double>(sink.Rows - first) / seconds : 0;
    (void)host.Pump([&] { return !controller.WorkerExists(); }); // the figures show a timeout
    const auto drained = Clock::now();
    (void)controller.DrainServer(10000); // where it stood shows in the drain time
    result.DrainSeconds = std::chrono::duration<double>(Clock::now() - drained).count();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each round as it ends
    const int readings = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string folder = std::filesystem::absolute("bench-capture-server").string();
    std::filesystem::create_directories(folder);
    BenchServer server;
    if (!StartBenchServer(folder, "vx_bench_capture", server))
        return 1;
    const std::string user = " dbname=vx_bench_capture user=" + server.Env["ADMIN"];
    int refusedPort = 0;
    ::close(Listen(refusedPort, 1)); // nothing listens there any more
    int silentPort = 0;
    const int silent = Listen(silentPort, 1); // takes connections into its backlog, never answers
    const CDelayProxy proxy(std::stoi(server.Env["PORT"]), 2000);
    const char* const names[]
        = { "no server", "server stopped", "server slow (2 s per reply)", "server never answers", "server answering" };
    const std::string conninfos[] = { "", "host=127.0.0.1 port=" + std::to_string(refusedPort) + user,
        "host=127.0.0.1 port=" + std::to_string(proxy.Port()) + user,
        "host=127.0.0.1 port=" + std::to_string(silentPort) + user, server.Conninfo };
    constexpr size_t kCases = std::size(names);
    std::vector<CaseResult> best(kCases);
    for (int round = 0; round < rounds; ++round) {
        for (size_t index = 0; index < kCases; ++index) {
            const CaseResult result = Capture(readings, folder, conninfos[index]);
            std::printf("round %d, %s: %.1f readings/s, end waited %.2f s for the forwarder\n", round + 1, names[index],
                result.PerSecond, result.DrainSeconds);
            if (result.PerSecond > best[index].PerSecond)
                best[index] = result;
        }
    }
    for (size_t index = 0; index < kCases; ++index)
        std::printf("%s: best %.1f readings/s, ratio %.3f\n", names[index], best[index].PerSecond,
            best[0].PerSecond > 0 ? best[index].PerSecond / best[0].PerSecond : 0.0);
    ::close(silent);
    StopBenchServer(folder);
    std::printf("ratio_stopped %.3f ratio_slow %.3f ratio_silent %.3f\n", best[1].PerSecond / best[0].PerSecond,
        best[2].PerSecond / best[0].PerSecond, best[3].PerSecond / best[0].PerSecond);
    return 0;
}
