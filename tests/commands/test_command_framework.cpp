// The framework pieces: reply splitting, the factory table, the vocabulary, the packing helpers
// and the patterns' reading of reply forms the simulator never produces.
#include <gtest/gtest.h>

#include "commands/command_factory.h"
#include "commands/communicate_vp.h"
#include "commands/connect_commands.h"
#include "commands/mux_channel_list.h"
#include "commands/setting_commands.h"
#include "commands/vocabulary.h"
#include "scripted_peer.h"

namespace {

// A command object of the framework with nothing of its own, to reach the shared operations.
class CBareCommand final : public CCommunicateVx {
public:
    using CCommunicateVx::CCommunicateVx;
    // Neither override does any I/O. The object exists only to reach the base class's shared
    // operations, such as SplitReply, Tokens and the Query family, which the tests call directly.
    bool SendSetting() override { return true; }
    bool ReadSetting() override { return true; }
};

// SplitReply returns true only when the comma-separated field count equals the expected count, and
// Tokens() keeps empty fields. For example, "a,b," gives three tokens with an empty last one, and
// "" gives one empty token. "a,b" with three expected returns false, but the two fields found are
// still kept.
TEST(CommandFramework, SplitReplyCountsFieldsAndKeepsEmptyOnes)
{
    struct Case {
        const char* Text;
        size_t Expected;
        bool Result;
        std::vector<std::string> Tokens;
    };
    const Case cases[] = {
        { "a,b,c", 3, true, { "a", "b", "c" } },
        { "a,b,", 3, true, { "a", "b", "" } },
        { "abc", 1, true, { "abc" } },
        { "", 1, true, { "" } },
        { "a,b", 3, false, { "a", "b" } },
        { ",,", 3, true, { "", "", "" } },
    };
    CInstrumentLink link;
    CRecordingPrompt prompt;
    // Splitting needs neither a record nor an open link, so nullptr is passed and the link is
    // never opened.
    CBareCommand command(link, prompt, nullptr);
    // One command is reused for every case. The exact token comparison therefore also proves that
    // each call replaces the previous tokens rather than appending to them.
    for (const Case& c : cases) {
        EXPECT_EQ(command.SplitReply(c.Text, c.Expected), c.Result) << c.Text;
        EXPECT_EQ(command.Tokens(), c.Tokens) << c.Text;
    }
}

// Every number from 0 to 41 must produce a command, while 42 and -1 produce nullptr. Numbers 2,
// 37, 38, 40 and 41 hold no record even when one is passed, and every new command starts with
// status 0.
TEST(CommandFramework, FactoryMakesEveryNumberAndGivesTheRecordWhereTheTableSays)
{
    CInstrumentLink link;
    CRecordingPrompt prompt;
    MeasSetData data;
    const std::vector<int> withoutRecord { 2, 37, 38, 40, 41 };
    for (int number = 0; number < 42; ++number) {
        auto command = CreateCommand(number, link, prompt, &data);
        ASSERT_NE(command, nullptr) << number;
        const bool expectRecord = std::find(withoutRecord.begin(), withoutRecord.end(), number) == withoutRecord.end();
        EXPECT_EQ(command->Settings() != nullptr, expectRecord) << number;
        EXPECT_EQ(command->Status(), 0) << number;
    }
    EXPECT_EQ(CreateCommand(42, link, prompt, &data), nullptr);
    EXPECT_EQ(CreateCommand(-1, link, prompt, &data), nullptr);
    // Checks the concrete class behind three numbers: 41, 7 and 30.
    auto exit = CreateCommand(41, link, prompt, &data);
    EXPECT_NE(dynamic_cast<CCommunicateExit*>(exit.get()), nullptr);
    EXPECT_NE(dynamic_cast<CCommunicateRange*>(CreateCommand(7, link, prompt, &data).get()), nullptr);
    EXPECT_NE(dynamic_cast<CCommunicateVp*>(CreateCommand(30, link, prompt, &data).get()), nullptr);
}

// The vocabulary is indexed by position, so the size and chosen entries are pinned, including the
// leading spaces of the numeric texts. VocabularyText returns nullptr one past the end, at index
// 56.
TEST(CommandFramework, VocabularyKeepsItsPositionsAndBlanks)
{
    EXPECT_EQ(kVocabulary.size(), 56U);
    EXPECT_STREQ(kVocabulary[6], ":CALCulate:TCONversion:DELTa:STATe");
    EXPECT_STREQ(kVocabulary[23], "  10.0");
    EXPECT_STREQ(kVocabulary[26], "  1000.0E-6");
    EXPECT_STREQ(kVocabulary[38], "1000.0E+6");
    EXPECT_STREQ(kVocabulary[39], "  10.0E-3");
    EXPECT_STREQ(kVocabulary[50], "1000.0E+6");
    EXPECT_STREQ(kVocabulary[55], "FAIL");
    EXPECT_EQ(VocabularyText(56), nullptr);
}

// The third argument selects a signed or unsigned reading of the low bits. For example, -1 in 3
// bits is 7 unsigned (binary 111) and -1 signed. 17 in 4 bits keeps 17 - 16 = 1, and 40000 in 16
// signed bits becomes 40000 - 65536.
TEST(CommandFramework, NarrowKeepsTheLowerBits)
{
    EXPECT_EQ(Narrow(-1, 3, true), -1);
    EXPECT_EQ(Narrow(-1, 3, false), 7);
    EXPECT_EQ(Narrow(12, 4, false), 12);
    EXPECT_EQ(Narrow(17, 4, false), 1);
    EXPECT_EQ(Narrow(40000, 16, true), 40000 - 65536);
    EXPECT_EQ(Narrow(2147483648LL, 32, true), -2147483648LL);
}

// Every case satisfies A = mantissa × 10^(exponent − 4), for example 1999.9 = 19999 × 10^-1 and
// 0.0005 = 5000 × 10^-7. Decoding must return A to within a relative 1e-12.
TEST(CommandFramework, ScalingFactorTravelsAsMantissaAndExponent)
{
    struct Case {
        double A;
        int64_t Mantissa;
        int64_t Exponent;
    };
    const Case cases[] = { { 1.0, 10000, 0 }, { 0.0005, 5000, -3 }, { 1999.9, 19999, 3 }, { 0.2, 2000, 0 },
        { 0.0001, 10000, -4 }, { 25.0, 2500, 2 } };
    for (const Case& c : cases) {
        int64_t mantissa = 0;
        int64_t exponent = 0;
        EncodeScalingA(c.A, mantissa, exponent);
        EXPECT_EQ(mantissa, c.Mantissa) << c.A;
        EXPECT_EQ(exponent, c.Exponent) << c.A;
        EXPECT_NEAR(DecodeScalingA(mantissa, exponent), c.A, c.A * 1e-12) << c.A;
    }
}

// A peer that answers every query with the same text.
struct SFixedReplyRig {
    // Only lines containing '?' get the reply, so set commands never leave a stray answer that a
    // later query would read. A nullopt reply leaves queries unanswered as well.
    explicit SFixedReplyRig(std::optional<std::string> reply)
        : Peer([reply](const std::string& line) -> std::optional<std::string> {
            return line.find('?') != std::string::npos ? reply : std::nullopt;
        })
    {
        // The result is stored rather than asserted because a constructor cannot use ASSERT; each
        // test asserts Connected itself.
        Connected = Peer.Connect(Link);
        InitMeasSetData(Data, kModelVx6207);
        Data.ModelCode = kModelVx6207;
    }
    CScriptedPeer Peer;
    CInstrumentLink Link;
    CRecordingPrompt Prompt;
    MeasSetData Data;
    bool Connected = false;
};

// Any reply containing "ON" reads as 1, so "xxONxx" gives 1 and "OFF" gives 0. With no reply the
// read fails and Ovc keeps the 7 set beforehand.
TEST(CommandFramework, SwitchReadLooksForOnAnywhereInTheReply)
{
    struct Case {
        std::optional<std::string> Reply;
        bool Result;
        int32_t Value;
    };
    const Case cases[] = { { "OFF", true, 0 }, { "xxONxx", true, 1 }, { "ON", true, 1 }, { std::nullopt, false, 7 } };
    for (const Case& c : cases) {
        SFixedReplyRig rig(c.Reply);
        ASSERT_TRUE(rig.Connected);
        // A value no reply produces, so a field left untouched after a failed read can be seen.
        rig.Data.Front.Cond.Ovc = 7;
        CCommunicateOvc command(rig.Link, rig.Prompt, &rig.Data);
        EXPECT_EQ(command.ReadSetting(), c.Result) << c.Reply.value_or("(none)");
        EXPECT_EQ(rig.Data.Front.Cond.Ovc, c.Value) << c.Reply.value_or("(none)");
    }
}

// The reply must match a choice exactly. A trailing space or lower case fails the read, and Speed
// keeps its preset Slow1.
TEST(CommandFramework, ChoiceReadNeedsTheWholeTextExactly)
{
    struct Case {
        std::string Reply;
        bool Result;
        MeasSpeed Speed;
    };
    const Case cases[] = { { "FAST", true, MeasSpeed::Fast }, { "FAST ", false, MeasSpeed::Slow1 },
        { "fast", false, MeasSpeed::Slow1 }, { "SLOW2", true, MeasSpeed::Slow2 } };
    for (const Case& c : cases) {
        SFixedReplyRig rig(c.Reply);
        ASSERT_TRUE(rig.Connected);
        rig.Data.Front.Cond.Speed = MeasSpeed::Slow1;
        CCommunicateSpeed command(rig.Link, rig.Prompt, &rig.Data);
        EXPECT_EQ(command.ReadSetting(), c.Result) << c.Reply;
        EXPECT_EQ(rig.Data.Front.Cond.Speed, c.Speed) << c.Reply;
    }
}

// Each Query variant must return false when its line cannot be sent, and Query also clears the
// reply buffer ("stale" becomes empty).
TEST(CommandFramework, QueryWhoseSendFailsReportsFailureAndSendsNothing)
{
    SFixedReplyRig rig(std::string("1"));
    ASSERT_TRUE(rig.Connected);
    rig.Link.Channel().Close(); // the link still counts as open, but no line can go out
    CBareCommand command(rig.Link, rig.Prompt, &rig.Data);
    std::string reply = "stale";
    EXPECT_FALSE(command.Query(":SAMPle:RATE", reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(command.QueryIndexed(":ADJust:GET", 0, reply));
    EXPECT_FALSE(command.QueryWithText(":CALCulate:LIMit:BEEPer", "HI", reply));
    EXPECT_FALSE(command.QueryMuxAdjust(1, reply));
    // Waiting until the peer has seen the connection close guarantees Lines() is complete before
    // asserting that nothing arrived.
    ASSERT_TRUE(rig.Peer.WaitForEnd());
    EXPECT_TRUE(rig.Peer.Lines().empty());
}

// The peer answers every query with an 81-field list. SendSetting first queries the panel list and
// gives up on the wrong length without writing. ReadSetting fails on the same query and leaves
// MuxScanMethod as it was.
TEST(CommandFramework, PanelListOfTheWrongLengthFailsBothWaysWithoutWriting)
{
    std::string list81;
    for (int i = 0; i < 81; ++i)
        list81 += (i == 0 ? "" : ",") + std::to_string(i);
    SFixedReplyRig rig(list81);
    ASSERT_TRUE(rig.Connected);
    CCommunicateVp send(rig.Link, rig.Prompt, &rig.Data);
    EXPECT_FALSE(send.SendSetting());
    MeasSetData before = rig.Data;
    CCommunicateVp read(rig.Link, rig.Prompt, &rig.Data);
    EXPECT_FALSE(read.ReadSetting());
    EXPECT_EQ(rig.Data.MuxScanMethod, before.MuxScanMethod);
    // Exactly the two GET queries reached the peer, so no SET line was written.
    EXPECT_EQ(rig.Peer.Lines(), (std::vector<std::string> { ":MUX:PANel:VAR:GET? 0", ":MUX:PANel:VAR:GET? 0" }));
}

// The identity reply decides the outcome. "VX6207A" without a suffix fails with model code 0. A
// lower-case maker name fails and leaves code 99. Silence gets the session message and also leaves
// 99. "VX6207A-1" sets 144 but also needs an answer to ":FACT:CMD:EXTEND?" to succeed. "VX6207-01"
// succeeds with code 9 without that answer.
TEST(CommandFramework, ConnectSequenceNamesWhatWentWrong)
{
    struct Case {
        std::optional<std::string> Identity;
        std::optional<std::string> ExtendedReply;
        bool Result;
        const char* Message;
        int32_t Code;
    };
    const Case cases[] = {
        { "ZORVI,VX6207A,123,1.00", std::nullopt, false, "VX620x is not connected.", 0 },
        { "zorvi,VX6207,123,1.00", std::nullopt, false,
            "VX620x is not connected.\nSomething answered that is not a VX620x.", 99 },
        { std::nullopt, std::nullopt, false,
            "VX620x is not connected.\nThe instrument accepted the connection but did not answer: another program may "
            "hold its session.",
            99 },
        { "ZORVI,VX6207A-1,123,1.00", std::nullopt, false, "Communication error.", 144 },
        { "ZORVI,VX6207A-1,123,1.00", "1", true, nullptr, 144 },
        { "ZORVI,VX6207-01,123,1.00", std::nullopt, true, nullptr, 9 },
    };
    for (const Case& c : cases) {
        CScriptedPeer peer([&c](const std::string& line) -> std::optional<std::string> {
            if (line == "*idn?")
                return c.Identity;
            if (line == ":FACT:CMD:EXTEND?")
                return c.ExtendedReply;
            return std::nullopt;
        });
        CInstrumentLink link;
        // Listen is used instead of Connect because CCommunicateInit opens the link itself.
        peer.Listen(link);
        CRecordingPrompt prompt;
        MeasSetData data;
        // A code that no case sets, so an unchanged code after a failure can be told apart.
        data.ModelCode = 99;
        CCommunicateInit init(link, prompt, &data);
        const std::string name = c.Identity.value_or("(silent)");
        EXPECT_EQ(init.SendSetting(), c.Result) << name;
        EXPECT_EQ(data.ModelCode, c.Code) << name;
        EXPECT_EQ(
            prompt.Texts, c.Message != nullptr ? std::vector<std::string> { c.Message } : std::vector<std::string> {})
            << name;
        EXPECT_TRUE(link.IsOpen) << name; // a failed connect leaves the link for the caller to close
        link.Close();
    }
}

} // namespace
