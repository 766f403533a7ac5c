// Values read back from the instrument: whole ranges travel send -> simulator -> read back
// unchanged, and replies the record cannot hold (out of range, garbled, missing) fail the read
// with nothing stored.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "command_rig.h"
#include "commands/communicate_vp.h"
#include "record_compare.h"
#include "scripted_peer.h"
#include "sim/instrument.h"
#include "test_records.h"

namespace {

// The simulated instrument in-process, with chosen lines answered by the test instead: a reply
// text, or nothing at all.
class COverridingPeer {
public:
    // m_peer is declared last, so m_instrument and m_overrides are constructed before the callback
    // that uses them through this exists.
    COverridingPeer(const std::string& model, std::map<std::string, std::optional<std::string>> overrides)
        : m_instrument(SimFor(model))
        , m_overrides(std::move(overrides))
        , m_peer([this](const std::string& line) { return Answer(line); })
    {
    }
    void Listen(CInstrumentLink& link)
    {
        m_peer.Listen(link);
        link.PausePercent = 0;
        link.Channel().DrainSettleMs = 1;
    }

private:
    std::optional<std::string> Answer(const std::string& line)
    {
        // An override wins even when it holds nullopt, which drops the reply. Otherwise the
        // simulator runs the line, and its reply is made by Produce when set or taken from Text.
        if (const auto found = m_overrides.find(line); found != m_overrides.end())
            return found->second;
        SimResponse response = m_instrument.Execute(line);
        if (!response.HasReply)
            return std::nullopt;
        return response.Produce ? response.Produce() : response.Text;
    }

