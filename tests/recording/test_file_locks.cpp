// One capture per result file: while a recorder holds a file, a second recorder into it is refused
// and changes nothing; once the first has finished, the file is free again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "base/file_io.h"
#include "recording/recording_test_support.h"
#include "recording/save_excel.h"
#include "recording/save_file.h"
#include "recording/workbook_journal.h"

namespace {

// One kind of recorder: the file name it writes, the first line of its refusal message, a factory
// for it, and whether it writes a workbook.
struct Kind {
    const char* Name;
    const char* File;
    const char* Refusal;
    // The factory gets the path too. The workbook recorder takes it at construction, while the
    // text recorder ignores it and receives the path at Open.
    std::function<std::unique_ptr<CSaveResult>(const CSettingData&, CRecordingPrompt&, const std::string&)> Make;
    bool Workbook;
};

// The order matters: the later tests pick kinds by index, 0 for the text file and 1 for the
// workbook.
const Kind kKinds[] = {
    { "text file", "shared.csv", "Failed to open file.",
        [](const CSettingData& config, CRecordingPrompt& prompt, const std::string&) {
            return std::make_unique<CSaveFileNorm>(config, 1, prompt);
        },
        false },
    { "workbook", "shared.xlsx", "Failed to open Excel.",
        [](const CSettingData& config, CRecordingPrompt& prompt, const std::string& path) {
            return std::make_unique<CSaveExcelNorm>(config, prompt, path);
        },
        true },
};

// Returns true only when both Open and the first Record succeed, so a refusal at either step shows
// as false. The workbook recorder opens with "123456" because its path came with construction.
bool OpenAndRecord(CSaveResult& recorder, const std::string& path, bool workbook)
{
    StepArrays steps;
    return recorder.Open(workbook ? "123456" : path)
        && recorder.Record(0, steps.Values, steps.Comps, steps.Judges, steps.Names, "", "");
}

} // namespace

TEST(FileLocks, ASecondRecorderIntoAFileInUseIsRefusedAndTheFileStaysTheFirstOnes)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.Name);
        CTempFolder folder;
        const std::string path = folder / kind.File;
        CSettingData config = ConfigWith(true, false, false, false, false, false);
        CRecordingPrompt firstPrompt;
        auto first = kind.Make(config, firstPrompt, path);
        ASSERT_TRUE(OpenAndRecord(*first, path, kind.Workbook));
        const std::string journal = CWorkbookJournal::PathFor(path);
        // A snapshot of the first capture's journal, taken before the second recorder tries, so
        // that any change it makes can be detected.
        const std::string journalBefore = kind.Workbook ? ReadAll(journal) : std::string();

        CRecordingPrompt secondPrompt;
        auto second = kind.Make(config, secondPrompt, path);
        EXPECT_FALSE(OpenAndRecord(*second, path, kind.Workbook));
        // Exactly one message: the kind's refusal line, a newline, then InUseText for the path.
        EXPECT_EQ(secondPrompt.Texts, std::vector<std::string> { std::string(kind.Refusal) + "\n" + InUseText(path) });
        if (kind.Workbook) {
            // The first capture's live journal was neither restored nor touched.
            EXPECT_EQ(ReadAll(journal), journalBefore);
        }
        // The refused recorder is destroyed first. The first then finishes and is destroyed, which
        // frees the file for the third recorder.
        second.reset();
        ASSERT_TRUE(first->Finish());
        first.reset();

        CRecordingPrompt thirdPrompt;
        auto third = kind.Make(config, thirdPrompt, path);
        EXPECT_TRUE(OpenAndRecord(*third, path, kind.Workbook));
        EXPECT_TRUE(third->Finish());
        EXPECT_TRUE(thirdPrompt.Texts.empty());
        if (!kind.Workbook) {
            EXPECT_EQ(CrLfLines(ReadAll(path)).size(), 4U); // a header and a row from each capture that ran
        }
    }
}

TEST(FileLocks, AJournalThatARunningCaptureHoldsIsNeverRestored)
{
    CTempFolder folder;
    const std::string book = folder / "book.xlsx";
    CWorkbookJournal live;
    // A journal opened, committed and appended to, and not closed, stands in for a capture that is
    // still running.
    ASSERT_TRUE(live.Create(CWorkbookJournal::PathFor(book)));
    ASSERT_TRUE(live.Commit());
    JournalRow row;
    row.Cells = { { "1", "" } };
    ASSERT_TRUE(live.Append(row));
    CSettingData config = ConfigWith(true, false, false, false, false, false);
    CRecordingPrompt prompt;
    CSaveExcelNorm recorder(config, prompt, book);
    EXPECT_FALSE(recorder.Open("123456"));
    // The in-use text names the journal's path, not the workbook's, and no workbook is created.
    EXPECT_EQ(prompt.Texts,
        std::vector<std::string> { "Failed to open Excel.\n" + InUseText(CWorkbookJournal::PathFor(book)) });
    EXPECT_FALSE(std::filesystem::exists(book));
    // The live journal is closed only after the refusal has been checked.
    live.Close(false);
}

