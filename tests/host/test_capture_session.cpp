// The capture session the window and the command line share: requests refused alike before the
// instrument is reached, presses typed ahead taken one reading at a time, and the stop after them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "acquisition/reply_processing.h" // kNoValue
#include "host/capture_session.h"
#include "host/host_rig.h"

namespace {

SimOptions Front()
{
    SimOptions options;
    options.Model = "VX6207";
    return options;
}

} // namespace

// Each case gets a fresh rig and a request with exactly one bad field. The pure check
// RunRequestRefusal must give the same text that Start shows as its only prompt. Nothing may be
// sent to the simulator and no result file may appear.
TEST(CaptureSession, RefusedRequestsAreToldAlikeAndReachNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* Name;
        SaveTarget Destination;
        const char* File;
        const char* Workbook;
        double IntervalSec;
        int32_t ChannelNo;
        const char* Refusal;
    } cases[] = {
        { "no text file", SaveTarget::File, "", "book.xlsx", 1.0, 1, kNoResultFile },
        { "no workbook, nothing to name it from", SaveTarget::Excel, "", "", 1.0, 1, kNoResultFile },
        { "an interval that is no number", SaveTarget::File, "run.csv", "", nan, 1, kIntervalNotANumber },
        { "an endless interval", SaveTarget::File, "run.csv", "", inf, 1, kIntervalNotANumber },
        { "channel 0", SaveTarget::File, "run.csv", "", 1.0, 0, kChannelOutOfRange },
        { "channel 43", SaveTarget::File, "run.csv", "", 1.0, 43, kChannelOutOfRange },
    };
    for (const auto& c : cases) {
        SessionRig rig(Front());
        ASSERT_TRUE(rig.Rig.Started);
        RunRequest request;
        request.Method = CaptureMethod::Interval;
        request.Destination = c.Destination;
        // An empty case text leaves the path empty instead of naming the rig folder. In the second
        // case both paths stay empty, so there is no text file to name the workbook after.
        request.FilePath = c.File[0] != '\0' ? rig.Rig.Folder + "/" + c.File : std::string();
        request.WorkbookPath = c.Workbook[0] != '\0' ? rig.Rig.Folder + "/" + c.Workbook : std::string();
        request.IntervalSec = c.IntervalSec;
        request.ChannelNo = c.ChannelNo;
        // The pure check runs first, on the same request, so both refusals are compared against
        // one input.
        EXPECT_EQ(RunRequestRefusal(request), c.Refusal) << c.Name;
        EXPECT_EQ(rig.Session.Start(request), StartResult::Refused) << c.Name;
        EXPECT_EQ(rig.Rig.Prompt.Texts, std::vector<std::string> { c.Refusal }) << c.Name;
        EXPECT_FALSE(rig.Session.Running()) << c.Name;
        EXPECT_TRUE(rig.Rig.Sim.ReceivedLines().empty()) << c.Name;
        EXPECT_FALSE(std::filesystem::exists(request.FilePath)) << c.Name;
    }
}

// The request may be refused only where it cannot be corrected. An interval of 0.07 and a count of
// 0 are corrected instead, and the run starts, records one row numbered 0 and prompts nothing.
TEST(CaptureSession, WhatCanBeCorrectedIsCorrectedAndStarts)
{
    SessionRig rig(Front());
    RunRequest request;
    request.Method = CaptureMethod::Interval;
    request.Destination = SaveTarget::Excel; // a workbook named after the text file
    request.FilePath = rig.Rig.Folder + "/run.csv";
    request.IntervalSec = 0.07;
    request.Count = 0;
    EXPECT_EQ(RunRequestRefusal(request), "");
    ASSERT_EQ(rig.Session.Start(request), StartResult::Started);
    // The controller holds the corrected copy: 0.07 s becomes no interval, and a count of 0
    // becomes 1.
    EXPECT_EQ(rig.Session.Controller().Request().IntervalSec, 0.0);
    EXPECT_EQ(rig.Session.Controller().Request().Count, 1);
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_EQ(rig.Rig.Sink.Recorded, std::vector<int> { 0 });
    EXPECT_TRUE(rig.Rig.Prompt.Texts.empty());
    // Worked pairs for NormalisedRunRequest. 2.57 comes back as 2.5. A negative interval is raised
    // to 0. Anything over 3600 is cut to 3600. 0.3 is kept as typed.
    for (const auto& [seconds, used] : { std::pair { 2.57, 2.5 }, { -1.0, 0.0 }, { 5000.0, 3600.0 }, { 0.3, 0.3 } }) {
        RunRequest typed;
        typed.IntervalSec = seconds;
        EXPECT_DOUBLE_EQ(NormalisedRunRequest(typed).IntervalSec, used) << seconds;
    }
}

