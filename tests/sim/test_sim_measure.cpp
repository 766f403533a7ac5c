// Readings, comparator and channel judgements, scans with fail-stop, triggers and zero adjustment.
#include <cctype>
#include <sstream>

#include <gtest/gtest.h>

#include "base/numeric_locale.h"
#include "sim/measurement.h"
#include "sim_fixture.h"

namespace {

// Splits at each comma with getline. Empty text gives no fields, and a trailing comma adds no
// empty last field.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> fields;
    std::stringstream stream(text);
    std::string field;
    while (std::getline(stream, field, ','))
        fields.push_back(field);
    return fields;
}

// Puts a comma between fields and none at either end, so Join(Split(text)) gives back text
// whenever text has no trailing comma.
std::string Join(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields)
        text += (text.empty() ? "" : ",") + field;
    return text;
}

// Parses in the C locale, so the decimal point is '.' whatever the process locale is.
double Number(const std::string& text)
{
    return StrToDoubleC(text);
}

// The instrument's reading form: one digit, a point, five digits, E, a sign and two digits.
bool IsReadingForm(const std::string& text)
{
    // In the form, 'd' stands for a digit, 's' for '+' or '-', and any other character must match
    // itself; "1.23456E-03" fits, while "1.2345E-03" is one character short.
    const char* form = "d.dddddEsdd";
    if (text.size() != std::char_traits<char>::length(form))
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool fits = form[i] == 'd' ? std::isdigit(static_cast<unsigned char>(c)) != 0
            : form[i] == 's'             ? (c == '+' || c == '-')
                                         : c == form[i];
        if (!fits)
            return false;
    }
    return true;
}

// Rewrites channel variables (1-based positions) through the instrument's own list.
void EditChannel(CSimClient& client, int channel, const std::vector<std::pair<int, int64_t>>& changes)
{
    // Reads channel 'channel' of method 0. At least 42 fields are required because the callers
    // write positions up to 42.
    std::vector<std::string> fields = Split(client.Query(":MUX:CH:VAR:GET?  0," + std::to_string(channel)));
    ASSERT_GE(fields.size(), 42u);
    for (const auto& [position, value] : changes)
        fields[static_cast<size_t>(position - 1)] = std::to_string(value);
    // Sends the whole list back with only the changed positions differing from what the instrument
    // reported.
    ASSERT_TRUE(client.Send(":MUX:CH:VAR:SET 0," + std::to_string(channel) + "," + Join(fields)));
}

// ABS comparator limits in nano-ohms, as the channel list carries them, and a pass code.
void SetChannelComparator(CSimClient& client, int channel, int64_t upperNano, int64_t lowerNano, int passCode)
{
    // Splits a 64-bit value into 32-bit halves, each sent as a signed number. For example,
    // 3'000'000'000 gives a low half of −1294967296 and a high half of 0, while 1'500'000'000 fits
    // in the low half unchanged.
    const auto low = [](int64_t v) { return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v))); };
    const auto high = [](int64_t v) { return static_cast<int64_t>(static_cast<int32_t>(v >> 32)); };
    // Positions 39–42 carry the upper and lower limits as low/high pairs and position 26 the pass
    // code; positions 5, 15 and 16 are set to 0, 1 and 0 alongside them.
    EditChannel(client, channel,
        { { 5, 0 }, { 15, 1 }, { 16, 0 }, { 26, passCode }, { 39, low(upperNano) }, { 40, high(upperNano) },
            { 41, low(lowerNano) }, { 42, high(lowerNano) } });
}

// The panel list must have exactly 82 fields. Index 13 is cleared, index 14 selects step scanning,
// index 37 sets fail-stop, and indices 38 and 39 take the low and high 32 bits of the
// enabled-channel mask, where bit k stands for channel k + 1.
void SetPanel(CSimClient& client, uint64_t enabled, bool step, bool failStop)
{
    std::vector<std::string> panel = Split(client.Query(":MUX:PANel:VAR:GET? 0"));
    ASSERT_EQ(panel.size(), 82u);
    panel[13] = "0";
    panel[14] = step ? "1" : "0";
    panel[37] = failStop ? "1" : "0";
    panel[38] = std::to_string(static_cast<int32_t>(static_cast<uint32_t>(enabled)));
    panel[39] = std::to_string(static_cast<int32_t>(enabled >> 32));
    ASSERT_TRUE(client.Send(":MUX:PANel:VAR:SET 0," + Join(panel)));
}

} // namespace

