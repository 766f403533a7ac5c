// What a reconnection finds: the instrument back with its MUX set up otherwise than at Start, and a
// link that comes back only to drop again. A run never records what it does not measure, and never
// waits for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "host/host_rig.h"

namespace {

constexpr const char* kMuxChanged = "Failed to capture measurement results.\nThe link came back, but the instrument no "
                                    "longer measures what this run measures (front terminals, scan mode or enabled "
                                    "channels changed).";

struct SMuxReturnCase {
    const char* Name;
    const char* ScanMode; // at Start
    int ChannelNo; // a manual channel run (scan mode OFF): the channel the operator chose
    // How the instrument comes back.
    std::vector<int> ChannelsBack;
    const char* ScanModeBack;
    int SelectBack;
    bool GoesOn; // the run goes on measuring what it measured before
};

void PrintTo(const SMuxReturnCase& c, std::ostream* out)
{
    *out << c.Name;
}

// Channel k measures k + 10 ohms, so that a reading of the wrong channel shows.
SimOptions MuxState(std::vector<int> channels, const std::string& mode, int select)
{
    SimOptions options = MuxOptions(std::move(channels), mode, select);
    for (int channel = 1; channel <= 42; ++channel)
        options.ChannelResistance[channel] = channel + 10.0;
    return options;
}

class MuxReturn : public testing::TestWithParam<SMuxReturnCase> { };

// The reading fields of a row: every third field from the third in a scan, the second otherwise.
std::vector<double> Readings(const std::string& row, bool scan)
{
    const std::vector<std::string> fields = SplitFields(row);
    std::vector<double> values;
    for (size_t at = scan ? 2 : 1; at < fields.size(); at += scan ? 3 : fields.size())
        values.push_back(fields[at].find_first_of("0123456789") == std::string::npos ? -1.0 : std::stod(fields[at]));
    return values;
}

} // namespace

