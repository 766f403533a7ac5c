#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/manual_reset_event.h"
#include "acquisition/notify_window.h"
#include "acquisition/reply_check.h"
#include "acquisition/thread_object.h"
#include "link/resync.h"

// The five events of one acquisition. Created by Start and closed by Stop; there is one set,
// because there is never more than one worker.
struct CMeasEvents {
    CManualResetEvent IntervalEvent;
    CManualResetEvent TriggerEvent;
    CManualResetEvent StartEvent;
    CManualResetEvent IdleEvent;
    CManualResetEvent AckEvent;
};

// What a worker measures, fixed when it is made: the window reads it too (the channel list), so
// nothing in it changes while the worker runs.
struct CMeasThreadConfig {
    int32_t MaxCount = 100; // interval runs: results recorded before the run ends
    bool UseLimit = false; // ask for the comparator judgement with each reading
    bool TrgFilter = false; // trigger input sampling: let the input settle first
    int32_t TrgFilterTime = 0; // ms
    bool ScanAuto = true; // MUX scans: AUTO (a whole scan per go) or STEP (one channel per go)
    std::vector<uint32_t> Channels; // the enabled MUX channels, in scan order
    int32_t FirstStep = 0; // STEP scans: the position measured first
    bool RecordTemp = false; // read the temperature with each result
    bool FailStop = false; // AUTO scans: the instrument stops a scan at the first failing channel
    // How long a measurement request may go unanswered before it counts as lost (0: no bound).
    // Waits for the external trigger are never bounded.
    int32_t ReplyTimeoutMs = 0;
    // A lost link is tried again for this long before the acquisition ends (0: it ends at once).
    int32_t ReconnectSeconds = 0;
    // What a reconnection must find again, and sends again before the readings resume.
    std::string Model;
    std::string Serial;
    int32_t SelectChannel = 0; // the MUX channel selected at Start when the MUX does not scan (0: none)
    // What the connection check found, checked again after a reconnection: a MUX model, measuring
    // through the MUX (not the front terminals), and scanning (AUTO per ScanAuto) or not.
    bool MuxModel = false;
    bool MuxOn = false;
    bool MuxScan = false;
};

// Replies handed to the window are cut to this many characters.
constexpr size_t kReplyTextChars = 127;

// How reading one MUX step ended.
enum class StepRead {
    Lost, // no reply for the channel, also when asked again, or the link failed: the acquisition ends
    Read, // the channel's reply came: judged PASS or OFF
    ReadFailing, // the channel's reply came: judged FAIL or ERR
    Discarded, // a line nobody asked for came with it: the channel stays not measured
};

// How the scan-state query ended.
enum class ScanState { Lost, Scanning, Done };

// Where the instrument takes its triggers from.
enum class TriggerSource { Internal, External };

// One acquisition worker: the loop shared by the six modes, with each mode filling in how it
// starts, what makes it send a request and what it does with the reply. Apart from the events and
// Stop's RequestStop, all its state belongs to its own thread.
class CMeasThread : public CThreadObject {
public:
    CMeasThread(INotifyWindow& notifyWnd, CInstrumentLink& link, CMeasEvents& events, CMeasThreadConfig config);

    const CMeasThreadConfig& Config() const { return m_config; }
    // Any thread: the loop ends at its next check; a result read after it is shown, never recorded.
    void RequestStop()
    {
        m_running = false;
        m_stopEvent.Set();
    }
    bool IsRunning() const { return m_running; }

protected:
    void ThreadMain() final;
    // Sends the mode's settings and resets the counters, before the go signal.
    virtual void Prepare() = 0;
    // Before the go signal (scan loops announce the channel measured first).
    virtual void BeforeFirstPass() { }
    // Waits a little for the signal that a request may be sent.
    [[nodiscard]] virtual bool WaitForGo();
    // Sends the request (and resets the events that made it go).
    virtual void OnGo() = 0;
    // The outstanding request's reply has come.
    virtual void OnReply() = 0;
    // A pause after each reply, so that a continuously refreshed value stays readable.
    virtual int PauseAfterReplyMs() const { return 0; }
    // After a reconnection: the go signals the window would have given for the lost request.
    virtual void Rearm() { m_events.TriggerEvent.Set(); }
    void RearmInterval()
    {
        m_events.IntervalEvent.Set();
        m_events.TriggerEvent.Set();
    }

    void ResetForStart();
    // Sends one line. A link that is out of step (a reply went missing) is resynchronised first, so
    // that the reply read next answers this line; false when the link is gone or could not be
    // resynchronised (the fault is kept for Fail).
    [[nodiscard]] bool SendLine(const std::string& command);
    // A query answered within the step time-out in the given form; a wrong or missing reply puts the
    // link out of step and the query is asked once more after resynchronising. False when neither
    // answer came or the link is gone (the fault is kept for Fail).
    [[nodiscard]] bool QueryStep(const std::string& command, ReplyForm form, std::string& reply);
    // Sends a measurement request. `form` is what its reply must look like (checked only when
    // `checked`); `bounded` says whether a missing reply counts as lost after ReplyTimeoutMs.
    void Request(const char* command, ReplyForm form, bool checked, bool bounded);
    ReplyForm SingleForm() const { return m_config.UseLimit ? ReplyForm::ValueAndJudge : ReplyForm::Value; }
    const char* FetchCommand() const;
    const char* ReadCommand() const;
    // While a request is pending: true when its whole reply has arrived. Waits a little for input
    // when there is none; a link that can no longer deliver is reported once with WM_MEAS_ERROR.
    // A reply that has the wrong form, or none within the bound, gets the request sent once more;
    // a second failure in a row ends the acquisition with WM_MEAS_ERROR.
    [[nodiscard]] bool ReplyArrived();
    // Ends the acquisition once: WM_MEAS_ERROR with the fault; nothing more is sent or awaited.
    void Fail(MeasFault fault);
    void Fail() { Fail(m_fault); }
    static void SleepMs(int ms);
    // Waits for both the interval tick and the trigger (the interval modes).
    [[nodiscard]] bool WaitForTickAndGo();

