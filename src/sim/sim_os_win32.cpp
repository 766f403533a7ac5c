// The simulator's waits, stop signal and sockets on Windows (Winsock 2). Waits are sliced so a
// stop is noticed within a few milliseconds; there is no descriptor to wake them.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "base/winsock_win32.h"
#include "sim/sim_io.h"

namespace {

// The longest any single sleep or WSAPoll lasts, which bounds how late a stop is noticed.
constexpr int kSliceMs = 10;

// The interface carries sockets as int; this turns them back into SOCKET, the reverse of the casts
// where sockets are returned.
SOCKET Sock(int fd)
{
    return static_cast<SOCKET>(fd);
}

// Winsock's poll bits are its own; the serving code speaks the POSIX ones.
int SimEvents(short revents)
{
    int events = 0;
    // Both normal and priority-band data count as input.
    events |= (revents & (POLLRDNORM | POLLRDBAND)) != 0 ? kSimIn : 0;
    events |= (revents & POLLWRNORM) != 0 ? kSimOut : 0;
    events |= (revents & POLLHUP) != 0 ? kSimHangUp : 0;
    events |= (revents & POLLERR) != 0 ? kSimError : 0;
    events |= (revents & POLLNVAL) != 0 ? kSimInvalid : 0;
    return events;
}

} // namespace

// There is no wake descriptor here: 0 stands for success and -1 for Winsock not starting, which
// makes StartTcp and StartPty refuse to serve.
int OpenWake()
{
    return StartWinsock() ? 0 : -1; // every serving thread starts after this
}

// Nothing to signal; every wait sees the cleared running flag at its next slice.
void SignalWake(int) { }

void CloseWake(int) { }

// Returns -1 for too many waiters or a stop, 0 on timeout, otherwise the number of ready sockets
// with each waiter's Revents filled; waiters with a negative Fd are skipped and keep Revents 0.
int WaitForAny(SimWaiter* waiters, size_t count, int timeoutMs, const SimIoContext& io)
{
    if (count > kMaxSimWaiters)
        return -1;
    WSAPOLLFD polled[kMaxSimWaiters] {};
    // Maps each polled slot back to its waiter, since skipped waiters leave gaps.
    size_t owner[kMaxSimWaiters] {};
    ULONG used = 0;
    for (size_t i = 0; i < count; ++i) {
        waiters[i].Revents = 0;
        if (waiters[i].Fd < 0)
            continue;
        const short events = static_cast<short>(((waiters[i].Events & kSimIn) != 0 ? POLLRDNORM : 0)
            | ((waiters[i].Events & kSimOut) != 0 ? POLLWRNORM : 0));
        polled[used] = { Sock(waiters[i].Fd), events, 0 };
        owner[used++] = i;
    }
    // The deadline is fixed once so slicing never lengthens the total wait; a negative timeout
    // gives a past deadline and a single zero-length poll, not an endless wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!io.IsRunning())
            return -1;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                  .count();
        // With 25 ms left the slices are 10, 10, 5 and finally 0.
        const int slice = static_cast<int>(std::clamp<int64_t>(left, 0, kSliceMs));
        int ready = 0;
        // With nothing to poll the loop only sleeps, so it still honours the timeout and the stop
        // flag.
        if (used == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(slice));
        else
            ready = WSAPoll(polled, used, slice);
        // Checked again after the slice so a stop that came during the wait wins over any ready
        // sockets.
        if (!io.IsRunning())
            return -1;
        // A WSAPoll failure marks every polled waiter invalid and returns their count, so callers
        // see it as events and keep -1 meaning a stop.
        if (ready != 0) {
            for (ULONG k = 0; k < used; ++k)
                waiters[owner[k]].Revents = ready > 0 ? SimEvents(polled[k].revents) : kSimInvalid;
            return ready > 0 ? ready : static_cast<int>(used);
        }
        // Tested after polling, so a zero timeout still polls once.
        if (left <= 0)
            return 0;
    }
}