TEST_P(MuxReturn, TheRunGoesOnOnlyWhileTheInstrumentMeasuresWhatItMeasured)
{
    const SMuxReturnCase& c = GetParam();
    const bool scan = std::string(c.ScanMode) != "OFF";
    CHostRig rig(MuxState({ 1, 2, 3, 4, 5, 6 }, c.ScanMode, 1));
    ASSERT_TRUE(rig.Started);
    rig.Config.ReconnectSeconds = 60;
    rig.Config.SaveMuxJudge = 1; // value, comparator and channel judgement per channel
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.Count = 4;
    rig.Request.ChannelNo = c.ChannelNo;
    const uint16_t port = rig.Sim.TcpPort();
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started) << c.Name;
    ASSERT_TRUE(rig.RunUntilRows(2)) << c.Name;
    rig.Sim.Stop();
    ASSERT_TRUE(rig.Host.Pump([&] { return !rig.Sink.Reconnecting.empty() || !rig.Controller->WorkerExists(); }));
    CSimulator back(MuxState(c.ChannelsBack, c.ScanModeBack, c.SelectBack));
    ASSERT_TRUE(back.StartTcp(port)) << c.Name;
    ASSERT_TRUE(rig.RunUntilIdle(30000)) << c.Name;

    size_t readings = 0;
    for (const std::string& row : rig.DataRows()) {
        if (row.find("LINK LOST") != std::string::npos)
            continue;
        ++readings;
        const std::vector<double> values = Readings(row, scan);
        if (scan) {
            ASSERT_EQ(values.size(), 6U) << c.Name << ": " << row;
            for (size_t i = 0; i < values.size(); ++i)
                EXPECT_NEAR(values[i], static_cast<double>(i) + 11.0, 0.01) << c.Name << ": " << row;
        } else {
            ASSERT_FALSE(values.empty()) << c.Name << ": " << row;
            EXPECT_NEAR(values[0], c.ChannelNo + 10.0, 0.01) << c.Name << ": " << row;
        }
    }
    EXPECT_EQ(rig.Sink.Gaps.size(), 1U) << c.Name;
    if (c.GoesOn) {
        EXPECT_EQ(readings, 4U) << c.Name;
        EXPECT_TRUE(rig.Prompt.Texts.empty()) << c.Name << ": " << rig.Prompt.Texts.front();
    } else {
        EXPECT_EQ(readings, rig.Sink.Recorded.size()) << c.Name;
        EXPECT_EQ(rig.Prompt.Texts, std::vector<std::string> { kMuxChanged }) << c.Name;
        EXPECT_TRUE(rig.Controller->EndedWithError()) << c.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(States, MuxReturn,
    testing::Values(SMuxReturnCase { "ScanBackAsItWas", "AUTO", 1, { 1, 2, 3, 4, 5, 6 }, "AUTO", 1, true },
        SMuxReturnCase { "ScanBackOnTheFrontTerminals", "AUTO", 1, { 1, 2, 3, 4, 5, 6 }, "AUTO", 0, false },
        SMuxReturnCase { "ScanBackWithScanOff", "AUTO", 1, { 1, 2, 3, 4, 5, 6 }, "OFF", 1, false },
        SMuxReturnCase { "ScanBackInStepMode", "AUTO", 1, { 1, 2, 3, 4, 5, 6 }, "STEP", 1, false },
        SMuxReturnCase { "ScanBackWithFewerChannels", "AUTO", 1, { 1, 2, 3, 4 }, "AUTO", 1, false },
        SMuxReturnCase { "ChannelBackOnAnotherChannel", "OFF", 4, { 1, 2, 3, 4, 5, 6 }, "OFF", 1, true },
        SMuxReturnCase { "ChannelBackOnTheFrontTerminals", "OFF", 4, { 1, 2, 3, 4, 5, 6 }, "OFF", 0, true },
        SMuxReturnCase { "ChannelBackDisabled", "OFF", 4, { 1, 2, 3, 5, 6 }, "OFF", 1, false },
        SMuxReturnCase { "ChannelBackScanning", "OFF", 4, { 1, 2, 3, 4, 5, 6 }, "AUTO", 1, false }),
    [](const testing::TestParamInfo<SMuxReturnCase>& info) { return std::string(info.param.Name); });

TEST(ReconnectBudget, ALinkThatComesBackAndDropsAtOnceEndsTheRunWhenTheTimeIsUp)
{
#ifdef _WIN32
    // Under Wine a connection to the stopped simulator's port is refused only after retries that
    // take most of the three seconds this case gives the reconnection.
    GTEST_SKIP() << "reconnection attempts take longer than the budget here";
#endif
    SimOptions options;
    options.ChannelResistance[0] = 7.0;
    CHostRig rig(options);
    ASSERT_TRUE(rig.Started);
    rig.Config.ReconnectSeconds = 3;
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.Count = 50;
    const uint16_t port = rig.Sim.TcpPort();
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started);
    ASSERT_TRUE(rig.RunUntilRows(2));
    rig.Sim.Stop();
    ASSERT_TRUE(rig.Host.Pump([&] { return !rig.Sink.Reconnecting.empty() || !rig.Controller->WorkerExists(); }));
    // Every connection is closed once the run has prepared the instrument again, before a reading.
    SimOptions flapping = options;
    flapping.CloseAfterLines = 8;
    CSimulator back(flapping);
    ASSERT_TRUE(back.StartTcp(port));
    ASSERT_TRUE(rig.RunUntilIdle(60000));
    EXPECT_GE(back.ReceivedLines().size(), 16U); // it did come back, more than once
    EXPECT_EQ(rig.Sink.Recorded.size(), 2U);
    EXPECT_TRUE(rig.Controller->EndedWithError());
    ASSERT_EQ(rig.Prompt.Texts.size(), 1U);
    EXPECT_EQ(rig.Prompt.Texts[0].rfind(kFailedToCapture, 0), 0U) << rig.Prompt.Texts[0];
    // One outage, however often the link came back meanwhile: one gap row.
    EXPECT_EQ(rig.Sink.Gaps.size(), 1U);
    EXPECT_EQ(rig.DataRows().size(), 3U);
}
