// The part's serial in key mode: what is refused, when a serial asks before it is measured again,
// and what a capture then carries.
#include <gtest/gtest.h>

#include "uilogic/serial_entry.h"

namespace {

using Kind = SerialStep::Kind;

} // namespace

TEST(SerialEntry, RefusesWhatCannotTagARow)
{
    // Exactly at the 64-character limit; one more character makes the 65-character case.
    const std::string sixtyFour(64, 'A');
    struct Case {
        const char* Name;
        std::string Text;
        bool Taken;
        const char* Message;
    };
    // The "too long and a control" case expects the control-character message, so that check wins
    // over the length check.
    const Case cases[] = {
        { "empty", "", true, "" },
        { "plain", "SN-0001/42", true, "" },
        { "64 characters", sixtyFour, true, "" },
        { "65 characters", sixtyFour + "B", false, "Enter no more than 64 characters." },
        // Characters, not bytes: 64 two-byte letters fit.
        { "64 letters of two bytes",
            [] {
                // 64 repetitions of a two-byte sequence make 128 bytes but 64 characters, which
                // must still be taken.
                std::string text;
                for (int i = 0; i < 64; ++i)
                    text += "\xC3\xA9";
                return text;
            }(),
            true, "" },
        { "tab", "SN\t1", false, "Enter no control characters." },
        { "carriage return at the end", "SN1\r", false, "Enter no control characters." },
        { "NUL inside",
            std::string("SN\0"
                        "1",
                4),
            false, "Enter no control characters." },
        { "DEL", "SN\x7F", false, "Enter no control characters." },
        { "C1 control (U+0085)", "SN\xC2\x85", false, "Enter no control characters." },
        { "no UTF-8", "SN\xFF", false, "Enter no control characters." },
        { "cut UTF-8", "SN\xC3", false, "Enter no control characters." },
        { "too long and a control", sixtyFour + "\t", false, "Enter no control characters." },
        { "spaces kept", " SN 1 ", true, "" },
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(CheckTraceText(c.Text, message), c.Taken) << c.Name;
        EXPECT_EQ(message, c.Message) << c.Name;
        // A store that reports 0 for every lot and serial, so any accepted text goes straight to
        // Capture.
        CSerialEntryLogic logic([](const std::string&, const std::string&) { return 0; });
        const SerialStep step = logic.Enter(c.Text, "LOT1");
        EXPECT_EQ(step.What, c.Taken ? Kind::Capture : Kind::Refuse) << c.Name;
        EXPECT_EQ(step.Message, c.Message) << c.Name;
        // A refused step carries no serial.
        EXPECT_EQ(step.Serial, c.Taken ? c.Text : std::string()) << c.Name;
    }
}

TEST(SerialEntry, ASerialMeasuredInTheLotAsksFirst)
{
    // The store's count per (lot, serial).
    const auto stored
        = [](const std::string& lot, const std::string& serial) { return lot == "L1" && serial == "SN7" ? 2 : 0; };
    // Only "SN7" in lot "L1" has stored rows (2), so the same serial in another lot captures
    // without asking.
    struct Case {
        const char* Name;
        std::string Serial, Lot;
        Kind What;
        int Retest;
        const char* Question;
    };
    const Case cases[] = {
        { "new serial", "SN8", "L1", Kind::Capture, 0, "" },
        { "measured twice in the lot", "SN7", "L1", Kind::Ask, 2, "Measure SN7 again?" },
        { "measured in another lot only", "SN7", "L2", Kind::Capture, 0, "" },
        { "no serial never asks", "", "L1", Kind::Capture, 0, "" },
    };
    for (const Case& c : cases) {
        CSerialEntryLogic logic(stored);
        const SerialStep step = logic.Enter(c.Serial, c.Lot);
        EXPECT_EQ(step.What, c.What) << c.Name;
        EXPECT_EQ(step.Retest, c.Retest) << c.Name;
        EXPECT_EQ(step.Question, c.Question) << c.Name;
        // Only Ask steps have an answer to test.
        if (step.What != Kind::Ask)
            continue;
        // Answer is static and builds the next step from the asked one: yes keeps the serial and
        // the retest count.
        const SerialStep yes = CSerialEntryLogic::Answer(step, true);
        EXPECT_EQ(yes.What, Kind::Capture) << c.Name;
        EXPECT_EQ(yes.Serial, c.Serial) << c.Name;
        EXPECT_EQ(yes.Retest, c.Retest) << c.Name;
        // No gives Refuse with an empty message, unlike the refusals of the text checks.
        const SerialStep no = CSerialEntryLogic::Answer(step, false);
        EXPECT_EQ(no.What, Kind::Refuse) << c.Name;
        EXPECT_TRUE(no.Message.empty()) << c.Name;
    }
}

TEST(SerialEntry, ACaptureNotYetStoredCountsForTheNextScan)
{
    int inStore = 0; // the store lags behind the presses
    CSerialEntryLogic logic([&](const std::string& lot, const std::string&) { return lot == "L" ? inStore : 0; });
    SerialStep first = logic.Enter("P-1", "L");
    ASSERT_EQ(first.What, Kind::Capture);
    // Captured records the capture in the logic itself, so later scans see it before the store
    // does.
    logic.Captured(first, "L");
    // Scanned again before its row was written: asked, as the first measurement.
    SerialStep second = logic.Enter("P-1", "L");
    ASSERT_EQ(second.What, Kind::Ask);
    // The store still reports 0, yet the pending capture makes the retest count 1.
    EXPECT_EQ(second.Retest, 1);
    second = CSerialEntryLogic::Answer(second, true);
    logic.Captured(second, "L");
    inStore = 1; // the first row is in, the second not yet
    // A store count of 1 and a store count of 2 both give 2 with two captures made, so the store
    // count and the local count are not added.
    EXPECT_EQ(logic.Enter("P-1", "L").Retest, 2);
    inStore = 2;
    EXPECT_EQ(logic.Enter("P-1", "L").Retest, 2);
    // Another lot and a refused answer leave the count alone.
    EXPECT_EQ(logic.Enter("P-1", "M").What, Kind::Capture);
    // Passing a refused step to Captured is expected to leave the count at 2.
    logic.Captured(CSerialEntryLogic::Answer(second, false), "L");
    EXPECT_EQ(logic.Enter("P-1", "L").Retest, 2);
    // A new run starts from the store.
    logic.NewRun();
    inStore = 0;
    EXPECT_EQ(logic.Enter("P-1", "L").What, Kind::Capture);
}
