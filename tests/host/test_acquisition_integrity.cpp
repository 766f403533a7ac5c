// Acquisitions that meet faults: recording failures, scans cut short, bad or missing replies, and
// the recorded text itself. Each case runs a whole acquisition against the simulator.
#include <gtest/gtest.h>

#include <regex>

#include "host/host_rig.h"

namespace {

// The plain model with every other simulator option at its default; each case below changes single
// options on a copy.
SimOptions FrontOptions()
{
    SimOptions options;
    options.Model = "VX6207";
    return options;
}

} // namespace

// The captured row cannot be saved, so the run must end while the reply to a request already sent
// is still due; it has to end anyway, with one message and the display idle.
TEST(AcquisitionIntegrity, StopAfterARecordingFailureEndsWhileAResultIsOnItsWay)
{
    SimOptions options = FrontOptions();
    // 30 ms per reply keeps a request in flight long enough for the end of the run to meet it.
    options.LatencyMs = 30;
    CHostRig rig(options);
    rig.Request.Method = CaptureMethod::Key;
    // Opening /dev/full succeeds but every write fails for lack of space, so the first row to be
    // saved fails.
    rig.Request.FilePath = "/dev/full";
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    // Capture just after the next request went out: its reply arrives while the stop is under way.
    ASSERT_TRUE(rig.Host.Pump([&] { return rig.CountReceived(":FETCh? LIMit") >= 2; }, 10000, 1));
    rig.Controller->Capture();
    ASSERT_TRUE(rig.RunUntilIdle(15000));
    // One text only: the failure is not reported a second time as the run ends.
    EXPECT_EQ(rig.Prompt.Texts, std::vector<std::string> { "Failed to save data.\n/dev/full: the disk is full" });
    EXPECT_TRUE(rig.Controller->EndedWithError());
    EXPECT_TRUE(rig.Sink.Idle);
}

// The headless loop against a handler that posts each message straight back, so the queue never
// empties; Pump must still give up at its deadline and still see its done check between messages.
TEST(AcquisitionIntegrity, AMessageThatRepostsItselfDoesNotHoldOffTheDeadlineOrTheDoneCheck)
{
    CHeadlessHost host;
    int served = 0;
    host.SetHandlers(
        [&](const NotifyMessage& message) {
            ++served;
            host.Post(message);
        },
        [](int) {});
    host.Post(NotifyMessage {});
    // Nothing is ever done, so this must return false once the 50 ms are up, though a message is
    // always waiting.
    EXPECT_FALSE(host.Pump([] { return false; }, 50));
    EXPECT_TRUE(host.Pump([&] { return served >= 100; }, 10000));
}

// Channels 1 to 3 are scanned with fail-stop on. At 1.0 ohm, inside 0.5 to 1.5, every channel
// passes until channel 1 is raised to 2.0 and the next scan ends there.
TEST(AcquisitionIntegrity, AScanCutShortRecordsTheUnreachedChannelsAsNotMeasured)
{
    SimOptions options = MuxOptions({ 1, 2, 3 }, "AUTO");
    options.MuxFailStop = true;
    options.DefaultResistance = 1.0;
    for (int channel = 1; channel <= 3; ++channel)
        options.ChannelLimits[channel] = { 0.5, 1.5 };
    CHostRig rig(options);
    // Adds each channel's own judgement, so a row holds value, comparator result and judgement per
    // channel.
    rig.Config.SaveMuxJudge = 1;
    rig.Request.Method = CaptureMethod::Key;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    rig.Controller->Capture();
    ASSERT_TRUE(rig.RunUntilRows(1));
    rig.Sim.SetChannelResistance(1, 2.0); // the next scan fails at its first channel and stops
    rig.Controller->Capture();
    ASSERT_TRUE(rig.RunUntilRows(2));
    (void)rig.Controller->Stop(); // retried through the end message
    ASSERT_TRUE(rig.RunUntilIdle());
    const std::vector<std::string> rows = rig.DataRows();
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_TRUE(std::regex_match(rows[0], std::regex(R"(1,PASS(,[0-9.]+E[-+]0[01],IN,PASS){3})"))) << rows[0];
    // Channel 1 at 2.0 is above 1.5, giving HI and FAIL; channels 2 and 3 were never reached and
    // are filled with dashes rather than left out or judged.
    EXPECT_TRUE(std::regex_match(rows[1], std::regex(R"(2,FAIL,2\.0\d*E\+00,HI,FAIL(,-----------,---,---){2})")))
        << rows[1];
}

