#pragma once

#include <memory>

#include "acquisition/meas_thread.h"

// How the operator triggers captures.
enum class CaptureMethod : int32_t { Key = 0, Trigger = 1, Interval = 2 };

// Capture button or Enter key, no scan: a continuously refreshed value; the window records.
class CMeasThreadKey final : public CMeasThread {
public:
    using CMeasThread::CMeasThread;

protected:
    void Prepare() override;
    void OnGo() override;
    void OnReply() override { ReadResult(); }
    int PauseAfterReplyMs() const override;
};

// External trigger, no scan: ":READ?" waits for the instrument's trigger, or the trigger input
// is sampled by polling ("io:input?") when the instrument triggers itself.
class CMeasThreadTrg final : public CMeasThread {
public:
    using CMeasThread::CMeasThread;

protected:
    void Prepare() override;
    void OnGo() override;
    void OnReply() override { ReadResult(); }

private:
    void SampleTriggerInput();

    TriggerSource m_source = TriggerSource::External;
    bool m_skipFilter = false;
    bool m_filterDone = false;
};

// At intervals, no scan, until MaxCount results are recorded.
class CMeasThreadInterval final : public CMeasThread {
public:
    using CMeasThread::CMeasThread;

protected:
    void Prepare() override;
    bool WaitForGo() override { return WaitForTickAndGo(); }
    void OnGo() override;
    void OnReply() override;
    void Rearm() override { RearmInterval(); }
};

// The loop of the two scans a go signal starts: the Capture button (a press measures a scan or a
// step) and the external trigger (a ":READ?" is always outstanding and answered after the trigger).
class CMeasScanLoop : public CMeasThread {
public:
    CMeasScanLoop(INotifyWindow& notifyWnd, CInstrumentLink& link, CMeasEvents& events, CMeasThreadConfig config,
        bool externalTrigger);

protected:
    void Prepare() override;
    void BeforeFirstPass() override { SendStepName(); }
    void OnGo() override;
    void OnReply() override;
    // A Capture press lost with the link is pressed again by the operator.
    void Rearm() override;

private:
    const bool m_external;
};

// Capture button or Enter key, MUX scan: one press measures a whole scan (AUTO) or one channel (STEP).
class CMeasThreadKeyScan final : public CMeasScanLoop {
public:
    CMeasThreadKeyScan(INotifyWindow& notifyWnd, CInstrumentLink& link, CMeasEvents& events, CMeasThreadConfig config)
        : CMeasScanLoop(notifyWnd, link, events, std::move(config), false)
    {
    }
};

// External trigger, MUX scan: a ":READ?" is always outstanding.
class CMeasThreadTrgScan final : public CMeasScanLoop {
public:
    CMeasThreadTrgScan(INotifyWindow& notifyWnd, CInstrumentLink& link, CMeasEvents& events, CMeasThreadConfig config)
        : CMeasScanLoop(notifyWnd, link, events, std::move(config), true)
    {
    }
};

// At intervals, MUX scan (AUTO only), until MaxCount scans are recorded.
class CMeasThreadIntervalScan final : public CMeasThread {
public:
    using CMeasThread::CMeasThread;

protected:
    void Prepare() override;
    bool WaitForGo() override { return WaitForTickAndGo(); }
    void OnGo() override;
    void OnReply() override;
    void Rearm() override { RearmInterval(); }
};

// The worker for a method and MUX state (scan = MUX and scan both on). A STEP scan at intervals
// has no worker: null.
std::unique_ptr<CMeasThread> CreateMeasThread(CaptureMethod method, bool scan, INotifyWindow& window,
    CInstrumentLink& link, CMeasEvents& events, CMeasThreadConfig config);
