/*
 * Checks the plain-text recorders by writing rows into a temporary folder and reading the file
 * back as CRLF-separated lines, split on the configured separator. Each test builds a CSettingData
 * with ConfigWith, opens a recorder on a path, records rows through RecordOne or RecordGap, and
 * then compares the file text or its fields. Most tests also call Finish. Messages the recorder
 * shows are captured by CRecordingPrompt, so a test can also check that a successful capture
 * showed nothing and that a failed open showed one exact text. The cases cover header layout,
 * every separator and decimal-mark pairing, gap rows, the multiplexer scan and manual layouts,
 * appending to an existing file, and destinations that cannot be written.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "recording/recording_test_support.h"
#include "recording/save_file.h"

namespace {

// Only the step names are filled, in the order given. The other arrays keep their defaults, and
// Names must have room for every name passed.
StepArrays Steps(std::initializer_list<const char*> names)
{
    StepArrays steps;
    size_t i = 0;
    for (const char* name : names)
        steps.Names[i++] = name;
    return steps;
}

// Passes the arrays in the order Record takes them. The total judge and temperature default to
// "PASS" and "23.5", so each test states only what it varies.
bool RecordOne(CSaveResult& recorder, int number, const StepArrays& steps, const std::string& total = "PASS",
    const std::string& temperature = "23.5")
{
    return recorder.Record(number, steps.Values, steps.Comps, steps.Judges, steps.Names, total, temperature);
}

} // namespace

TEST(TextRecorders, HeaderAndRowsFollowTheCaptureItems)
{
    CTempFolder folder;
    CSettingData config = ConfigWith(true, true, false, false, false, false);
    CRecordingPrompt prompt;
    CSaveFileNorm recorder(config, 1, prompt);
    ASSERT_TRUE(recorder.Open(folder / "a.csv"));
    StepArrays steps;
    for (int i = 0; i < 3; ++i) {
        steps.Values[0] = "1.2345" + std::to_string(i) + "E-03";
        ASSERT_TRUE(RecordOne(recorder, i, steps));
    }
    ASSERT_TRUE(recorder.Finish());
    const std::vector<std::string> lines = CrLfLines(ReadAll(folder / "a.csv"));
    // One header line plus one line for each of the three recorded rows.
    ASSERT_EQ(lines.size(), 4U);
    // The header ends with a separator after its last name, while data rows do not.
    EXPECT_EQ(lines[0], "Number,Date,MeasValue,");
    // The recorded number is written plus one: the third call passes 2 and its row starts with
    // "3". The date is written quoted.
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(3,"\d{4}-\d{2}-\d{2}",1\.23452E-03)"))) << lines[3];
    // A capture that succeeds shows no message.
    EXPECT_TRUE(prompt.Texts.empty());
}

TEST(TextRecorders, EverySeparatorAndDecimalPointReadsBackAsTheSameFields)
{
    const char separators[] = { ',', ';', '\t', ' ' };
    for (int separator = 0; separator < 4; ++separator) {
        for (int decimal = 0; decimal < 2; ++decimal) {
            if (separator == 0 && decimal == 1)
                continue; // a comma for both would make the file ambiguous
            CTempFolder folder;
            CSettingData config = ConfigWith(true, true, true, true, false, true);
            // Separator and Decimal are indexes; here Separator selects from the same order as the
            // separators array above.
            config.Separator = separator;
            config.Decimal = decimal;
            CRecordingPrompt prompt;
            CSaveFileNorm recorder(config, 1, prompt);
            ASSERT_TRUE(recorder.Open(folder / "r.txt"));
            StepArrays steps;
            steps.Values[0] = "1.2345E-03";
            steps.Comps[0] = "IN";
            // An empty total judge is passed.
            ASSERT_TRUE(RecordOne(recorder, 0, steps, "", "23.5"));
            ASSERT_TRUE(recorder.Finish());
            const std::vector<std::string> lines = CrLfLines(ReadAll(folder / "r.txt"));
            ASSERT_EQ(lines.size(), 2U);
            const auto header = SplitCsv(lines[0], separators[separator]);
            const auto row = SplitCsv(lines[1], separators[separator]);
            // The trailing empty name comes from the separator that ends the header line.
            const std::vector<std::string> words { "Number", "Date", "Time", "MeasValue", "CompJudge", "Temperature",
                "" };
            EXPECT_EQ(header, words) << separator << decimal;
            // A data row has no trailing separator, so it splits into exactly the six named
            // fields.
            ASSERT_EQ(row.size(), 6U) << lines[1];
            EXPECT_EQ(row[0], "1");
            // With Decimal 1 the point inside the value becomes a comma, so "1.2345E-03" is
            // written as "1,2345E-03"; this still splits cleanly because comma is never the
            // separator in that case.
            EXPECT_EQ(row[3], decimal ? "1,2345E-03" : "1.2345E-03");
            EXPECT_EQ(row[4], "IN");
            EXPECT_EQ(row[5], decimal ? "23,5" : "23.5");
        }
    }
}

TEST(TextRecorders, AGapRowKeepsTimeOrderAndReadsAsOneFieldInEveryDialect)
{
    const char separators[] = { ',', ';', '\t', ' ' };
    for (int separator = 0; separator < 4; ++separator) {
        for (int decimal = 0; decimal < 2; ++decimal) {
            SCOPED_TRACE(testing::Message() << "separator " << separator << " decimal " << decimal);
            CTempFolder folder;
            CSettingData config = ConfigWith(true, false, true, true, false, false);
            // With SaveTimeMs set, the time column carries milliseconds after the decimal mark.
            config.SaveTimeMs = 1;
            config.Separator = separator;
            config.Decimal = decimal;
            CRecordingPrompt prompt;
            CSaveFileNorm recorder(config, 1, prompt);
            ASSERT_TRUE(recorder.Open(folder / "g.txt"));
            StepArrays steps;
            steps.Values[0] = "1.2345E-03";
            steps.Comps[0] = "IN";
            // A row stamped past a whole second (practically the first), then the loss in that second.
            std::vector<std::string> lines;
            std::string rowTime;
            // The empty rowTime forces at least one row. Recording then repeats while the last
            // row's milliseconds are "000", for up to 20 rows.
            for (int attempt = 0; attempt < 20 && (rowTime.empty() || rowTime.ends_with("000")); ++attempt) {
                ASSERT_TRUE(RecordOne(recorder, attempt, steps));
                lines = CrLfLines(ReadAll(folder / "g.txt"));
                // Number is on and Date is off, so field 1 is the time, field 2 the value and
                // field 3 the comparator judge.
                rowTime = SplitCsv(lines.back(), separators[separator])[1];
            }
            // The gap is stamped with a whole-second std::time value, which may fall before the
            // milliseconds of the row just written.
            ASSERT_TRUE(recorder.RecordGap(std::time(nullptr), steps.Names));
            ASSERT_TRUE(recorder.Finish());
            lines = CrLfLines(ReadAll(folder / "g.txt"));
            // The line before the gap is the last ordinary row.
            const auto row = SplitCsv(lines[lines.size() - 2], separators[separator]);
            const auto gap = SplitCsv(lines.back(), separators[separator]);
            // A gap row must split into as many fields as an ordinary row, even with a space or
            // tab as separator.
            ASSERT_EQ(gap.size(), row.size()) << lines.back();
            EXPECT_EQ(gap[0], "");
            EXPECT_EQ(gap[2], kLinkLostValue);
            EXPECT_EQ(gap[3], "");
            const char mark = decimal ? ',' : '.';
            // For example, "12:03:07.245" with a point, or "12:03:07,245" with Decimal 1.
            EXPECT_TRUE(std::regex_match(row[1], std::regex(std::string(R"(\d\d:\d\d:\d\d\)") + mark + R"(\d{3})")))
                << row[1];
            EXPECT_GE(gap[1], row[1]); // "hh:mm:ss.mmm" texts of one day sort as their times
        }
    }
}

TEST(TextRecorders, ScanRowsHoldOneGroupPerStepAndKeepEarlierTexts)
{
    CTempFolder folder;
    CSettingData config = ConfigWith(false, false, false, true, true, false);
    CRecordingPrompt prompt;
    CSaveFileMuxScan recorder(config, 3, prompt);
    ASSERT_TRUE(recorder.Open(folder / "scan.csv"));
    // Three steps named CH1, CH2 and CH5 become three column groups, in that order.
    StepArrays steps = Steps({ "CH1", "CH2", "CH5" });
    const char* values[] = { "1.0E-03", "2.0E-03", "5.0E-03" };
    for (size_t i = 0; i < 3; ++i) {
        steps.Values[i] = values[i];
        steps.Comps[i] = "IN";
        steps.Judges[i] = "PASS";
    }
    ASSERT_TRUE(RecordOne(recorder, 0, steps, "PASS"));
    // A fail-stop scan reads only the first step; the others keep the texts of the earlier scan.
    steps.Values[0] = "9.0E-03";
    steps.Judges[0] = "FAIL";
    ASSERT_TRUE(RecordOne(recorder, 1, steps, "FAIL"));
    ASSERT_TRUE(recorder.Finish());
    const std::vector<std::string> lines = CrLfLines(ReadAll(folder / "scan.csv"));
    // One header and two scan rows. Number, Date and Time columns are absent in this
    // configuration, so each row starts with the total judge.
    ASSERT_EQ(lines.size(), 3U);
    // Each step contributes its value, comparator judge and step judge, and the step judge is
    // headed MuxJudge.
    EXPECT_EQ(lines[0],
        "TotalJudge,CH1_MeasValue,CH1_CompJudge,CH1_MuxJudge,CH2_MeasValue,CH2_CompJudge,"
        "CH2_MuxJudge,CH5_MeasValue,CH5_CompJudge,CH5_MuxJudge,");
    EXPECT_EQ(lines[1], "PASS,1.0E-03,IN,PASS,2.0E-03,IN,PASS,5.0E-03,IN,PASS");
    // Steps 2 and 3 repeat what the arrays still hold from the first scan.
    EXPECT_EQ(lines[2], "FAIL,9.0E-03,IN,FAIL,2.0E-03,IN,PASS,5.0E-03,IN,PASS");
}

TEST(TextRecorders, ManualChannelLayoutNamesTheChannel)
{
    CTempFolder folder;
    CSettingData config = ConfigWith(true, false, false, true, true, true);
    // Separator 1 is the semicolon.
    config.Separator = 1;
    CRecordingPrompt prompt;
    CSaveFileMuxManual recorder(config, 4, prompt);
    ASSERT_TRUE(recorder.Open(folder / "m.csv"));
    StepArrays steps = Steps({ "PUMP" });
    steps.Values[0] = "1.5E+00";
    steps.Comps[0] = "HI";
    ASSERT_TRUE(RecordOne(recorder, 0, steps));
    ASSERT_TRUE(recorder.Finish());
    const std::vector<std::string> lines = CrLfLines(ReadAll(folder / "m.csv"));
    ASSERT_EQ(lines.size(), 2U);
    // In this layout the temperature becomes a column named after the step, beside its value and
    // judge.
    EXPECT_EQ(lines[0], "Number;PUMP_MeasValue;PUMP_CompJudge;PUMP_Temperature;");
    EXPECT_EQ(lines[1], "1;1.5E+00;HI;23.5");
}

TEST(TextRecorders, ASecondAcquisitionAppendsItsOwnHeader)
{
    CTempFolder folder;
    CSettingData config = ConfigWith(true, false, false, false, false, false);
    // Separator 3 is a blank.
    config.Separator = 3;
    // Each pass opens the same file with a fresh recorder and records two rows without calling
    // Finish. The second pass appends a header and starts numbering again at 1.
    for (int run = 0; run < 2; ++run) {
        CRecordingPrompt prompt;
        CSaveFileNorm recorder(config, 1, prompt);
        ASSERT_TRUE(recorder.Open(folder / "twice.dat"));
        StepArrays steps;
        steps.Values[0] = "a b"; // a value with a blank is written as it is
        ASSERT_TRUE(RecordOne(recorder, 0, steps));
        ASSERT_TRUE(RecordOne(recorder, 1, steps));
    }
    // Both runs are on disk although neither recorder was finished, and the blank inside the value
    // is not quoted.
    EXPECT_EQ(ReadAll(folder / "twice.dat"),
        "Number MeasValue \r\n1 a b\r\n2 a b\r\n"
        "Number MeasValue \r\n1 a b\r\n2 a b\r\n");
}

TEST(TextRecorders, AnEmptyFirstFieldStillKeepsTheColumnsInPlace)
{
    CTempFolder folder;
    CSettingData config = ConfigWith(false, false, false, true, false, false);
    CRecordingPrompt prompt;
    CSaveFileNorm recorder(config, 1, prompt);
    ASSERT_TRUE(recorder.Open(folder / "e.csv"));
    StepArrays steps;
    steps.Values[0] = "";
    steps.Comps[0] = "LO";
    ASSERT_TRUE(RecordOne(recorder, 1, steps));
    ASSERT_TRUE(recorder.Finish());
    // This configuration writes no header. An empty value still leaves its separator, so the judge
    // stays in the second column.
    EXPECT_EQ(ReadAll(folder / "e.csv"), ",LO\r\n");
}

TEST(TextRecorders, UnwritableDestinationsFailWithoutLosingEarlierRows)
{
    CTempFolder folder;
    CSettingData config = ConfigWith(true, false, false, false, false, false);
    {
        CRecordingPrompt prompt;
        CSaveFileNorm recorder(config, 1, prompt);
        // A path whose folder does not exist fails at Open and shows one message naming the path
        // and the cause.
        EXPECT_FALSE(recorder.Open(folder / "missing-folder/x.csv"));
        EXPECT_EQ(prompt.Texts,
            std::vector<std::string> {
                "Failed to open file.\n" + (folder / "missing-folder/x.csv") + ": no such file or folder" });
    }
    {
        CRecordingPrompt prompt;
        CSaveFileNorm recorder(config, 1, prompt);
        // Opening /dev/full succeeds; only the write of the first row fails.
        ASSERT_TRUE(recorder.Open("/dev/full"));
        StepArrays steps;
        EXPECT_FALSE(RecordOne(recorder, 0, steps)); // the disk is full
    }
    {
        CRecordingPrompt prompt;
        CSaveFileNorm recorder(config, 1, prompt);
        ASSERT_TRUE(recorder.Open(folder / "kept.csv"));
        StepArrays steps;
        ASSERT_TRUE(RecordOne(recorder, 0, steps));
        // Every line is on disk as soon as it is recorded, before the recorder closes.
        EXPECT_EQ(ReadAll(folder / "kept.csv"), "Number,MeasValue,\r\n1,-----------\r\n");
    }
}
