// The names and the description of the conditions kept beside a result file.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/setup_snapshot.h"
#include "link/instrument_link.h"

TEST(SetupSnapshot, FilesAreNamedAfterTheResultFileAndTheStart)
{
    // Only the fields the name uses are set; tm_year counts from 1900 and tm_mon from 0.
    std::tm start {};
    start.tm_year = 2026 - 1900;
    start.tm_mon = 0;
    start.tm_mday = 5;
    start.tm_hour = 7;
    start.tm_min = 8;
    start.tm_sec = 9;
    const struct {
        const char* Result;
        int Repeat;
        const char* Expected;
    } cases[] = {
        { "/data/run.csv", 1, "/data/run.setup-20260105-070809.ini" },
        { "/data/run.xlsx", 1, "/data/run.setup-20260105-070809.ini" },
        { "/data.v2/run", 1, "/data.v2/run.setup-20260105-070809.ini" }, // a dot in the folder is no extension
        { "C:\\lab.1\\run.txt", 3, "C:\\lab.1\\run.setup-20260105-070809-3.ini" },
    };
    // The extension of the last path component, if any, gives way to .setup-, the start date and
    // time, and the given extension. A repeat above 1 adds its number, and backslash separators
    // work too.
    for (const auto& c : cases)
        EXPECT_EQ(SetupPathFor(c.Result, start, "ini", c.Repeat), c.Expected) << c.Result;
}

TEST(SetupSnapshot, TheRunNamesHowTheInstrumentWasReached)
{
    // The settings file path does not exist; only the two fields set here matter.
    CSettingData config("/nonexistent");
    config.SaveTimeMs = 1;
    config.Separator = 2;
    RunFacts facts { "ZORVI,VX6207-02,123456,1.00", "VX6207-02", "123456", "VX6207App 1.0", "run.csv",
        CaptureMethod::Trigger, 0.5, 7, "12" };
    CInstrumentLink serial;
    serial.Interface = InterfaceKind::Com;
    serial.ComPort = "/dev/ttyUSB0";
    serial.BaudRate = 38400;
    CInstrumentLink lan;
    lan.Interface = InterfaceKind::Lan;
    lan.IpAddress = 0xC0A8000AU;
    lan.TcpPort = 5025;
    // Absent keys read as (none), so keys that a transport does not have can be checked as
    // missing.
    const auto value = [](const IniKeys& keys, const std::string& key) {
        const auto found = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == key; });
        return found == keys.end() ? std::string("(none)") : found->second;
    };
    const IniKeys com = RunKeys(facts, serial, config, 0);
    // The identity reply is always the first key.
    EXPECT_EQ(com.front(), (std::pair<std::string, std::string>("Idn", "ZORVI,VX6207-02,123456,1.00")));
    const std::pair<const char*, const char*> expected[] = { { "Interface", "COM" }, { "Port", "/dev/ttyUSB0" },
        { "Baud", "38400" }, { "Address", "(none)" }, { "Method", "Trigger" }, { "Interval", "0.5" }, { "Count", "7" },
        { "Channel", "12" }, { "SaveTimeMs", "1" }, { "Separator", "2" }, { "Program", "VX6207App 1.0" } };
    for (const auto& [key, shown] : expected)
        EXPECT_EQ(value(com, key), shown) << key;
    const IniKeys net = RunKeys(facts, lan, config, 0);
    EXPECT_EQ(value(net, "Interface"), "LAN");
    // The integer address is written in dotted form.
    EXPECT_EQ(value(net, "Address"), "192.168.0.10");
    EXPECT_EQ(value(net, "Port"), "5025");
    // A LAN run has no serial speed key.
    EXPECT_EQ(value(net, "Baud"), "(none)");
}
