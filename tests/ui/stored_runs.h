/*
 * Writes a results file through CResultStore in the order a capture uses: Open, then BeginRun, one
 * AppendRow per row and EndRun, once for each of the two runs. StoredReading builds each reading
 * with both its text and the number parsed from it. StoredRunsFacts holds the two start times that
 * the row times are counted from. WriteStoredRuns returns false at the first step that fails and
 * does not go on.
 */
#pragma once

// A station's results store with two runs, written as a capture writes one: a MUX scan of three
// channels in lot L1 (part S1 measured twice, part S2 failing on channel 2) and a front-terminal
// run in lot L2.

#include <string>

#include "store/result_store.h"

struct StoredRunsFacts {
    int64_t ScanStartMs = 1765700000000; // 2025-12-14 08:13:20 UTC
    int64_t FrontStartMs = 1765790000000; // a day later
};

inline StoreReading StoredReading(int32_t channel, const char* value, const char* comparator, const char* judge)
{
    StoreReading reading;
    reading.Channel = channel;
    reading.ValueText = value;
    // std::stod throws on text that is not a number; every value given here is numeric.
    reading.Value = std::stod(value);
    reading.Comparator = comparator;
    reading.Judge = judge;
    return reading;
}

[[nodiscard]] inline bool WriteStoredRuns(const std::string& path, const StoredRunsFacts& facts = {})
{
    CResultStore store;
    if (!store.Open(path))
        return false;
    StoreRun scan;
    scan.StartMs = facts.ScanStartMs;
    scan.UtcOffsetMin = 60;
    scan.Station = "LINE-3";
    scan.Model = "VX6207-02";
    scan.InstrumentSerial = "123456";
    scan.Method = "KEY";
    scan.Channel = "SCAN";
    scan.Operator = "Ann";
    scan.Lot = "L1";
    scan.PartNo = "P-100";
    std::vector<StoreChannel> channels;
    for (int32_t channel = 1; channel <= 3; ++channel)
        channels.push_back({ channel, "CH" + std::to_string(channel), "ohm", "1.5", "0.5", "" });
    if (!store.BeginRun(scan, channels))
        return false;
    const struct {
        const char* Serial;
        int32_t Retest;
        const char* Second; // channel 2's value
        bool Fails;
    } parts[]
        = { { "S1", 0, "+1.00000E+00", false }, { "S2", 0, "+2.00000E+00", true }, { "S1", 1, "+1.10000E+00", false } };
    int32_t number = 0;
    for (const auto& part : parts) {
        StoreRow row;
        row.Number = ++number;
        // Rows are one second apart: start plus 1000, 2000 and 3000 ms.
        row.TimeMs = facts.ScanStartMs + 1000 * number;
        row.Serial = part.Serial;
        row.Retest = part.Retest;
        row.TotalJudge = part.Fails ? "FAIL" : "PASS";
        // Only channel 2 differs between parts; a failing part gets comparator Hi and judge FAIL
        // there.
        row.Readings = { StoredReading(1, "+1.00000E+00", "IN", "PASS"),
            StoredReading(2, part.Second, part.Fails ? "Hi" : "IN", part.Fails ? "FAIL" : "PASS"),
            StoredReading(3, "+0.90000E+00", "IN", "PASS") };
        if (!store.AppendRow(row))
            return false;
    }
    if (!store.EndRun(RunEnd::Completed, ""))
        return false;
    // The front run copies the scan's station, model, serial and method; its Uuid is cleared so
    // that none carried over from the scan is used.
    StoreRun front = scan;
    front.Uuid.clear();
    front.StartMs = facts.FrontStartMs;
    front.Channel = "FRONT";
    front.Operator = "Bob";
    front.Lot = "L2";
    // One channel, numbered 0, with empty limit texts.
    if (!store.BeginRun(front, { { 0, "FRONT", "ohm", "", "", "" } }))
        return false;
    for (int32_t i = 1; i <= 2; ++i) {
        StoreRow row;
        row.Number = i;
        // Rows are half a second apart; these rows have no serial or total judge, and their
        // reading's judge is empty.
        row.TimeMs = facts.FrontStartMs + 500 * i;
        row.Readings = { StoredReading(0, "+1.23450E-03", "IN", "") };
        if (!store.AppendRow(row))
            return false;
    }
    // The second run ends as Stopped rather than Completed; this last step's result is the
    // function's result.
    return store.EndRun(RunEnd::Stopped, "");
}
