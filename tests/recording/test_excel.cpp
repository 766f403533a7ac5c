/*
 * Exercises the workbook side of recording: the A1 column letters and row and column bounds of
 * ExcelAutomation, the journal that holds a capture's rows while it runs, and how CSaveExcelNorm
 * picks where rows go from what already lies at the target. Most tests plant a file or journal by
 * hand in a fresh temporary folder, run one capture of a single step with every capture item off,
 * and then inspect the files and the prompt's messages. After Finish the destination must start
 * with "PK", and neither the journal nor a ".partial" file may remain. A journal is restored only
 * once, and one that cannot be read whole is moved aside under a new name each time rather than
 * restored.
 */
#include <gtest/gtest.h>

#include "base/numeric_locale.h"
#include "recording/excel_automation.h"
#include "recording/recording_test_support.h"
#include "recording/save_excel.h"
#include "recording/workbook_journal.h"
#include "recording/workbook_reader.h"

TEST(Excel, ColumnLettersFollowTheA1Scheme)
{
    // Letters count in base 26 with no zero digit: 27 is 26+1, giving "AA"; 131 is 5*26+1, giving
    // "EA"; 702 is 26*26+26, giving "ZZ"; 16384, the MaxColumns value checked below, gives "XFD".
    const std::pair<int, const char*> cases[]
        = { { 1, "A" }, { 26, "Z" }, { 27, "AA" }, { 131, "EA" }, { 702, "ZZ" }, { 703, "AAA" }, { 16384, "XFD" } };
    for (const auto& [column, letters] : cases)
        EXPECT_EQ(ExcelAutomation::ColumnLetters(column), letters) << column;
}

TEST(Excel, RowsPastTheLimitAndRowsAfterAnErrorAreRefused)
{
    CTempFolder folder;
    CRecordingPrompt prompt;
    ExcelAutomation excel(prompt);
    EXPECT_EQ(excel.MaxRows, 1048576);
    EXPECT_EQ(excel.MaxColumns, 16384);
    // BeginRow is refused before OpenExcel has made a workbook, even with arguments that pass once
    // one is open.
    EXPECT_FALSE(excel.BeginRow(1, 1, 3)); // no workbook yet
    ASSERT_TRUE(excel.OpenExcel(folder / "limits.xlsx"));
    // 1048577 is one past MaxRows, so the row is refused while 1048576 on the next line is
    // accepted.
    EXPECT_FALSE(excel.BeginRow(1, 1048577, 3));
    EXPECT_FALSE(excel.BeginRow(16384, 1, 2));
    ASSERT_TRUE(excel.BeginRow(1, 1048576, 3));
    EXPECT_TRUE(excel.PutCell(2, "x"));
    // The row begun with a count of 3 takes a cell at 2 but not at 3.
    EXPECT_FALSE(excel.PutCell(3, "beyond the row"));
    EXPECT_TRUE(excel.FlushRow());
    // Once Errors is nonzero, even a row that passed before is refused, yet Close still succeeds.
    excel.Errors = 1;
    EXPECT_FALSE(excel.BeginRow(1, 2, 3));
    EXPECT_TRUE(excel.Close());
}

TEST(Excel, AWorkbookThatCannotBeCreatedIsReported)
{
    CSettingData config = ConfigWith(true, true, true, true, false, false);
    CRecordingPrompt prompt;
    CSaveExcelNorm recorder(config, prompt, "/nonexistent-folder/book.xlsx");
    // The folder does not exist, so Open fails and shows exactly one message: the failure line,
    // then the path with the reason it could not be made.
    EXPECT_FALSE(recorder.Open("123456"));
    EXPECT_EQ(prompt.Texts,
        std::vector<std::string> { "Failed to open Excel.\n/nonexistent-folder/book.xlsx: no such file or folder" });
}

