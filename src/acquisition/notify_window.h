#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <variant>

// Messages from the acquisition worker to the main window. Each kind is its own payload type below
// (named after the kind, WM_MEAS_RESULT is MeasResultMsg), and the window dispatches with
// std::visit over every payload: a kind without a handler does not compile.

// Why an acquisition failed.
enum class MeasFault : int {
    BadReply = 0, // replies came, but not in the form of the request (twice in a row)
    NoReply = 1, // no reply within the wait, also after the line was resynchronised
    Closed = 2, // the connection was closed or the device went away
    Unconfirmed = 3, // after a lost reply the instrument never confirmed its identity
    OtherInstrument = 4, // the link came back to an instrument of another model or serial number
    MuxChanged = 5, // the link came back to an instrument whose MUX no longer measures what the run measures
};

// WM_MEAS_RESULT: a single reading has come. The worker waits for the acknowledgement.
struct MeasResultMsg {
    std::string Reply;
    int32_t Number = 0; // the results recorded before this one
    bool Record = false; // false: shown only (a continuous refresh, or a result that came after Stop)
    bool TriggerCaptured = false; // an external trigger captured it: re-arm after the capture pause
};

// WM_MEAS_END: the run is complete (or Stop is retried).
struct MeasEndMsg { };

// WM_MEAS_ERROR: the acquisition has failed and ends.
struct MeasErrorMsg {
    MeasFault Fault = MeasFault::Closed;
    int32_t WaitMs = 0; // the reply wait that ran out, for NoReply
};

// WM_MEAS_INTERVAL: (re)start the interval timer.
struct MeasIntervalMsg { };

// WM_MEAS_STEP_RESULT: one MUX channel's reply.
struct MeasStepResultMsg {
    std::string Reply;
    int32_t Position = 0; // in the list of enabled channels
    uint32_t Channel = 0; // 1..42
    int32_t Number = 0; // the scans recorded before this one
    bool Scroll = false; // STEP scans: bring the channel's row into view
};

// WM_MEAS_STEP_NAME: the channel a STEP scan measures next.
struct MeasStepNameMsg {
    uint32_t Channel = 0;
};

// WM_MEAS_TOTAL_JUDGE: the scan's total judgement reply.
struct MeasTotalJudgeMsg {
    std::string Reply;
};

// WM_MEAS_SCAN_DONE: a scan is complete and may be recorded. The worker waits for the acknowledgement.
struct MeasScanDoneMsg {
    int32_t Number = 0;
    int32_t Steps = 0; // channels read; -1: a STEP scan (its rows were scrolled one by one)
};

// WM_MEAS_CLEAR: a new reading or scan begins: clear the display.
struct MeasClearMsg {
    int32_t Number = -1;
};

// WM_MEAS_TEMP: the temperature reply read with a result.
struct MeasTempMsg {
    std::string Reply;
};

// WM_MEAS_RECONNECTING: the link was lost; the worker tries to get it back (attempt 1, 2, ...).
struct MeasReconnectingMsg {
    int32_t Attempt = 1;
    std::time_t Since = 0; // when the link was lost
};

// WM_MEAS_GAP: the link is back; the readings resume after a gap in the record.
struct MeasGapMsg {
    std::time_t LostAt = 0;
    double Seconds = 0.0; // how long the link was gone
};

// WM_MEAS_DISCARDED: a line came that nobody asked for, so a reply read for a reading or a scan may
// have been another's: that reading or scan is not recorded (a STEP scan's channel stays not
// measured), and the line is in step again.
struct MeasDiscardedMsg { };

// WM_MEAS_WAITING: a reply is taking long: what the worker waits for, and for how long at most
// (an empty Request: the wait is over).
struct MeasWaitingMsg {
    std::string Request;
    int32_t UpToMs = 0;
};

// A message of the host's own (the command line's key presses, a marker in tests).
struct HostMsg {
    int Id = 0;
};

using MeasPayload = std::variant<HostMsg, MeasResultMsg, MeasEndMsg, MeasErrorMsg, MeasIntervalMsg, MeasStepResultMsg,
    MeasStepNameMsg, MeasTotalJudgeMsg, MeasScanDoneMsg, MeasClearMsg, MeasTempMsg, MeasReconnectingMsg, MeasGapMsg,
    MeasDiscardedMsg, MeasWaitingMsg>;

// An overload set of handlers, one per payload type, for std::visit over MeasPayload.
template <typename... Handlers> struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

// One message. The payload travels as a copy, so the window never reads memory the worker may be
// changing, whether the message was posted or sent.
struct NotifyMessage {
    NotifyMessage() = default;
    template <typename T>
    NotifyMessage(T payload) // NOLINT(google-explicit-constructor): every payload is a message
        : Payload(std::move(payload))
    {
    }
    // A host message of its own kind.
    static NotifyMessage Host(int id) { return NotifyMessage(HostMsg { id }); }

    template <typename T> const T* As() const { return std::get_if<T>(&Payload); }

    MeasPayload Payload;
};

// The window the worker reports to. Post queues the message and returns at once; Send returns
// when the window's handler has run (on the window's own thread).
class INotifyWindow {
public:
    virtual ~INotifyWindow() = default;
    virtual void Post(NotifyMessage message) = 0;
    virtual void Send(NotifyMessage message) = 0;
};
