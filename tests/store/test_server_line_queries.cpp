// A station's store forwarded to the line's server reads the same there: every listing's answer,
// field by field, for each filter and group, from both backends. Needs the fixture's server
// (label server); skipped without it.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/line_queries.h"
#include "store/line_server_support.h"
#include "store_test_support.h"

namespace {

// stod throws on texts such as "OverRange", so the value stays NaN while the text is kept.
StoreReading Reading(int32_t channel, const char* text, const char* comparator, const char* judge)
{
    double value = NAN;
    try {
        value = std::stod(text);
    } catch (...) { // "OverRange": no number, as the capture keeps it
    }
    return { channel, text, value, comparator, judge };
}

// Three stations' runs in one store: a scan with named channels and a part that fails, a front
// run with a gap row across the station's midnight, a failed run with texts that need quoting and
// a reading that is no number, and a run still running.
bool WriteLine(CResultStore& store)
{
    // Offset is the station's UTC offset in minutes, and StartMs the run's start. Running means
    // the run is left unended.
    struct Run {
        const char* Station;
        const char* Lot;
        const char* Operator;
        const char* Channel;
        int32_t Offset;
        int64_t StartMs;
        RunEnd End;
        const char* Cause;
    } const runs[] = {
        { "ST-A", "L1", "ann", "SCAN", 60, 1796112000000, RunEnd::Completed, "" },
        { "ST-A", "L2", "Müller, \"Jo\"", "FRONT", -300, 1796184000000, RunEnd::Stopped, "" },
        { "ST-B", "L1", "bob", "SCAN", 0, 1796198400000, RunEnd::Failed, "Failed to save data.\nDisk full" },
        { "ST-C", "", "", "FRONT", 0, 1796200000000, RunEnd::Running, "" },
    };
    for (const Run& r : runs) {
        StoreRun run = MakeRun(r.Lot, r.Operator);
        run.Station = r.Station;
        run.Channel = r.Channel;
        run.UtcOffsetMin = r.Offset;
        run.StartMs = r.StartMs;
        // Only the SCAN runs get two named channels with limits and two readings per row; the
        // FRONT runs have one unnamed reading.
        const bool scan = std::string(r.Channel) == "SCAN";
        std::vector<StoreChannel> channels;
        if (scan)
            channels = { { 1, "LEFT", "ohm", "1.1", "0.9", "" }, { 2, "RIGHT", "ohm", "1.1", "0.9", "1.0" } };
        if (!store.BeginRun(run, channels))
            return false;
        for (int number = 1; number <= 5; ++number) {
            StoreRow row;
            // In the FRONT runs, row 3 is a gap with number 0, no serial and no readings.
            row.Number = number == 3 && !scan ? 0 : number;
            row.Gap = number == 3 && !scan;
            // Rows an hour apart: the front runs cross their station's midnight.
            row.TimeMs = r.StartMs + number * 3600000LL;
            // Even rows share the serial "P-2" across all stations. Odd rows get one of their own,
            // such as "P-1ST-A" or "P-5ST-C".
            row.Serial = row.Gap ? "" : (number % 2 == 0 ? "P-2" : "P-" + std::to_string(number) + r.Station);
            row.Retest = number == 4 ? 1 : 0;
            if (scan) {
                // Row 2 of each scan fails: its second reading has no number, is compared HI and
                // is judged FAIL.
                const bool fails = number == 2;
                row.TotalJudge = fails ? "FAIL" : "PASS";
                row.Readings = { Reading(1, "+1.00000E+00", "IN", "PASS"),
                    Reading(2, fails ? "OverRange" : "+1.05000E+00", fails ? "HI" : "IN", fails ? "FAIL" : "PASS") };
            } else if (!row.Gap) {
                // FRONT readings compare IN, then LO at row 4 and OFF at row 5, with an empty
                // judge.
                const char* comparator = number == 4 ? "LO" : number == 5 ? "OFF" : "IN";
                row.Readings = { Reading(0, "+1.23450E-03", comparator, "") };
            }
            if (!store.AppendRow(row))
                return false;
        }
        if (r.End != RunEnd::Running && !store.EndRun(r.End, r.Cause))
            return false;
    }
    return true;
}

// Both sides print NaN as the same word, so readings that are no number compare equal in the
// dumps.
std::string Text(double value)
{
    return std::isnan(value) ? std::string("NaN") : std::to_string(value);
}

// One line per run with its fields in a fixed order, so a mismatch shows which run and field
// differ.
std::string Dump(const std::vector<StoredRunLine>& runs)
{
    std::ostringstream out;
    for (const StoredRunLine& r : runs)
        out << r.Uuid << '|' << r.StartMs << '|' << r.UtcOffsetMin << '|' << r.Station << '|' << r.InstrumentSerial
            << '|' << r.Operator << '|' << r.Lot << '|' << r.PartNo << '|' << r.Rows << '|' << r.Passed << '|'
            << r.Failed << '\n';
    return out.str();
}

std::string Dump(const std::vector<YieldLine>& lines)
{
    std::ostringstream out;
    for (const YieldLine& l : lines)
        out << l.Group << '|' << l.Passed << '|' << l.Failed << '\n';
    return out.str();
}

std::string Dump(const StoreRow& row)
{
    std::ostringstream out;
    out << row.Number << '|' << row.TimeMs << '|' << row.Serial << '|' << row.Retest << '|' << row.TotalJudge << '|'
        << row.Gap;
    for (const StoreReading& g : row.Readings)
        out << " [" << g.Channel << '|' << g.ValueText << '|' << Text(g.Value) << '|' << g.Comparator << '|' << g.Judge
            << ']';
    return out.str() + '\n';
}

std::string Dump(const std::vector<StoreChannel>& channels)
{
    std::ostringstream out;
    for (const StoreChannel& c : channels)
        out << c.Channel << '|' << c.Name << '|' << c.Unit << '|' << c.Upper << '|' << c.Lower << '|' << c.Reference
            << '\n';
    return out.str();
}

std::string Dump(const std::vector<SerialHit>& hits)
{
    std::string text;
    for (const SerialHit& h : hits)
        text += h.Uuid + '|' + h.Station + '|' + h.Lot + '|' + h.Operator + '|' + std::to_string(h.UtcOffsetMin) + '|'
            + Dump(h.Channels) + Dump(h.Row);
    return text;
}

// The end's kind is printed as its number beside its time and cause.
std::string Dump(const StoreRun& r, const StoredEnd& end)
{
    std::ostringstream out;
    out << r.Uuid << '|' << r.StartMs << '|' << r.UtcOffsetMin << '|' << r.Station << '|' << r.Program << '|'
        << r.Version << '|' << r.Idn << '|' << r.Model << '|' << r.InstrumentSerial << '|' << r.Interface << '|'
        << r.Port << '|' << r.Method << '|' << r.IntervalSec << '|' << r.Count << '|' << r.Channel << '|'
        << r.ResultPath << '|' << r.SetupText << '|' << r.Operator << '|' << r.Lot << '|' << r.PartNo << '|' << r.Note
        << '|' << static_cast<int>(end.How) << '|' << end.EndMs << '|' << end.Cause;
    return out.str();
}

class LineServer : public ::testing::Test {
protected:
    // The store is written and forwarded before the server queries are opened, so both sides hold
    // the same four runs when a test starts.
    void SetUp() override
    {
        if (!m_database.Available())
            GTEST_SKIP() << "no test server (VX_TEST_SERVER): run through ctest, which starts one";
        std::string cause;
        ASSERT_TRUE(m_database.Create(cause)) << cause;
        ASSERT_TRUE(m_store.Open(m_folder / "station.sqlite")) << m_store.Problem();
        ASSERT_TRUE(WriteLine(m_store)) << m_store.Problem();
        ASSERT_TRUE(ForwardAll(m_store, m_database.Conninfo(), cause)) << cause;
        ASSERT_TRUE(m_server.Open(m_database.Conninfo())) << m_server.Problem();
    }

