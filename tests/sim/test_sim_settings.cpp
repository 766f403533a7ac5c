// Every setting is stored and read back in its documented form; the MUX lists keep their shapes.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

// The Set line is sent without waiting for a reply. The Query reply must equal Expected as exact
// text.
struct SRoundTrip {
    const char* Set;
    const char* Query;
    const char* Expected;
};

// Counts commas plus one, so empty text counts as one field and a comma inside a quoted field
// would count as a separator.
size_t FieldCount(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), ',')) + 1;
}

// For example, Repeat("7", 3) gives "7,7,7", and a count of 0 gives empty text.
std::string Repeat(const std::string& value, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i == 0 ? "" : ",") + value;
    return text;
}

void CheckRoundTrips(const char* model, const std::vector<SRoundTrip>& cases)
{
    // One simulator serves all cases, so settings build up and their order matters.
    SSimOverTcp sim(ModelOptions(model));
    ASSERT_TRUE(sim.Started);
    // A failed Send stops the run, because the query after it would have nothing to check.
    for (const SRoundTrip& c : cases) {
        ASSERT_TRUE(sim.Client.Send(c.Set));
        EXPECT_EQ(sim.Client.Query(c.Query), c.Expected) << model << ": " << c.Set;
    }
}

} // namespace

TEST(SimSettings, FrontSettingsRoundTrip)
{
    // Automatic ranging is turned off first, because the comparator test below shows that turning
    // the comparator on while it is on is refused. The replies show that extra spaces before a
    // value are accepted, that lowercase e-notation comes back with "E", that 0.015000 comes back
    // as 0.015, that 0/1 read back as OFF/ON, and that short or lowercase headers such as "EXT"
    // read back in full.
    CheckRoundTrips("VX6207-02",
        {
            { "RESistance:RANGe:AUTO 0", "RESistance:RANGe:AUTO?", "OFF" },
            { "RESistance:RANGe  100.0E-3", "RESistance:RANGe?", "100.0E-3" },
            { "RESistance:LP:RANGe   10.0", "RESistance:LP:RANGe?", "10.0" },
            { ":SAMPle:RATE MEDIUM", ":SAMPle:RATE?", "MEDIUM" },
            { "RESistance:CURRent LOW", "RESistance:CURRent?", "LOW" },
            { "RESistance:OVC 1", "RESistance:OVC?", "ON" },
            { "RESistance:PRECision 1", "RESistance:PRECision?", "ON" },
            { "RESistance:LP:STATe 1", "RESistance:LP:STATe?", "ON" },
            { "RESistance:CONTactcheck 0", "RESistance:CONTactcheck?", "OFF" },
            { "RESistance:LP:CONTactcheck 1", "RESistance:LP:CONTactcheck?", "ON" },
            { "RESistance:CIMProve 1", "RESistance:CIMProve?", "ON" },
            { ":CALCulate:AVERage:STATe 1", ":CALCulate:AVERage:STATe?", "ON" },
            { ":CALCulate:AVERage:COUNt 25", ":CALCulate:AVERage:COUNt?", "25" },
            { ":TRIGger:DELay:AUTO 0", ":TRIGger:DELay:AUTO?", "OFF" },
            { ":TRIGger:DELay 0.015000", ":TRIGger:DELay?", "0.015" },
            { ":CALCulate:LIMit:STATe 1", ":CALCulate:LIMit:STATe?", "ON" },
            { ":CALCulate:LIMit:MODE REFERENCE", ":CALCulate:LIMit:MODE?", "REFERENCE" },
            { ":CALCulate:LIMit:REFerence 1.000000e+00", ":CALCulate:LIMit:REFerence?", "1.000000E+00" },
            { ":CALCulate:LIMit:PERCent 5.000000e+00", ":CALCulate:LIMit:PERCent?", "5.000000E+00" },
            { ":CALCulate:LIMit:UPPer 2.500000e-03", ":CALCulate:LIMit:UPPer?", "2.500000E-03" },
            { ":CALCulate:LIMit:LOWer 1.000000e-03", ":CALCulate:LIMit:LOWer?", "1.000000E-03" },
            { ":CALCulate:LIMit:BEEPer IN,3,5", ":CALCulate:LIMit:BEEPer? IN", "IN,3,5" },
            { ":CALCulate:TCORrect:STATe 1", ":CALCulate:TCORrect:STATe?", "ON" },
            { ":CALCulate:TCORrect:PARameter 21.50,4000", ":CALCulate:TCORrect:PARameter?", "21.50,4000" },
            { ":CALCulate:TCONversion:DELTa:STATe 1", ":CALCulate:TCONversion:DELTa:STATe?", "ON" },
            { ":CALCulate:TCONversion:DELTa:PARameter 2.000000e+00,24.00,234.50",
                ":CALCulate:TCONversion:DELTa:PARameter?", "2.000000E+00,24.00,234.50" },
            { ":CALCulate:SCALing:STATe 1", ":CALCulate:SCALing:STATe?", "ON" },
            { ":CALCulate:SCALing:PARameterA 2.000000e+00", ":CALCulate:SCALing:PARameterA?", "2.000000E+00" },
            { ":CALCulate:SCALing:PARameterB -1.000000e-01", ":CALCulate:SCALing:PARameterB?", "-1.000000E-01" },
            { ":CALCulate:SCALing:UNIT OFF", ":CALCulate:SCALing:UNIT?", "OFF" },
            { ":CALCulate:SCALing:UNIT \"kg\"", ":CALCulate:SCALing:UNIT?", "\"kg\"" },
            { ":CALCulate:STATistics:STATe 1", ":CALCulate:STATistics:STATe?", "ON" },
            { "HOLD:AUTO 1", "HOLD:AUTO?", "ON" },
            { ":SYSTem:CALibration:AUTO 0", ":SYSTem:CALibration:AUTO?", "OFF" },
            { ":SENSe:RESistance:ERRor:CURRentcheck OVER", ":SENSe:RESistance:ERRor:CURRentcheck?", "OVER" },
            { ":CALCulate:BIN:STATe 1", ":CALCulate:BIN:STATe?", "ON" },
            { ":CALCulate:BIN:ENABle 517", ":CALCulate:BIN:ENABle?", "517" },
            { ":CALCulate:BIN:MODE 3,REFERENCE", ":CALCulate:BIN:MODE? 3", "REFERENCE" },
            { ":CALCulate:BIN:REFerence 3,1.000000e+02", ":CALCulate:BIN:REFerence? 3", "1.000000E+02" },
            { ":CALCulate:BIN:PERCent 3,1.500000e+00", ":CALCulate:BIN:PERCent? 3", "1.500000E+00" },
            { ":CALCulate:BIN:UPPer 9,5.000000e-03", ":CALCulate:BIN:UPPer? 9", "5.000000E-03" },
            { ":CALCulate:BIN:LOWer 9,4.000000e-03", ":CALCulate:BIN:LOWer? 9", "4.000000E-03" },
            { ":ADJust:SET 2,-1234", ":ADJust:GET? 2", "-1234" },
            { ":ADJust:SET 2,2147483647", ":ADJust:GET? 2", "2147483647" },
            { ":SYSTem:DATAout 0", ":SYST:DATA?", "OFF" },
            { ":init:cont off", ":INITiate:CONTinuous?", "OFF" },
            { "TRIGGER:SOURCE EXT", ":trig:sour?", "EXTERNAL" },
            { ":trig:sour imm", "TRIGger:SOURce?", "IMMEDIATE" },
        });
}