    CInstrument m_instrument;
    std::map<std::string, std::optional<std::string>> m_overrides;
    CScriptedPeer m_peer;
};

struct SBadReply {
    const char* Name;
    const char* Line; // the query as sent
    std::optional<std::string> Reply; // nothing: the reply is dropped
};

// gtest uses this overload to print only the case name in failure messages.
void PrintTo(const SBadReply& reply, std::ostream* out)
{
    *out << reply.Name;
}

class UnholdableReply : public testing::TestWithParam<SBadReply> { };

TEST_P(UnholdableReply, FailsTheReadAndStoresNothing)
{
    // Only the one query named by the parameter is overridden; every other line is answered by the
    // simulator.
    COverridingPeer peer("VX6207", { { GetParam().Line, GetParam().Reply } });
    CInstrumentLink link;
    peer.Listen(link);
    CRecordingPrompt prompt;
    CCommunicateMeasData transfer(prompt, link);
    const MeasSetData before = MakeFrontRecord(kModelVx6207);
    MeasSetData record = before;
    // ReadAll must fail, leave the record equal to before item by item, and leave the link closed.
    EXPECT_FALSE(transfer.ReadAll(record));
    ExpectSameRecord(before, record, GetParam().Name);
    EXPECT_FALSE(link.IsOpen);
}

INSTANTIATE_TEST_SUITE_P(Replies, UnholdableReply,
    testing::Values(SBadReply { "HugeUpperLimit", ":CALCulate:LIMit:UPPer?", "9.9E+37" },
        SBadReply { "NotANumberLimit", ":CALCulate:LIMit:LOWer?", "NAN" },
        SBadReply { "AverageCountBeyond32Bits", ":CALCulate:AVERage:COUNt?", "4294967298" },
        SBadReply { "AverageCountOutsideItsRange", ":CALCulate:AVERage:COUNt?", "1000" },
        SBadReply { "DelayBeyond16Bits", ":TRIGger:DELay?", "99.999" },
        SBadReply { "TcAlphaGarbled", ":CALCulate:TCORrect:PARameter?", "23.00,#@~" },
        SBadReply { "BeeperToneBeyond32Bits", ":CALCulate:LIMit:BEEPer? HI", "HI,8589934592,1" },
        SBadReply { "ZeroAdjustDropped", ":ADJust:GET? 0", std::nullopt },
        SBadReply { "ZeroAdjustGarbled", ":ADJust:GET? 1", "\x7F#@~" },
        SBadReply { "ZeroAdjustBeyond32Bits", ":ADJust:GET? 2", "99999999999" },
        SBadReply { "RangeGarbled", "RESistance:RANGe?", "#@~" },
        SBadReply { "RangeOfNoModel", "RESistance:RANGe?", "5.0" }),
    [](const testing::TestParamInfo<SBadReply>& info) { return info.param.Name; });

TEST(TransferValues, PanelItemBeyondItsWidthFailsThePanelRead)
{
    // 300 is more than 255, the largest value an 8-bit item holds. The remaining items are zeros
    // up to kPanelVariableCount in all.
    std::string panel = "300"; // the first item is 8 bits wide
    for (int i = 1; i < kPanelVariableCount; ++i)
        panel += ",0";
    COverridingPeer peer("VX6207-02", { { ":MUX:PANel:VAR:GET? 0", panel } });
    CInstrumentLink link;
    peer.Listen(link);
    CRecordingPrompt prompt;
    const MeasSetData before = MakeMuxRecord(kModelVx6207_02, 0);
    MeasSetData record = before;
    // Init is sent before the panel read, which must then fail and leave the record as before.
    ASSERT_TRUE(CreateCommand(CommandNo::kInit, link, prompt, &record)->SendSetting());
    EXPECT_FALSE(CreateCommand(CommandNo::kVp, link, prompt, &record)->ReadSetting());
    ExpectSameRecord(before, record, "after a panel read out of range");
}

// Sends every value of a field and reads it back through the simulator.
template <typename Set, typename Get>
void SweepThroughSimulator(int number, int64_t first, int64_t last, int64_t step, Set set, Get get)
{
    SSimRig rig("VX6207");
    ASSERT_TRUE(rig.Started);
    rig.Link.Channel().DrainSettleMs = 0; // every reply is read before the next command
    MeasSetData record = MakeFrontRecord(kModelVx6207);
    ASSERT_TRUE(rig.Connect(record));
    int lost = 0;
    // Each pass preloads read with a different value, last or first when sending first. A read
    // that stores nothing therefore cannot match: sending 0 in the delay sweep preloads 9999. Only
    // the first three mismatches are reported, but lost counts all of them.
    for (int64_t value = first; value <= last; value += step) {
        set(record, value);
        MeasSetData read = record;
        set(read, first == value ? last : first);
        ASSERT_TRUE(rig.Send(number, record));
        ASSERT_TRUE(rig.Read(number, read));
        if (get(read) != value && ++lost <= 3)
            ADD_FAILURE() << "sent " << value << ", read back " << get(read);
    }
    EXPECT_EQ(lost, 0);
}

TEST(TransferValues, EveryDelayReadsBackAsSent)
{
    SweepThroughSimulator(
        21, 0, 9999, 1, [](MeasSetData& d, int64_t v) { d.Front.Cond.DelayTime = static_cast<int16_t>(v); },
        [](const MeasSetData& d) -> int64_t { return d.Front.Cond.DelayTime; });
}

TEST(TransferValues, EveryReferencePercentageReadsBackAsSent)
{
    SweepThroughSimulator(
        19, 0, 99999, 7, // every seventh value: about 14,000 round trips
        [](MeasSetData& d, int64_t v) {
            // In REF% mode CompLower holds the percentage, so that is the field swept and read
            // back.
            d.Front.Cond.CompMode = CompareMode::RefPercent;
            d.Front.Cond.CompUpper = 1000;
            d.Front.Cond.CompLower = v;
        },
        [](const MeasSetData& d) { return d.Front.Cond.CompLower; });
}

TEST(TransferValues, BinLimitsReadBackAsSent)
{
    SSimRig rig("VX6207");
    ASSERT_TRUE(rig.Started);
    rig.Link.Channel().DrainSettleMs = 0;
    MeasSetData record = MakeFrontRecord(kModelVx6207);
    ASSERT_TRUE(rig.Connect(record));
    // Ten entries a round, two hundred rounds: every upper limit from 64000 to 65999 (1e-9 units).
    int lost = 0;
    for (int64_t base = 64000; base < 66000; base += kBinBits) {
        for (int i = 0; i < kBinBits; ++i)
            record.Front.BinBit[static_cast<size_t>(i)] = { 1, CompareMode::Abs, base + i, 0 };
        // read starts from defaults each round, so every upper limit must come from the reply.
        MeasSetData read = DefaultRecord(kModelVx6207);
        ASSERT_TRUE(rig.Send(26, record));
        ASSERT_TRUE(rig.Read(26, read));
        for (int i = 0; i < kBinBits; ++i) {
            const int64_t got = read.Front.BinBit[static_cast<size_t>(i)].Upper;
            if (got != base + i && ++lost <= 3)
                ADD_FAILURE() << "sent " << base + i << ", read back " << got;
        }
    }
    EXPECT_EQ(lost, 0);
}

TEST(TransferValues, UserUnitWithAQuoteTravelsQuoted)
{
    SSimRig rig("VX6207-02");
    ASSERT_TRUE(rig.Started);
    MeasSetData record = MakeMuxRecord(kModelVx6207_02, 0);
    ASSERT_TRUE(rig.Connect(record));
    record.Front.Cond.ScalingUnitKind = ScalingUnit::User;
    // A quote inside the unit is doubled on the wire and the text is wrapped in quotes; the read
    // must undo both.
    record.Front.Cond.ScalingUnitText = "a\"b";
    ASSERT_TRUE(rig.Send(24, record));
    const auto lines = LinesStartingWith(rig.Lines(), ":CALCulate:SCALing:UNIT");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0], ":CALCulate:SCALing:UNIT \"a\"\"b\"");
    MeasSetData read = record;
    // The text is cleared before reading, so a match can only come from the reply.
    read.Front.Cond.ScalingUnitText.clear();
    ASSERT_TRUE(rig.Read(24, read));
    EXPECT_EQ(read.Front.Cond.ScalingUnitText, "a\"b");
}

