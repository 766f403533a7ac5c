// PostgreSQL's client library, linked in as the Windows programs link it (the static archive that
// scripts/windows-deps builds), connecting to a loopback port where nothing listens. The attempt
// must fail, quickly, with the system's "refused" in libpq's message: that shows that libpq's
// sockets, its error texts and its renamed thread functions work in a program linked this way,
// under Wine and on Windows. The messages are printed for the log.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace {

// A loopback port that refuses connections: bound, so that no other program takes it while the
// test runs, but not listening. Returns 0 when the system gives none.
int RefusingPort(SOCKET& holder)
{
    holder = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (holder == INVALID_SOCKET) {
        return 0;
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (bind(holder, reinterpret_cast<sockaddr*>(&address), length) != 0
        || getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

bool Contains(std::string text, const std::string& part)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find(part) != std::string::npos;
}

struct Attempt {
    const char* options; // after host and port
    const char* expected; // in the message, in any case
};

// Without TLS in the Windows build, a station whose server string asks for it is told so before
// any packet is sent, instead of connecting in clear text.
constexpr Attempt kAttempts[] = {
    { "dbname=station user=station connect_timeout=30", "refused" },
    { "dbname=station user=station sslmode=require", "ssl support is not compiled in" },
};

} // namespace

int main()
{
    WSADATA wsaData;
    if (WSAStartup(MAKEWORD(2, 2), &wsaData) != 0) {
        std::fprintf(stderr, "FAIL: no Windows sockets\n");
        return 1;
    }
    SOCKET holder = INVALID_SOCKET;
    const int port = RefusingPort(holder);
    if (port == 0) {
        std::fprintf(stderr, "FAIL: no free loopback port (error %d)\n", WSAGetLastError());
        return 1;
    }
    std::printf("libpq %d, thread-safe %d\n", PQlibVersion(), PQisthreadsafe());
    bool passed = true;
    // The forwarder runs in a thread of its own beside the capture's.
    if (PQisthreadsafe() != 1) {
        std::fprintf(stderr, "FAIL: libpq was built without thread safety\n");
        passed = false;
    }
    for (const Attempt& attempt : kAttempts) {
        const std::string conninfo = "host=127.0.0.1 port=" + std::to_string(port) + " " + attempt.options;
        PGconn* connection = PQconnectdb(conninfo.c_str());
        const ConnStatusType status = PQstatus(connection);
        const std::string message = connection ? PQerrorMessage(connection) : "";
        PQfinish(connection);
        std::printf("%s: %s", attempt.options, message.c_str());
        if (status != CONNECTION_BAD) {
            std::fprintf(stderr, "FAIL: %s: connecting where nothing listens did not fail\n", attempt.options);
            passed = false;
        }
        if (!Contains(message, attempt.expected)) {
            std::fprintf(stderr, "FAIL: %s: the message does not say \"%s\"\n", attempt.options, attempt.expected);
            passed = false;
        }
    }
    closesocket(holder);
    WSACleanup();
    return passed ? 0 : 1;
}