TEST(SimJudgement, ComparatorAndChannelJudgements)
{
    struct SCompare {
        double Value;
        bool Reference;
        double Upper;
        double Lower;
        const char* Expected;
    };
    // In absolute mode, a value equal to the upper limit (1.5) is still IN. In reference mode,
    // Upper is the reference and Lower a percentage: 1.0 ± 5% gives 0.95..1.05, so 1.06 is HI,
    // 1.04 is IN and 0.94 is LO.
    for (const SCompare& c : { SCompare { 2.0, false, 1.5, 0.5, "HI" }, SCompare { 1.0, false, 1.5, 0.5, "IN" },
             SCompare { 0.4, false, 1.5, 0.5, "LO" }, SCompare { 1.5, false, 1.5, 0.5, "IN" },
             SCompare { 1.06, true, 1.0, 5.0, "HI" }, SCompare { 1.04, true, 1.0, 5.0, "IN" },
             SCompare { 0.94, true, 1.0, 5.0, "LO" } })
        EXPECT_EQ(CompareLimits(c.Value, c.Reference, c.Upper, c.Lower), c.Expected) << c.Value;

    struct SJudge {
        const char* Comparator;
        int PassCode;
        bool Error;
        const char* Expected;
    };
    // In these cases pass code 2 passes IN, 5 passes HI, and 1 and 7 pass LO. Code 0 or an OFF
    // comparator gives OFF, and an error gives ERR even when the comparator says HI.
    for (const SJudge& c :
        { SJudge { "IN", 2, false, "PASS" }, SJudge { "HI", 2, false, "FAIL" }, SJudge { "HI", 5, false, "PASS" },
            SJudge { "IN", 5, false, "FAIL" }, SJudge { "LO", 7, false, "PASS" }, SJudge { "LO", 1, false, "PASS" },
            SJudge { "IN", 0, false, "OFF" }, SJudge { "OFF", 2, false, "OFF" }, SJudge { "HI", 2, true, "ERR" } })
        EXPECT_EQ(JudgeChannel(c.Comparator, c.PassCode, c.Error), c.Expected) << c.Comparator << c.PassCode;
}

TEST(SimFront, ReadingsAreWrittenLikeTheInstrumentAndJudgedByTheStoredLimits)
{
    SSimOverTcp sim(ModelOptions("VX6207"));
    ASSERT_TRUE(sim.Started);
    // With nothing set, the front reads 1.23456e-3 and the comparator reports OFF.
    const std::string value = sim.Client.Query(":FETCh?");
    EXPECT_TRUE(IsReadingForm(value)) << value;
    EXPECT_FALSE(IsReadingForm("1.2345E-03"));
    EXPECT_NEAR(Number(value), 1.23456e-3, 1e-7);
    EXPECT_EQ(Split(sim.Client.Query(":FETCh? LIMit")).at(1), "OFF");

    for (const char* line : { ":RESistance:RANGe:AUTO OFF", ":CALCulate:LIMit:STATe 1",
             ":CALCulate:LIMit:UPPer 1.500000e+00", ":CALCulate:LIMit:LOWer 5.000000e-01" })
        ASSERT_TRUE(sim.Client.Send(line));
    // FETCh? and READ? must give the same judgement for each resistance.
    for (const auto& [ohms, judgement] : { std::pair { 2.0, "HI" }, { 1.0, "IN" }, { 0.25, "LO" } }) {
        sim.Sim.SetChannelResistance(0, ohms);
        EXPECT_EQ(Split(sim.Client.Query(":FETCh? LIMit")).at(1), judgement) << ohms;
        EXPECT_EQ(Split(sim.Client.Query(":READ? LIMit")).at(1), judgement) << ohms;
    }
    // The reference of 1.0 with 5% makes 1.1 HI and 0.9 LO.
    for (const char* line : { ":CALCulate:LIMit:MODE REFERENCE", ":CALCulate:LIMit:REFerence 1.000000e+00",
             ":CALCulate:LIMit:PERCent 5.000000e+00" })
        ASSERT_TRUE(sim.Client.Send(line));
    for (const auto& [ohms, judgement] : { std::pair { 1.1, "HI" }, { 1.0, "IN" }, { 0.9, "LO" } }) {
        sim.Sim.SetChannelResistance(0, ohms);
        EXPECT_EQ(Split(sim.Client.Query(":FETCh? LIMit")).at(1), judgement) << ohms;
    }
    // Scaling A × R + B is applied before the value is written.
    sim.Sim.SetChannelResistance(0, 1.0);
    for (const char* line : { ":CALCulate:SCALing:STATe 1", ":CALCulate:SCALing:PARameterA 2.000000e+00",
             ":CALCulate:SCALing:PARameterB 5.000000e-01" })
        ASSERT_TRUE(sim.Client.Send(line));
    // A = 2 and B = 0.5 with R = 1.0 give 2 × 1.0 + 0.5 = 2.5.
    EXPECT_NEAR(Number(sim.Client.Query(":FETCh?")), 2.5, 1e-3);
    EXPECT_EQ(sim.Client.Query(":FETC:TEMP?"), "23.0");
}