// Every press is queued and StopWhenServed is called before the rig is pumped. The run must then
// stay running until the kept presses are served, giving one row per press numbered from 0.
TEST(CaptureSession, PressesTypedAheadAreTakenOneReadingEachThenTheRunStops)
{
    const struct {
        const char* Name;
        SimOptions Options;
        int Presses;
    } cases[] = {
        { "front terminals", Front(), 3 },
        { "MUX scan, one scan per press", MuxOptions({ 1, 2, 3 }, "AUTO"), 2 },
        { "MUX channel", MuxOptions({ 1, 2, 3 }, "OFF", 2), 2 },
    };
    for (const auto& c : cases) {
        SessionRig rig(c.Options);
        // The rig's own request supplies the file path and other defaults; only the method and
        // channel are changed here.
        RunRequest request = rig.Rig.Request;
        request.Method = CaptureMethod::Key;
        request.ChannelNo = 2;
        ASSERT_EQ(rig.Session.Start(request), StartResult::Started) << c.Name;
        // All at once, before any reading is on display, and the end of input right after them.
        for (int press = 0; press < c.Presses; ++press)
            rig.Session.QueueCapture();
        rig.Session.StopWhenServed();
        // StopWhenServed does not end the run while presses are still kept.
        EXPECT_TRUE(rig.Session.Running()) << c.Name;
        ASSERT_TRUE(rig.RunUntilIdle()) << c.Name;
        std::vector<int> numbers;
        for (int row = 0; row < c.Presses; ++row)
            numbers.push_back(row);
        EXPECT_EQ(rig.Rig.Sink.Recorded, numbers) << c.Name;
        // In the MUX scan case a press yields one scan, so one data row per press holds for all
        // three cases.
        EXPECT_EQ(rig.Rig.DataRows().size(), static_cast<size_t>(c.Presses)) << c.Name;
        for (const std::string& row : rig.Rig.DataRows())
            EXPECT_EQ(row.find(kNoValue), std::string::npos) << c.Name << ": " << row;
        EXPECT_TRUE(rig.Rig.Prompt.Texts.empty()) << c.Name;
    }
}

// Stop is called while two presses are still waiting for a first reading. After the rig goes idle,
// both are dropped and nothing is recorded or prompted.
TEST(CaptureSession, AStopNowDropsThePressesKept)
{
    SessionRig rig(Front());
    RunRequest request = rig.Rig.Request;
    request.Method = CaptureMethod::Key;
    ASSERT_EQ(rig.Session.Start(request), StartResult::Started);
    rig.Session.QueueCapture(); // no reading has come yet: kept
    rig.Session.QueueCapture();
    // Both presses are held, since no reading has arrived to serve them.
    EXPECT_EQ(rig.Session.PressesKept(), 2);
    (void)rig.Session.Stop(); // a false result is retried through WM_MEAS_END
    ASSERT_TRUE(rig.RunUntilIdle());
    // The kept presses are cleared by the stop, not served.
    EXPECT_EQ(rig.Session.PressesKept(), 0);
    EXPECT_TRUE(rig.Rig.Sink.Recorded.empty());
    EXPECT_TRUE(rig.Rig.Prompt.Texts.empty());
}