TEST(TransferValues, AMeterLeftWithHeadersOnIsReadAfterConnecting)
{
    SSimRig rig("VX6207");
    ASSERT_TRUE(rig.Started);
    // Another program leaves the reply header on.
    ASSERT_TRUE(rig.Link.Open());
    ASSERT_TRUE(rig.Link.SendCommand(":SYSTem:HEADer ON"));
    ASSERT_TRUE(rig.Link.SendCommand(":SAMPle:RATE?"));
    bool timedOut = true;
    const std::string headed = rig.Link.ReceiveReply(timedOut, 1000);
    // rfind at 0 checks that the reply starts with the SAMP:RATE header, proving headers are on
    // before the link is closed.
    ASSERT_EQ(headed.rfind(":SAMP:RATE ", 0), 0U) << headed;
    rig.Link.Close();
    const MeasSetData written = MakeFrontRecord(kModelVx6207);
    // The transfer starts on the closed link with headers still on. A full write and read must
    // still return the written record unchanged.
    CCommunicateMeasData transfer(rig.Prompt, rig.Link);
    ASSERT_TRUE(transfer.WriteAll(written));
    MeasSetData read = DefaultRecord(kModelVx6207);
    ASSERT_TRUE(transfer.ReadAll(read));
    ExpectSameRecord(written, read, "headers on at start");
}

TEST(TransferValues, APanelRecordWithoutAWordSendsNothing)
{
    SSimRig rig("VX6207-02");
    ASSERT_TRUE(rig.Started);
    MeasSetData record = MakeMuxRecord(kModelVx6207_02, 0);
    ASSERT_TRUE(rig.Connect(record));
    // MuxCurrentErrorMode 5 has no panel word, so Send must fail with no line written.
    record.MuxCurrentErrorMode = 5;
    EXPECT_FALSE(rig.Send(CommandNo::kVp, record));
    EXPECT_TRUE(rig.Lines().empty());
}

// Replies later than the query time-outs (1,000 ms for a query, 500 ms for a contains-query) are
// not waited for; replies inside them are.
TEST(TransferValues, QueriesWaitForTheirTimeOutAndNoLonger)
{
    struct Case {
        int LatencyMs;
        bool Contains;
        bool Answered;
    };
    // The 1400 ms case is past the 1,000 ms query limit, 600 ms falls inside it, and 750 ms
    // exceeds the 500 ms contains-query limit.
    for (const Case c : { Case { 1400, false, false }, Case { 600, false, true }, Case { 750, true, false } }) {
        SimOptions options = SimFor("VX6207");
        options.LatencyMs = c.LatencyMs;
        SSimRig rig(options);
        ASSERT_TRUE(rig.Started);
        ASSERT_TRUE(rig.Link.Open());
        MeasSetData record = MakeFrontRecord(kModelVx6207);
        // The command is used only for its Query; the contains case queries the link directly.
        auto command = CreateCommand(21, rig.Link, rig.Prompt, &record);
        std::string reply;
        bool found = false;
        const bool answered = c.Contains ? rig.Link.QueryContains(":TRIGger:DELay:AUTO", found, "ON", true)
                                         : command->Query(":TRIGger:DELay", reply);
        EXPECT_EQ(answered, c.Answered) << c.LatencyMs;
    }
}

} // namespace
