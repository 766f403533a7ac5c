// Replies that come late, against the simulator: a late reply is never recorded as the answer to a
// later request or channel, whichever request it belongs to and however late it is.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "base/numeric_locale.h"
#include "host/host_rig.h"

namespace {

constexpr int kChannels = 6;

// Channel k measures k ohms within limits k +- 0.1.
SimOptions BandedScan()
{
    std::vector<int> channels;
    SimOptions options = MuxOptions({ 1, 2, 3, 4, 5, 6 }, "AUTO");
    for (int channel = 1; channel <= kChannels; ++channel) {
        options.ChannelResistance[channel] = channel;
        options.ChannelLimits[channel] = { channel - 0.1, channel + 0.1 };
    }
    return options;
}

// Every channel's value lies in its own band with its own judgements, or it is not measured.
void ExpectEveryValueInItsOwnBand(const std::vector<std::string>& rows, const std::string& name)
{
    for (const std::string& row : rows) {
        const std::vector<std::string> fields = SplitFields(row);
        ASSERT_EQ(fields.size(), 2U + 3U * kChannels) << name << ": " << row;
        for (int channel = 1; channel <= kChannels; ++channel) {
            const auto at = static_cast<size_t>(2 + 3 * (channel - 1));
            if (fields[at] == "-----------")
                continue;
            double value = 0.0;
            ASSERT_TRUE(ParseDoubleC(fields[at], value)) << name << ": " << row;
            EXPECT_LT(std::fabs(value - channel), 0.1) << name << " CH" << channel << ": " << row;
            EXPECT_EQ(fields[at + 1], "IN") << name << " CH" << channel << ": " << row;
            EXPECT_EQ(fields[at + 2], "PASS") << name << " CH" << channel << ": " << row;
        }
    }
}

// A VX6207 whose reply to the nth line naming `request` comes `delayMs` late.
SimOptions LateFront(const char* request, int delayMs, int nth = 1)
{
    SimOptions options;
    options.Model = "VX6207";
    options.DelayReplyTo = request;
    options.DelayNth = nth;
    options.DelayReplyMs = delayMs;
    return options;
}

// One CTest test per delay: each runs into the link's own time-outs, so they wait side by side.
struct SLateScanCase {
    const char* Name;
    int LatencyMs; // every reply
    const char* Delayed; // one reply, 150 ms past the 100 ms a step waits
    size_t Resyncs; // identity queries after the connection check's own
};

void PrintTo(const SLateScanCase& c, std::ostream* out)
{
    *out << c.Name;
}

class LateScan : public testing::TestWithParam<SLateScanCase> { };

} // namespace

TEST_P(LateScan, UnderAnyReplyDelayRecordsEachChannelsOwnReading)
{
    const SLateScanCase& c = GetParam();
    SimOptions options = BandedScan();
    options.LatencyMs = c.LatencyMs;
    options.DelayReplyTo = c.Delayed;
    options.DelayReplyMs = 150;
    CHostRig rig(options);
    rig.Config.SaveMuxJudge = 1;
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.Count = 2;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    ASSERT_TRUE(rig.RunUntilIdle(60000));
    EXPECT_TRUE(rig.Prompt.Texts.empty());
    const std::vector<std::string> rows = rig.DataRows();
    EXPECT_EQ(rows.size(), 2U);
    ExpectEveryValueInItsOwnBand(rows, c.Name);
    // A run without a time-out keeps its wire sequence: no resynchronisation.
    EXPECT_EQ(rig.CountReceived("*idn?"), 1 + c.Resyncs);
}

INSTANTIATE_TEST_SUITE_P(Delays, LateScan,
    testing::Values(SLateScanCase { "NoDelay", 0, "", 0 }, SLateScanCase { "EveryReply150ms", 150, "", 1 },
        SLateScanCase { "Channel2Late", 0, ":FETCH? LIMJdge,2", 1 },
        SLateScanCase { "ScanStateLate", 0, "SCAN:STATe?", 1 },
        SLateScanCase { "TotalLate", 0, ":CALCulate:LIMit:JUDGe:TOTal?", 1 }),
    [](const testing::TestParamInfo<SLateScanCase>& info) { return std::string(info.param.Name); });

