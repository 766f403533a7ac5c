#pragma once

// The test peers' descriptors on both platforms: loopback sockets everywhere, pseudo-terminals
// on POSIX only. Windows has none, so a test that needs one (it stands for a real COM port) is
// skipped there with VX_REQUIRE_PTY().

#include <cstddef>
#include <cstdint>
#include <string>

#ifdef _WIN32
#include "base/winsock_win32.h"
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef _WIN32
inline constexpr bool kHasPseudoTerminals = false;
#else
inline constexpr bool kHasPseudoTerminals = true;
#endif

#define VX_REQUIRE_PTY()                                                                                               \
    do {                                                                                                               \
        if (!kHasPseudoTerminals)                                                                                      \
            GTEST_SKIP() << "no pseudo-terminals on Windows; this needs a real COM port";                              \
    } while (false)

// A TCP socket for a loopback peer; -1 on failure.
inline int TestTcpSocket()
{
#ifdef _WIN32
    if (!StartWinsock())
        return -1;
    const SOCKET fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    return fd == INVALID_SOCKET ? -1 : static_cast<int>(fd);
#else
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#endif
}

// Bytes read (0 at the end, negative on failure); sockets on Windows, any descriptor on POSIX.
inline long TestRead(int fd, char* buffer, size_t room)
{
#ifdef _WIN32
    return ::recv(static_cast<SOCKET>(fd), buffer, static_cast<int>(room), 0);
#else
    return static_cast<long>(::read(fd, buffer, room));
#endif
}

inline long TestWrite(int fd, const char* bytes, size_t length)
{
#ifdef _WIN32
    return ::send(static_cast<SOCKET>(fd), bytes, static_cast<int>(length), 0);
#else
    return static_cast<long>(::write(fd, bytes, length));
#endif
}

// 1 when input (or the end) is waiting, 0 on time-out, negative on failure.
inline int TestWaitInput(int fd, int timeoutMs)
{
#ifdef _WIN32
    WSAPOLLFD waiter { static_cast<SOCKET>(fd), POLLRDNORM, 0 };
    return WSAPoll(&waiter, 1, timeoutMs);
#else
    pollfd waiter { fd, POLLIN, 0 };
    return ::poll(&waiter, 1, timeoutMs);
#endif
}

// 1 when the descriptor takes more bytes, 0 on time-out, negative on failure.
inline int TestWaitOutput(int fd, int timeoutMs)
{
#ifdef _WIN32
    WSAPOLLFD waiter { static_cast<SOCKET>(fd), POLLWRNORM, 0 };
    return WSAPoll(&waiter, 1, timeoutMs);
#else
    pollfd waiter { fd, POLLOUT, 0 };
    return ::poll(&waiter, 1, timeoutMs);
#endif
}

inline void TestClose(int fd)
{
    if (fd < 0)
        return;
#ifdef _WIN32
    closesocket(static_cast<SOCKET>(fd));
#else
    ::close(fd);
#endif
}

// Closes with a reset (RST) instead of the orderly end.
inline void TestResetClose(int fd)
{
    const linger abortive { 1, 0 };
    // Cannot fail on an open socket.
    (void)::setsockopt(fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
    TestClose(fd);
}

inline void TestNoDelay(int fd)
{
    const int on = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on); // latency only
}

inline bool TestConnectLoopback(int fd, uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// Listens on a free loopback port; the port through `port`.
inline int TestListenLoopback(int& port)
{
    const int fd = TestTcpSocket();
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address); // a failure shows at accept
    (void)::listen(fd, 4); // a failure shows at accept
    socklen_t size = sizeof address;
    (void)::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size); // a failure shows at accept
    port = ntohs(address.sin_port);
    return fd;
}

inline int TestAccept(int listening)
{
#ifdef _WIN32
    const SOCKET client = ::accept(static_cast<SOCKET>(listening), nullptr, nullptr);
    return client == INVALID_SOCKET ? -1 : static_cast<int>(client);
#else
    return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
#endif
}

// Bytes that have arrived at a descriptor of this process and wait to be read: -1 when it
// cannot be told. What a test's peer checks to see that the code under test has read a chunk.
inline long TestUnread(int fd)
{
    if (fd < 0)
        return -1;
#ifdef _WIN32
    u_long count = 0;
    return ioctlsocket(static_cast<SOCKET>(fd), FIONREAD, &count) == 0 ? static_cast<long>(count) : -1;
#else
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
#endif
}

// The other end, in this process, of a loopback connection: the socket the code under test
// opened to the peer, found by its address since that code does not hand it out. -1 when not
// found, and always on Windows, whose sockets cannot be listed this way.
inline int TestOtherEnd(int fd)
{
#ifdef _WIN32
    (void)fd; // POSIX only
    return -1;
#else
    sockaddr_in mine {};
    sockaddr_in theirs {};
    socklen_t size = sizeof mine;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &size) != 0)
        return -1;
    size = sizeof theirs;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &size) != 0)
        return -1;
    for (int other = 0; other < 1024; ++other) {
        sockaddr_in local {};
        sockaddr_in remote {};
        size = sizeof local;
        if (other == fd || ::getsockname(other, reinterpret_cast<sockaddr*>(&local), &size) != 0
            || local.sin_family != AF_INET || local.sin_port != theirs.sin_port)
            continue;
        size = sizeof remote;
        if (::getpeername(other, reinterpret_cast<sockaddr*>(&remote), &size) == 0 && remote.sin_port == mine.sin_port)
            return other;
    }
    return -1;
#endif
}
