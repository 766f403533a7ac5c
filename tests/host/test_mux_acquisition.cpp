/*
 * Drives the measurement controller against the instrument simulator through CHostRig to check MUX
 * runs: automatic and step scans, a fail-stop scan, a manually chosen channel, refused starts, a
 * link the instrument closes, and external-trigger and interval scans. Each test sets simulator
 * options and the request, then calls Start. It then drives captures or waits on the host's
 * message pump, and ends the run or lets it end by itself. It checks the commands the simulator
 * received, what the sink and prompt were given, and the lines of the saved CSV file. Stop's own
 * result is ignored because each test waits for idle afterward.
 */
#include <gtest/gtest.h>

#include <regex>

#include "host/host_rig.h"

TEST(MuxAcquisition, AutoScanOnCaptureRecordsOneRowPerScan)
{
    // With SaveMuxJudge set, each channel gets three columns, so three channels make nine columns
    // beside Number and TotalJudge.
    CHostRig rig(MuxOptions({ 1, 2, 3 }, "AUTO"));
    rig.Config.SaveMuxJudge = 1;
    rig.Request.Method = CaptureMethod::Key;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    EXPECT_TRUE(rig.Data.MuxOn);
    EXPECT_TRUE(rig.Data.MuxScan);
    // Each Capture is one whole scan: the loop waits until the file holds as many rows as captures
    // so far.
    for (size_t scans = 1; scans <= 2; ++scans) {
        rig.Controller->Capture();
        ASSERT_TRUE(rig.RunUntilRows(scans));
    }
    (void)rig.Controller->Stop(); // retried through the end message
    ASSERT_TRUE(rig.RunUntilIdle());
    const std::vector<std::string> lines = rig.FileLines();
    // The header and one row per scan.
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0],
        "Number,TotalJudge,CH1_MeasValue,CH1_CompJudge,CH1_MuxJudge,CH2_MeasValue,CH2_CompJudge,"
        "CH2_MuxJudge,CH3_MeasValue,CH3_CompJudge,CH3_MuxJudge,");
    // The data row has 10 commas against the header's 11, the header ending in a comma; the row
    // starts with its number, 2.
    EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), ','), 10);
    EXPECT_EQ(lines[2].substr(0, 2), "2,");
    // One :READ? per scan, while the trigger source is set to IMM only once for the run.
    EXPECT_EQ(rig.CountReceived(":READ?"), 2U);
    EXPECT_EQ(rig.CountReceived("TRIGGER:SOURCE IMM"), 1U);
    // StepRows gets one entry per channel per scan: 2 scans times 3 channels is 6.
    EXPECT_EQ(rig.Sink.StepRows.size(), 6U);
}

TEST(MuxAcquisition, StepScanMeasuresOneChannelPerCaptureAndClearsBeforeTheFirst)
{
    // Step scan: each Capture measures the next channel, so three captures complete one scan of
    // channels 2, 5 and 9.
    CHostRig rig(MuxOptions({ 2, 5, 9 }, "STEP", 2));
    rig.Request.Method = CaptureMethod::Key;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    EXPECT_EQ(rig.Sink.CurrentChannel, "------"); // cleared after Start; the name came first
    for (int step = 1; step <= 3; ++step) {
        const size_t fetches = static_cast<size_t>(step);
        rig.Controller->Capture();
        // The pump condition counts the :FETCH? LIMJdge commands and waits until both they and the
        // step rows equal the steps taken, within the 10000 limit.
        ASSERT_TRUE(rig.Host.Pump(
            [&] {
                size_t count = 0;
                for (const std::string& line : rig.Sim.ReceivedLines())
                    count += line.rfind(":FETCH? LIMJdge,", 0) == 0 ? 1 : 0;
                return count == fetches && rig.Sink.StepRows.size() == fetches;
            },
            10000));
    }
    ASSERT_TRUE(rig.RunUntilRows(1)); // the scan completed with the third channel
    EXPECT_EQ(rig.CountReceived(":FETCH? LIMJdge,2"), 1U);
    EXPECT_EQ(rig.CountReceived(":FETCH? LIMJdge,5"), 1U);
    EXPECT_EQ(rig.CountReceived(":FETCH? LIMJdge,9"), 1U);
    // The last value passed to Scrolled is 8 for the last channel, 9.
    EXPECT_EQ(rig.Sink.Scrolled.back(), 8);
    (void)rig.Controller->Stop(); // retried through the end message
    ASSERT_TRUE(rig.RunUntilIdle());
    const std::vector<std::string> lines = rig.FileLines();
    // SaveMuxJudge is not set here, so each channel has only value and comparator columns.
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0],
        "Number,TotalJudge,CH2_MeasValue,CH2_CompJudge,CH5_MeasValue,CH5_CompJudge,CH9_MeasValue,"
        "CH9_CompJudge,");
}

