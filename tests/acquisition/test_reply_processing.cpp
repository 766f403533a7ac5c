/*
 * Checks the functions that turn an instrument reply into what the window shows.
 * ProcessSingleResult splits a single reading into its value and comparator judgement with a
 * colour. ProcessChannelResult splits a scan channel into value, comparator and total judgement
 * with a judge cell colour. ProcessTotalJudgement handles a bare total judgement.
 * IsMeasurementReply is checked to accept a reply only when its shape fits the requested form, and
 * ValueBoxTitle is checked for its index handling. In every case shown, only the exact upper-case
 * judgement words are recognised; anything else shows as dashes in white.
 */
#include <gtest/gtest.h>

#include "acquisition/reply_check.h"
#include "acquisition/reply_processing.h"

TEST(ReplyProcessing, SingleResultsSplitAndMapTheirJudgement)
{
    struct Case {
        const char* Reply;
        const char* Value;
        const char* Judge;
        CompColour Colour;
    };
    // HI and LO both turn red and are shown as "Hi" and "Lo". OFF, a lower-case word, a missing
    // comparator and a third field all give "---" in white, while the value part is still split
    // off. An empty value before the comma stays empty beside its judgement.
    const Case cases[] = {
        { "1.23456E-03,IN", "1.23456E-03", "IN", CompColour::Green },
        { "1.23456E-03,HI", "1.23456E-03", "Hi", CompColour::Red },
        { "1.23456E-03,LO", "1.23456E-03", "Lo", CompColour::Red },
        { "1.23456E-03,OFF", "1.23456E-03", "---", CompColour::White },
        { "1.23456E-03,in", "1.23456E-03", "---", CompColour::White },
        { "+OvrRange", "+OvrRange", "---", CompColour::White },
        { ",IN", "", "IN", CompColour::Green },
        { "", "", "---", CompColour::White },
        { "1.0,IN,extra", "1.0", "---", CompColour::White },
    };
    for (const Case& c : cases) {
        const SingleResult result = ProcessSingleResult(c.Reply);
        EXPECT_EQ(result.Value, c.Value) << c.Reply;
        EXPECT_EQ(result.Judge, c.Judge) << c.Reply;
        EXPECT_EQ(result.Colour, c.Colour) << c.Reply;
    }
}

TEST(ReplyProcessing, ChannelResultsMapOffAndColourTheJudgeCell)
{
    struct Case {
        const char* Reply;
        const char* Value;
        const char* Comp;
        const char* Judge;
        StepCellColour Cell;
    };
    // Here the comparator keeps its capitals, and a comparator OFF maps to "---" while a total OFF
    // maps to "----". ERR colours the cell yellow even when the value is an overrange text. A
    // reply without commas leaves both judgement fields empty.
    const Case cases[] = {
        { "1.0E-03,IN,PASS", "1.0E-03", "IN", "PASS", StepCellColour::Green },
        { "9.9E+00,HI,FAIL", "9.9E+00", "HI", "FAIL", StepCellColour::Red },
        { "+OvrRange,OFF,ERR", "+OvrRange", "---", "ERR", StepCellColour::Yellow },
        { "1.0E-03,OFF,OFF", "1.0E-03", "---", "----", StepCellColour::White },
        { "1.0E-03", "1.0E-03", "", "", StepCellColour::White },
    };
    for (const Case& c : cases) {
        const ChannelResult result = ProcessChannelResult(c.Reply);
        EXPECT_EQ(result.Value, c.Value) << c.Reply;
        EXPECT_EQ(result.Comp, c.Comp) << c.Reply;
        EXPECT_EQ(result.Judge, c.Judge) << c.Reply;
        EXPECT_EQ(result.JudgeCellColour, c.Cell) << c.Reply;
    }
}

TEST(ReplyProcessing, TotalJudgementsKeepOnlyKnownWords)
{
    EXPECT_EQ(ProcessTotalJudgement("PASS").Colour, TotalColour::Green);
    EXPECT_EQ(ProcessTotalJudgement("FAIL").Colour, TotalColour::Red);
    EXPECT_EQ(ProcessTotalJudgement("ERR").Colour, TotalColour::Yellow);
    const TotalJudgement lower = ProcessTotalJudgement("pass");
    EXPECT_EQ(lower.Text, "----");
    EXPECT_EQ(lower.Colour, TotalColour::White);
    // Index 0 is titled "No.1", so titles count from one; a negative index drops the number.
    EXPECT_EQ(ValueBoxTitle(0), "Measurement Value No.1");
    EXPECT_EQ(ValueBoxTitle(-1), "Measurement Value");
}

TEST(ReplyProcessing, OnlyRepliesOfTheRequestedFormCountAsMeasurements)
{
    struct Case {
        const char* Reply;
        ReplyForm Form;
        bool Accepted;
    };
    // In the value form, only a number with complete mantissa and exponent, or an overrange word,
    // passes, and any judgement field makes it fail. The value-and-judge form needs an upper-case
    // judgement after one comma. The channel form accepts three fields and refuses two or four.
    const Case cases[] = {
        { "1.23456E-03", ReplyForm::Value, true },
        { "+1.2345E+02", ReplyForm::Value, true },
        { "OverRange", ReplyForm::Value, true },
        { "1.23456E-", ReplyForm::Value, false },
        { "E-03", ReplyForm::Value, false },
        { "", ReplyForm::Value, false },
        { "\x7F#@\x01\xFE%", ReplyForm::Value, false },
        { "1.23456E-03,IN", ReplyForm::Value, false },
        { "1.23456E-03,IN", ReplyForm::ValueAndJudge, true },
        { "OverRange,HI", ReplyForm::ValueAndJudge, true },
        { "1.23456E-03,OFF", ReplyForm::ValueAndJudge, true },
        { "1.23456E-03", ReplyForm::ValueAndJudge, false },
        { "1.23456E-03,in", ReplyForm::ValueAndJudge, false },
        { "1.23456E-03,IN,PASS", ReplyForm::Channel, true },
        { "--------,OFF,OFF", ReplyForm::Channel, true },
        { "1.23456E-03,HI,ERR", ReplyForm::Channel, true },
        { "1.23456E-03,IN,PASS,1", ReplyForm::Channel, false },
        { "1.23456E-03,IN", ReplyForm::Channel, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMeasurementReply(c.Reply, c.Form), c.Accepted) << c.Reply;
}
