// The run report: texts that cannot break its HTML, figures shown as "-" where they are absent,
// charts that keep a spike of a long run, and the rows of a recorded file with its gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numeric>
#include <regex>

#include "base/numeric_locale.h"
#include "host/report_html.h"
#include "host/report_sources.h"
#include "host/report_svg.h"
#include "host/result_view.h"
#include "recording/save_file.h"
#include "recording/save_result.h"
#include "settings/setting_data.h"
#include "temp_folder.h"

namespace {

// Each case pairs an input with the exact text HtmlEscape must return. The five HTML-special
// characters become entities, while valid multibyte UTF-8, tab and newline pass unchanged. Each
// bad byte becomes the same three-byte replacement sequence: a control character, an invalid or
// overlong byte, a surrogate encoding, or a truncated sequence. So three bad bytes give three
// replacements, and the cut two-byte tail gives two.
TEST(Report, EscapesEveryTextThatCouldBreakTheHtml)
{
    const struct {
        std::string Text;
        std::string Escaped;
    } cases[] = {
        { "O'Brien <QA> & \"Co\"", "O&#39;Brien &lt;QA&gt; &amp; &quot;Co&quot;" },
        { "</td></tr><script>x()</script>", "&lt;/td&gt;&lt;/tr&gt;&lt;script&gt;x()&lt;/script&gt;" },
        { "1.23 \xCE\xA9 \xE2\x80\x94 ok", "1.23 \xCE\xA9 \xE2\x80\x94 ok" }, // UTF-8 stays as it is
        { "a\x01"
          "b\x7F",
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD" }, // control characters
        { "\xFF\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" }, // no UTF-8, an overlong form
        { "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" }, // a surrogate
        { "cut \xE2\x80", "cut \xEF\xBF\xBD\xEF\xBF\xBD" }, // a sequence cut short
        { "tab\tline\n", "tab\tline\n" },
    };
    for (const auto& one : cases)
        EXPECT_EQ(HtmlEscape(one.Text), one.Escaped) << one.Text;
}

// A report of the front terminals' readings under a comparator window (none when lower > upper).
ReportData FrontReport(const std::vector<double>& values, double lower, double upper, bool comparator)
{
    MeasSetData conditions;
    InitMeasSetData(conditions, 10);
    conditions.Front.Cond.CompOn = comparator ? 1 : 0;
    conditions.Front.Cond.CompMode = CompareMode::Abs;
    // Limits are stored as integers scaled by 1e9 and rounded, so 1.1 becomes 1100000000 and 0.9
    // becomes 900000000.
    conditions.Front.Cond.CompUpper = static_cast<int64_t>(std::llround(upper * 1e9));
    conditions.Front.Cond.CompLower = static_cast<int64_t>(std::llround(lower * 1e9));
    ReportData data;
    data.Title = "Run report";
    // One run labelled with a file name; the rows go through the builder, which fills data.
    data.Runs.emplace_back().Label = "run.csv";
    CReportBuilder builder(data);
    builder.SetConditions(&conditions);
    StepArrays steps;
    double time = 0.0;
    for (const double value : values) {
        // Only slot 0, the front terminals, is filled, with the value as %.6E text. The comparator
        // text is HI above the upper limit, LO below the lower, IN otherwise, and empty with the
        // comparator off.
        steps.Values[0] = FormatC("%.6E", value);
        steps.Comps[0] = !comparator ? "" : value > upper ? "HI" : value < lower ? "LO" : "IN";
        // Rows are one second apart in time.
        builder.AddRow(time, steps, 1, false, false);
        time += 1.0;
    }
    // Finish is called once, after the last row and before data is returned.
    builder.Finish();
    return data;
}

// The cells of the channel table's row of `channel`.
std::vector<std::string> RowOf(const std::string& html, const std::string& channel)
{
    // Finds the row whose first cell is exactly the channel name; an absent row gives an empty
    // vector.
    const size_t start = html.find("<tr><td>" + channel + "</td>");
    if (start == std::string::npos)
        return {};
    // The row is cut at the first </tr> after it, and each cell's text is the capture of a td
    // holding no markup; a cell that contains a tag does not match and is left out.
    const std::string row = html.substr(start, html.find("</tr>", start) - start);
    std::vector<std::string> cells;
    const std::regex cell("<td[^>]*>([^<]*)</td>");
    for (std::sregex_iterator it(row.begin(), row.end(), cell), end; it != end; ++it)
        cells.push_back((*it)[1]);
    return cells;
}

TEST(Report, ShowsADashForEveryFigureThatCannotBeGiven)
{
    // The capability figures follow these twelve columns, so Cp is cell 12 and Cpk, Pp and Ppk are
    // cells 13 to 15, sixteen cells in all.
    constexpr size_t kCp = 12; // Channel, Result, Readings, Passed, Failed, Yield, Lower, Upper, Min, Max, Mean, Sigma
    const struct {
        const char* Name;
        std::vector<double> Values;
        bool Comparator;
        std::vector<bool> Shown; // Cp, Cpk, Pp, Ppk given
        const char* Result;
    } cases[] = {
        { "spread inside the limits", { 1.00, 1.02, 0.99, 1.01, 0.98 }, true, { true, true, true, true }, "PASS" },
        { "no comparator", { 1.00, 1.02, 0.99 }, false, { false, false, false, false }, "-" },
        { "constant readings: sigma 0", { 1.0, 1.0, 1.0, 1.0 }, true, { false, false, false, false }, "PASS" },
        { "one reading", { 1.0 }, true, { false, false, false, false }, "PASS" },
        { "failures beyond the upper limit", { 1.0, 1.2, 1.3, 0.95 }, true, { true, true, true, true }, "FAIL" },
    };
    // The window is 0.9 to 1.1 in every case. Readings of 1.2 and 1.3 fall above it, so that case
    // fails. With the comparator off, the result cell is a dash and no figure is given. Constant
    // readings or a single reading have no spread, so no figure is given either.
    for (const auto& one : cases) {
        const ReportData data = FrontReport(one.Values, 0.9, 1.1, one.Comparator);
        const std::string html = ReportHtml(data);
        const std::vector<std::string> cells = RowOf(html, kFrontChannelName);
        ASSERT_EQ(cells.size(), 16U) << one.Name;
        EXPECT_EQ(cells[1], one.Result) << one.Name;
        EXPECT_EQ(cells[2], std::to_string(one.Values.size())) << one.Name;
        for (size_t i = 0; i < 4; ++i) {
            const std::string& figure = cells[kCp + i];
            // A figure is a dash exactly when the case says it cannot be given; otherwise it
            // carries two decimals.
            EXPECT_EQ(figure != "-", one.Shown[i]) << one.Name << " figure " << i << ": " << figure;
            if (figure != "-") {
                EXPECT_TRUE(std::regex_match(figure, std::regex("-?[0-9]+\\.[0-9]{2}"))) << one.Name << figure;
            }
        }
        // Neither inf nor nan may appear anywhere in the page, the zero-sigma and one-reading
        // cases included.
        EXPECT_EQ(html.find("inf"), std::string::npos) << one.Name;
        EXPECT_EQ(html.find("nan"), std::string::npos) << one.Name;
        // Only a channel that failed has its charts.
        EXPECT_EQ(html.find("<svg") != std::string::npos, std::string(one.Result) == "FAIL") << one.Name;
    }
}

TEST(Report, KeepsTheOperatorsTextsAsTextAndNamesEverySection)
{
    // 1.5 lies above 1.1, so the channel fails and its charts are drawn; the polyline, the limit
    // labels and the mean looked for below come from them.
    ReportData data = FrontReport({ 1.0, 1.5, 1.0 }, 0.9, 1.1, true);
    data.Runs[0].Operator = "<b>Ann</b> & \"Bo\"";
    data.Runs[0].Lot = "L<1>";
    data.Serial = "S/N'7";
    // The gap's 3.5 is looked for in the page as "3.5 s".
    data.Gaps.push_back({ "", "2026-12-14 08:00:01", 3.5, 1.0 });
    const std::string html = ReportHtml(data);
    EXPECT_NE(html.find("&lt;b&gt;Ann&lt;/b&gt; &amp; &quot;Bo&quot;"), std::string::npos);
    EXPECT_NE(html.find("L&lt;1&gt;"), std::string::npos);
    EXPECT_NE(html.find("S/N&#39;7"), std::string::npos);
    // No raw tag from the operator's texts survives anywhere in the page.
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    // The print layout, table header, gap length, no-alarm text and trend chart must each be
    // present.
    for (const char* text : { "<!DOCTYPE html>", "@page{size:A4", "break-inside:avoid", "<thead>", "3.5 s", kNoAlarms,
             "<polyline", "upper 1.1", "lower 0.9", ">mean<" })
        EXPECT_NE(html.find(text), std::string::npos) << text;
    // Nothing is fetched: no script, no link, no source of any kind.
    for (const char* text : { "<script", "<link", "src=", "href=", "url(" })
        EXPECT_EQ(html.find(text), std::string::npos) << text;
}

// The y of each point of the trend's polyline.
std::vector<double> PolylineHeights(const std::string& svg)
{
    // Reads only the first points attribute: the 8 skips the length of points=" itself, and the
    // value runs to the next quote.
    const size_t start = svg.find("points=\"") + 8;
    const std::string points = svg.substr(start, svg.find('"', start) - start);
    std::vector<double> heights;
    // Each x,y pair is matched, and only the y is kept.
    const std::regex point("([0-9.]+),([0-9.]+)");
    for (std::sregex_iterator it(points.begin(), points.end(), point), end; it != end; ++it)
        heights.push_back(std::stod((*it)[2]));
    return heights;
}

TEST(Report, TrendOfALongRunStaysSmallAndKeepsItsSpike)
{
    // 300000 readings with a slow ripple of 0.01 either side of 1.0, far more readings than the
    // chart has columns.
    std::vector<double> values(300000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 1.0 + 0.01 * std::sin(static_cast<double>(i) * 0.001);
    values[123457] = 1.09; // one reading near the upper limit, among hundreds of thousands
    const ReportData spiked = FrontReport(values, 0.9, 1.1, true);
    // The same run with the spike removed gives the plain chart to compare against.
    values[123457] = 1.0;
    const ReportData plain = FrontReport(values, 0.9, 1.1, true);
    const std::string spikedSvg = TrendSvg(spiked.Channels[0], {});
    const std::string plainSvg = TrendSvg(plain.Channels[0], {});
    // The polyline stays between one and two points per trend column, however many readings there
    // are.
    EXPECT_LE(PolylinePoints(spikedSvg), static_cast<size_t>(2 * kTrendColumns));
    EXPECT_GE(PolylinePoints(spikedSvg), static_cast<size_t>(kTrendColumns));
    const std::vector<double> spikedHeights = PolylineHeights(spikedSvg);
    const std::vector<double> plainHeights = PolylineHeights(plainSvg);
    ASSERT_FALSE(spikedHeights.empty());
    ASSERT_FALSE(plainHeights.empty());
    // Both charts span the limits, so the spike's column reaches far above the plain chart's top.
    const double spikeTop = *std::min_element(spikedHeights.begin(), spikedHeights.end());
    const double plainTop = *std::min_element(plainHeights.begin(), plainHeights.end());
    EXPECT_LT(spikeTop, plainTop - 50.0);
}

TEST(Report, HistogramCountsEveryReadingWhereverItFalls)
{
    const struct {
        const char* Name;
        std::vector<double> Values;
    } cases[] = {
        { "constant", std::vector<double>(1000, 2.5) },
        { "rising",
            [] {
                std::vector<double> v(5000);
                std::iota(v.begin(), v.end(), -2500.0);
                return v;
            }() },
        { "an outlier after the bins were laid out",
            [] {
                std::vector<double> v(200, 1.0);
                for (size_t i = 0; i < v.size(); ++i)
                    v[i] += static_cast<double>(i % 7) * 1e-3;
                v.push_back(-1e6);
                v.push_back(1e300);
                return v;
            }() },
        { "fewer readings than the seed", { 3.0, 1.0, 2.0 } },
    };
    // Every reading must land in one of the 40 bins laid out between the smallest and largest
    // value. The cases are a constant run with no range, 5000 values rising from -2500, outliers
    // of -1e6 and 1e300 after 200 close readings, and just three readings.
    for (const auto& one : cases) {
        CValueHistogram histogram;
        for (const double value : one.Values)
            histogram.Add(value);
        const auto [low, high] = std::minmax_element(one.Values.begin(), one.Values.end());
        const std::vector<int64_t> counts = histogram.Counts(*low, *high, 40);
        // Total counts each Add, and the bins together hold that total, so nothing is dropped at
        // the edges.
        EXPECT_EQ(histogram.Total(), static_cast<int64_t>(one.Values.size())) << one.Name;
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), int64_t { 0 }), histogram.Total()) << one.Name;
    }
    // The counts follow the readings: a rising run fills its bins evenly.
    CValueHistogram rising;
    for (int i = 0; i < 4000; ++i)
        rising.Add(static_cast<double>(i));
    // The values 0 to 3999 over four bins of 0 to 4000 give about 1000 each, within 10.
    const std::vector<int64_t> even = rising.Counts(0.0, 4000.0, 4);
    for (const int64_t count : even)
        EXPECT_NEAR(static_cast<double>(count), 1000.0, 10.0);
}