TEST(Excel, JournalRowsKeepTheirTextsAndACutLastRowIsLeftOut)
{
    CTempFolder folder;
    const std::string path = CWorkbookJournal::PathFor(folder / "book.xlsx");
    JournalRow header { true, { { "Number", "" }, { "Date", "" } } };
    // The third cell holds a tab, a backslash, a newline and a carriage return, and the fourth is
    // empty; all of them must come back unchanged. The second string of each cell is its format
    // code.
    JournalRow row { false, { { "1", "" }, { "2026-12-09", "yyyy-mm-dd" }, { "a\tb\\c\nd\r", "" }, { "", "" } } };
    {
        CWorkbookJournal journal;
        ASSERT_TRUE(journal.Create(path));
        ASSERT_TRUE(journal.Append(header));
        ASSERT_TRUE(journal.Commit());
        // This row is appended after the Commit and never committed; it must still be read back
        // below.
        ASSERT_TRUE(journal.Append(row));
    } // closed without completing: the journal stays
    // Written without a closing newline, like a row cut off when the program was killed.
    std::ofstream(path, std::ios::app | std::ios::binary) << "R\t\t2"; // the row being written at the kill
    std::vector<JournalRow> rows;
    ASSERT_TRUE(CWorkbookJournal::ForEachRow(path, [&](const JournalRow& read) {
        rows.push_back(read);
        return true;
    }));
    // Two rows: the header and the uncommitted row. The cut line is dropped rather than failing
    // the read.
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_TRUE(rows[0].Header);
    EXPECT_EQ(rows[0].Cells, header.Cells);
    EXPECT_FALSE(rows[1].Header);
    EXPECT_EQ(rows[1].Cells, row.Cells);
    // A journal that does not exist makes ForEachRow return false.
    EXPECT_FALSE(CWorkbookJournal::ForEachRow(folder / "none.journal", [](const JournalRow&) { return true; }));
}

