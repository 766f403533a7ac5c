// Serial ports with the Win32 communications API and TCP with Winsock 2.
// Winsock's headers must come before windows.h, which would otherwise pull in the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <algorithm>
#include <thread>

#include "base/wide_text_win32.h"
#include "base/winsock_win32.h"
#include "link/os_channel.h"

namespace os_channel {
namespace {

    // Used to estimate how long the driver's output queue takes to drain: for example, 480 queued
    // bytes at 9600 baud give 480 * 10 * 1000 / 9600 + 1 = 501 ms.
    constexpr int kBitsPerCharacter = 10; // start bit, 8 data bits, stop bit
    // A wait of 12 ms checks the input count at about 0, 5, 10 and 12 ms, so input is seen at most
    // one slice late.
    constexpr int kPollSliceMs = 5; // how finely a serial wait looks for input

    // Handle carries either a HANDLE (serial) or a SOCKET (LAN); these two helpers cast it back
    // for the API calls.
    HANDLE Port(Handle handle)
    {
        return reinterpret_cast<HANDLE>(handle);
    }
    SOCKET Sock(Handle handle)
    {
        return static_cast<SOCKET>(handle);
    }

    // "COM3" opens as "\\.\COM3", which also reaches ports numbered above 9.
    std::wstring DevicePath(const std::string& path)
    {
        // The prefix test uses rfind at position 0, so a path that already starts with the device
        // prefix is kept as it is rather than prefixed twice.
        const std::wstring wide = WideOf(path);
        return wide.rfind(L"\\\\.\\", 0) == 0 ? wide : L"\\\\.\\" + wide;
    }

    // Sets 8 data bits, no parity and one stop bit with every kind of flow control off. RTS is
    // held on and DTR off. Returns false if the driver rejects any of it, such as a baud rate it
    // does not support.
    bool Configure(HANDLE port, uint32_t baud)
    {
        DCB dcb {};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(port, &dcb))
            return false;
        dcb.BaudRate = baud;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        if (!SetCommState(port, &dcb))
            return false;
        // Reads return at once with what has arrived; waits are done by SerialWait with a deadline.
        COMMTIMEOUTS timeouts {};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        return SetCommTimeouts(port, &timeouts) != 0;
    }

    // ClearCommError also clears the port's error flags, which are read into errors and dropped. A
    // false result tells callers that the port itself is gone.
    bool QueueCounts(HANDLE port, DWORD& in, DWORD& out)
    {
        DWORD errors = 0;
        COMSTAT status {};
        if (!ClearCommError(port, &errors, &status))
            return false;
        in = status.cbInQue;
        out = status.cbOutQue;
        return true;
    }

    // Clamped at zero, so a deadline that has passed reads as 0, and callers treat 0 as expired.
    int MsUntil(std::chrono::steady_clock::time_point deadline)
    {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<int64_t>(left.count(), 0));
    }

    // Waits on a single socket for readability, or for writability when write is true. 2500 ms
    // becomes { 2 s, 500000 us }. The first select argument is ignored by Winsock.
    WaitResult Select(SOCKET socket, bool write, int timeoutMs)
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(socket, &set);
        timeval limit { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
        const int ready = ::select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &limit);
        if (ready == 0)
            return WaitResult::Timeout;
        return ready < 0 ? WaitResult::Broken : WaitResult::Ready;
    }

} // namespace

// Handle is kNoHandle on every failure path. Share mode 0 opens the port exclusively, so a port
// held elsewhere fails with ACCESS_DENIED or SHARING_VIOLATION and reports InUse. Any other
// failure reports NoPort.
OpenError SerialOpen(const std::string& path, uint32_t baud, Handle& handle)
{
    handle = kNoHandle;
    const HANDLE port = CreateFileW(DevicePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? OpenError::InUse : OpenError::NoPort;
    }
    // Rejects anything that opened but is not a character device, such as a disk file with the
    // given name.
    if (GetFileType(port) != FILE_TYPE_CHAR) {
        CloseHandle(port);
        return OpenError::NoPort;
    }
    if (!Configure(port, baud)) {
        CloseHandle(port);
        return OpenError::Settings;
    }
    // Best effort: stale bytes are read past.
    (void)PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    handle = reinterpret_cast<Handle>(port);
    return OpenError::None;
}

void SerialClose(Handle handle)
{
    if (handle != kNoHandle)
        CloseHandle(Port(handle));
}

void SerialDiscardInput(Handle handle)
{
    (void)PurgeComm(Port(handle), PURGE_RXCLEAR | PURGE_RXABORT); // best effort: stale bytes are read past
}

