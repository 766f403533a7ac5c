// A run that loses its link: the simulator goes away in the middle of a capture and comes back
// (or not, or as another instrument) on the same port.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "base/numeric_locale.h"
#include "host/host_rig.h"

namespace {

enum class Return { Same, Never, OtherSerial, Stop };

struct ReconnectCase {
    const char* Name;
    double IntervalSec;
    bool Scan;
    Return Comes;
};

void PrintTo(const ReconnectCase& c, std::ostream* out)
{
    *out << c.Name;
}

// One CTest test per case: each waits on the link's own reconnection times, so they wait side by side.
class Reconnect : public testing::TestWithParam<ReconnectCase> { };

// Each channel its own resistance (k ohms on channel k), so that a value in the wrong column shows.
SimOptions OptionsOf(const ReconnectCase& c)
{
    SimOptions options = c.Scan ? MuxOptions({ 1, 2, 3, 4, 5, 6 }, "AUTO") : SimOptions {};
    for (int channel = 0; channel <= 6; ++channel)
        options.ChannelResistance[channel] = channel + 10.0;
    return options;
}

// A reading row holds each channel's own value: channel k (0: the front terminals) k + 10 ohms.
void ExpectOwnValues(const std::vector<std::string>& fields, bool scan, const std::string& name)
{
    const size_t channels = scan ? 6 : 1;
    for (size_t i = 0; i < channels; ++i) {
        const size_t at = scan ? 2 + 3 * i : 1;
        ASSERT_LT(at, fields.size()) << name;
        const double expected = static_cast<double>(scan ? i + 1 : 0) + 10.0;
        double value = 0.0;
        ASSERT_TRUE(ParseDoubleC(fields[at], value)) << name << ": " << fields[at];
        EXPECT_NEAR(value, expected, 0.01) << name << " position " << i;
    }
}

} // namespace

TEST_P(Reconnect, ALostLinkLeavesOneGapRowOrEndsKeepingTheRows)
{
    const ReconnectCase& c = GetParam();
    constexpr int kCount = 5;
    CHostRig rig(OptionsOf(c));
    ASSERT_TRUE(rig.Started) << c.Name;
    rig.Config.ReconnectSeconds = c.Comes == Return::Never ? 1 : 60;
    rig.Config.SaveMuxJudge = 1; // value, comparator and channel judgement per channel
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.IntervalSec = c.IntervalSec;
    rig.Request.Count = kCount;
    const uint16_t port = rig.Sim.TcpPort();
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started) << c.Name;
    ASSERT_TRUE(rig.RunUntilRows(2)) << c.Name;
    rig.Sim.Stop();
    ASSERT_TRUE(rig.Host.Pump([&] { return !rig.Sink.Reconnecting.empty() || !rig.Controller->WorkerExists(); }))
        << c.Name;
    ASSERT_TRUE(rig.Controller->WorkerExists()) << c.Name;
    EXPECT_EQ(rig.Sink.Reconnecting.front().rfind("Reconnecting\u2026 (attempt 1, since ", 0), 0U) << c.Name;
    SimOptions again = OptionsOf(c);
    if (c.Comes == Return::OtherSerial)
        again.Serial = "654321";
    CSimulator back(again);
    if (c.Comes == Return::Same || c.Comes == Return::OtherSerial) {
        ASSERT_TRUE(back.StartTcp(port)) << c.Name;
    }
    if (c.Comes == Return::Stop)
        (void)rig.Controller->Stop(); // a false result is retried through the message loop
    ASSERT_TRUE(rig.RunUntilIdle(30000)) << c.Name;

    const std::vector<std::string> rows = rig.DataRows();
    std::vector<std::string> numbers;
    size_t gaps = 0;
    for (const std::string& row : rows) {
        const std::vector<std::string> fields = SplitFields(row);
        ASSERT_GE(fields.size(), 2U) << c.Name << ": " << row;
        // The value field: after the total judgement when the MUX scans.
        const size_t value = c.Scan ? 2 : 1;
        if (row.find("LINK LOST") != std::string::npos) {
            ++gaps;
            EXPECT_EQ(fields[value], "LINK LOST") << c.Name << ": " << row;
            const auto commas = [](const std::string& text) { return std::count(text.begin(), text.end(), ','); };
            EXPECT_EQ(commas(row), commas(rows.front())) << c.Name << ": " << row; // the columns of a row
            EXPECT_EQ(commas(row), static_cast<long>(row.size() - std::string("LINK LOST").size()))
                << c.Name << ": every other field empty";
            continue;
        }
        numbers.push_back(fields[0]);
        ExpectOwnValues(fields, c.Scan, c.Name);
    }
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], std::to_string(i + 1)) << c.Name; // continuous, the gap not counted
    const bool resumed = c.Comes == Return::Same;
    EXPECT_EQ(gaps, 1U) << c.Name; // the outage is recorded whether the run went on after it or not
    EXPECT_EQ(rig.Sink.Gaps.size(), gaps) << c.Name;
    EXPECT_EQ(numbers.size(), resumed ? size_t(kCount) : rig.Sink.Recorded.size()) << c.Name;
    EXPECT_GE(numbers.size(), 2U) << c.Name; // the rows before the loss are kept
    // The value box counts the rows recorded, as the status bar does: a gap row is no reading.
    ASSERT_FALSE(rig.Sink.Titles.empty()) << c.Name;
    EXPECT_EQ(rig.Sink.Titles.back(), "Measurement Value No." + std::to_string(numbers.size())) << c.Name;
    EXPECT_EQ(rig.Controller->EndedWithError(), c.Comes == Return::Never || c.Comes == Return::OtherSerial) << c.Name;
    const std::string told = rig.Prompt.Texts.empty() ? std::string() : rig.Prompt.Texts.back();
    switch (c.Comes) {
    case Return::Same:
    case Return::Stop:
        EXPECT_TRUE(rig.Prompt.Texts.empty()) << c.Name << ": " << told;
        break;
    case Return::Never:
        EXPECT_EQ(told.rfind(kFailedToCapture, 0), 0U) << c.Name << ": " << told;
        break;
    case Return::OtherSerial:
        EXPECT_EQ(told, kAnotherInstrument) << c.Name;
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Returns, Reconnect,
    testing::Values(ReconnectCase { "FrontInterval0", 0.0, false, Return::Same },
        ReconnectCase { "FrontInterval500ms", 0.5, false, Return::Same },
        ReconnectCase { "SixChannelScanInterval0", 0.0, true, Return::Same },
        ReconnectCase { "TimeRunsOut", 0.0, false, Return::Never },
        ReconnectCase { "AnotherSerialNumber", 0.0, true, Return::OtherSerial },
        ReconnectCase { "StopWhileReconnecting", 0.0, false, Return::Stop }),
    [](const testing::TestParamInfo<ReconnectCase>& info) { return std::string(info.param.Name); });
