#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "link/comm_channel.h"

// Configured interface; any value other than Lan opens the serial port.
enum class InterfaceKind : int32_t { Com = 0, Lan = 1 };

// Why the last attempt to reach the instrument failed, as far as the link can tell.
// Silent is the LAN peer that took the connection and keeps it without answering: another program
// may hold the instrument's one session.
enum class ConnectFault { None, NoPort, PortInUse, NoConnection, NoReply, Silent, NoLineEnd, Echo, NotInstrument };

// One row per serial port found by the last port listing; the lists always have one length.
struct PortTableData {
    std::vector<std::string> FriendlyNames;
    std::vector<std::string> PortNames;
    std::vector<std::string> SerialNumbers;
    std::vector<std::string> Labels;
    std::vector<uint32_t> BaudRates;
    std::vector<ConnectFault> Faults; // why the last search found no instrument on the port

    void Clear();
    size_t Size() const { return FriendlyNames.size(); }
};

// The line the non-blocking collector of PollLine gathers: its text so far (line ends left out) and
// which of the line ends have come.
struct CollectedLine {
    std::string LineText;
    bool CrSeen = false;
    bool LfSeen = false;
};

// The one connection to the instrument: opening the configured interface, the line protocol
// (a command is one line ended by CR LF, a reply is read up to its first CR), the reply time-out,
// the non-blocking line collector of the measurement threads and the lock that keeps the
// user-interface thread and a measurement thread from interleaving their traffic.
class CInstrumentLink {
public:
    // A reply that grows past this many received bytes without a CR is abandoned as timed out: a
    // peer that never ends its line must not hold the caller (and the lock) forever.
    static constexpr size_t kMaxReplyBytes = 64 * 1024;

    CInstrumentLink() = default;
    ~CInstrumentLink() { Close(); }
    CInstrumentLink(const CInstrumentLink&) = delete;
    CInstrumentLink& operator=(const CInstrumentLink&) = delete;

    [[nodiscard]] bool Open();
    [[nodiscard]] bool OpenPort(const std::string& port, uint32_t baud);
    void Close();

    [[nodiscard]] bool SendCommand(const std::string& text);
    [[nodiscard]] std::string ReceiveReply(bool& timedOut, int timeoutMs);
    [[nodiscard]] bool PollLine();
    [[nodiscard]] bool QueryContains(
        const std::string& header, bool& found, const char* expected, bool addQuestionMark);

    // A bare CR LF under the lock, without drain or reset of the line state (sent before "*idn?").
    [[nodiscard]] bool SendBareLine();

    // Waits up to timeoutMs for input without taking the lock: for the one measurement thread,
    // which owns the link while it runs, instead of sleep-and-poll steps.
    [[nodiscard]] WaitResult WaitForInput(int timeoutMs) { return m_channel.WaitForInput(timeoutMs); }

    // Why the last exchange failed, as a sentence for the operator: the line that could not be sent,
    // or the request whose reply did not come. Empty after an exchange that succeeded.
    [[nodiscard]] std::string ExchangeProblem() const;
    // A reply came but its reader could not use it: the exchange's problem then names the request
    // and the reply. Keeps a problem already noted.
    void NoteReplyNotUnderstood();

    // Resets the line collector before a new measurement.
    void ResetLine();
    // The line PollLine collects: complete once PollLine has returned true, until the next ResetLine.
    [[nodiscard]] const CollectedLine& Line() const { return m_line; }

    // Sets the configured address from its four octets (first octet most significant).
    void SetIpOctets(const std::array<int32_t, 4>& octets);

    CCommChannel& Channel() { return m_channel; }
    const CCommChannel& Channel() const { return m_channel; }

    // Waits the instrument needs after some commands (it applies them in the background), scaled
    // by PausePercent: a simulated instrument needs none, so its tests set 0.
    void Pause(int ms) const;
    int PausePercent = 100;

    // Set by Open, ReceiveReply and Identify: why the instrument could not be reached, and how
    // many bytes the last reply wait received (bytes without a CR are a line-end mismatch).
    ConnectFault LastFault = ConnectFault::None;
    size_t LastReplyBytes = 0;

    // Set when a reply wait ran out (or a caller gave a reply up): the missing reply may still be on
    // its way, so the next reply cannot be trusted to answer the next request until the line has
    // been resynchronised (link/resync.h). Cleared by Open, Close and a resynchronisation.
    [[nodiscard]] bool OutOfStep() const { return m_outOfStep; }
    // A reply was given up, or a line came that did not answer the request.
    void MarkOutOfStep() { m_outOfStep = true; }
    // The line was resynchronised (or opened afresh): the next reply answers the next request.
    void MarkInStep() { m_outOfStep = false; }

    // Counts the lines that came when nobody had asked for them: input a send had to throw away, and
    // what followed a reply's line end in the same read. It only grows, so that whoever runs an
    // exchange can tell by comparing it before and after whether every reply it read was its own.
    uint32_t Unasked = 0;

    // The device path opened for a serial port name: names that are not paths live under /dev.
    static std::string DevicePathOf(const std::string& port);

    // Called on the sending thread after each line SendCommand handed to the channel; the settings
    // transfers count their lines with it. Empty while nobody watches.
    std::function<void()> LineSent;

    int32_t IsOpen = 0;
    // Whether the connected model has the MUX: set by the connect sequence of this link's session,
    // read by its MUX commands (from the measurement threads too).
    std::atomic<bool> MuxSupported { false };
    PortTableData PortTable;
    int32_t SearchDone = 0;

    // Configuration, copied from the application configuration at start-up.
    std::string ComPort;
    uint32_t BaudRate = 9600;
    std::string SerialNumber = "--------";
    InterfaceKind Interface = InterfaceKind::Com;
    std::array<int32_t, 4> IpOctets { 192, 168, 0, 1 };
    uint32_t IpAddress = 0xC0A80001;
    int32_t TcpPort = 23;

private:
    [[nodiscard]] bool OpenChannel(const std::string& port, uint32_t baud, bool usePortTable);
    [[nodiscard]] bool CollectChunk(std::string& reply, bool& complete, size_t& received);

    void NoteExchange(const std::string& line, std::string problem);

    CCommChannel m_channel;
    mutable std::mutex m_lock;
    CollectedLine m_line;
    bool m_outOfStep = false;
    std::string m_lastSent;
    std::string m_lastReply;
    std::string m_exchangeProblem;
};

// The process-wide link, constructed on first use and kept to the end of the process.
CInstrumentLink& InstrumentLink();
