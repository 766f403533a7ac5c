// Writes a results store with several runs, stations, lots and operators through CResultStore, for
// the end-to-end cases of "vx6207-cli db". Usage: make_db_fixture STORE
//
// Day  Station Lot Operator Part   Channel Rows (serial: judgements)
// 1    ST-A    L1  ann      P-100  SCAN    S1: 1 PASS 2 PASS | S2: 1 PASS 2 FAIL | S3: 1 PASS 2 PASS
// 2    ST-A    L2  bob      P-100  FRONT   S1: IN | S4: IN | S5: HI | gap | S6: LO
// 3    ST-B    L1  bob      P-200  SCAN    S2 (retest 1): 1 PASS 2 FAIL | S7: 1 PASS 2 PASS
// Run 1 starts 2026-12-01 08:00:00 UTC on a station at UTC+01:00; the others at UTC. Run 1 raised
// one alarm (CH2 1 consecutive FAIL, row 2).
#include <cstdio>
#include <string>
#include <vector>

#include "store/result_store.h"

namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int64_t kFirstStartMs = 1796112000000; // 2026-12-01 08:00:00 UTC

struct FixtureRow {
    const char* Serial;
    int Retest;
    const char* Total;
    std::vector<StoreReading> Readings;
    bool Gap = false;
};

StoreReading Mux(int channel, const char* value, const char* judge)
{
    return { channel, value, std::stod(value), "IN", judge };
}

StoreReading Front(const char* value, const char* comparator)
{
    return { 0, value, std::stod(value), comparator, "" };
}

bool WriteRun(
    CResultStore& store, StoreRun run, const std::vector<FixtureRow>& rows, const std::vector<StoreAlarm>& alarms = {})
{
    std::vector<StoreChannel> channels;
    if (run.Channel == "SCAN")
        channels = { { 1, "CH1", "", "1.1", "0.9", "" }, { 2, "CH2", "", "1.1", "0.9", "" } };
    if (!store.BeginRun(run, channels))
        return false;
    int number = 0;
    int64_t time = run.StartMs + 1000;
    for (const FixtureRow& fixture : rows) {
        StoreRow row;
        row.Gap = fixture.Gap;
        row.Number = fixture.Gap ? 0 : ++number;
        row.TimeMs = time;
        time += 1500;
        row.Serial = fixture.Serial;
        row.Retest = fixture.Retest;
        row.TotalJudge = fixture.Total;
        row.Readings = fixture.Readings;
        if (!store.AppendRow(row))
            return false;
    }
    for (StoreAlarm alarm : alarms) {
        alarm.TimeMs = run.StartMs + 1000 + 1500 * (alarm.RowNumber - 1);
        if (!store.AppendAlarm(alarm))
            return false;
    }
    return store.EndRun(RunEnd::Completed, "");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_db_fixture STORE\n");
        return 2;
    }
    CResultStore store;
    if (!store.Open(argv[1])) {
        std::fprintf(stderr, "%s\n", store.Problem().c_str());
        return 1;
    }
    StoreRun first;
    first.StartMs = kFirstStartMs;
    first.UtcOffsetMin = 60;
    first.Station = "ST-A";
    first.InstrumentSerial = "123456";
    first.Method = "INTERVAL";
    first.Channel = "SCAN";
    first.Lot = "L1";
    first.Operator = "ann";
    first.PartNo = "P-100";
    StoreRun second = first;
    second.StartMs = kFirstStartMs + kDayMs;
    second.UtcOffsetMin = 0;
    second.Channel = "FRONT";
    second.Lot = "L2";
    second.Operator = "bob";
    StoreRun third = second;
    third.StartMs = kFirstStartMs + 2 * kDayMs;
    third.Station = "ST-B";
    third.InstrumentSerial = "654321";
    third.Channel = "SCAN";
    third.Lot = "L1";
    third.PartNo = "P-200";
    const bool written = WriteRun(store, first,
                             { { "S1", 0, "PASS", { Mux(1, "1.000E+00", "PASS"), Mux(2, "1.010E+00", "PASS") } },
                                 { "S2", 0, "FAIL", { Mux(1, "1.020E+00", "PASS"), Mux(2, "1.800E+00", "FAIL") } },
                                 { "S3", 0, "PASS", { Mux(1, "0.990E+00", "PASS"), Mux(2, "1.000E+00", "PASS") } } },
                             { { 2, 0, 2, "CH2", "consecutive-fail", "CH2 1 consecutive FAIL" } })
        && WriteRun(store, second,
            { { "S1", 0, "", { Front("1.000E+00", "IN") } }, { "S4", 0, "", { Front("1.050E+00", "IN") } },
                { "S5", 0, "", { Front("1.500E+00", "HI") } }, { "", 0, "", {}, true },
                { "S6", 0, "", { Front("0.500E+00", "LO") } } })
        && WriteRun(store, third,
            { { "S2", 1, "FAIL", { Mux(1, "1.000E+00", "PASS"), Mux(2, "1.900E+00", "FAIL") } },
                { "S7", 0, "PASS", { Mux(1, "1.000E+00", "PASS"), Mux(2, "1.000E+00", "PASS") } } });
    if (!written) {
        std::fprintf(stderr, "%s\n", store.Problem().c_str());
        return 1;
    }
    return 0;
}