TEST(SimSettings, ExtendedAndMuxSettingsRoundTrip)
{
    // The replies differ from the usual forms: EXTEND reads back "1", not "ON". "CH 0" reads back
    // as FRONT. A panel name comes back with its number and in quotes.
    CheckRoundTrips("VX6208",
        {
            { "RESistance:AOVC 1", "RESistance:AOVC?", "ON" },
            { ":SENSe:RESistance:PR:STATe 1", ":SENSe:RESistance:PR:STATe?", "ON" },
            { ":SENSe:RESistance:ERRor:OVER ERROR", ":SENSe:RESistance:ERRor:OVER?", "ERROR" },
            { ":FACT:CMD:EXTEND 1", ":FACT:CMD:EXTEND?", "1" },
            { ":ADJust:SET 10,55", ":ADJust:GET? 10", "55" },
            { ":ADJust:ENABle 1", ":ADJust:ENABle?", "ON" },
            { "SCAN:MODE STEP", "SCAN:MODE?", "STEP" },
            { "SCAN:MODE OFF", "SCAN:MODE?", "OFF" },
            { "SCAN:FAIL:STOP ON", "SCAN:FAIL:STOP?", "ON" },
            { "CH 5", "CH?", "5" },
            { "CH 0", "CH?", "FRONT" },
            { ":SYSTem:PANel:NAME 31,\"MUX_A\"", ":SYSTem:PANel:NAME? 31", "31,\"MUX_A\"" },
        });
}