    // Confirms that every reply read since the outstanding request was sent was its own (see
    // ConfirmInStep). False when one may not have been: the reading or scan is then not recorded,
    // the window told (WM_MEAS_DISCARDED), or the acquisition has failed.
    [[nodiscard]] bool ConfirmUnit();
    // A reading or scan was discarded: it is measured again.
    void MeasureAgain();

    // Shows a single reading and, unless it is shown only, has the window record it.
    void ReadResult();
    // One whole scan: false when the link failed (the steps read so far are still recorded).
    [[nodiscard]] bool ReadScan();
    // STEP scans: the reply to ":READ?" has come; read the channel at the current step and move on.
    void HandleScanStep();
    [[nodiscard]] TriggerSource SetTriggerMode();
    // STEP scans: announce the channel measured next, as every scan loop does before its go signal.
    void SendStepName();
    // Interval runs: the count has been reached.
    void FinishWhenCounted();

    void Post(NotifyMessage message);
    void Send(NotifyMessage message);

    INotifyWindow& m_notifyWnd;
    CInstrumentLink& m_link;
    CMeasEvents& m_events;
    const CMeasThreadConfig m_config;

    // The loop's own state.
    bool m_finished = false; // an interval run has recorded its count
    bool m_pending = false; // a request is outstanding
    bool m_recordResult = true; // the next result is recorded, not only shown
    bool m_trgCaptured = false; // the trigger input fired for the next result
    int32_t m_resultCount = 0;
    int32_t m_stepIndex = 0;
    bool m_resuming = false; // Prepare runs again after a reconnection: the counts go on
    bool m_displayRecorded = false; // the window records what is on display (the Capture button)

private:
    // The link was lost and reconnection is on: tries to get it back. True when the readings go
    // on; false when the acquisition ends (Stop, another instrument, or the time ran out).
    [[nodiscard]] bool Reconnect();
    enum class Found { Nothing, Same, Other };
    // Opens the link again and identifies what answers.
    [[nodiscard]] Found TryLink();
    // Prepares the instrument again; false (the fault kept) when it no longer measures what the run
    // measures, or its replies cannot be trusted.
    [[nodiscard]] bool ResumeReadings();
    // The MUX state the run was started with: the selected terminals, the scan mode and the enabled
    // channels, and for a manual channel run the channel selected again.
    [[nodiscard]] bool MuxStateHolds();
    // One query of the reconnection's checks: false when no reply came.
    [[nodiscard]] bool Ask(const std::string& command, std::string& reply);
    // A reading is about to be handed to the window: the outage, if one was open, is over. Its gap
    // row goes first, once, however often the link came back and dropped again meanwhile, and a
    // later loss gets the whole reconnection time again.
    void CloseOutage();

    void RetryOrFail(MeasFault fault);
    [[nodiscard]] bool Resync();
    [[nodiscard]] ResyncBounds Bounds() const;
    // The wait for a step query's reply: the instrument's 100 ms, or the learned bound (at most 2 s).
    [[nodiscard]] int StepTimeoutMs() const;
    void WaitForStartOnce(bool& firstPass);
    void EndPass();
    [[nodiscard]] ScanState QueryScanState();
    // `confirm`: the step is a reading of its own (STEP scans), confirmed before it is shown.
    [[nodiscard]] StepRead ReadStep(size_t position, bool scroll, bool confirm);
    // STEP scans: Lost, or whether the instrument reports the scan complete.
    [[nodiscard]] ScanState ReadScanStep(size_t position);
    [[nodiscard]] bool ReadTemperature();
    // Posts a scan for recording and waits for the window's acknowledgement.
    void PostScanDone(int32_t steps);

    std::atomic<bool> m_running { true }; // written by Stop on the window's thread, read by the loop
    bool m_linkLost = false; // the acquisition has failed: nothing more is sent or awaited
    bool m_reconnect = false; // the link was lost and is to be tried again
    MeasFault m_lostFault = MeasFault::Closed; // why, for when it never comes back
    // The reconnection time runs from the first loss until a reading is recorded again, so that a
    // link that comes back and drops at once cannot keep the run waiting for ever.
    bool m_outage = false;
    std::chrono::steady_clock::time_point m_outageDeadline;
    std::time_t m_outageLostAt = 0; // when the link was lost first
    std::chrono::steady_clock::time_point m_outageSince;
    std::chrono::steady_clock::time_point m_outageBack; // when it came back last
    CManualResetEvent m_stopEvent; // set by RequestStop: ends a wait between reconnection attempts
    std::string m_request; // the outstanding measurement request
    ReplyForm m_form = ReplyForm::Value;
    bool m_checked = false;
    bool m_bounded = false;
    int m_failures = 0; // bad or missing replies in a row
    bool m_waitTold = false; // the window was told that the outstanding reply is taking long
    uint32_t m_unitUnasked = 0; // the link's Unasked count when the outstanding request was sent
    std::chrono::steady_clock::time_point m_sentAt;
    MeasFault m_fault = MeasFault::Closed; // why the last send failed
    int m_lastWaitMs = 0; // the reply wait that ran out last (for the operator's message)
    // Twice the round trip the last resynchronisation measured (plus a margin): the replies' waits
    // are lengthened to it once a line has shown that replies take longer than the instrument's.
    int m_learnedBoundMs = 0;
};
