// The yield per day: the day of the station's clock at each run's offset, a run that goes on past
// midnight split at it, and every run answered from its counts, not its readings.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/store_queries.h"
#include "store_test_support.h"

namespace {

int64_t UtcMs(int year, unsigned month, unsigned day, int hour, int minute, int second, int millis = 0)
{
    using namespace std::chrono;
    const sys_days date = std::chrono::year { year } / std::chrono::month { month } / std::chrono::day { day };
    return (int64_t { date.time_since_epoch().count() } * 86400 + hour * 3600 + minute * 60 + second) * 1000 + millis;
}

// A row of `channels` MUX channels at `timeMs`, channel `failing` failing; without channels, a
// reading of the front terminals, failing when `failing` is not 0.
StoreRow RowAt(int number, int64_t timeMs, int channels, int failing)
{
    StoreRow row;
    row.Number = number;
    row.TimeMs = timeMs;
    row.TotalJudge = channels > 0 ? (failing > 0 ? "FAIL" : "PASS") : "";
    for (int channel = channels > 0 ? 1 : 0; channel <= channels; ++channel) {
        const bool fails = channels == 0 ? failing > 0 : channel == failing;
        row.Readings.push_back({ channel, fails ? "2.0E+00" : "1.0E+00", fails ? 2.0 : 1.0, fails ? "HI" : "IN",
            channels == 0 ? "" : (fails ? "FAIL" : "PASS") });
    }
    return row;
}

struct PlannedRun {
    int32_t OffsetMin;
    const char* Lot;
    int Channels;
    std::vector<StoreRow> Rows;
};

class StoreOfDays : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_store.Open(m_folder.Path() + "/days.sqlite")) << m_store.Problem(); }

    void Store(const PlannedRun& planned)
    {
        StoreRun run;
        run.StartMs = planned.Rows.empty() ? UtcMs(2026, 11, 30, 0, 0, 0) : planned.Rows.front().TimeMs - 1000;
        run.UtcOffsetMin = planned.OffsetMin;
        run.Lot = planned.Lot;
        run.Channel = planned.Channels > 0 ? "SCAN" : "FRONT";
        ASSERT_TRUE(m_store.BeginRun(run, {})) << m_store.Problem();
        ASSERT_TRUE(m_store.AppendRows(planned.Rows)) << m_store.Problem();
        ASSERT_TRUE(m_store.EndRun(RunEnd::Completed, "")) << m_store.Problem();
    }

    std::vector<std::string> Days(const StoreFilter& filter = {})
    {
        CStoreQueries queries(m_store.Handle());
        std::vector<YieldLine> lines;
        EXPECT_TRUE(queries.Yield(YieldGroup::Day, filter, lines)) << queries.Problem();
        std::vector<std::string> texts;
        for (const YieldLine& line : lines)
            texts.push_back(line.Group + " " + std::to_string(line.Passed) + " " + std::to_string(line.Failed));
        return texts;
    }

    CStoreFolder m_folder;
    CResultStore m_store;
};

TEST_F(StoreOfDays, EachReadingCountsOnItsStationsDay)
{
    StoreRow gap;
    gap.Gap = true;
    gap.TimeMs = UtcMs(2026, 12, 2, 5, 0, 0, 500);
    const std::vector<PlannedRun> runs {
        // 09:00 at UTC+01:00, the second scan failing on CH2.
        { 60, "L1", 2,
            { RowAt(1, UtcMs(2026, 12, 1, 8, 0, 1), 2, 0), RowAt(2, UtcMs(2026, 12, 1, 8, 0, 2), 2, 2),
                RowAt(3, UtcMs(2026, 12, 1, 8, 0, 3), 2, 0) } },
        // At UTC-05:00 over local midnight, a lost link just after it: two scans on each day, all on
        // one UTC day.
        { -300, "L1", 2,
            { RowAt(1, UtcMs(2026, 12, 2, 4, 59, 58), 2, 0), RowAt(2, UtcMs(2026, 12, 2, 4, 59, 59, 999), 2, 0), gap,
                RowAt(3, UtcMs(2026, 12, 2, 5, 0, 0), 2, 1), RowAt(4, UtcMs(2026, 12, 2, 5, 0, 1), 2, 0) } },
        // The front terminals at 21:00 of the 2nd at UTC-05:00, the 3rd in UTC; one reading HI.
        { -300, "L2", 0,
            { RowAt(1, UtcMs(2026, 12, 3, 2, 0, 0), 0, 0), RowAt(2, UtcMs(2026, 12, 3, 2, 0, 1), 0, 1),
                RowAt(3, UtcMs(2026, 12, 3, 2, 0, 2), 0, 0) } },
        // 00:30 of the 3rd at UTC+09:00, the 2nd in UTC.
        { 540, "L9", 2, { RowAt(1, UtcMs(2026, 12, 2, 15, 30, 0), 2, 0) } }, { 0, "L9", 2, {} }, // no row: no day
    };
    for (const PlannedRun& run : runs)
        Store(run);
    struct Case {
        const char* What;
        StoreFilter Filter;
        std::vector<std::string> Days;
    } const cases[] = {
        { "every run", {}, { "2026-12-01 9 1", "2026-12-02 5 2", "2026-12-03 2 0" } },
        { "a lot", { 0, 0, "L9", "", "", "" }, { "2026-12-03 2 0" } },
        { "the run over midnight alone", { UtcMs(2026, 12, 2, 4, 0, 0), UtcMs(2026, 12, 2, 5, 0, 0), "", "", "", "" },
            { "2026-12-01 4 0", "2026-12-02 3 1" } },
        { "runs started from noon of the 2nd in UTC", { UtcMs(2026, 12, 2, 12, 0, 0), 0, "", "", "", "" },
            { "2026-12-02 2 1", "2026-12-03 2 0" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Days(c.Filter), c.Days) << c.What;
}

int CountStep(void* steps)
{
    ++*static_cast<int64_t*>(steps);
    return 0; // go on
}

TEST_F(StoreOfDays, EveryRunIsAnsweredFromItsCountsNotItsReadings)
{
    // 12,000 readings from 23:50 to 00:06:40 of the station's clock (row 1,200 at midnight), and a
    // small run over midnight: the question costs far fewer steps of SQLite's machine than there
    // are readings (a pass over them costs several steps each).
    PlannedRun large { 60, "L1", 6, {} };
    constexpr int kRows = 2000;
    for (int number = 1; number <= kRows; ++number)
        large.Rows.push_back(
            RowAt(number, UtcMs(2026, 12, 1, 22, 50, 0) + number * 500, 6, number % 50 == 0 ? number % 6 + 1 : 0));
    Store(large);
    Store({ 0, "L2", 2,
        { RowAt(1, UtcMs(2026, 12, 1, 23, 59, 59), 2, 0), RowAt(2, UtcMs(2026, 12, 2, 0, 0, 0), 2, 2) } });
    int64_t steps = 0;
    sqlite3_progress_handler(m_store.Handle(), 1, CountStep, &steps);
    const std::vector<std::string> days = Days();
    sqlite3_progress_handler(m_store.Handle(), 0, nullptr, nullptr);
    EXPECT_EQ(days, (std::vector<std::string> { "2026-12-01 7173 23", "2026-12-02 4790 18" }));
    EXPECT_LT(steps, kRows * 6) << "the readings were read";
}

} // namespace
