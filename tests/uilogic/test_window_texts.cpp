// The texts the windows build without Qt: menu letters, the status bar's figures, message kinds,
// the workbook's name and the widest texts the settings edits are sized for.
#include <gtest/gtest.h>
#include <set>

#include "uilogic/condition_logic.h"
#include "uilogic/edit_widths.h"
#include "uilogic/mnemonics.h"
#include "uilogic/result_path.h"
#include "uilogic/run_status.h"
#include "uilogic/small_dialog_logic.h"

TEST(Mnemonics, EveryMenuEntryGetsALetterOfItsOwn)
{
    const std::vector<std::string> captions = { "Model Set.", "Capture Set.", "Communication Set.", "Measurement Set.",
        "Self-check", "Help", "View", "Exit" };
    const std::vector<int> positions = MnemonicPositions(captions);
    ASSERT_EQ(positions.size(), captions.size());
    std::set<char> letters;
    for (size_t i = 0; i < captions.size(); ++i) {
        ASSERT_GE(positions[i], 0) << captions[i];
        const char letter = static_cast<char>(std::tolower(captions[i][static_cast<size_t>(positions[i])]));
        EXPECT_TRUE(letters.insert(letter).second) << captions[i];
    }
    EXPECT_EQ(WithMnemonic(captions[0], positions[0]), "&Model Set.");
    EXPECT_EQ(WithMnemonic("Save & Load", 0), "&Save && Load");
    EXPECT_EQ(MnemonicPositions({ "ab", "ab", "ab" }), (std::vector<int> { 0, 1, -1 }));
}

TEST(RunStatus, FiguresOfARun)
{
    CRunStatus status;
    EXPECT_EQ(status.StateText(), "Idle");
    EXPECT_EQ(status.RateText(0), "- readings/s");
    status.Start(1000, 3);
    EXPECT_EQ(status.StateText(), "Measuring");
    EXPECT_EQ(status.RowsText(), "Rows: 0 / 3");
    status.Row(1500, 42);
    status.Row(2000, 42);
    EXPECT_EQ(status.RowsText(), "Rows: 2 / 3");
    EXPECT_EQ(status.RateText(3000), "42.0 readings/s");
    // A reply long in coming is said while it is waited for; a lost link is said before it.
    status.SetWaiting("Waiting for the reply to :READ? (up to 7 s)");
    EXPECT_EQ(status.StateText(), "Waiting for the reply to :READ? (up to 7 s)");
    status.SetReconnecting("Link lost: trying again");
    EXPECT_EQ(status.StateText(), "Link lost: trying again");
    status.SetReconnecting("");
    status.SetWaiting("");
    EXPECT_EQ(status.StateText(), "Measuring");
    EXPECT_EQ(status.ElapsedText(1000 + 3'725'000), "01:02:05");
    status.Stopping();
    EXPECT_EQ(status.StateText(), "Stopping");
    status.Stopped(5000);
    EXPECT_EQ(status.StateText(), "Idle");
    EXPECT_EQ(status.ElapsedText(99'000), "00:00:04"); // frozen at the end of the run
    status.Start(0, 0);
    EXPECT_EQ(status.RowsText(), "Rows: 0");
}

TEST(RunStatus, ConnectionTexts)
{
    EXPECT_EQ(ConnectionText(InterfaceKind::Lan, "", 0x7F000001, 5025, "VX6207-02", "A1"),
        "LAN 127.0.0.1:5025  VX6207-02  S/N A1");
    EXPECT_EQ(ConnectionText(InterfaceKind::Com, "/dev/pts/3", 0, 0, "VX6208", ""), "COM /dev/pts/3  VX6208");
    EXPECT_EQ(ConnectionText(InterfaceKind::Com, "", 0, 0, "", ""), "COM -");
}

TEST(MessageKinds, ErrorsRefusalsAndNotices)
{
    const struct {
        const char* Text;
        MessageKind Kind;
    } cases[] = {
        { "Failed to open interface.\nNo connection at this address", MessageKind::Error },
        { "Communication error.", MessageKind::Error },
        { "No response.", MessageKind::Error },
        { "The model setting and the model of the setting file are different.", MessageKind::Refusal },
        { "The set value is out of range. Please set at [0 <= x <= 9].", MessageKind::Refusal },
        { "Specified file is not an .vxf file.", MessageKind::Refusal },
        { "Not available during measurement", MessageKind::Refusal },
        { "0 adjustment was not executed.", MessageKind::Refusal },
        { "Self-check completed.", MessageKind::Notice },
        { "Save to File", MessageKind::Notice },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindOfMessage(c.Text), c.Kind) << c.Text;
}

TEST(ResultPath, TheWorkbookBesideTheTextFile)
{
    EXPECT_EQ(WorkbookPathFor("/data/20240101120000.csv"), "/data/20240101120000.xlsx");
    EXPECT_EQ(WorkbookPathFor("/data.d/run"), "/data.d/run.xlsx");
    EXPECT_EQ(TextPathFromField("/data/run.xlsx", "/data/old.txt"), "/data/run.txt");
    EXPECT_EQ(TextPathFromField("/data/run.xlsx", "/data/old"), "/data/run.csv");
    EXPECT_EQ(TextPathFromField("/data/other.dat", "/data/old.txt"), "/data/other.dat");
}

TEST(EditWidths, NoFormattedValueIsWiderThanItsSample)
{
    const auto within = [](int id, const std::string& text) {
        EXPECT_LE(text.size(), WidestEditText(id).size()) << id << ": " << text;
    };
    for (const double t : { -99.9, -0.1, 0.0, 235.0, 999.9 }) {
        within(1093, FormatTemperature(t));
        within(1101, FormatTemperature(t));
    }
    for (const double k : { -999.9, 0.0, 235.0, 9999.9 })
        within(1099, FormatK(k));
    for (const int32_t a : { -99999, -1, 0, 3930, 99999 }) {
        within(1104, FormatAlpha(a));
        within(1177, FormatAlpha(a));
    }
    for (const int32_t delay : { -32768, 0, 9999, 32767 })
        within(1079, FormatDelay(delay));
    for (const double r : { -1e-99, 1e-10, 1.0, 9.99999e+99 })
        within(1128, FormatR1(r));
    for (const double b : { -9.999999e+99, -1e-10, 0.0, 1.0 })
        within(1108, FormatScalingB(b));
    for (const double a : { 0.0002, 1.0, 199.99 })
        within(1106, FormatScalingA(a));
    EXPECT_EQ(WidestEditText(9999), "");
}

TEST(ResultPath, EachStartTakesANewFileWhenAsked)
{
    std::tm now {};
    now.tm_year = 126;
    now.tm_mon = 11;
    now.tm_mday = 10;
    now.tm_hour = 9;
    now.tm_min = 5;
    now.tm_sec = 7;
    std::set<std::string> taken;
    const auto exists = [&](const std::string& path) { return taken.count(path) > 0; };
    // A name the operator gave since the last run is taken as it stands.
    EXPECT_EQ(PathForNewRun("/d/mine.txt", "", now, exists), "/d/mine.txt");
    EXPECT_EQ(PathForNewRun("/d/mine.txt", "/d/old.txt", now, exists), "/d/mine.txt");
    // The last run's file: a dated name in its folder, with its extension.
    EXPECT_EQ(PathForNewRun("/d/mine.txt", "/d/mine.txt", now, exists), "/d/20261210090507.txt");
    taken = { "/d/20261210090507.txt", "/d/20261210090507-2.txt" };
    EXPECT_EQ(PathForNewRun("/d/mine.txt", "/d/mine.txt", now, exists), "/d/20261210090507-3.txt");
}