TEST(MuxAcquisition, FailStopReadsOnlyUpToTheFailingChannel)
{
    // Channel 3 reads 2.0 against a 0.5 to 1.5 window while the others read 1.0, so with
    // MuxFailStop the scan stops at its third step.
    SimOptions options = MuxOptions({ 1, 2, 3, 4, 5 }, "AUTO");
    options.MuxFailStop = true;
    options.DefaultResistance = 1.0;
    options.ChannelResistance[3] = 2.0;
    for (int channel = 1; channel <= 5; ++channel)
        options.ChannelLimits[channel] = { 0.5, 1.5 };
    CHostRig rig(options);
    rig.Config.SaveMuxJudge = 1;
    rig.Request.Method = CaptureMethod::Interval;
    // One interval scan, after which the run ends by itself, so RunUntilIdle needs no Stop.
    rig.Request.Count = 1;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_EQ(rig.CountReceived(":FETCH? LIMJdge,3"), 1U);
    EXPECT_EQ(rig.CountReceived(":FETCH? LIMJdge,4"), 0U);
    EXPECT_EQ(rig.Sink.Scrolled.back(), 2); // three steps read
    EXPECT_EQ(rig.Sink.Total, "FAIL");
    const std::vector<std::string> lines = rig.FileLines();
    ASSERT_EQ(lines.size(), 2U);
    // Steps 4 and 5 keep the texts they had: nothing was read for them in this scan.
    EXPECT_NE(lines[1].find(",FAIL,"), std::string::npos) << lines[1];
    // Channels 4 and 5 show the dash texts in their value, comparator and channel-judgement
    // columns.
    EXPECT_NE(lines[1].find("-----------,---,---,-----------,---,---"), std::string::npos) << lines[1];
}

TEST(MuxAcquisition, ManualChannelMeasuresTheOperatorsChannel)
{
    // Scan mode OFF with channel 4 chosen in the request: the MUX is on but does not scan.
    CHostRig rig(MuxOptions({ 1, 4 }, "OFF", 1));
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.Count = 2;
    rig.Request.ChannelNo = 4;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    EXPECT_TRUE(rig.Data.MuxOn);
    EXPECT_FALSE(rig.Data.MuxScan);
    ASSERT_TRUE(rig.RunUntilIdle());
    // The channel is selected once for the whole run, not once per reading.
    EXPECT_EQ(rig.CountReceived("CH 4"), 1U);
    const std::vector<std::string> lines = rig.FileLines();
    // The header plus one row per reading of Count 2; without a scan there is no TotalJudge
    // column.
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0], "Number,CH4_MeasValue,CH4_CompJudge,");
}