bool SerialWrite(
    Handle handle, const uint8_t* bytes, size_t length, uint32_t baud, std::chrono::steady_clock::time_point deadline)
{
    // SetCommTimeouts replaces every field. The read interval is set again so that reads still
    // return at once after a write.
    COMMTIMEOUTS timeouts {};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    // A write constant of at least 1 ms is needed: with both write totals zero, Windows applies no
    // write time-out at all, and a port held by its peer would block to the end.
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(std::max(MsUntil(deadline), 1));
    if (!SetCommTimeouts(Port(handle), &timeouts))
        return false;
    DWORD written = 0;
    // A short count means the write time-out ran out before all bytes were queued, so the send
    // fails.
    if (!WriteFile(Port(handle), bytes, static_cast<DWORD>(length), &written, nullptr) || written != length)
        return false;
    // Until the driver's queue has gone out at the line speed, bounded by the deadline.
    for (;;) {
        DWORD in = 0;
        DWORD out = 0;
        if (!QueueCounts(Port(handle), in, out) || out == 0)
            return true;
        const int left = MsUntil(deadline);
        if (left == 0)
            return false;
        const int64_t transmitMs = int64_t { out } * kBitsPerCharacter * 1000 / std::max<uint32_t>(baud, 1) + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(transmitMs, left)));
    }
}

bool SerialPending(Handle handle, size_t& count)
{
    DWORD in = 0;
    DWORD out = 0;
    if (!QueueCounts(Port(handle), in, out))
        return false;
    count = in;
    return true;
}

long SerialRead(Handle handle, void* destination, size_t wanted)
{
    DWORD read = 0;
    if (!ReadFile(Port(handle), destination, static_cast<DWORD>(wanted), &read, nullptr))
        return -1;
    return static_cast<long>(read);
}

// A negative time-out is treated as 0, which checks the input count once and returns Ready or
// Timeout at once.
WaitResult SerialWait(Handle handle, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        size_t pending = 0;
        if (!SerialPending(handle, pending))
            return WaitResult::Broken; // the adapter was pulled
        if (pending > 0)
            return WaitResult::Ready;
        const int left = MsUntil(deadline);
        if (left == 0)
            return WaitResult::Timeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kPollSliceMs)));
    }
}

// Winsock must be started before any socket call, and a failed start is reported through
// WSAGetLastError. The socket stays non-blocking after the connection is made. Later sends and
// receives therefore return WSAEWOULDBLOCK instead of waiting, which is why SocketWaitWritable and
// SocketWait exist.
Handle SocketConnect(uint32_t address, int port, int timeoutMs, int& error)
{
    if (!StartWinsock()) {
        error = WSAGetLastError();
        return kNoHandle;
    }
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET) {
        error = WSAGetLastError();
        return kNoHandle;
    }
    u_long nonBlocking = 1;
    (void)ioctlsocket(socket, FIONBIO, &nonBlocking); // cannot fail on a valid socket
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<u_short>(port));
    peer.sin_addr.s_addr = htonl(address);
    bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    if (!connected && WSAGetLastError() != WSAEWOULDBLOCK) {
        error = WSAGetLastError();
    } else if (!connected) {
        const WaitResult ready = Select(socket, true, timeoutMs);
        int status = 0;
        int size = sizeof status;
        // Error choice: a select time-out gives kSocketTimedOut. Otherwise the connection's own
        // SO_ERROR status is used, or the last Winsock error if select or getsockopt itself
        // failed.
        if (ready != WaitResult::Ready
            || getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&status), &size) != 0 || status != 0)
            error = ready == WaitResult::Timeout ? kSocketTimedOut : (status != 0 ? status : WSAGetLastError());
        else
            connected = true;
    }
    if (!connected) {
        closesocket(socket);
        return kNoHandle;
    }
    const BOOL on = TRUE;
    (void)setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on); // latency only
    return static_cast<Handle>(socket);
}

// With linger on and a zero time, closesocket drops unsent data and resets the connection instead
// of closing it gracefully.
void SocketClose(Handle socket, bool abortive)
{
    if (abortive) {
        (void)shutdown(Sock(socket), SD_SEND); // closing anyway
        const linger abort { 1, 0 };
        // Closing anyway.
        (void)setsockopt(Sock(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
    }
    closesocket(Sock(socket));
}

// May send fewer than length bytes. A full send buffer fails with WSAEWOULDBLOCK, the value
// kSocketWouldBlock names.
long SocketSend(Handle socket, const uint8_t* bytes, size_t length, int& error)
{
    const int n = ::send(Sock(socket), reinterpret_cast<const char*>(bytes), static_cast<int>(length), 0);
    if (n != SOCKET_ERROR)
        return n;
    error = WSAGetLastError();
    return -1;
}

// As with any recv, 0 means the peer closed the connection in order. Any other failure returns -1
// with the Winsock error.
long SocketReceive(Handle socket, uint8_t* destination, size_t room, int& error)
{
    const int n = ::recv(Sock(socket), reinterpret_cast<char*>(destination), static_cast<int>(room), 0);
    if (n != SOCKET_ERROR)
        return n;
    error = WSAGetLastError();
    return -1;
}

void SocketWaitWritable(Handle socket, int timeoutMs)
{
    (void)Select(Sock(socket), true, timeoutMs); // a wait: the next write tells
}

WaitResult SocketWait(Handle socket, int timeoutMs)
{
    return Select(Sock(socket), false, std::max(timeoutMs, 0));
}

bool ParseIpv4(const std::string& text, uint32_t& address)
{
    in_addr parsed {};
    if (InetPtonA(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}

} // namespace os_channel