TEST(LateReplies, AFrontReadingLatePastItsBoundIsAskedForAgainOnceTheLineIsQuiet)
{
    CHostRig rig(LateFront(":FETCh?", 3300, 2));
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.Count = 3;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    ASSERT_TRUE(rig.RunUntilIdle(60000));
    EXPECT_TRUE(rig.Prompt.Texts.empty());
    EXPECT_EQ(rig.DataRows().size(), 3U);
    EXPECT_EQ(rig.CountReceived(":FETCh? LIMit"), 4U); // the late one and its repeat
    EXPECT_EQ(rig.CountReceived("*idn?"), 2U);
}

TEST(LateReplies, ALateReadingIsNeverTakenForTheTriggerInput)
{
    // No trigger ever comes: whatever arrives late, nothing may be recorded.
    CHostRig rig(LateFront(":FETCh?", 3300));
    rig.Request.Method = CaptureMethod::Trigger;
    rig.Request.Count = 5;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    // Until well after the late reply: the resynchronisation and a few more polls of the input.
    ASSERT_TRUE(rig.Host.Pump(
        [&] { return rig.CountReceived("*idn?") >= 2 && rig.CountReceived(":FETCh? LIMit") >= 6; }, 30000));
    (void)rig.Controller->Stop(); // retried through the end message
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_TRUE(rig.Sink.Recorded.empty());
    EXPECT_EQ(rig.DataRows().size(), 0U);
}

TEST(LateReplies, AReadingCompletedAfterStopIsNeverRecorded)
{
    // The reading is in but its temperature comes late: Stop falls while the temperature is awaited,
    // so the result is complete only after Stop.
    CHostRig rig(LateFront(":FETC:TEMP?", 1000));
    rig.Config.SaveTemp = 1;
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.Count = 5;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    ASSERT_TRUE(rig.Host.Pump([&] { return rig.CountReceived(":FETC:TEMP?") >= 1; }, 20000));
    (void)rig.Controller->Stop(); // false while the result awaits its acknowledgement; the loop ends it
    ASSERT_TRUE(rig.RunUntilIdle());
    EXPECT_TRUE(rig.Sink.Recorded.empty());
    EXPECT_TRUE(rig.DataRows().empty());
}

TEST(LateReplies, ALostLinkSaysWhyTheAcquisitionEnded)
{
    SimOptions closing;
    closing.Model = "VX6207";
    closing.CloseAfterLines = 12;
    CHostRig rig(closing);
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.Count = 50;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    ASSERT_TRUE(rig.RunUntilIdle(60000));
    EXPECT_EQ(rig.Prompt.Texts,
        std::vector<std::string> { "Failed to capture measurement results.\n"
                                   "The connection was closed by the instrument." });
}

TEST(LateReplies, ALostScanReplyIsWaitedForAsLongAsTheChannelsScannedTakeAndSaysSo)
{
    // Six channels at the slowest speed: twice 6 x 500 ms and a second, not what 42 channels take.
    SimOptions options = BandedScan();
    options.DropReplyTo = ":READ?";
    CHostRig rig(options);
    rig.Data.Front.Cond.Speed = MeasSpeed::Slow2;
    for (MeasCondition& condition : rig.Data.Channels(rig.Data.MuxMeasMethod))
        condition.Speed = MeasSpeed::Slow2;
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.Count = 2;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    ASSERT_TRUE(rig.RunUntilIdle(60000));
    EXPECT_EQ(rig.Prompt.Texts,
        std::vector<std::string> { "Failed to capture measurement results.\nNo reply within 7000 ms." });
    ASSERT_FALSE(rig.Sink.Waiting.empty());
    EXPECT_EQ(rig.Sink.Waiting.front(), "Waiting for the reply to :READ? (up to 7 s)\u2026");
    EXPECT_EQ(rig.CountReceived(":READ?"), 2U);
}

TEST(LateReplies, AWrongFormScanReplyIsAskedForAgainOnlyOnceTheLineIsInStep)
{
    SimOptions options = BandedScan();
    options.GarbleReplyTo = ":FETCH? LIMJdge,3";
    options.FaultEvery = 1000; // the first only
    CHostRig rig(options);
    rig.Config.SaveMuxJudge = 1;
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.Count = 2;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    ASSERT_TRUE(rig.RunUntilIdle(60000));
    EXPECT_TRUE(rig.Prompt.Texts.empty());
    const std::vector<std::string> rows = rig.DataRows();
    EXPECT_EQ(rows.size(), 2U);
    ExpectEveryValueInItsOwnBand(rows, "garbled channel 3");
    EXPECT_EQ(rig.CountReceived("*idn?"), 2U); // the connection check's, and the resynchronisation's
    EXPECT_EQ(rig.CountReceived(":FETCH? LIMJdge,3"), 3U);
}