TEST(SimSettings, FrontZeroAdjustListFollowsLowPower)
{
    SSimOverTcp sim(ModelOptions("VX6207"));
    ASSERT_TRUE(sim.Started);
    ASSERT_TRUE(sim.Client.Send(":ADJust:SET 9,77"));
    ASSERT_TRUE(sim.Client.Send("RESistance:LP:STATe 1"));
    // Four low-power ranges, each without a value yet.
    EXPECT_EQ(sim.Client.Query(":ADJust:GET? 3"), "2147483647");
    EXPECT_TRUE(sim.Client.Unanswered(":ADJust:GET? 4"));
    ASSERT_TRUE(sim.Client.Send(":ADJust:SET 3,-5"));
    ASSERT_TRUE(sim.Client.Send("RESistance:LP:STATe 0"));
    // The low-power list is kept apart from the normal one. Index 9 still holds 77, and writing -5
    // to low-power index 3 left normal index 3 unset.
    EXPECT_EQ(sim.Client.Query(":ADJust:GET? 9"), "77");
    EXPECT_EQ(sim.Client.Query(":ADJust:GET? 3"), "2147483647");
    // Ten ranges means indexes 0 to 9, so index 10 gets no answer.
    EXPECT_TRUE(sim.Client.Unanswered(":ADJust:GET? 10")); // ten ranges on the normal numbering
}

TEST(SimMuxLists, ListsHaveTheirFieldCounts)
{
    struct SCase {
        const char* Model;
        size_t ChannelFields;
        size_t AdjustFields;
    };
    for (const SCase& c : { SCase { "VX6207-02", 42, 11 }, SCase { "VX6207-03", 42, 11 }, SCase { "VX6207A-2", 42, 12 },
             SCase { "VX6208", 69, 12 } }) {
        SSimOverTcp sim(ModelOptions(c.Model));
        ASSERT_TRUE(sim.Started);
        // The panel list has 82 fields on every model. The channel and adjust lists depend on the
        // model.
        EXPECT_EQ(FieldCount(sim.Client.Query(":MUX:PANel:VAR:GET? 0")), 82u) << c.Model;
        for (int channel = 1; channel <= 42; ++channel) {
            // The doubled space after the header is accepted.
            const std::string list = sim.Client.Query(":MUX:CH:VAR:GET?  0," + std::to_string(channel));
            EXPECT_EQ(FieldCount(list), c.ChannelFields) << c.Model << " channel " << channel;
            EXPECT_NE(list.find(",\"\","), std::string::npos) << "the unit text is quoted";
            EXPECT_EQ(
                FieldCount(sim.Client.Query(":MUX:ADJust:VAR:GET? 0," + std::to_string(channel))), c.AdjustFields);
        }
    }
}

TEST(SimMuxLists, WrittenListsAreReadBackAndWrongShapesIgnored)
{
    SSimOverTcp sim(ModelOptions("VX6207-02"));
    ASSERT_TRUE(sim.Started);
    std::string channel;
    for (int i = 1; i <= 42; ++i)
        channel += (i == 1 ? "" : ",") + (i == 34 ? std::string("\"Ab\"") : std::to_string(i == 5 ? 0 : i));
    ASSERT_TRUE(sim.Client.Send(":MUX:CH:VAR:SET 0,7," + channel));
    ASSERT_TRUE(sim.Client.Send("*OPC"));
    EXPECT_EQ(sim.Client.Query(":MUX:CH:VAR:GET?  0,7"), channel);
    const std::string before = sim.Client.Query(":MUX:CH:VAR:GET?  0,8");
    // A list of the wrong length is ignored, and the earlier list stays.
    ASSERT_TRUE(sim.Client.Send(":MUX:CH:VAR:SET 0,8,1,2,3")); // too short
    EXPECT_EQ(sim.Client.Query(":MUX:CH:VAR:GET?  0,8"), before);

    // The first field is a bit mask over the values after it. Bit n stands for value n+1.
    const std::string adjust = "7,100,2147483647,-300," + Repeat("2147483647", 7);
    ASSERT_TRUE(sim.Client.Send(":MUX:ADJust:VAR:SET 0,12," + adjust));
    // Bit 1 is cleared: its value is the missing value.
    EXPECT_EQ(sim.Client.Query(":MUX:ADJust:VAR:GET? 0,12"), "5,100,2147483647,-300," + Repeat("2147483647", 7));
}

