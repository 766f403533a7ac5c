#pragma once

#include <cstdint>
#include <string>

#include "acquisition/judge_colour.h"
#include "acquisition/step_arrays.h"

// What the main window shows. The Qt window paints controls; the command line prints rows; tests
// record. Every method has an empty default so that a sink implements only what it shows.
class IDisplaySink {
public:
    virtual ~IDisplaySink() = default;
    virtual void ShowValueTitle(const std::string& /*title*/) { }
    virtual void ShowValue(const std::string& /*value*/) { }
    virtual void ShowComp(const std::string& /*judge*/, CompColour /*colour*/) { }
    virtual void ShowTotal(const std::string& /*judge*/, TotalColour /*colour*/) { }
    virtual void ShowCurrentChannel(const std::string& /*name*/) { }
    virtual void ShowSerial(const std::string& /*serial*/) { }
    // The channel result list: 42 rows with their names when the MUX is in use, none otherwise.
    virtual void BuildStepList(bool /*muxOn*/, const StepTexts& /*names*/) { }
    virtual void SetStepRow(int /*row*/, const std::string& /*value*/, const std::string& /*comp*/,
        const std::string& /*judge*/, StepCellColour /*judgeColour*/)
    {
    }
    virtual void ScrollToStepRow(int /*row*/) { }
    virtual void SetIdle(bool /*idle*/, bool /*lock*/) { }
    virtual void EnableCapture(bool /*enabled*/) { }
    // A row has been handed to the recorder successfully.
    virtual void RowRecorded(int /*number*/, const StepArrays& /*steps*/, int /*stepCount*/,
        const std::string& /*total*/, const std::string& /*temperature*/)
    {
    }
    // The link is lost and being tried again: the text for the status line; empty when it is back.
    virtual void ShowReconnecting(const std::string& /*text*/) { }
    // A reply is taking long: what is waited for and for how long at most; empty when it came.
    virtual void ShowWaiting(const std::string& /*text*/) { }
    // The run ended while the link was still gone (Stop, or the reconnection ran out): the status
    // line is cleared, but the link is not back.
    virtual void ReconnectEnded() { ShowReconnecting({}); }
    // A gap row has been recorded: the link was gone this long.
    virtual void GapRecorded(double /*seconds*/) { }
    // A reading or scan was not recorded: a line came that nobody asked for, so one of its replies
    // may have been another's.
    virtual void ReadingDiscarded() { }
    // A recorded row raised an alarm ("CH17 4 consecutive FAIL"); `stops`: it stops the run.
    virtual void AlarmRaised(const std::string& /*text*/, bool /*stops*/) { }
};

// The main window's timers: 1 paces intervals, 2 and 3 re-arm captures.
class ITimerService {
public:
    virtual ~ITimerService() = default;
    virtual void StartTimer(int id, int periodMs) = 0;
    virtual void KillTimer(int id) = 0;
};

enum HostTimer : int { kIntervalTimer = 1, kCaptureTimer = 2, kTriggerTimer = 3 };