TEST(MuxAcquisition, PreparationFailuresTellTheOperatorWhy)
{
    // Each case pairs a setup that Start must refuse with the message the operator is shown before
    // the general failure text.
    struct Case {
        SimOptions Options;
        CaptureMethod Method;
        int32_t Channel;
        const char* Message;
    };
    SimOptions cable = MuxOptions({ 1 }, "AUTO");
    cable.FrontCable = true;
    // The cases: a cable on the front terminals, a channel list holding only 0, channel 7 outside
    // the enabled 1 and 2, and interval capture while scanning in STEP mode.
    const Case cases[] = {
        { cable, CaptureMethod::Key, 1, "Disconnect cable from front terminal and start measurement." },
        { MuxOptions({ 0 }, "AUTO"), CaptureMethod::Key, 1, "There is no effective CH." },
        { MuxOptions({ 1, 2 }, "OFF"), CaptureMethod::Key, 7, "The set channel is not available." },
        { MuxOptions({ 1, 2 }, "STEP"), CaptureMethod::Interval, 1,
            "Interval measurement is not supported when Scan-TRG is STEP." },
    };
    for (const Case& c : cases) {
        CHostRig rig(c.Options);
        rig.Request.Method = c.Method;
        rig.Request.ChannelNo = c.Channel;
        EXPECT_EQ(rig.Controller->Start(rig.Request), StartResult::Failed) << c.Message;
        ASSERT_TRUE(rig.RunUntilIdle()); // a worker still settling ends through the retried Stop
        EXPECT_EQ(rig.Prompt.Texts, (std::vector<std::string> { c.Message, "Failed to start measurement." }));
        // A refused Start leaves the link closed.
        EXPECT_FALSE(rig.Link.IsOpen);
    }
}

TEST(MuxAcquisition, AnInstrumentThatGoesAwayStopsTheScanAndKeepsTheRows)
{
    SimOptions options = MuxOptions({ 1, 2 }, "AUTO");
    // Start takes 1 + 1 + 3 + 1 + 42 + 1 + 1 lines; each scan about 7 more.
    options.CloseAfterLines = 70;
    // Start's 50 lines leave 20 before the simulator closes, so two or three scans finish before
    // the link is lost, with Count 100 far from reached.
    CHostRig rig(options);
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.Count = 100;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_EQ(rig.Prompt.Texts,
        std::vector<std::string> { "Failed to capture measurement results.\n"
                                   "The connection was closed by the instrument." });
    const std::vector<std::string> lines = rig.FileLines();
    // At least the header and one row survive the loss.
    ASSERT_GE(lines.size(), 2U);
    // The file holds exactly the header and the rows the sink was told were recorded.
    EXPECT_EQ(lines.size(), rig.Sink.Recorded.size() + 1);
}

TEST(MuxAcquisition, ExternalTriggerScanRecordsOneRowPerTrigger)
{
    CHostRig rig(MuxOptions({ 1, 2 }, "AUTO"));
    rig.Request.Method = CaptureMethod::Trigger;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    for (size_t fired = 1; fired <= 2; ++fired) {
        // Each trigger is fired only after the controller has sent its :READ? for that scan, so
        // the simulator has a pending read to answer.
        ASSERT_TRUE(rig.Host.Pump([&] { return rig.CountReceived(":READ?") == fired; }, 10000));
        rig.Sim.FireTrigger();
        ASSERT_TRUE(rig.RunUntilRows(fired));
    }
    (void)rig.Controller->Stop(); // retried through the end message
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_EQ(rig.CountReceived("TRIGGER:SOURCE EXT"), 1U);
    // Recorded receives the zero-based index of each row.
    EXPECT_EQ(rig.Sink.Recorded, (std::vector<int> { 0, 1 }));
    EXPECT_EQ(rig.FileLines().size(), 3U);
}

TEST(MuxAcquisition, IntervalScansRestartTheTimerPerScanAndReadTheTemperature)
{
    CHostRig rig(MuxOptions({ 1, 2 }, "AUTO"));
    rig.Config.SaveTemp = 1;
    rig.Request.Method = CaptureMethod::Interval;
    // Three scans 0.1 apart; each scan sends one :READ? and, with SaveTemp set, one :FETC:TEMP?.
    rig.Request.IntervalSec = 0.1;
    rig.Request.Count = 3;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_EQ(rig.CountReceived(":READ?"), 3U);
    EXPECT_EQ(rig.CountReceived(":FETC:TEMP?"), 3U);
    const std::vector<std::string> lines = rig.FileLines();
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0], "Number,TotalJudge,CH1_MeasValue,CH1_CompJudge,CH2_MeasValue,CH2_CompJudge,Temperature,");
    for (size_t row = 1; row < lines.size(); ++row)
        EXPECT_TRUE(
            std::regex_match(lines[row], std::regex(std::to_string(row) + R"(,[-\w]+(,[0-9.]+E-03,---){2},[0-9.]+)")))
            << lines[row];
}
