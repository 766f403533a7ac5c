/*
 * Tests CSettingData, which reads and writes the Vx6207App.ini configuration in a given folder.
 * The tests cover defaults for a missing or broken file, flags and extensions normalised on load,
 * rejected values that fall back and leave one warning keyed by the setting's name, a full
 * save-and-load round trip, a save that fails, the choice of data folder for installed copies, and
 * CheckFile's test of the INI layout. Each case works in its own CIniFolder, a temporary folder
 * removed on destruction, whose binary Write and Read keep line endings exactly as given.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/setting_data.h"
#include "temp_folder.h"

namespace {

// Each instance owns a new temporary folder. Streams are opened in binary mode, so CR LF is
// written and read back byte for byte.
class CIniFolder {
public:
    CIniFolder() { m_path = MakeTempFolder("vx-ini"); }
    ~CIniFolder()
    {
        std::error_code error;
        // The error_code overload keeps a failed clean-up from throwing out of the destructor.
        std::filesystem::remove_all(m_path, error);
    }
    const std::string& Path() const { return m_path; }
    void Write(const std::string& text) const { std::ofstream(m_path + "/Vx6207App.ini", std::ios::binary) << text; }
    std::string Read() const
    {
        std::ifstream file(m_path + "/Vx6207App.ini", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    std::string m_path;
};

} // namespace

TEST(SettingData, AMissingOrCorruptFileGivesTheDefaults)
{
    for (const char* content : { "", "\x01\x02garbage\xff[[[\n=\n", "[COMM]\nBaudRate\n" }) {
        CIniFolder folder;
        if (*content != '\0')
            folder.Write(content);
        CSettingData config(folder.Path());
        config.Load();
        EXPECT_EQ(config.ModelCode, 0);
        EXPECT_EQ(config.ComNo, "COM1");
        EXPECT_EQ(config.BaudRate, 9600);
        EXPECT_EQ(config.LanPort, 23);
        EXPECT_EQ(config.LanIPAddr, 3232235521U);
        EXPECT_EQ(config.SaveTimeMs, 0);
        EXPECT_EQ(config.SaveSetup, 1);
        EXPECT_EQ(config.LanIPOctets, (std::array<int32_t, 4> { 192, 168, 0, 1 }));
        // The sums check four flags at once: here all four are on, and on the next line all four
        // are off.
        EXPECT_EQ(config.SaveDataIndex + config.SaveDate + config.SaveTime + config.SaveJudge, 4);
        EXPECT_EQ(config.SaveMuxJudge + config.SaveTemp + config.FilterEnable + config.NewFilePerRun, 0);
        EXPECT_EQ(config.FilterTime, 100);
        // With nothing stored, the output folder defaults to the folder the settings were loaded
        // from.
        EXPECT_EQ(config.FileDir, folder.Path());
        EXPECT_EQ(config.FileExtension, "csv");
        EXPECT_EQ(config.LogLimit, 1);
        EXPECT_EQ(config.StoreEnabled, 1); // the station's store is on unless switched off
        EXPECT_EQ(config.StorePath + config.Station + config.Operator + config.Lot + config.PartNo, "");
    }
}

TEST(SettingData, LoadingNormalisesFlagsAndExtensions)
{
    // "CSV" is lower-cased, "log" is not taken and falls back to "csv", and "txt" and "dat" are
    // kept as stored.
    const std::pair<const char*, const char*> extensions[]
        = { { "CSV", "csv" }, { "log", "csv" }, { "txt", "txt" }, { "dat", "dat" } };
    for (const auto& [stored, loaded] : extensions) {
        CIniFolder folder;
        folder.Write(
            std::string("[SAVE]\r\nSaveDate=5\r\nSaveTemp=-2\r\n[FILE_TYPE]\r\nFileExtension=") + stored + "\r\n");
        CSettingData config(folder.Path());
        config.Load();
        // Stored values of 5 and −2 both load as 1, because any non-zero flag counts as on.
        EXPECT_EQ(config.SaveDate, 1);
        EXPECT_EQ(config.SaveTemp, 1);
        EXPECT_EQ(config.FileExtension, loaded) << stored;
    }
}

TEST(SettingData, ValuesNotTakenAsStoredFallBackAndNameTheirKey)
{
    // Cases that list no TrendPoints expect its fallback of 10000.
    struct Case {
        const char* Stored;
        const char* Key; // the key a note names; empty: no note
        int32_t Separator;
        int32_t SaveDate;
        int32_t TrendPoints = 10000;
    };
    // Separator takes 3 but rejects 7, −1 and a quoted "1". TrendPoints accepts 100 up to 1000000
    // inclusive, so 99 and 1000001 fall back with a warning.
    const Case cases[] = {
        { "[FILE_TYPE]\r\nSeparator=7\r\n", "Separator", 0, 1 },
        { "[FILE_TYPE]\r\nSeparator=-1\r\n", "Separator", 0, 1 },
        { "[FILE_TYPE]\r\nSeparator=\"1\"\r\n", "Separator", 0, 1 },
        { "[FILE_TYPE]\r\nSeparator=3\r\n", "", 3, 1 },
        { "[SAVE]\r\nSaveDate=\"1\"\r\n", "SaveDate", 0, 0 }, // unreadable is 0, as it always was
        { "[SAVE]\r\nSaveDate=5\r\n", "", 0, 1 }, // any non-zero flag is on
        { "[FILE_TYPE]\r\nFileExtension=log\r\n", "FileExtension", 0, 1 },
        { "[FILE_TYPE]\r\nDecimal=2\r\n", "Decimal", 0, 1 },
        { "[VIEW]\r\nTrendPoints=99\r\n", "TrendPoints", 0, 1 },
        { "[VIEW]\r\nTrendPoints=100\r\n", "", 0, 1, 100 },
        { "[VIEW]\r\nTrendPoints=1000000\r\n", "", 0, 1, 1000000 },
        { "[VIEW]\r\nTrendPoints=1000001\r\n", "TrendPoints", 0, 1 },
    };
    for (const Case& c : cases) {
        CIniFolder folder;
        folder.Write(c.Stored);
        CSettingData config(folder.Path());
        config.Load();
        EXPECT_EQ(config.Separator, c.Separator) << c.Stored;
        EXPECT_EQ(config.SaveDate, c.SaveDate) << c.Stored;
        // A rejected "Decimal=2" leaves Decimal at 0, the same as every other case.
        EXPECT_EQ(config.Decimal, 0) << c.Stored;
        EXPECT_EQ(config.TrendPoints, c.TrendPoints) << c.Stored;
        if (*c.Key == '\0') {
            EXPECT_TRUE(config.LoadWarnings.empty()) << c.Stored;
            continue;
        }
        // A rejected value leaves exactly one warning, keyed by the setting's name; its text
        // contains "Configuration: " followed by the key and '='.
        ASSERT_EQ(config.LoadWarnings.size(), 1U) << c.Stored;
        EXPECT_EQ(config.LoadWarnings.begin()->first, c.Key);
        EXPECT_NE(
            config.LoadWarnings.begin()->second.find(std::string("Configuration: ") + c.Key + "="), std::string::npos)
            << config.LoadWarnings.begin()->second;
    }
}

TEST(SettingData, SaveAndLoadRoundTripWithTheAddressAsASignedNumber)
{
    CIniFolder folder;
    CSettingData config(folder.Path());
    config.ModelCode = 2048;
    config.ComNo = "/dev/ttyUSB3";
    config.BaudRate = 115200;
    config.IFSelect = 1;
    config.LanIPAddr = 3232235521U;
    config.LanPort = 5025;
    config.SaveTemp = 1;
    config.SaveTimeMs = 1;
    config.SaveSetup = 0;
    config.NewFilePerRun = 1;
    config.FilterEnable = 1;
    config.FilterTime = 250;
    config.Decimal = 1;
    config.Separator = 2;
    config.LogType = 2;
    config.LogInterval = 15;
    config.LogLimit = 40;
    config.FileExtension = "txt";
    config.StorePath = "/srv/line 3/results.sqlite";
    config.StoreEnabled = 0;
    config.Station = "LINE3-A";
    config.Operator = "Ann Lee";
    config.Lot = "L-2026-12";
    config.PartNo = "HX-100";
    CRecordingPrompt prompt;
    // Both Save and SaveWindowKeys run before the raw text is read, so the checks below see what
    // both of them wrote.
    ASSERT_TRUE(config.Save(prompt));
    ASSERT_TRUE(config.SaveWindowKeys(prompt));
    const std::string text = folder.Read();
    EXPECT_NE(text.find("LanIPAddr=-1062731775\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[MODEL]\r\nModelCode=2048\r\n"), std::string::npos) << text;

    CSettingData loaded(folder.Path());
    loaded.Load();
    EXPECT_EQ(loaded.ModelCode, 2048);
    EXPECT_EQ(loaded.ComNo, "/dev/ttyUSB3");
    EXPECT_EQ(loaded.BaudRate, 115200);
    EXPECT_EQ(loaded.IFSelect, 1);
    EXPECT_EQ(loaded.LanIPAddr, 3232235521U);
    EXPECT_EQ(loaded.LanPort, 5025);
    EXPECT_EQ(loaded.SaveTemp, 1);
    EXPECT_EQ(loaded.SaveTimeMs, 1);
    EXPECT_EQ(loaded.SaveSetup, 0);
    EXPECT_EQ(loaded.NewFilePerRun, 1);
    EXPECT_EQ(loaded.FilterTime, 250);
    EXPECT_EQ(loaded.Decimal, 1);
    EXPECT_EQ(loaded.Separator, 2);
    EXPECT_EQ(loaded.LogType, 2);
    EXPECT_EQ(loaded.LogInterval, 15);
    EXPECT_EQ(loaded.LogLimit, 40);
    EXPECT_EQ(loaded.FileExtension, "txt");
    // Checks the raw layout: [STORE] holds Path, Enabled and Station in that order, and [TRACE]
    // holds Operator, Lot and PartNo, with values containing spaces written unquoted.
    EXPECT_NE(
        text.find("[STORE]\r\nPath=/srv/line 3/results.sqlite\r\nEnabled=0\r\nStation=LINE3-A\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("[TRACE]\r\nOperator=Ann Lee\r\nLot=L-2026-12\r\nPartNo=HX-100\r\n"), std::string::npos)
        << text;
    EXPECT_EQ(loaded.StorePath, "/srv/line 3/results.sqlite");
    EXPECT_EQ(loaded.StoreEnabled, 0);
    EXPECT_EQ(loaded.Station, "LINE3-A");
    EXPECT_EQ(loaded.Operator, "Ann Lee");
    EXPECT_EQ(loaded.Lot, "L-2026-12");
    EXPECT_EQ(loaded.PartNo, "HX-100");
    // A successful save records no prompt text at all.
    EXPECT_TRUE(prompt.Texts.empty());
}

TEST(SettingData, AFolderThatCannotBeWrittenReportsTheFailure)
{
    // The folder's parent does not exist, so Save returns false and prompts exactly one message.
    CSettingData config("/nonexistent-folder/deeper");
    CRecordingPrompt prompt;
    EXPECT_FALSE(config.Save(prompt));
    EXPECT_EQ(prompt.Texts, std::vector<std::string> { "Failed to save settings." });
}

#ifndef _WIN32 // the XDG folders of an installed copy
// Executables under /usr/bin or /opt keep their data in XDG_CONFIG_HOME/ZORVI/VX6207App, which is
// created; any other executable uses its own folder. EXPECT is used rather than ASSERT, so
// unsetenv still runs after a failed check.
TEST(SettingData, InstalledExecutablesKeepTheirDataInTheUserConfigFolder)
{
    CIniFolder home;
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    EXPECT_EQ(CSettingData::DecideDataFolder("/usr/bin/vx6207-app"), home.Path() + "/ZORVI/VX6207App");
    EXPECT_TRUE(std::filesystem::is_directory(home.Path() + "/ZORVI/VX6207App"));
    EXPECT_EQ(CSettingData::DecideDataFolder("/opt/vx/bin/vx6207-app"), home.Path() + "/ZORVI/VX6207App");
    EXPECT_EQ(CSettingData::DecideDataFolder("/home/op/build/vx6207-app"), "/home/op/build");
    unsetenv("XDG_CONFIG_HOME");
}
#endif

// CheckFile returns true when the file is taken. Otherwise it sets problem to the path followed by
// the reason, and the reason names the first bad line, counting from 1.
TEST(SettingData, OnlyAFileInTheIniLayoutServesAsAConfiguration)
{
    struct Case {
        std::string Text;
        std::string Problem; // empty: taken
    };
    // Accepted forms include a byte-order mark, comments starting with ';' or '#', blank lines, a
    // missing final newline and an empty file; a line with an empty key, such as "=2", is refused.
    const std::string notIni = ": not a configuration file (Vx6207App.ini layout)";
    const Case cases[] = {
        { "[SAVE]\r\nSaveTimeMs=1\r\n", "" },
        { "\xEF\xBB\xBF; kept by hand\n[FILE_TYPE]\nSeparator=1\n\n# comment\n[VIEW]\nLiveView=0", "" },
        { "", "" },
        { "FILE_VER,3\r\nMODEL,10\r\nMUX_ON,1\r\n", notIni + ": line 1 is neither [SECTION] nor KEY=VALUE" },
        { "Number,Date,Time,MeasValue\r\n1,2026/12/13,10:00:00,1.0E+00\r\n",
            notIni + ": line 1 is neither [SECTION] nor KEY=VALUE" },
        { "hello", notIni + ": line 1 is neither [SECTION] nor KEY=VALUE" },
        { "SaveTimeMs=1\n", notIni + ": line 1 is neither [SECTION] nor KEY=VALUE" },
        { "[SAVE]\nSaveTimeMs=1\n=2\n", notIni + ": line 3 is neither [SECTION] nor KEY=VALUE" },
        { "[SAVE]\n\x93\xA7\xff]q=\x01\n\xfe\xfd\n", notIni + ": line 3 is neither [SECTION] nor KEY=VALUE" },
        { std::string("[SAVE]\nA=\0\n", 11), notIni },
    };
    for (const Case& c : cases) {
        CIniFolder folder;
        folder.Write(c.Text);
        const std::string path = folder.Path() + "/Vx6207App.ini";
        std::string problem;
        EXPECT_EQ(CSettingData::CheckFile(path, problem), c.Problem.empty()) << c.Text;
        EXPECT_EQ(problem, c.Problem.empty() ? "" : path + c.Problem) << c.Text;
    }
}