TEST(Excel, WhatLiesAtTheTargetDecidesWhereTheRowsGo)
{
    struct Case {
        const char* Name;
        const char* Content; // nullptr: no file
        const char* Journal; // nullptr: none
        const char* Destination; // where the rows land
        const char* Message; // the start of the one message shown, or nullptr
    };
    // An empty file counts as no file and is written over without a message. Any other content is
    // kept, the rows go to "book-2.xlsx", and a message starting "The workbook " is shown. A
    // journal with two data rows is restored into book.xlsx, and the message reports 2 rows.
    const Case cases[] = {
        { "no file", nullptr, nullptr, "book.xlsx", nullptr },
        { "an empty file left by a killed program", "", nullptr, "book.xlsx", nullptr },
        { "something that is no workbook", "Number,Date\r\n", nullptr, "book-2.xlsx", "The workbook " },
        { "a journal of an interrupted capture", nullptr,
            "VX6207App workbook journal 1\nH\t\tMeasValue\nR\t\t1.5\nR\t\t2.5\n", "book.xlsx", "Restored 2 rows" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CTempFolder folder;
        const std::string book = folder / "book.xlsx";
        if (c.Content != nullptr)
            std::ofstream(book, std::ios::binary) << c.Content;
        if (c.Journal != nullptr)
            std::ofstream(CWorkbookJournal::PathFor(book), std::ios::binary) << c.Journal;
        CSettingData config = ConfigWith(false, false, false, false, false, false);
        CRecordingPrompt prompt;
        {
            CSaveExcelNorm recorder(config, prompt, book);
            ASSERT_TRUE(recorder.Open("123456"));
            StepArrays steps;
            ASSERT_TRUE(recorder.Record(0, steps.Values, steps.Comps, steps.Judges, steps.Names, "", ""));
            ASSERT_TRUE(recorder.Finish());
            // The path the recorder ended up writing must be the case's destination.
            EXPECT_EQ(recorder.Excel().WorkbookPath(), folder / c.Destination);
        }
        if (c.Content != nullptr && std::string(c.Destination) != "book.xlsx") {
            // When the rows went to another name, the file that was there must still hold exactly
            // what the case put in it.
            EXPECT_EQ(ReadAll(book), c.Content) << "the file was overwritten";
        }
        EXPECT_EQ(ReadAll(folder / c.Destination).substr(0, 2), "PK");
        // Whatever the case, the journal and the destination's partial file are gone once Finish
        // returns.
        EXPECT_FALSE(std::filesystem::exists(CWorkbookJournal::PathFor(book)));
        EXPECT_FALSE(std::filesystem::exists(folder / (std::string(c.Destination) + ".partial")));
        if (c.Message == nullptr) {
            EXPECT_TRUE(prompt.Texts.empty());
        } else {
            ASSERT_EQ(prompt.Texts.size(), 1U);
            EXPECT_EQ(prompt.Texts[0].rfind(c.Message, 0), 0U) << prompt.Texts[0];
        }
    }
}

TEST(Excel, AJournalTheWorkbookAlreadyHoldsIsNotRestoredTwice)
{
    // The program ended after the completed workbook was put in place but before its journal went.
    CTempFolder folder;
    const std::string book = folder / "book.xlsx";
    CSettingData config = ConfigWith(false, false, false, false, false, false);
    CRecordingPrompt prompt;
    const auto capture = [&] {
        CSaveExcelNorm recorder(config, prompt, book);
        StepArrays steps;
        return recorder.Open("123456")
            && recorder.Record(0, steps.Values, steps.Comps, steps.Judges, steps.Names, "", "") && recorder.Finish();
    };
    ASSERT_TRUE(capture());
    std::string applied;
    {
        CWorkbookReader reader;
        ASSERT_TRUE(reader.Open(book));
        // The finished workbook records, in this property, which journal it already holds.
        applied = reader.Property(CWorkbookReader::kJournalProperty);
    }
    ASSERT_FALSE(applied.empty());
    // A journal whose first line carries that same property after a tab, as if the program stopped
    // right after the workbook was put in place.
    const std::string journal = "VX6207App workbook journal 1\t" + applied + "\nH\t\tMeasValue\nR\t\t-----------\n";
    std::ofstream(CWorkbookJournal::PathFor(book), std::ios::binary) << journal;
    ASSERT_TRUE(capture());
    // No message is expected: the journal is recognised and dropped silently, not restored.
    EXPECT_TRUE(prompt.Texts.empty()) << prompt.Texts[0];
    EXPECT_FALSE(std::filesystem::exists(CWorkbookJournal::PathFor(book)));
    CWorkbookReader reader;
    ASSERT_TRUE(reader.Open(book));
    int rows = 0;
    ASSERT_TRUE(reader.ReadRows(0, [&](int, std::span<const WorkbookCell>) { return ++rows, true; }));
    EXPECT_EQ(rows, 4); // two captures of a header and a row each, nothing twice
}

TEST(Excel, AJournalThatCannotBeReadWholeIsKeptAsideAndSaid)
{
    // The accepted first line: the version 1 marker, a tab, then an identifier.
    const std::string magic = "VX6207App workbook journal 1\tabc\n";
    struct Case {
        const char* Name;
        std::string Journal;
    };
    // Each journal fails in one way: a version other than 1, rows with no first line, or a line
    // starting with a letter that is neither H nor R.
    const Case cases[] = {
        { "another first line", "VX6207App workbook journal 2\tabc\nH\t\tMeasValue\nR\t\t1.5\n" },
        { "no first line at all", "R\t\t1.5\nR\t\t2.5\n" },
        { "a line that is no row", magic + "H\t\tMeasValue\nR\t\t1.5\nZ\tjunk\nR\t\t2.5\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CTempFolder folder;
        const std::string book = folder / "book.xlsx";
        const std::string journal = CWorkbookJournal::PathFor(book);
        CSettingData config = ConfigWith(false, false, false, false, false, false);
        CRecordingPrompt prompt;
        // Twice: the second journal set aside does not replace the first.
        for (const char* aside : { ".unreadable", ".unreadable-2" }) {
            std::ofstream(journal, std::ios::binary) << c.Journal;
            prompt.Texts.clear();
            CSaveExcelNorm recorder(config, prompt, book);
            ASSERT_TRUE(recorder.Open("123456"));
            StepArrays steps;
            ASSERT_TRUE(recorder.Record(0, steps.Values, steps.Comps, steps.Judges, steps.Names, "", ""));
            ASSERT_TRUE(recorder.Finish());
            // The count is per recorder, so each pass sets aside exactly one journal.
            EXPECT_EQ(recorder.Excel().JournalsSetAside(), 1);
            EXPECT_EQ(ReadAll(journal + aside), c.Journal);
            ASSERT_EQ(prompt.Texts.size(), 1U);
            // The one message is kJournalSetAside filled in with the journal's path and the name
            // it was moved to.
            EXPECT_EQ(prompt.Texts[0], FormatC(kJournalSetAside, journal.c_str(), (journal + aside).c_str()));
        }
        EXPECT_FALSE(std::filesystem::exists(journal));
        CWorkbookReader reader;
        ASSERT_TRUE(reader.Open(book));
        int rows = 0;
        ASSERT_TRUE(reader.ReadRows(0, [&](int, std::span<const WorkbookCell>) { return ++rows, true; }));
        EXPECT_EQ(rows, 4); // the two captures' own header and row; nothing of the journals
    }
}