TEST(FileLocks, AWorkbookIsOneFileWhateverNameOrKindOfCaptureReachesIt)
{
    struct Case {
        const char* Name;
        size_t First; // index into kKinds
        const char* FirstName;
        size_t Second;
        const char* SecondName;
    };
    // First and Second index kKinds. soft.xlsx and hard.xlsx are links to book.xlsx made below, so
    // every case reaches one file under two names.
    const Case cases[] = {
        { "text into a workbook being written", 1, "book.xlsx", 0, "book.xlsx" },
        { "workbook into a text capture's file", 0, "book.xlsx", 1, "book.xlsx" },
        { "workbook through a symbolic link, then by name", 1, "soft.xlsx", 1, "book.xlsx" },
        { "workbook by name, then through a symbolic link", 1, "book.xlsx", 1, "soft.xlsx" },
        { "workbook through a hard link, then by name", 1, "hard.xlsx", 1, "book.xlsx" },
        { "text through a symbolic link into a workbook being written", 1, "book.xlsx", 0, "soft.xlsx" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CTempFolder folder;
        const std::string book = folder / "book.xlsx";
        CSettingData config = ConfigWith(true, false, false, false, false, false);
        CRecordingPrompt prompt;
        {
            CSaveExcelNorm earlier(config, prompt, book);
            // A finished earlier capture makes book.xlsx exist, so the links have a target.
            ASSERT_TRUE(OpenAndRecord(earlier, book, true) && earlier.Finish());
        }
        std::error_code linkError;
        std::filesystem::create_symlink(book, folder / "soft.xlsx", linkError);
        if (linkError)
            GTEST_SKIP() << "no symbolic links here: " << linkError.message();
        std::filesystem::create_hard_link(book, folder / "hard.xlsx");
        const Kind& firstKind = kKinds[c.First];
        const Kind& secondKind = kKinds[c.Second];
        // The first recorder holds the file under its own name while the second reaches it under
        // the other name or as the other kind.
        auto first = firstKind.Make(config, prompt, folder / c.FirstName);
        ASSERT_TRUE(OpenAndRecord(*first, folder / c.FirstName, firstKind.Workbook));
        CRecordingPrompt secondPrompt;
        auto second = secondKind.Make(config, secondPrompt, folder / c.SecondName);
        EXPECT_FALSE(OpenAndRecord(*second, folder / c.SecondName, secondKind.Workbook));
        ASSERT_EQ(secondPrompt.Texts.size(), 1U);
        EXPECT_EQ(secondPrompt.Texts[0].rfind(std::string(secondKind.Refusal) + "\n", 0), 0U);
        // However the file was reached, the refusal says that another capture is writing.
        EXPECT_NE(secondPrompt.Texts[0].find("another capture is writing"), std::string::npos) << secondPrompt.Texts[0];
        second.reset();
        ASSERT_TRUE(first->Finish());
        first.reset();
        // The links are what they were: every name reads the one file the first capture wrote.
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "soft.xlsx"));
        // A count of 2 shows that book.xlsx and hard.xlsx are still one file after the first
        // capture finished.
        EXPECT_EQ(std::filesystem::hard_link_count(book), 2U);
        EXPECT_EQ(ReadAll(folder / "hard.xlsx"), ReadAll(book));
        if (firstKind.Workbook) {
            // When the first capture was a workbook, the shared file holds worksheet parts and not
            // text rows.
            EXPECT_NE(ReadAll(book).find("xl/worksheets"), std::string::npos);
        }
    }
}

TEST(FileLocks, ATextCaptureMeetsAWorkbookCaptureOfANewWorkbook)
{
    // No workbook there yet, so no file of that name to lock: its partial file tells.
    CTempFolder folder;
    const std::string book = folder / "new.xlsx";
    CSettingData config = ConfigWith(true, false, false, false, false, false);
    CRecordingPrompt prompt;
    // The workbook recorder goes first, so while it runs only its partial file exists at that
    // name.
    auto first = kKinds[1].Make(config, prompt, book);
    ASSERT_TRUE(OpenAndRecord(*first, book, true));
    CRecordingPrompt secondPrompt;
    auto second = kKinds[0].Make(config, secondPrompt, book);
    EXPECT_FALSE(OpenAndRecord(*second, book, false));
    EXPECT_EQ(secondPrompt.Texts, std::vector<std::string> { std::string(kKinds[0].Refusal) + "\n" + InUseText(book) });
    second.reset();
    ASSERT_TRUE(first->Finish());
    EXPECT_EQ(ReadAll(book).substr(0, 2), "PK"); // the workbook, not text rows replaced by it
}