    CStoreFolder m_folder;
    // One database per test: they run at once, in processes of their own.
    CLineDatabase m_database { std::string("vx_line_")
        + ::testing::UnitTest::GetInstance()->current_test_info()->name() };
    CResultStore m_store;
    CServerQueries m_server;
};

TEST_F(LineServer, EveryListingReadsTheSameOnTheServerAsInTheStore)
{
    CStationQueries station(m_store.Handle());
    // Filter 0 is empty and lets everything through. Filters 1 to 6 set one field each; filter 7
    // names a station that does not exist.
    std::vector<StoreFilter> filters(8);
    filters[1].Station = "ST-A";
    filters[2].Lot = "L1";
    filters[3].Operator = "Müller, \"Jo\"";
    filters[4].PartNo = "HARNESS-12";
    // Since equals the second run's start and Until equals the third's, so both backends must
    // agree on whether a boundary is included.
    filters[5].SinceMs = 1796184000000;
    filters[6].UntilMs = 1796198400000;
    filters[7].Station = "ST-Z";
    const YieldGroup groups[] = { YieldGroup::Channel, YieldGroup::Day, YieldGroup::Lot, YieldGroup::Operator,
        YieldGroup::Part, YieldGroup::Station };
    for (size_t f = 0; f < filters.size(); ++f) {
        std::vector<StoredRunLine> here;
        std::vector<StoredRunLine> there;
        ASSERT_TRUE(station.Runs(filters[f], here)) << station.Problem();
        ASSERT_TRUE(m_server.Runs(filters[f], there)) << m_server.Problem();
        EXPECT_EQ(Dump(there), Dump(here)) << "runs, filter " << f;
        // Only the unknown station may give an empty listing; every other filter must let some run
        // through.
        EXPECT_EQ(here.empty(), f == 7) << "filter " << f << " lets runs through";
        for (const YieldGroup by : groups) {
            std::vector<YieldLine> hereLines;
            std::vector<YieldLine> thereLines;
            ASSERT_TRUE(station.Yield(by, filters[f], hereLines)) << station.Problem();
            ASSERT_TRUE(m_server.Yield(by, filters[f], thereLines)) << m_server.Problem();
            EXPECT_EQ(Dump(thereLines), Dump(hereLines)) << "yield by " << static_cast<int>(by) << ", filter " << f;
        }
    }
    // A serial shared across runs, two unique ones, an empty one and an unknown one.
    for (const char* serial : { "P-2", "P-1ST-A", "P-5ST-C", "", "nobody" }) {
        std::vector<SerialHit> here;
        std::vector<SerialHit> there;
        ASSERT_TRUE(station.FindSerial(serial, here)) << station.Problem();
        ASSERT_TRUE(m_server.FindSerial(serial, there)) << m_server.Problem();
        EXPECT_EQ(Dump(there), Dump(here)) << "find " << serial;
    }
}

TEST_F(LineServer, EachRunReadsTheSameRowByRow)
{
    CStationQueries station(m_store.Handle());
    std::vector<StoredRunLine> runs;
    ASSERT_TRUE(station.Runs({}, runs)) << station.Problem();
    ASSERT_EQ(runs.size(), 4U);
    for (const StoredRunLine& line : runs) {
        // Shorter prefixes may match several runs. Both backends must then give the same lookup
        // result, whether Found, Ambiguous or Unknown.
        for (const std::string& prefix : { line.Uuid, line.Uuid.substr(0, 13), line.Uuid.substr(0, 4) }) {
            int64_t hereId = 0;
            int64_t thereId = 0;
            StoreRun hereRun;
            StoreRun thereRun;
            StoredEnd hereEnd;
            StoredEnd thereEnd;
            std::vector<StoreChannel> hereChannels;
            std::vector<StoreChannel> thereChannels;
            const RunLookup here = station.FindRun(prefix, hereId, hereRun, hereEnd, hereChannels);
            ASSERT_EQ(m_server.FindRun(prefix, thereId, thereRun, thereEnd, thereChannels), here) << prefix;
            if (here != RunLookup::Found)
                continue;
            EXPECT_EQ(Dump(thereRun, thereEnd), Dump(hereRun, hereEnd));
            EXPECT_EQ(Dump(thereChannels), Dump(hereChannels));
            std::string hereRows;
            std::string thereRows;
            ASSERT_TRUE(station.ForEachRow(hereId, [&](const StoreRow& row) {
                hereRows += Dump(row);
                return true;
            }));
            ASSERT_TRUE(m_server.ForEachRow(thereId, [&](const StoreRow& row) {
                thereRows += Dump(row);
                return true;
            })) << m_server.Problem();
            EXPECT_EQ(thereRows, hereRows) << prefix;
            int seen = 0;
            // Returning false stops the reader: the first call returns true at 1 and the second
            // false at 2, so it must stop there. Every run has five rows.
            ASSERT_TRUE(m_server.ForEachRow(thereId, [&seen](const StoreRow&) { return ++seen < 2; }));
            EXPECT_EQ(seen, 2); // the reader stopped when asked
        }
    }
    int64_t id = 0;
    StoreRun run;
    StoredEnd end;
    std::vector<StoreChannel> channels;
    // An empty prefix matches all four runs, so it is ambiguous; "zz" matches none.
    EXPECT_EQ(m_server.FindRun("", id, run, end, channels), RunLookup::Ambiguous);
    EXPECT_EQ(m_server.FindRun("zz", id, run, end, channels), RunLookup::Unknown);
}

} // namespace
