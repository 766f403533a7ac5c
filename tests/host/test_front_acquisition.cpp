/*
 * Drives the acquisition controller through CHostRig against the instrument simulator, one test
 * per capture method and failure. Each test starts a request, pumps the host loop until rows are
 * recorded or the controller is idle, then checks the saved file, the commands the simulator
 * received, and the sink and prompt state. Stop can return false while the worker is busy, so the
 * tests pump until idle afterwards.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "host/host_rig.h"

namespace {

// Defaults to VX6207, the model that the configured model code 8 matches in the start-failure
// cases; VX6208 does not match it.
SimOptions FrontOptions(const std::string& model = "VX6207")
{
    SimOptions options;
    options.Model = model;
    return options;
}

} // namespace

TEST(FrontAcquisition, IntervalRecordsTheCountAndSendsNothingMore)
{
    // Runs once for a single row and once for three.
    for (const int count : { 1, 3 }) {
        CHostRig rig(FrontOptions());
        ASSERT_TRUE(rig.Started);
        rig.Request.Method = CaptureMethod::Interval;
        rig.Request.Count = count;
        ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
        ASSERT_TRUE(rig.RunUntilIdle());
        const std::vector<std::string> lines = rig.FileLines();
        // A header line plus one row per counted reading.
        ASSERT_EQ(lines.size(), static_cast<size_t>(count) + 1);
        EXPECT_EQ(lines[0], "Number,MeasValue,CompJudge,");
        for (int i = 1; i <= count; ++i)
            EXPECT_TRUE(std::regex_match(
                lines[static_cast<size_t>(i)], std::regex(std::to_string(i) + R"(,1\.2\d{4}E-03,(---|IN|Hi|Lo))")))
                << lines[static_cast<size_t>(i)];
        // One fetch per recorded row and no more.
        EXPECT_EQ(rig.CountReceived(":FETCh? LIMit"), static_cast<size_t>(count));
        EXPECT_EQ(rig.CountReceived(":SYST:DATA 0"), 1U);
        // The run ends with :ABORt as the last command received, and the link is closed.
        EXPECT_EQ(rig.Sim.ReceivedLines().back(), ":ABORt");
        EXPECT_TRUE(rig.Sink.Idle);
        EXPECT_TRUE(rig.Prompt.Texts.empty());
        EXPECT_FALSE(rig.Link.IsOpen);
    }
}

TEST(FrontAcquisition, CaptureKeyRecordsTheValueOnDisplay)
{
    CHostRig rig(FrontOptions());
    rig.Request.Method = CaptureMethod::Key;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    // Waits until the display shows a reading, before any capture.
    ASSERT_TRUE(rig.Host.Pump([&] { return rig.Sink.Value.rfind("1.2", 0) == 0; }, 10000));
    EXPECT_EQ(rig.Sink.Titles.back(), "Measurement Value"); // a reading on display is no row yet
    rig.Controller->Capture();
    ASSERT_TRUE(rig.RunUntilRows(1));
    ASSERT_TRUE(rig.Host.Pump([&] { return rig.Controller->CaptureCount() == 1; }, 10000));
    // The display refreshes between captures; its number stays that of the rows recorded.
    ASSERT_TRUE(rig.Host.Pump([&] { return rig.CountReceived(":FETCh? LIMit") >= 3; }, 10000));
    EXPECT_EQ(rig.Sink.Titles.back(), "Measurement Value No.1");
    rig.Controller->Capture();
    ASSERT_TRUE(rig.RunUntilRows(2));
    // Recorded holds the 0-based indices of the rows recorded.
    EXPECT_EQ(rig.Sink.Recorded, (std::vector<int> { 0, 1 }));
    (void)rig.Controller->Stop(); // retried through WM_MEAS_END when the worker is busy
    ASSERT_TRUE(rig.RunUntilIdle());
    const std::vector<std::string> lines = rig.FileLines();
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[1].substr(0, 2), "1,");
    EXPECT_EQ(lines[2].substr(0, 2), "2,");
}

TEST(FrontAcquisition, ExternalTriggerRecordsOneRowPerTrigger)
{
    CHostRig rig(FrontOptions());
    // The instrument is switched to its external trigger source before the start.
    ASSERT_TRUE(rig.SendToInstrument(":trig:sour ext"));
    rig.Request.Method = CaptureMethod::Trigger;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    for (size_t fired = 1; fired <= 3; ++fired) {
        // Each trigger is fired only once that read is pending, so exactly one row follows each
        // trigger.
        ASSERT_TRUE(rig.Host.Pump([&] { return rig.CountReceived(":READ? LIMit") == fired; }, 10000));
        rig.Sim.FireTrigger();
        ASSERT_TRUE(rig.RunUntilRows(fired));
    }
    // Continuous measurement is turned off once for the external trigger, unlike the polled case
    // below, which turns it on.
    EXPECT_EQ(rig.CountReceived(":init:cont off"), 1U);
    // Either Stop succeeds at once or the loop ends the run.
    EXPECT_TRUE(rig.Controller->Stop() || rig.RunUntilIdle());
    EXPECT_EQ(rig.FileLines().size(), 4U);
}

TEST(FrontAcquisition, PolledTriggerInputRecordsOnlyTriggeredSamples)
{
    // Runs without and with the input filter.
    for (const bool filter : { false, true }) {
        CHostRig rig(FrontOptions());
        rig.Config.FilterEnable = filter;
        rig.Config.FilterTime = 20;
        rig.Request.Method = CaptureMethod::Trigger;
        ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
        // Samples without the trigger bit are displayed, never recorded.
        ASSERT_TRUE(rig.Host.Pump([&] { return rig.CountReceived("io:input?") >= 5; }, 10000));
        EXPECT_TRUE(rig.Sink.Recorded.empty());
        for (size_t fired = 1; fired <= 2; ++fired) {
            // Fired while the input is being sampled, not while the filter ignores it.
            const size_t reads = rig.CountReceived("io:input?");
            // Three more polls show the input is being sampled again before the trigger is fired.
            ASSERT_TRUE(rig.Host.Pump([&] { return rig.CountReceived("io:input?") >= reads + 3; }, 10000));
            rig.Sim.FireTrigger();
            ASSERT_TRUE(rig.RunUntilRows(fired)) << filter;
        }
        EXPECT_EQ(rig.CountReceived(":init:cont on"), 1U);
        EXPECT_TRUE(rig.Controller->Stop() || rig.RunUntilIdle());
        // The header plus the two triggered rows.
        EXPECT_EQ(rig.FileLines().size(), 3U) << filter;
    }
}

TEST(FrontAcquisition, StartFailuresTellTheOperatorWhy)
{
    struct Case {
        SimOptions Options;
        // Running false leaves the simulator not listening, so the connection itself fails.
        bool Running;
        int32_t ConfiguredModel;
        const char* Message;
    };
    SimOptions silent = FrontOptions();
    silent.DropReplyTo = "*idn?";
    SimOptions held = FrontOptions();
    // Accepts the connection but never answers.
    held.NeverAnswer = true; // another program holds the one LAN session
    SimOptions closing = FrontOptions();
    closing.CloseAfterLines = 1; // hangs up instead of answering
    const Case cases[] = {
        { FrontOptions(), false, 8,
            "Failed to open interface.\nNo connection at this address: check the address, the port and the cable." },
        { silent, true, 8,
            "No response.\nThe instrument accepted the connection but did not answer: another program may hold its "
            "session." },
        { held, true, 8,
            "No response.\nThe instrument accepted the connection but did not answer: another program may hold its "
            "session." },
        { closing, true, 8,
            "No response.\nNo reply at this address: check that the instrument is switched on and its LAN settings." },
        { FrontOptions("VX6208"), true, 8,
            "The model setting and the model of the connection destination are different." },
    };
    for (const Case& c : cases) {
        // Configures model code 8 and starts an interval capture.
        CHostRig rig(c.Options, c.Running);
        rig.Config.ModelCode = c.ConfiguredModel;
        rig.Request.Method = CaptureMethod::Interval;
        EXPECT_EQ(rig.Controller->Start(rig.Request), StartResult::Failed);
        ASSERT_TRUE(rig.RunUntilIdle());
        // The reason comes first, then the general failure message.
        EXPECT_EQ(rig.Prompt.Texts, (std::vector<std::string> { c.Message, "Failed to start measurement." }));
        EXPECT_FALSE(rig.Link.IsOpen);
        EXPECT_TRUE(rig.Sink.Idle);
    }
}

TEST(FrontAcquisition, StopWithoutAWorkerTouchesNothing)
{
    CHostRig rig(FrontOptions());
    // With no worker, Stop returns true at once, sends nothing, and can be called again.
    EXPECT_TRUE(rig.Controller->Stop());
    EXPECT_TRUE(rig.Sim.ReceivedLines().empty());
    EXPECT_TRUE(rig.Controller->Stop());
}

TEST(FrontAcquisition, StopWhileAResultAwaitsItsAcknowledgementIsRetriedAndKeepsTheResult)
{
    CHostRig rig(FrontOptions());
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.Count = 50;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    // Nobody serves the loop: the worker posts its first result and waits for the acknowledgement.
    ASSERT_TRUE(rig.Window.WaitForPosted<MeasResultMsg>());
    // Stop refuses while the result is unacknowledged, and the worker stays.
    EXPECT_FALSE(rig.Controller->Stop());
    EXPECT_TRUE(rig.Controller->WorkerExists());
    // Pumping delivers the acknowledgement. The run then ends with that one result recorded as a
    // row.
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_EQ(rig.Sink.Recorded, std::vector<int> { 0 });
    EXPECT_EQ(rig.FileLines().size(), 2U);
    EXPECT_TRUE(rig.Sink.Idle);
}

TEST(FrontAcquisition, AFullDiskStopsWithAMessageAndKeepsNothingHalfWritten)
{
    CHostRig rig(FrontOptions());
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.Count = 5;
    // Writes to /dev/full fail with no space left on the device.
    rig.Request.FilePath = "/dev/full";
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_EQ(rig.Prompt.Texts, std::vector<std::string> { "Failed to save data.\n/dev/full: the disk is full" });
    // The sink records no row for the failed write.
    EXPECT_TRUE(rig.Sink.Recorded.empty());
}

TEST(FrontAcquisition, AnUnopenableFileEndsTheStartQuietlyAfterItsOwnMessage)
{
    CHostRig rig(FrontOptions());
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.FilePath = rig.Folder + "/no-such-folder/x.csv";
    // A file that cannot be opened fails the start with RecorderFailed, and its own message is the
    // only one.
    EXPECT_EQ(rig.Controller->Start(rig.Request), StartResult::RecorderFailed);
    ASSERT_TRUE(rig.RunUntilIdle()); // the worker may still be settling: Stop is retried
    EXPECT_EQ(rig.Prompt.Texts,
        std::vector<std::string> { "Failed to open file.\n" + rig.Request.FilePath + ": no such file or folder" });
    EXPECT_FALSE(rig.Link.IsOpen);
}

TEST(FrontAcquisition, CaptureHoldsTheWorkerUntilItsTimerAndRecordsTheValueShown)
{
    CHostRig rig(FrontOptions());
    // Without the judgement, a saved row is the number and the displayed value only.
    rig.Config.SaveJudge = 0;
    rig.Request.Method = CaptureMethod::Key;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    ASSERT_TRUE(rig.Host.Pump([&] { return rig.Sink.Value.rfind("1.2", 0) == 0; }, 10000));
    const std::string shown = rig.Sink.Value;
    rig.Controller->Capture();
    // Capture holds the worker until its timer releases it.
    EXPECT_TRUE(rig.Controller->CaptureHeld());
    ASSERT_TRUE(rig.Host.Pump([&] { return !rig.Controller->CaptureHeld(); }, 10000));
    EXPECT_EQ(rig.Controller->CaptureCount(), 1);
    // Released, the worker refreshes the display again.
    const size_t fetches = rig.CountReceived(":FETCh?");
    ASSERT_TRUE(rig.Host.Pump([&] { return rig.CountReceived(":FETCh?") > fetches; }, 10000));
    (void)rig.Controller->Stop(); // retried through the end message
    ASSERT_TRUE(rig.RunUntilIdle());
    const std::vector<std::string> lines = rig.FileLines();
    ASSERT_EQ(lines.size(), 2U);
    // The row recorded is the text that was on display when Capture was called.
    EXPECT_EQ(lines[1], "1," + shown);
}