void PauseMs(int ms, const SimIoContext& io)
{
    // slept grows by a full slice even after a shorter last sleep; 25 ms sleeps 10, 10, 5, ending
    // early once running is cleared.
    for (int slept = 0; slept < ms && io.IsRunning(); slept += kSliceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kSliceMs, ms - slept)));
}

long SendSome(int fd, const char* bytes, size_t length, bool)
{
    const int n = ::send(Sock(fd), bytes, static_cast<int>(length), 0);
    if (n != SOCKET_ERROR)
        return n;
    // The sockets are non-blocking, so would-block means try later, not failure; the trailing flag
    // is unused here.
    return WSAGetLastError() == WSAEWOULDBLOCK ? kSimAgain : kSimFailed;
}

long ReceiveSome(int fd, char* buffer, size_t room, bool)
{
    // recv returns 0 when the peer has closed, passed on as is.
    const int n = ::recv(Sock(fd), buffer, static_cast<int>(room), 0);
    if (n != SOCKET_ERROR)
        return n;
    return WSAGetLastError() == WSAEWOULDBLOCK ? kSimAgain : kSimFailed;
}

int ListenLoopback(uint16_t port, uint16_t& bound)
{
    const SOCKET fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd == INVALID_SOCKET)
        return -1;
    u_long nonBlocking = 1;
    (void)ioctlsocket(fd, FIONBIO, &nonBlocking); // cannot fail on a valid socket
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    int size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        closesocket(fd);
        return -1;
    }
    bound = ntohs(address.sin_port);
    return static_cast<int>(fd); // socket values are small handles; they fit
}

int AcceptClient(int listening)
{
    // The listening socket is non-blocking, so accept can fail with would-block; the caller then
    // just waits again.
    const SOCKET client = ::accept(Sock(listening), nullptr, nullptr);
    if (client == INVALID_SOCKET)
        return -1;
    u_long nonBlocking = 1;
    (void)ioctlsocket(client, FIONBIO, &nonBlocking); // cannot fail on a valid socket
    const BOOL on = TRUE;
    (void)setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on); // latency only
    return static_cast<int>(client);
}

void CloseSocket(int socket)
{
    // Negative values from failed opens are ignored, so they can be passed here.
    if (socket >= 0)
        closesocket(Sock(socket));
}

// Tries each resolved address in turn until one connects; every non-blocking connect may wait up
// to timeoutMs for writability, so the total wait can be several timeouts, and SO_ERROR confirms
// the outcome.
int ConnectTcp(const std::string& host, uint16_t port, int timeoutMs, const SimIoContext& io)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    SOCKET fd = INVALID_SOCKET;
    for (const addrinfo* address = found; address != nullptr && fd == INVALID_SOCKET; address = address->ai_next) {
        fd = ::socket(address->ai_family, address->ai_socktype, address->ai_protocol);
        if (fd == INVALID_SOCKET)
            continue;
        u_long nonBlocking = 1;
        (void)ioctlsocket(fd, FIONBIO, &nonBlocking); // cannot fail on a valid socket
        bool connected = ::connect(fd, address->ai_addr, static_cast<int>(address->ai_addrlen)) == 0;
        // An immediate success skips the wait; WaitFor returning -1 on a stop counts as failure
        // for this address.
        if (!connected && WSAGetLastError() == WSAEWOULDBLOCK
            && WaitFor(static_cast<int>(fd), kSimOut, timeoutMs, io) > 0) {
            int error = 0;
            int size = sizeof error;
            connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error == 0;
        }
        // A failed attempt closes its socket and resets fd, which keeps the loop going to the next
        // address.
        if (!connected) {
            closesocket(fd);
            fd = INVALID_SOCKET;
        }
    }
    freeaddrinfo(found);
    if (fd == INVALID_SOCKET)
        return -1;
    const BOOL on = TRUE;
    (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on); // latency only
    return static_cast<int>(fd);
}