// A request whose replies are all garbled or all dropped is sent once more, then the run ends with
// an error naming the cause; the last case garbles the channel request of a MUX scan.
TEST(AcquisitionIntegrity, BadOrMissingRepliesAreAskedForOnceMoreThenEndTheAcquisition)
{
    struct Case {
        const char* Name;
        SimOptions Options;
        const char* Request; // sent twice, then nothing more
        const char* Cause; // the second line of the message
    };
    SimOptions garbled = FrontOptions();
    garbled.GarbleReplyTo = ":FETCh?";
    SimOptions lost = FrontOptions();
    lost.DropReplyTo = ":FETCh?";
    SimOptions garbledChannel = MuxOptions({ 1, 2 }, "AUTO");
    garbledChannel.GarbleReplyTo = ":FETCH?";
    const Case cases[] = {
        { "garbled", garbled, ":FETCh? LIMit", "The instrument's replies were not measurement results." },
        { "lost", lost, ":FETCh? LIMit", "No reply within 3000 ms." },
        { "garbled channel", garbledChannel, ":FETCH? LIMJdge,1",
            "The instrument's replies were not measurement results." },
    };
    for (const Case& c : cases) {
        CHostRig rig(c.Options);
        rig.Request.Method = CaptureMethod::Interval;
        rig.Request.Count = 5;
        ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started) << c.Name;
        // 30 s leaves room for the two 3000 ms waits of the lost case.
        ASSERT_TRUE(rig.RunUntilIdle(30000)) << c.Name;
        EXPECT_EQ(rig.Prompt.Texts,
            std::vector<std::string> { std::string("Failed to capture measurement results.\n") + c.Cause })
            << c.Name;
        // Exactly two sends: the request and its single retry.
        EXPECT_EQ(rig.CountReceived(c.Request), 2U) << c.Name;
        // No reading of the five succeeds, so not even the first row is recorded.
        EXPECT_TRUE(rig.Sink.Recorded.empty()) << c.Name;
        EXPECT_TRUE(rig.Controller->EndedWithError()) << c.Name;
    }
}

// Replies that fail only now and then cost one extra request each and leave no trace in the file
// or the prompts.
TEST(AcquisitionIntegrity, ABadOrMissingReplyFollowedByAGoodOneCostsOnlyTheRetry)
{
    SimOptions garbled = FrontOptions();
    garbled.GarbleReplyTo = ":FETCh?";
    garbled.FaultEvery = 2; // every reading's first reply is bad, its retry good
    SimOptions lost = FrontOptions();
    lost.DropReplyTo = ":FETCh?";
    lost.FaultEvery = 3;
    for (const SimOptions& options : { garbled, lost }) {
        CHostRig rig(options);
        rig.Request.Method = CaptureMethod::Interval;
        rig.Request.Count = 3;
        ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
        ASSERT_TRUE(rig.RunUntilIdle(30000));
        EXPECT_TRUE(rig.Prompt.Texts.empty());
        // 6 for the garbled run, where each of the 3 readings needs its retry (3 × 2); 5 for the
        // lost run, which needs fewer retries.
        EXPECT_EQ(rig.CountReceived(":FETCh? LIMit"), options.FaultEvery == 2 ? 6U : 5U);
        const std::vector<std::string> rows = rig.DataRows();
        ASSERT_EQ(rows.size(), 3U);
        for (const std::string& row : rows)
            EXPECT_TRUE(std::regex_match(row, std::regex(R"(\d,1\.2\d{4}E-03,(---|IN|Hi|Lo))"))) << row;
    }
}

// Decimal 1 writes a comma as the decimal mark. Going by the rows, Separator 0 is a comma, 1 a
// semicolon and 3 a space, and quotes appear only where the decimal comma meets a comma separator.
TEST(AcquisitionIntegrity, AValueWithADecimalCommaIsQuotedOnlyBetweenCommas)
{
    struct Case {
        int32_t Decimal;
        int32_t Separator;
        const char* Row;
    };
    const Case cases[] = {
        { 1, 0, R"(1,"1,2\d{4}E-03",(---|IN|Hi|Lo))" },
        { 1, 1, R"(1;1,2\d{4}E-03;(---|IN|Hi|Lo))" },
        { 0, 0, R"(1,1\.2\d{4}E-03,(---|IN|Hi|Lo))" },
        { 1, 3, R"(1 1,2\d{4}E-03 (---|IN|Hi|Lo))" },
    };
    for (const Case& c : cases) {
        CHostRig rig(FrontOptions());
        rig.Config.Decimal = c.Decimal;
        rig.Config.Separator = c.Separator;
        rig.Request.Method = CaptureMethod::Interval;
        rig.Request.Count = 1;
        ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
        ASSERT_TRUE(rig.RunUntilIdle());
        const std::vector<std::string> rows = rig.DataRows();
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_TRUE(std::regex_match(rows[0], std::regex(c.Row))) << rows[0];
    }
}

TEST(AcquisitionIntegrity, RowsStopAtTheLimitWhateverArrivesAfterIt)
{
    SimOptions options = FrontOptions();
    options.TriggerEveryMs = 5;
    CHostRig rig(options);
    // Set over a second link before Start, as if at the instrument; with the external source the
    // simulator triggers every 5 ms, so readings keep coming after the third row.
    ASSERT_TRUE(rig.SendToInstrument(":trig:sour ext"));
    rig.Request.Method = CaptureMethod::Trigger;
    rig.Request.RecordLimit = 3;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_EQ(rig.DataRows().size(), 3U);
    // The controller's count matches the file, and reaching the limit counts as a normal end, not
    // an error.
    EXPECT_EQ(rig.Controller->RowsRecorded(), 3);
    EXPECT_FALSE(rig.Controller->EndedWithError());
}
