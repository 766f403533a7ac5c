// Lines nobody asked for, against the simulator: a reply sent twice, or a line of its own after a
// reply, never becomes a recorded value, whenever it comes and whichever request it follows. The
// run notices it, goes on in step and still records its count, each value its own.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "base/numeric_locale.h"
#include "host/host_rig.h"
#include "test_io.h"

namespace {

constexpr int kChannels = 6;
constexpr int kCount = 3;
constexpr double kFrontOhms = 4.5;

enum class Kind { Scan, Front };

struct SStrayCase {
    const char* Name;
    Kind Measures;
    const char* Doubled; // the command whose reply is followed by the line nobody asked for
    int Nth; // which of the lines naming it
    int AfterMs;
    const char* Stray; // the line sent; empty: the reply itself again
    bool Noticed; // the line must be noticed (a line sent before its reply was read is harmless)
};

struct SStrayParam {
    SStrayCase Case;
    RigLine Line;
};

void PrintTo(const SStrayParam& p, std::ostream* out)
{
    *out << p.Case.Name;
}

// Channel k measures k ohms within limits k +- 0.1; the front terminals 4.5 ohms.
SimOptions OptionsOf(const SStrayCase& c)
{
    SimOptions options;
    if (c.Measures == Kind::Scan) {
        options = MuxOptions({ 1, 2, 3, 4, 5, 6 }, "AUTO");
        for (int channel = 1; channel <= kChannels; ++channel) {
            options.ChannelResistance[channel] = channel;
            options.ChannelLimits[channel] = { channel - 0.1, channel + 0.1 };
        }
    } else {
        options.Model = "VX6207";
        options.ChannelResistance[0] = kFrontOhms;
    }
    options.DoubleReplyTo = c.Doubled;
    options.DoubleNth = c.Nth;
    options.DoubleAfterMs = c.AfterMs;
    options.StrayText = c.Stray;
    return options;
}

// Every channel's value lies in its own band with its own judgements.
void ExpectScanRowsOwnValues(const std::vector<std::string>& rows, const std::string& name)
{
    for (const std::string& row : rows) {
        const std::vector<std::string> fields = SplitFields(row);
        ASSERT_EQ(fields.size(), 2U + 3U * kChannels) << name << ": " << row;
        EXPECT_EQ(fields[1], "PASS") << name << ": " << row;
        for (int channel = 1; channel <= kChannels; ++channel) {
            const auto at = static_cast<size_t>(2 + 3 * (channel - 1));
            double value = 0.0;
            ASSERT_TRUE(ParseDoubleC(fields[at], value)) << name << " CH" << channel << ": " << row;
            EXPECT_LT(std::fabs(value - channel), 0.1) << name << " CH" << channel << ": " << row;
            EXPECT_EQ(fields[at + 1], "IN") << name << " CH" << channel << ": " << row;
            EXPECT_EQ(fields[at + 2], "PASS") << name << " CH" << channel << ": " << row;
        }
    }
}

void ExpectFrontRowsOwnValues(const std::vector<std::string>& rows, const std::string& name)
{
    for (const std::string& row : rows) {
        const std::vector<std::string> fields = SplitFields(row);
        ASSERT_GE(fields.size(), 2U) << name << ": " << row;
        double value = 0.0;
        ASSERT_TRUE(ParseDoubleC(fields[1], value)) << name << ": " << row;
        EXPECT_LT(std::fabs(value - kFrontOhms), 0.01) << name << ": " << row;
    }
}

class StrayLine : public testing::TestWithParam<SStrayParam> { };

const SStrayCase kCases[] = {
    // A MUX scan: a channel's reply sent twice, at once or while the next channel is asked for.
    { "ScanChannelDoubledAtOnce", Kind::Scan, ":FETCH? LIMJdge,3", 1, 0, "", true },
    { "ScanChannelDoubled30ms", Kind::Scan, ":FETCH? LIMJdge,3", 1, 30, "", true },
    { "ScanChannelDoubled60ms", Kind::Scan, ":FETCH? LIMJdge,3", 2, 60, "", true },
    { "ScanStrayReadingAfterChannel", Kind::Scan, ":FETCH? LIMJdge,3", 1, 20, "9.00000E+00,IN,PASS", true },
    { "ScanReadDoubled", Kind::Scan, ":READ?", 1, 20, "", true },
    { "ScanStateDoubled", Kind::Scan, "SCAN:STATe?", 2, 10, "", true },
    { "ScanTotalDoubled", Kind::Scan, ":CALCulate:LIMit:JUDGe:TOTal?", 1, 10, "", true },
    // The connection check: every channel after the doubled one would read its neighbour's state.
    { "ChannelStateDoubled", Kind::Scan, "CH:STATe? 3", 1, 5, "OFF", true },
    { "ScanModeDoubled", Kind::Scan, "SCAN:MODE?", 1, 5, "", true },
    // The front terminals: a reading after a reading, and the next row would be it.
    { "FrontStrayReading", Kind::Front, ":FETCh? LIMit", 2, 20, "9.00000E+00,IN", true },
    { "FrontStrayAtOnce", Kind::Front, ":FETCh? LIMit", 2, 0, "9.00000E+00,IN", true },
    { "FrontReadingDoubled", Kind::Front, ":FETCh? LIMit", 1, 40, "", true },
};

std::vector<SStrayParam> AllParams()
{
    std::vector<SStrayParam> params;
    for (const RigLine line : { RigLine::Tcp, RigLine::Pty }) {
        for (const SStrayCase& c : kCases)
            params.push_back({ c, line });
    }
    return params;
}

} // namespace

TEST_P(StrayLine, NeverBecomesARecordedValue)
{
    const SStrayCase& c = GetParam().Case;
    if (GetParam().Line == RigLine::Pty) {
        VX_REQUIRE_PTY();
    }
    CHostRig rig(OptionsOf(c), true, GetParam().Line);
    ASSERT_TRUE(rig.Started);
    rig.Config.SaveMuxJudge = 1;
    rig.Request.Method = CaptureMethod::Interval;
    rig.Request.Count = kCount;
    ASSERT_EQ(rig.Controller->Start(rig.Request), StartResult::Started) << c.Name;
    ASSERT_TRUE(rig.RunUntilIdle(60000)) << c.Name;
    EXPECT_TRUE(rig.Prompt.Texts.empty()) << c.Name << ": " << rig.Prompt.Texts.front();
    EXPECT_FALSE(rig.Controller->EndedWithError()) << c.Name;
    const std::vector<std::string> rows = rig.DataRows();
    EXPECT_EQ(rows.size(), static_cast<size_t>(kCount)) << c.Name;
    if (c.Measures == Kind::Scan)
        ExpectScanRowsOwnValues(rows, c.Name);
    else
        ExpectFrontRowsOwnValues(rows, c.Name);
    // The line nobody asked for was really sent, and was seen: thrown away as unasked, or as a
    // reply of the wrong form that had the line resynchronised.
    if (c.Noticed) {
        EXPECT_TRUE(rig.Link.Unasked >= 1 || rig.CountReceived("*idn?") >= 2) << c.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StrayLine, testing::ValuesIn(AllParams()), [](const testing::TestParamInfo<SStrayParam>& info) {
        return std::string(info.param.Case.Name) + (info.param.Line == RigLine::Tcp ? "Tcp" : "Pty");
    });