// The comparator judges against a fixed range: either order of turning both on is refused with a
// settings conflict, and the instrument keeps what it had, on the front and in a MUX channel's list.
TEST(SimSettings, ComparatorAndAutomaticRangingAreRefusedTogether)
{
    struct Case {
        std::vector<std::string> Before;
        std::string Line;
        std::string Query;
        std::string Kept;
    };
    std::string bothOn;
    // The list has 42 fields: field 34 is empty quoted text, fields 5 and 15 are 1, and all others
    // are 0.
    for (int i = 1; i <= 42; ++i)
        bothOn += std::string(i == 1 ? "" : ",") + (i == 34 ? "\"\"" : (i == 5 || i == 15) ? "1" : "0");
    // The first case shows that automatic ranging is on by default. The second and third cases
    // check both settings after one refusal. An empty Kept means the value read before the setup.
    const Case cases[] = {
        { {}, ":CALCulate:LIMit:STATe 1", ":CALCulate:LIMit:STATe?", "OFF" },
        { { "RES:RANG:AUTO OFF", ":CALC:LIM:STAT ON" }, "RESistance:RANGe:AUTO 1", "RESistance:RANGe:AUTO?", "OFF" },
        { { "RES:RANG:AUTO OFF", ":CALC:LIM:STAT ON" }, "RESistance:RANGe:AUTO 1", ":CALCulate:LIMit:STATe?", "ON" },
        { {}, ":MUX:CH:VAR:SET 0,9," + bothOn, ":MUX:CH:VAR:GET?  0,9", "" },
    };
    for (const Case& c : cases) {
        SSimOverTcp sim(ModelOptions("VX6207-02"));
        ASSERT_TRUE(sim.Started);
        const std::string before = sim.Client.Query(c.Query);
        for (const std::string& line : c.Before)
            ASSERT_TRUE(sim.Client.Send(line));
        const std::string kept = c.Kept.empty() ? before : c.Kept;
        ASSERT_TRUE(sim.Client.Send(c.Line));
        EXPECT_EQ(sim.Client.Query(c.Query), kept) << c.Line;
        // Each refusal queues exactly one error, and the read after it finds the queue empty.
        EXPECT_EQ(sim.Client.Query(":SYSTem:ERRor?"), "-221,\"Settings conflict\"") << c.Line;
        EXPECT_EQ(sim.Client.Query(":SYSTem:ERRor?"), "0,\"No error\"") << c.Line;
    }
}

TEST(SimMuxLists, PanelListDrivesChannelStateScanModeAndFailStop)
{
    SSimOverTcp sim(ModelOptions("VX6207-02"));
    ASSERT_TRUE(sim.Started);
    EXPECT_EQ(sim.Client.Query("CH:STATe? 1"), "ON");
    EXPECT_EQ(sim.Client.Query("CH:STATe? 2"), "OFF");
    EXPECT_EQ(sim.Client.Query("SCAN:MODE?"), "AUTO");
    // The fields are numbered from 0. Field 38 is a bit mask where bit n is channel n+1, so 6
    // gives channels 2 and 3. In field 39, bit n is channel 33+n, so 512 is bit 9 and gives
    // channel 42.
    std::vector<std::string> panel(82, "0");
    panel[13] = "0"; // scan on
    panel[14] = "1"; // STEP
    panel[37] = "1"; // fail stop
    panel[38] = "6"; // channels 2 and 3
    panel[39] = "512"; // channel 42
    std::string line = ":MUX:PANel:VAR:SET 0";
    for (const std::string& value : panel)
        line += "," + value;
    ASSERT_TRUE(sim.Client.Send(line));
    EXPECT_EQ(sim.Client.Query("SCAN:MODE?"), "STEP");
    EXPECT_EQ(sim.Client.Query("SCAN:FAIL:STOP?"), "ON");
    for (const auto& [channel, state] :
        { std::pair { 1, "OFF" }, { 2, "ON" }, { 3, "ON" }, { 41, "OFF" }, { 42, "ON" } })
        EXPECT_EQ(sim.Client.Query("CH:STATe? " + std::to_string(channel)), state) << channel;
    const std::string readBack = sim.Client.Query(":MUX:PANel:VAR:GET? 0");
    // The read-back list is the same, field by field, as the one written.
    EXPECT_EQ(":MUX:PANel:VAR:SET 0," + readBack, line);
    ASSERT_TRUE(sim.Client.Send("SCAN:MODE OFF"));
    EXPECT_EQ(sim.Client.Query("SCAN:MODE?"), "OFF");
}

TEST(SimPanels, NamesAreKeptPerPanelAndSurviveAReset)
{
    SSimOverTcp sim(ModelOptions("VX6207"));
    ASSERT_TRUE(sim.Started);
    EXPECT_EQ(sim.Client.Query(":SYSTem:PANel:NAME? 1"), "1,\"\"");
    ASSERT_TRUE(sim.Client.Send(":SYSTem:PANel:SAVE 4"));
    ASSERT_TRUE(sim.Client.Send(":SYSTem:PANel:NAME 4,\"Line_4\""));
    ASSERT_TRUE(sim.Client.Send(":SAMPle:RATE FAST"));
    // *RST sets the sample rate back to SLOW2 but keeps the panel names. A panel with no name
    // reads as empty quotes.
    ASSERT_TRUE(sim.Client.Send("*RST"));
    EXPECT_EQ(sim.Client.Query(":SYST:PAN:NAME? 4"), "4,\"Line_4\"");
    EXPECT_EQ(sim.Client.Query(":SYST:PAN:NAME? 5"), "5,\"\"");
    EXPECT_EQ(sim.Client.Query(":SAMPle:RATE?"), "SLOW2");
}
