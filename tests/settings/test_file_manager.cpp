/*
 * Checks the settings file manager end to end, each test in its own temporary folder with a prompt
 * that records every message instead of showing it. Saving is checked byte for byte: line layout,
 * CRLF endings, which keys a model writes, and that a failed save leaves the old file in place.
 * Loading is checked against short, reordered, LF-only, old-version and malformed files. The model
 * stored after a load depends on the file version and the caller's current model. A separate
 * completeness check reports the first missing line or bad line of a loaded file.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "settings/file_items.h"
#include "settings/file_manager.h"
#include "settings/model_info.h"
#include "settings/settings_test_support.h"

TEST(FileManager, OutputIsByteExact)
{
    CSettingsFolder folder;
    CRecordingPrompt prompt;
    CFileManager manager(prompt);
    // Model 8 writes no A-TC lines and only ten zero-adjust elements; the same manager is saved
    // again as 2048 below to show the A-TC lines appear.
    manager.Data.ModelCode = 8;
    ASSERT_TRUE(manager.Save(folder / "d.vxf"));
    const std::string text = CSettingsFolder::Read(folder / "d.vxf");
    // The first 40 characters pin the header order: version, model, MUX on, then the start of the
    // scan line, each ending in CRLF.
    EXPECT_EQ(text.substr(0, 40), "FILE_VER,3\r\nMODEL,8\r\nMUX_ON,0\r\nMUX_SCAN,");
    for (const char* line :
        { "\r\nDT,0,23.000000,1.000000e+00,235.000000\r\n", "\r\nSCALING,0,1.000000e+00,0.000000e+00,0,\r\n",
            "\r\n0ADJ,9,0,0\r\nLP_0ADJ,0,0,0\r\n", "\r\nBIN_BIT,9,0,0,0,0\r\nOVER_RANGE",
            "\r\nMUX_BEEP_TYPE,4,0,2\r\n\r\nMUX_PIN,0,0,1,CH1,0,1,1,0,1\r\n", "\r\nMUX_COMP,0,41,0,0,0,0,0,2\r\n",
            "\r\nMUX_AUTO_HOLD,1,3,0\r\n", "\r\nMUX_TC,1,0,0,20.000000,3930\r\n" })
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Model 8 has neither A-TC keys nor a zero-adjust element at index 10, so neither may appear
    // anywhere in the text.
    EXPECT_EQ(text.find("MUX_ATC_"), std::string::npos);
    EXPECT_EQ(text.find("0ADJ,10,"), std::string::npos);
    // The scan steps two past each match so each CRLF counts once; the expected total is 68
    // general lines + 2 separators + 2856 channel lines = 2926.
    size_t lines = 0;
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
        ++lines;
    // 39 general keys (0ADJ 10 lines, LP_0ADJ 4, BEEP_TYPE 5, BIN_BIT 10, MUX_BEEP_TYPE 5), two separators,
    // 2 x 42 x (22 keys, MUX_0ADJ 10 lines and MUX_LP_0ADJ 4).
    EXPECT_EQ(lines, (39 - 5 + 10 + 4 + 5 + 10 + 5) + 2 + 2 * 42 * (22 - 2 + 10 + 4));
    // The first LF is directly preceded by a CR, so the file does not open with bare LF endings.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);

    // Saving to the same path again overwrites the model 8 file instead of failing because it
    // exists.
    manager.Data.ModelCode = 2048;
    ASSERT_TRUE(manager.Save(folder / "d.vxf"));
    EXPECT_NE(CSettingsFolder::Read(folder / "d.vxf").find("\r\nMUX_ATC_100M_HI,1,41,0\r\n"), std::string::npos);
}

TEST(FileManager, ShortFilesAnyOrderAndLfEndingsLoad)
{
    CSettingsFolder folder;
    CRecordingPrompt prompt;
    CFileManager manager(prompt);
    // The second argument is the model currently in use; it decides which model survives the load.
    ASSERT_TRUE(manager.Load(folder.Write("m.vxf", "MODEL,8\n"), 9));
    EXPECT_EQ(manager.Data.ModelCode, 9); // same family: the current model
    // A blank first line, a comma-less line, a blank line and mixed endings are all skipped. 8 is
    // not in 2048's family, so the file's model is taken.
    ASSERT_TRUE(manager.Load(folder.Write("m.vxf", "\nno comma here\nSPEED,3\r\nMODEL,8\r\n\r\n"), 2048));
    EXPECT_EQ(manager.Data.ModelCode, 8);
    EXPECT_EQ(manager.Data.Front.Cond.Speed, MeasSpeed::Fast);
    // An empty file loads successfully and raises no message.
    ASSERT_TRUE(manager.Load(folder.Write("e.vxf", ""), 8));
    EXPECT_TRUE(prompt.Texts.empty());
}

TEST(FileManager, ModelReconciliationFollowsTheFileVersion)
{
    CSettingsFolder folder;
    CRecordingPrompt prompt;
    CFileManager manager(prompt);
    // Under the current model 9 the file's model 12 gives way, and MUX_ON is cleared along with
    // it.
    ASSERT_TRUE(manager.Load(folder.Write("a.vxf", "FILE_VER,3\nMODEL,12\nMUX_ON,1\n"), 9));
    EXPECT_EQ(manager.Data.ModelCode, 9);
    EXPECT_EQ(manager.Data.MuxOn, 0); // the VX6207-01 has no MUX
    // With current model 144 the file's model 12 and its MUX_ON are both kept.
    ASSERT_TRUE(manager.Load(folder.Write("a.vxf", "FILE_VER,3\nMODEL,12\nMUX_ON,1\n"), 144));
    EXPECT_EQ(manager.Data.ModelCode, 12);
    EXPECT_EQ(manager.Data.MuxOn, 1);
    // With FILE_VER 1 a file model of 2048 is stored as 8 under the current model 144, unlike the
    // versionless case below.
    ASSERT_TRUE(manager.Load(folder.Write("b.vxf", "FILE_VER,1\nMODEL,2048\n"), 144));
    EXPECT_EQ(manager.Data.ModelCode, 8);
    // Without a FILE_VER line the file is current: the family rule keeps a model of another family.
    ASSERT_TRUE(manager.Load(folder.Write("c.vxf", "MODEL,2048\n"), 10));
    EXPECT_EQ(manager.Data.ModelCode, 2048);
}

TEST(FileManager, AFileWithoutAVersionIsReadAsItsOwnWhateverCameBefore)
{
    CSettingsFolder folder;
    CRecordingPrompt prompt;
    // Both files carry the same MUX_PIN line; only the version-0 file gets its terminals pulled
    // into range.
    const std::string old = folder.Write("old.vxf", "FILE_VER,0\nMODEL,2048\nMUX_PIN,0,5,1,CH6,0,0,15,0,1\n");
    const std::string plain = folder.Write("plain.vxf", "MODEL,2048\nMUX_PIN,0,5,1,CH6,0,0,15,0,1\n");
    // Each in a fresh manager and both in one: the second file reads the same after the old one.
    for (const bool shared : { false, true }) {
        CFileManager first(prompt);
        (void)first.Read(old, 10);
        EXPECT_EQ(first.Data.ModelCode, 10) << shared; // the old model rule
        EXPECT_EQ(first.Data.Pins4Wire[5].TermA, 1) << shared;
        CFileManager fresh(prompt);
        CFileManager& second = shared ? first : fresh;
        prompt.Texts.clear();
        ASSERT_TRUE(second.Read(plain, 10)) << shared;
        EXPECT_EQ(second.Data.ModelCode, 2048) << shared;
        // The plain file keeps terminals 0 and 15 exactly as written.
        EXPECT_EQ(second.Data.Pins4Wire[5].TermA, 0) << shared;
        EXPECT_EQ(second.Data.Pins4Wire[5].TermB, 15) << shared;
        EXPECT_TRUE(prompt.Texts.empty()) << shared;
    }
}

TEST(FileManager, OnlyAWholeFileWithEveryLineAsKeyAndValuesPassesTheCheck)
{
    CSettingsFolder folder;
    CRecordingPrompt prompt;
    CFileManager writer(prompt);
    // Model 2048 defaults give the fullest layout, including the A-TC lines the cases below
    // remove.
    writer.Data = Defaults(2048);
    ASSERT_TRUE(writer.Save(folder / "whole.vxf"));
    const std::string whole = CSettingsFolder::Read(folder / "whole.vxf");
    // Keeps the first n lines with their CRLFs, so the cut always falls on a line boundary.
    const auto cut = [&whole](size_t lines) {
        size_t at = 0;
        for (size_t line = 0; line < lines; ++line)
            at = whole.find("\r\n", at) + 2;
        return whole.substr(0, at);
    };
    // Matching with a leading CRLF finds only a whole line, so "0ADJ,3,0,0" cannot hit LP_0ADJ or
    // MUX_0ADJ; the line and its CRLF are erased.
    const auto without = [&whole](const std::string& line) {
        std::string text = whole;
        return text.erase(text.find("\r\n" + line) + 2, line.size() + 2);
    };
    struct Case {
        std::string Name;
        std::string Text;
        std::string Problem; // empty: whole
    };
    const Case cases[] = {
        { "as saved", whole, "" },
        { "lines in another order", "\r\n" + whole.substr(whole.find("\r\n") + 2) + "FILE_VER,3\r\n", "" },
        { "cut at a line boundary", cut(100), "the file is incomplete: it has no \"MUX_COMP,0,0\" line" },
        { "a zero-adjust element lost", without("0ADJ,3,0,0"), "the file is incomplete: it has no \"0ADJ,3\" line" },
        { "a channel line lost", without("MUX_RANGE,1,41,11"),
            "the file is incomplete: it has no \"MUX_RANGE,1,41\" line" },
        { "an A-TC line lost", without("MUX_ATC_100M_HI,0,7,0"),
            "the file is incomplete: it has no \"MUX_ATC_100M_HI,0,7\" line" },
        { "a line without a comma", "SPEED3\r\n" + whole, "line 1: not a KEY,values line" },
        { "text after the layout", whole + "XYZ\r\n", "line 4188: not a KEY,values line" },
    };
    for (const Case& c : cases) {
        CFileManager manager(prompt);
        // Every case loads; completeness is judged only by CheckWhole, which also sets Problem and
        // leaves it empty when the file is whole.
        ASSERT_TRUE(manager.Load(folder.Write("c.vxf", c.Text), 2048)) << c.Name;
        EXPECT_EQ(manager.CheckWhole(), c.Problem.empty()) << c.Name;
        EXPECT_EQ(manager.Problem, c.Problem) << c.Name;
    }
}

TEST(FileManager, OldFilesPullTerminalsIntoRange)
{
    CSettingsFolder folder;
    CRecordingPrompt prompt;
    CFileManager manager(prompt);
    // Version 0 with model 10 pulls terminal A from 0 up to 1 and terminal B from 15 down to 10.
    // The old-version notice comes first, then the adjustment notice.
    ASSERT_TRUE(manager.Load(folder.Write("old.vxf", "FILE_VER,0\nMODEL,10\nMUX_PIN,0,5,1,CH6,0,0,15,0,1\n"), 10));
    EXPECT_EQ(manager.Data.Pins4Wire[5].TermA, 1);
    EXPECT_EQ(manager.Data.Pins4Wire[5].TermB, 10);
    EXPECT_EQ(prompt.Texts, (std::vector<std::string> { kOldVersionNotice, kTerminalsAdjusted }));
}

TEST(FileManager, MalformedFilesFailWithTheRightMessage)
{
    struct Case {
        std::string Text;
        int32_t Model;
        std::string Message; // empty: fails without a message of its own
    };
    const std::string huge = "MODEL," + std::string(10 * 1024 * 1024, '7') + ",1\n";
    // Line numbers count from 1 and include blank lines. Names of eleven characters, extra fields,
    // pin index 42 and zero-adjust index 10 on model 8 are format errors. SPEED,9 parses but fails
    // validation. The last three cases fail with no message; the length 7 keeps the NUL and high
    // bytes.
    const Case cases[] = {
        { "MODEL,8\nRANGE,5,1\n", 8, "Incorrect format found in Line 2." },
        { "MODEL,8\n\nAVG,1\n", 8, "Incorrect format found in Line 3." },
        { "MUX_PIN,0,0,1,ELEVENCHARS,0,1,1,0,1\n", 8, "Incorrect format found in Line 1." },
        { "MUX_PIN,0,0,1,A,B,0,1,1,0,1\n", 8, "Incorrect format found in Line 1." },
        { "MUX_PIN,0,42,1,CH,0,1,1,0,1\n", 8, "Incorrect format found in Line 1." },
        { "SCALING,0,1.0,0.0,2,ABCD\n", 8, "Incorrect format found in Line 1." },
        { "BEEP_TYPE,5,0,2\n", 8, "Incorrect format found in Line 1." },
        { "MODEL,8\nLP_0ADJ,10,1,5\n", 8, "Incorrect format found in Line 2." },
        { "MODEL,8\nSPEED,9\n", 8, "Errors found in the save settings." },
        { "MODEL,2048\nMUX_ATC_TC,0,0,0,20.0,3930\n", 8, "" },
        { "NO_SUCH_KEY,1\n", 8, "" },
        { huge, 8, "Incorrect format found in Line 1." },
        { std::string("\x00\x01\xff,\xfe\x80\n", 7), 8, "" },
    };
    for (const Case& c : cases) {
        CSettingsFolder folder;
        CRecordingPrompt prompt;
        CFileManager manager(prompt);
        EXPECT_FALSE(manager.Load(folder.Write("bad.vxf", c.Text), c.Model)) << c.Text.substr(0, 40);
        EXPECT_EQ(
            prompt.Texts, c.Message.empty() ? std::vector<std::string> {} : std::vector<std::string> { c.Message })
            << c.Text.substr(0, 40);
    }
    CSettingsFolder folder;
    CRecordingPrompt prompt;
    CFileManager manager(prompt);
    // An empty name makes the path the folder itself.
    EXPECT_FALSE(manager.Load(folder / "", 8)); // a folder
    EXPECT_FALSE(manager.Load(folder / "missing.vxf", 8));
    EXPECT_TRUE(prompt.Texts.empty());
}

TEST(FileManager, ArrayIndexesOutsideTheModelAreIgnoredOrRefused)
{
    CSettingsFolder folder;
    CRecordingPrompt prompt;
    CFileManager manager(prompt);
    // On model 8 a zero-adjust line at index 10 is skipped while the load still succeeds; the
    // matching LP_0ADJ index is refused outright.
    ASSERT_TRUE(manager.Load(folder.Write("z.vxf", "MODEL,8\n0ADJ,10,1,5\n"), 8));
    EXPECT_EQ(manager.Data.Front.Cond.ZeroAdjOn[10], 0);
    // Model 144 has an index 10, so both values land there; the integer text "1" reads as the real
    // R1 value 1.0.
    ASSERT_TRUE(manager.Load(folder.Write("z.vxf", "MODEL,144\n0ADJ,10,1,5\nLP_0ADJ,10,1,6\nDT,0,23,1,235.0\n"), 144));
    EXPECT_EQ(manager.Data.Front.Cond.ZeroAdjValue[10], 5);
    EXPECT_EQ(manager.Data.Front.Cond.LpZeroAdjValue[10], 6);
    EXPECT_EQ(manager.Data.Front.Cond.DtR1, 1.0);
    // A repeated key is not an error, and SCALING may end with an empty unit text.
    ASSERT_TRUE(manager.Load(
        folder.Write("h.vxf", "MODEL,10\nMUX_AUTO_HOLD,0,0,1\nMUX_AUTO_HOLD,1,41,0\nSCALING,0,1,0,2,\n"), 10));
    EXPECT_EQ(manager.Data.MuxAutoHold, 0); // the last line read wins
    EXPECT_EQ(manager.Data.Front.Cond.ScalingUnitText, "");
}

TEST(FileManager, AFailedSaveKeepsThePreviousFile)
{
    CSettingsFolder folder;
    CRecordingPrompt prompt;
    CFileManager manager(prompt);
    const std::string path = folder.Write("keep.vxf", "MODEL,8\n");
    // One path has no folder and the other is a device on which writes run out of space; both fail
    // and leave the existing file untouched.
    EXPECT_FALSE(manager.Save(folder / "no-such-folder/x.vxf"));
    EXPECT_FALSE(manager.Save("/dev/full"));
    EXPECT_EQ(CSettingsFolder::Read(path), "MODEL,8\n");
    ASSERT_TRUE(manager.Save(path));
    // Confirms the folder listing is not empty before counting its entries.
    EXPECT_EQ(std::filesystem::directory_iterator(folder / "") != std::filesystem::directory_iterator(), true);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder / ""))
        ++files;
    EXPECT_EQ(files, 1U); // no temporary file left behind
}

#ifndef _WIN32 // POSIX file semantics: pipes, modes and symbolic links
TEST(FileManager, UnreadablePathsFailWithoutAMessage)
{
    CSettingsFolder folder;
    CRecordingPrompt prompt;
    CFileManager manager(prompt);
    // A pipe is no settings file; opening it for reading would wait for a writer.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(manager.Load(folder / "pipe", 8));
    EXPECT_FALSE(manager.Load(folder / "missing/deeper.vxf", 8));
    EXPECT_TRUE(prompt.Texts.empty());
    // The locked-file check is skipped for root, which ignores permission bits.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files without read permission";
    const std::string locked = folder.Write("locked.vxf", "MODEL,8\n");
    // Mode 0 takes away every permission, so the read fails; like a pipe or missing path, it must
    // fail with no prompt.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    EXPECT_FALSE(manager.Load(locked, 8));
    EXPECT_TRUE(prompt.Texts.empty());
}
#endif

#ifndef _WIN32 // POSIX file semantics: pipes, modes and symbolic links
TEST(FileManager, SaveReplacesTheTargetAndKeepsWhatSurroundsIt)
{
    CSettingsFolder folder;
    CRecordingPrompt prompt;
    CFileManager manager(prompt);
    const std::string real = folder.Write("real.vxf", "MODEL,8\n");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // Saving through a symbolic link must write to its target and leave the link itself unchanged.
    std::filesystem::create_symlink(real, folder / "link.vxf");
    ASSERT_TRUE(manager.Save(folder / "link.vxf"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.vxf")); // the link stays a link
    EXPECT_EQ(CSettingsFolder::Read(real).substr(0, 12), "FILE_VER,3\r\n");
    struct stat info { };
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640U); // the replaced file's permissions carry over

    EXPECT_FALSE(manager.Save(folder / "")); // a folder
    // Root could still write a read-only file, so this check runs only for other users.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(real.c_str(), 0440), 0);
        EXPECT_FALSE(manager.Save(real)); // a write-protected file stays as it is
    }
}
#endif