TEST(SimFront, OverRangeReadingsAnswerTheOverRangeText)
{
    SimOptions options = ModelOptions("VX6207-02");
    options.OverRange = true;
    SSimOverTcp sim(options);
    ASSERT_TRUE(sim.Started);
    EXPECT_EQ(sim.Client.Query(":FETCh?"), kOverRangeText);
    ASSERT_TRUE(sim.Client.Send(":RESistance:RANGe:AUTO OFF"));
    ASSERT_TRUE(sim.Client.Send(":CALCulate:LIMit:STATe 1"));
    // An over-range reading with the comparator on is judged HI.
    EXPECT_EQ(sim.Client.Query(":READ? LIMit"), std::string(kOverRangeText) + ",HI");
    // Mask 0x3 enables channels 1 and 2. Channel 1 gets limits of 0.5–1.5 Ω, given in nano-ohms,
    // and pass code 2.
    SetPanel(sim.Client, 0x3, false, false);
    SetChannelComparator(sim.Client, 1, 1'500'000'000, 500'000'000, 2);
    ASSERT_TRUE(sim.Client.Send("CH 1"));
    ASSERT_NE(sim.Client.Query(":READ?"), "<no reply>");
    // The over-range channel reads HI and is judged ERR, which also makes the total judgement ERR.
    EXPECT_EQ(sim.Client.Query(":FETCH? LIMJdge,1"), std::string(kOverRangeText) + ",HI,ERR");
    EXPECT_EQ(sim.Client.Query(":CALCulate:LIMit:JUDGe:TOTal?"), "ERR");
}

TEST(SimScan, AutoScanJudgesEveryChannelAndStopsAtTheFirstFailureWhenAsked)
{
    for (const bool failStop : { false, true }) {
        SimOptions options = ModelOptions("VX6207-02");
        options.DefaultResistance = 1.0;
        // Channel 3 reads 2.0 Ω, which is above the 1.5 Ω upper limit; every other channel reads
        // 1.0 Ω.
        options.ChannelResistance[3] = 2.0;
        SSimOverTcp sim(options);
        ASSERT_TRUE(sim.Started);
        // Mask 0x1F enables channels 1–5 for auto scanning.
        SetPanel(sim.Client, 0x1F, false, failStop);
        for (int channel = 1; channel <= 5; ++channel)
            SetChannelComparator(sim.Client, channel, 1'500'000'000, 500'000'000, 2);
        ASSERT_TRUE(sim.Client.Send("SCAN:RESet"));
        ASSERT_TRUE(sim.Client.Send("CH 1"));
        ASSERT_TRUE(sim.Client.Send("TRIGGER:SOURCE IMM"));
        ASSERT_NE(sim.Client.Query(":READ?"), "<no reply>");
        EXPECT_EQ(sim.Client.Query("SCAN:STATe?"), "0");
        // Channel 3 fails. With fail-stop on, the scan ends there, so channels 4 and 5 stay
        // unmeasured; channel 6 is never enabled.
        const std::vector<std::string> expected { "IN,PASS", "IN,PASS", "HI,FAIL", failStop ? "OFF,OFF" : "IN,PASS",
            failStop ? "OFF,OFF" : "IN,PASS", "OFF,OFF" };
        for (int channel = 1; channel <= 6; ++channel) {
            const std::vector<std::string> fields
                = Split(sim.Client.Query(":FETCH? LIMJdge," + std::to_string(channel)));
            ASSERT_EQ(fields.size(), 3u);
            EXPECT_EQ(fields[1] + "," + fields[2], expected[static_cast<size_t>(channel - 1)])
                << "channel " << channel << (failStop ? " with fail-stop" : "");
            // Measured channels report their resistance, and channels judged OFF report
            // kNoValueText instead of a value.
            if (fields[2] != "OFF")
                EXPECT_NEAR(Number(fields[0]), channel == 3 ? 2.0 : 1.0, 1e-3);
            else
                EXPECT_EQ(fields[0], kNoValueText);
        }
        // The total judgement is FAIL with or without fail-stop.
        EXPECT_EQ(sim.Client.Query(":CALCulate:LIMit:JUDGe:TOTal?"), "FAIL");
    }
}

TEST(SimScan, StepScanMeasuresOneChannelPerReadAndReportsProgress)
{
    SSimOverTcp sim(ModelOptions("VX6208"));
    ASSERT_TRUE(sim.Started);
    // Bits 1, 4 and 8 enable channels 2, 5 and 9; each READ? measures the next of them.
    SetPanel(sim.Client, (1u << 1) | (1u << 4) | (1u << 8), true, false);
    ASSERT_TRUE(sim.Client.Send("CH 2"));
    for (int round = 0; round < 2; ++round) {
        // SCAN:STATe? stays 1 while channels remain in the round and drops to 0 after channel 9.
        for (const auto& [channel, state] : { std::pair { 2, "1" }, { 5, "1" }, { 9, "0" } }) {
            ASSERT_NE(sim.Client.Query(":READ?"), "<no reply>");
            EXPECT_EQ(sim.Client.Query("SCAN:STATe?"), state) << "after channel " << channel;
            EXPECT_NE(Split(sim.Client.Query(":FETCH? LIMJdge," + std::to_string(channel))).at(0), kNoValueText);
            // When a second round starts at channel 2, channel 9's result from the first round is
            // already cleared.
            if (channel == 2) { // a new round forgets the previous one
                EXPECT_EQ(Split(sim.Client.Query(":FETCH? LIMJdge,9")).at(0), kNoValueText);
            }
        }
    }
    // No comparator was set, so the total judgement is OFF.
    EXPECT_EQ(sim.Client.Query(":CALCulate:LIMit:JUDGe:TOTal?"), "OFF"); // no comparator, no judgement
}

TEST(SimScan, ManualChannelReadsThatChannel)
{
    SSimOverTcp sim(ModelOptions("VX6207-03"));
    ASSERT_TRUE(sim.Started);
    sim.Sim.SetChannelResistance(7, 5.0);
    // With scanning off, CH selects which channel FETCh? reads, and CH 0 returns to the front
    // terminal's reading of 1.23456e-3.
    ASSERT_TRUE(sim.Client.Send("SCAN:MODE OFF"));
    ASSERT_TRUE(sim.Client.Send("CH 7"));
    EXPECT_NEAR(Number(sim.Client.Query(":FETCh?")), 5.0, 1e-3);
    ASSERT_TRUE(sim.Client.Send("CH 0"));
    EXPECT_NEAR(Number(sim.Client.Query(":FETCh?")), 1.23456e-3, 1e-7);
}

TEST(SimTrigger, ExternalTriggerAnswersOneReadPerTrigger)
{
    SSimOverTcp sim(ModelOptions("VX6207"));
    ASSERT_TRUE(sim.Started);
    ASSERT_TRUE(sim.Client.Send(":init:cont off"));
    ASSERT_TRUE(sim.Client.Send(":trig:sour ext"));
    constexpr int kTriggers = 5;
    int answered = 0;
    for (int i = 0; i < kTriggers; ++i) {
        // The READ? stays pending until FireTrigger. Meanwhile *TST? is answered first, so the
        // ReadLine after the trigger receives the reading.
        ASSERT_TRUE(sim.Client.Send(":READ?"));
        // The read waits for the trigger; the instrument keeps answering other queries meanwhile.
        ASSERT_EQ(sim.Client.Query("*TST?"), "0");
        sim.Sim.FireTrigger();
        if (const auto reply = sim.Client.ReadLine(); reply && Number(*reply) > 0.0)
            ++answered;
    }
    EXPECT_EQ(answered, kTriggers);
}

TEST(SimTrigger, InputReportsEachTriggerOnce)
{
    SSimOverTcp sim(ModelOptions("VX6207"));
    ASSERT_TRUE(sim.Started);
    EXPECT_EQ(sim.Client.Query("io:input?"), "00");
    int seen = 0;
    for (int i = 0; i < 4; ++i) {
        sim.Sim.FireTrigger();
        // Bit 0 of the hex reply marks a trigger. Two queries per trigger still add up to exactly
        // one per trigger, because only the first query after a trigger reports it; upper and
        // lower case are both accepted.
        seen += (std::stoi(sim.Client.Query("io:input?"), nullptr, 16) & 1);
        seen += (std::stoi(sim.Client.Query("IO:INPut?"), nullptr, 16) & 1);
    }
    EXPECT_EQ(seen, 4);
}

TEST(SimTrigger, PeriodicTriggerOptionFiresTheInput)
{
    SimOptions options = ModelOptions("VX6207");
    // The simulator fires its own trigger every 5 ms, so the pending READ? LIMit is answered
    // without a FireTrigger call and gives two fields: the value and the judgement.
    options.TriggerEveryMs = 5;
    SSimOverTcp sim(options);
    ASSERT_TRUE(sim.Started);
    ASSERT_TRUE(sim.Client.Send("TRIGGER:SOURCE EXT"));
    ASSERT_TRUE(sim.Client.Send(":READ? LIMit"));
    const auto reply = sim.Client.ReadLine(10000);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(Split(*reply).size(), 2u);
}

TEST(SimTrigger, AbortDropsAWaitingRead)
{
    SSimOverTcp sim(ModelOptions("VX6207"));
    ASSERT_TRUE(sim.Started);
    ASSERT_TRUE(sim.Client.Send("TRIGGER:SOURCE EXT"));
    ASSERT_TRUE(sim.Client.Send(":READ?"));
    // :ABORt drops the pending read, so after the trigger the next reply is the one to *idn?, and
    // no reading follows within 300 ms.
    ASSERT_TRUE(sim.Client.Send(":ABORt"));
    ASSERT_EQ(sim.Client.Query("*TST?"), "0");
    sim.Sim.FireTrigger();
    EXPECT_EQ(sim.Client.Query("*idn?").rfind("ZORVI", 0), 0u);
    EXPECT_FALSE(sim.Client.ReadLine(300).has_value());
}

TEST(SimZeroAdjust, AnswersWhenDoneAndStoresTheAdjustment)
{
    SimOptions options = ModelOptions("VX6207");
    options.ZeroAdjustMs = 20;
    SSimOverTcp sim(options);
    ASSERT_TRUE(sim.Started);
    // After a successful adjustment on the 10.0 range, index 3 holds a stored value, while index 4
    // keeps 2147483647.
    ASSERT_TRUE(sim.Client.Send("RESistance:RANGe   10.0"));
    ASSERT_TRUE(sim.Client.Send(":SYSTem:DATAout 0"));
    EXPECT_EQ(sim.Client.Query(":ADJust?"), "0");
    EXPECT_NE(sim.Client.Query(":ADJust:GET? 3"), "2147483647");
    EXPECT_EQ(sim.Client.Query(":ADJust:GET? 4"), "2147483647");

    // With ZeroAdjustFails set, :ADJust? answers 1 instead of 0.
    options.ZeroAdjustFails = true;
    SSimOverTcp failing(options);
    ASSERT_TRUE(failing.Started);
    EXPECT_EQ(failing.Client.Query(":ADJust?"), "1");
}

TEST(SimZeroAdjust, MuxAdjustmentFillsTheZeroAllChannelsAndAbortCancels)
{
    SimOptions options = ModelOptions("VX6207-02");
    options.ZeroAdjustMs = 20;
    SSimOverTcp sim(options);
    ASSERT_TRUE(sim.Started);
    // Position 22 of channel 4 is set to 2; after the adjustment, the first field of channel 4's
    // adjustment list is 4, which is 1 << 2.
    EditChannel(sim.Client, 4, { { 22, 2 } });
    ASSERT_TRUE(sim.Client.Send(":ADJust:ENABle 1"));
    ASSERT_TRUE(sim.Client.Send("CH 1"));
    EXPECT_EQ(sim.Client.Query(":ADJust?"), "0");
    EXPECT_EQ(Split(sim.Client.Query(":MUX:ADJust:VAR:GET? 0,4")).at(0), "4"); // bit of range 2

    // The 200 ms adjustment is aborted before it ends, so its reply never arrives within the 600
    // ms wait.
    options.ZeroAdjustMs = 200;
    SSimOverTcp aborted(options);
    ASSERT_TRUE(aborted.Started);
    ASSERT_TRUE(aborted.Client.Send(":ADJust?"));
    ASSERT_TRUE(aborted.Client.Send(":ABORt"));
    EXPECT_EQ(aborted.Client.Query("*TST?"), "0");
    EXPECT_FALSE(aborted.Client.ReadLine(600).has_value());
}

TEST(SimSelfTest, AnswersTheConfiguredResult)
{
    // The configured self-test result is answered as it is, including 0 and negative values.
    for (const int result : { 0, 5, -1 }) {
        SimOptions options = ModelOptions("VX6207");
        options.SelfTestResult = result;
        options.FrontCable = false;
        SSimOverTcp sim(options);
        ASSERT_TRUE(sim.Started);
        EXPECT_EQ(sim.Client.Query("*TST?"), std::to_string(result));
    }
    SimOptions noCable = ModelOptions("VX6207-02");
    noCable.FrontCable = false;
    SSimOverTcp sim(noCable);
    ASSERT_TRUE(sim.Started);
    // Without the front cable, FRONtcheck? answers 0.
    EXPECT_EQ(sim.Client.Query("FRONtcheck?"), "0");
}

TEST(SimScan, PowerOnPresetSetsChannelsSelectionScanModeAndLimits)
{
    SimOptions options = ModelOptions("VX6207-02");
    // The power-on preset enables channels 2, 5 and 9, selects channel 2, chooses step scanning
    // with fail-stop, and gives each enabled channel limits of 0.5–1.5.
    options.MuxChannels = { 2, 5, 9 };
    options.MuxSelect = 2;
    options.MuxScanMode = "STEP";
    options.MuxFailStop = true;
    options.DefaultResistance = 1.0;
    options.ChannelResistance[5] = 2.0;
    for (const int channel : options.MuxChannels)
        options.ChannelLimits[channel] = { 0.5, 1.5 };
    SSimOverTcp sim(options);
    ASSERT_TRUE(sim.Started);
    EXPECT_EQ(sim.Client.Query("CH?"), "2");
    EXPECT_EQ(sim.Client.Query("SCAN:MODE?"), "STEP");
    EXPECT_EQ(sim.Client.Query("SCAN:FAIL:STOP?"), "ON");
    for (int channel = 1; channel <= 10; ++channel) {
        const bool enabled = channel == 2 || channel == 5 || channel == 9;
        EXPECT_EQ(sim.Client.Query("CH:STATe? " + std::to_string(channel)), enabled ? "ON" : "OFF") << channel;
    }
    // After switching to auto scanning, one READ? runs the scan. Channel 5 reads 2.0 and fails,
    // and fail-stop leaves channel 9 unmeasured.
    ASSERT_TRUE(sim.Client.Send("SCAN:MODE AUTO"));
    ASSERT_NE(sim.Client.Query(":READ?"), "<no reply>");
    EXPECT_EQ(Split(sim.Client.Query(":FETCH? LIMJdge,2"))[2], "PASS");
    EXPECT_EQ(Split(sim.Client.Query(":FETCH? LIMJdge,5"))[2], "FAIL");
    EXPECT_EQ(Split(sim.Client.Query(":FETCH? LIMJdge,9"))[2], "OFF"); // fail-stop ended the scan
}