TEST(Report, ReadsARecordedRunWithItsGapAndRefusesWhatItCannotReport)
{
    CScopedTempFolder folder("vx-report");
    const std::string path = folder / "scan.csv";
    {
        CRecordingPrompt prompt;
        CSettingData config;
        // Index, date, time, judgement and channel judgement are saved; temperature is not.
        config.SaveDataIndex = config.SaveDate = config.SaveTime = config.SaveJudge = config.SaveMuxJudge = 1;
        config.SaveTemp = 0;
        CSaveFileMuxScan recorder(config, 2, prompt);
        ASSERT_TRUE(recorder.Open(path));
        StepArrays steps;
        steps.Names[0] = "CH1";
        steps.Names[1] = "CH2";
        for (int row = 0; row < 6; ++row) {
            // The gap is written before row 3, so the file holds six readings and one gap row.
            if (row == 3) {
                ASSERT_TRUE(recorder.RecordGap(std::time(nullptr), steps.Names));
            }
            // Odd rows 1, 3 and 5 put 2.0 with HI and FAIL on CH2, three failures out of six; CH1
            // stays near 1.0 and passes every row.
            const bool failing = row % 2 == 1;
            steps.Values = { FormatC("%.5E", 1.0 + row * 1e-3), FormatC("%.5E", failing ? 2.0 : 1.0) };
            steps.Comps = { "IN", failing ? "HI" : "IN" };
            steps.Judges = { "PASS", failing ? "FAIL" : "PASS" };
            ASSERT_TRUE(recorder.Record(
                row, steps.Values, steps.Comps, steps.Judges, steps.Names, failing ? "FAIL" : "PASS", ""));
        }
        ASSERT_TRUE(recorder.Finish());
    }
    ReportData data;
    std::string problem;
    ASSERT_TRUE(ReportFromFile(path, kNewestRun, data, problem)) << problem;
    ASSERT_EQ(data.Channels.size(), 2U);
    EXPECT_EQ(data.Channels[1].Statistics.Name, "CH2");
    EXPECT_EQ(data.Channels[1].Statistics.Failed, 3);
    EXPECT_EQ(data.Channels[0].Statistics.Readings, 6);
    EXPECT_EQ(data.Gaps.size(), 1U);
    EXPECT_EQ(data.Runs.size(), 1U);
    EXPECT_EQ(data.Runs[0].Rows, 7); // the gap row too
    EXPECT_TRUE(data.Partial.empty());
    const std::string html = ReportHtml(data);
    // The summary line names the channel, marks it FAIL and gives failures out of readings, 3 of
    // 6.
    EXPECT_NE(html.find("CH2 <span class=\"fail\">FAIL</span> 3 of 6"), std::string::npos);

    const struct {
        std::string Path;
        size_t Run;
        std::string Problem;
    } refused[] = {
        { folder / "missing.csv", kNewestRun, "no such file or folder" },
        { path, 4, "holds 1 run(s); there is no run 5." },
    };
    // A missing file and run index 4 in a file of one run must both be refused with a reason; the
    // index is reported counting from 1, so 4 appears as run 5.
    for (const auto& one : refused) {
        problem.clear();
        EXPECT_FALSE(ReportFromFile(one.Path, one.Run, data, problem));
        EXPECT_NE(problem.find(one.Problem), std::string::npos) << problem;
    }
    // Saving into a folder that does not exist fails, and the problem text names the path followed
    // by a colon.
    EXPECT_FALSE(SaveReport(folder / "no-such-folder/report.html", data, problem));
    EXPECT_NE(problem.find("no-such-folder/report.html: "), std::string::npos) << problem;
}

} // namespace
