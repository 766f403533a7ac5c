/*
 * Turns a ReportData into one HTML document and writes it to a file. ReportHtml joins the sections
 * in a fixed order: title and subject, a warning when the read was partial, facts, conditions, the
 * channel table, charts for the channels that failed, gaps, alarms and a footer. Text taken from
 * the data reaches the markup only through HtmlEscape or through Or, which escapes as well;
 * numbers go through FormatC. The charts come from TrendSvg and HistogramSvg. SaveReport builds
 * the whole text in memory and then hands it to ReplaceTextFile.
 */
#include "host/report_html.h"

#include <cerrno>
#include <cmath>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "base/text_file.h"
#include "host/report_svg.h"

namespace {

// Shown wherever a cell has no value: Or uses it for empty text, and ChannelRow uses it for
// figures that are absent or have nothing to be computed from.
constexpr const char* kNone = "-";
constexpr const char* kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The classes defined here (facts, channels, n, fail, pass, note, partial, chart) are the ones the
// section builders below put in their markup, so renaming one means changing both places.
constexpr const char* kStyle
    = R"(body{font-family:"DejaVu Sans",Arial,sans-serif;font-size:10.5pt;color:#111;margin:24px}
h1{font-size:17pt;margin:0 0 4px}h2{font-size:13pt;margin:18px 0 6px;border-bottom:1px solid #999}
h3{font-size:11pt;margin:10px 0 4px}
table{border-collapse:collapse;margin:4px 0}th,td{border:1px solid #bbb;padding:2px 5px;text-align:left}
th{background:#eef1f6}td.n{text-align:right;font-variant-numeric:tabular-nums}
table.facts th{width:9em}table.channels{width:100%;font-size:9pt}
.fail{color:#b71c1c;font-weight:bold}.pass{color:#1b5e20}.note{color:#555}
.partial{border:1px solid #b71c1c;padding:4px 8px;color:#b71c1c}
.chart{margin:6px 0 14px}svg{max-width:100%;height:auto;display:block;margin:2px 0}
thead{display:table-header-group}tr,.chart{break-inside:avoid;page-break-inside:avoid}
@page{size:A4;margin:14mm 12mm}
@media print{body{margin:0;font-size:9.5pt}table.channels{font-size:7.5pt}h2{break-after:avoid;page-break-after:avoid}}
)";

// The length of a UTF-8 sequence at `at`, 0 when the bytes there are no valid sequence.
size_t SequenceLength(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // The lead byte alone fixes the length. For example, 0xC3 shifted right by 5 gives 0x6, so 2
    // bytes; 0xE2 shifted right by 4 gives 0xE, so 3 bytes. A stray continuation byte (0x80–0xBF),
    // or a lead of 0xF8 or above, matches no form and gives 0.
    const size_t length = lead < 0x80 ? 1
        : (lead >> 5) == 0x6          ? 2
        : (lead >> 4) == 0xE          ? 3
        : (lead >> 3) == 0x1E         ? 4
                                      : 0;
    // A sequence cut off by the end of the text counts as invalid. HtmlEscape then replaces only
    // the lead byte and tries again at the next byte.
    if (length == 0 || at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    // Overlong forms and surrogates are no characters.
    if ((length == 2 && lead < 0xC2) || (length == 3 && lead == 0xE0 && byte(at + 1) < 0xA0)
        || (length == 3 && lead == 0xED && byte(at + 1) >= 0xA0) || (length == 4 && lead == 0xF0 && byte(at + 1) < 0x90)
        || (length == 4 && (lead > 0xF4 || (lead == 0xF4 && byte(at + 1) >= 0x90))))
        return 0;
    return length;
}

std::string Number(double value)
{
    // Six significant digits: 0.000123456789 prints as 0.000123457, and 1234567 prints as
    // 1.23457e+06.
    return FormatC("%.6g", value);
}

std::string Count(int64_t value)
{
    // The cast makes the argument match %lld whatever type int64_t is an alias of.
    return FormatC("%lld", static_cast<long long>(value));
}

std::string Or(const std::string& text)
{
    // Callers pass raw text, because escaping happens here; passing already escaped text would
    // escape it twice.
    return text.empty() ? std::string(kNone) : HtmlEscape(text);
}

// A value joined over the runs of a lot: each distinct one once.
std::string Joined(const ReportData& data, std::string ReportRun::*field)
{
    // Values are kept in the order first met, and an empty value is never listed. Example: run
    // operators A, B, A, with one empty, give "A, B".
    std::string text;
    for (const ReportRun& run : data.Runs) {
        const std::string& value = run.*field;
        // A value is skipped when it is the whole text, when the text starts with it followed by
        // ", ", or when ", " followed by it appears anywhere.
        if (value.empty() || text == value || text.find(value + ", ") == 0
            || text.find(", " + value) != std::string::npos)
            continue;
        text += text.empty() ? value : ", " + value;
    }
    return text;
}

std::string FactRow(const char* label, const std::string& escaped)
{
    // `escaped` goes in as is, and so does `label`; callers pass literal labels only.
    return std::string("<tr><th scope=\"row\">") + label + "</th><td>" + escaped + "</td></tr>\n";
}

std::string Facts(const ReportData& data)
{
    // " S/N " goes in only when both parts are present: Model X with Serial 123 gives "X S/N 123",
    // and an empty Model gives just "123".
    const std::string instrument
        = data.Model + (data.Model.empty() || data.Serial.empty() ? "" : " S/N ") + data.Serial;
    // A single run shows its source and note among the facts. Any other count (several runs, or
    // none) shows a Runs table instead, which is empty when there are no runs.
    const bool one = data.Runs.size() == 1;
    int64_t rows = 0;
    for (const ReportRun& run : data.Runs)
        rows += run.Rows;
    std::string html = "<table class=\"facts\">\n";
    html += FactRow("Instrument", Or(instrument)) + FactRow("Identity", Or(data.Idn))
        + FactRow("Recorded by", Or(data.Recorder)) + FactRow("Report by", Or(data.Generator))
        + FactRow("Interface", Or(data.Interface)) + FactRow("Method", Or(data.Method))
        + FactRow("Operator", Or(Joined(data, &ReportRun::Operator)))
        + FactRow("Lot", Or(Joined(data, &ReportRun::Lot))) + FactRow("Part No.", Or(Joined(data, &ReportRun::PartNo)))
        + FactRow("Station", Or(Joined(data, &ReportRun::Station)));
    if (one)
        html += FactRow("Source", Or(data.Runs[0].Label)) + FactRow("Note", Or(data.Runs[0].Note));
    // Start comes from the first entry of Runs and End from the last, so the order of Runs decides
    // the span shown. Rows is the sum over all runs.
    html += FactRow("Start", Or(data.Runs.empty() ? std::string() : data.Runs.front().Started))
        + FactRow("End", Or(data.Runs.empty() ? std::string() : data.Runs.back().Ended)) + FactRow("Rows", Count(rows))
        + "</table>\n";
    if (one)
        return html;
    html += "<h3>Runs</h3>\n<table>\n<thead><tr><th>Run</th><th>Start</th><th>End</th><th>Operator</th>"
            "<th>Part No.</th><th>Rows</th></tr></thead>\n<tbody>\n";
    for (const ReportRun& run : data.Runs)
        html += "<tr><td>" + Or(run.Label) + "</td><td>" + Or(run.Started) + "</td><td>" + Or(run.Ended) + "</td><td>"
            + Or(run.Operator) + "</td><td>" + Or(run.PartNo) + "</td><td class=\"n\">" + Count(run.Rows)
            + "</td></tr>\n";
    return html + "</tbody>\n</table>\n";
}

std::string Conditions(const ReportData& data)
{
    std::string html = "<h2>Conditions</h2>\n";
    if (data.Conditions.empty())
        return html + "<p class=\"note\">No setup snapshot was kept with this run.</p>\n";
    html += "<table class=\"facts\">\n";
    for (const auto& [label, value] : data.Conditions)
        html += "<tr><th scope=\"row\">" + HtmlEscape(label) + "</th><td>" + Or(value) + "</td></tr>\n";
    return html + "</table>\n";
}

std::string Verdict(const ChannelStatistics& statistics)
{
    // One failed reading is enough for FAIL. Otherwise at least one pass gives PASS, and a channel
    // with no judged readings shows "-".
    if (statistics.Failed > 0)
        return "<td class=\"fail\">FAIL</td>";
    return statistics.Passed > 0 ? "<td class=\"pass\">PASS</td>" : "<td>-</td>";
}

std::string ChannelRow(const ReportChannel& channel)
{
    const ChannelStatistics& s = channel.Statistics;
    const CapabilityFigures& c = channel.Capability;
    // Min, Max and Mean are printed only when at least one numeric reading was seen; otherwise
    // they show "-".
    const bool numbers = s.Numeric > 0;
    const auto cell = [](const std::string& text) { return "<td class=\"n\">" + text + "</td>"; };
    const auto optional
        = [](const std::optional<double>& value) { return value ? Number(*value) : std::string(kNone); };
    // The cells must follow the sixteen header columns of Channels in order. Yield is scaled by
    // 100 with two decimals, so a Yield() of 0.9876 prints as 98.76.
    return "<tr><td>" + HtmlEscape(s.Name) + "</td>" + Verdict(s) + cell(Count(s.Readings)) + cell(Count(s.Passed))
        + cell(Count(s.Failed)) + cell(s.HasYield() ? FormatC("%.2f", s.Yield() * 100.0) : kNone)
        + cell(optional(s.Limits.Lower)) + cell(optional(s.Limits.Upper)) + cell(numbers ? Number(s.Minimum) : kNone)
        + cell(numbers ? Number(s.Maximum) : kNone) + cell(numbers ? Number(s.Mean) : kNone)
        + cell(s.HasDeviation() ? Number(s.StdDev()) : kNone) + cell(CapabilityText(c.Cp)) + cell(CapabilityText(c.Cpk))
        + cell(CapabilityText(c.Pp)) + cell(CapabilityText(c.Ppk)) + "</tr>\n";
}

std::string Channels(const ReportData& data)
{
    std::string html = "<h2>Channels</h2>\n<table class=\"channels\">\n<thead><tr><th>Channel</th><th>Result</th>"
                       "<th>Readings</th><th>Passed</th><th>Failed</th><th>Yield %</th><th>Lower</th><th>Upper</th>"
                       "<th>Min</th><th>Max</th><th>Mean</th><th>Sigma</th><th>Cp</th><th>Cpk</th><th>Pp</th>"
                       "<th>Ppk</th></tr></thead>\n<tbody>\n";
    for (const ReportChannel& channel : data.Channels)
        html += ChannelRow(channel);
    if (data.Channels.empty())
        html += "<tr><td colspan=\"16\">No readings.</td></tr>\n";
    return html + "</tbody>\n</table>\n";
}

std::string FailedChannels(const ReportData& data)
{
    std::string html = "<h2>Channels that failed</h2>\n";
    // Only the time of each gap is passed on, so each trend chart can mark where the link was
    // lost.
    std::vector<double> gaps;
    for (const ReportGap& gap : data.Gaps)
        gaps.push_back(gap.At);
    bool any = false;
    for (const ReportChannel& channel : data.Channels) {
        const ChannelStatistics& s = channel.Statistics;
        if (s.Failed == 0)
            continue;
        any = true;
        // Channels with no failed reading get no chart. The heading counts failures against judged
        // readings, for example "3 of 120".
        html += "<div class=\"chart\">\n<h3>" + HtmlEscape(s.Name) + " <span class=\"fail\">FAIL</span> "
            + Count(s.Failed) + " of " + Count(s.Passed + s.Failed) + " judged readings</h3>\n"
            + TrendSvg(channel, gaps) + HistogramSvg(channel) + "</div>\n";
    }
    return any ? html : html + "<p>" + kNoFailures + "</p>\n";
}

std::string Gaps(const ReportData& data)
{
    std::string html = "<h2>Gaps</h2>\n";
    if (data.Gaps.empty())
        return html + "<p>" + kNoGaps + "</p>\n";
    // The Run column appears only when the report covers more than one run.
    const bool lot = data.Runs.size() > 1;
    html += std::string("<table>\n<thead><tr>") + (lot ? "<th>Run</th>" : "")
        + "<th>Link lost at</th><th>Lost for</th></tr></thead>\n<tbody>\n";
    for (const ReportGap& gap : data.Gaps)
        html += "<tr>" + (lot ? "<td>" + Or(gap.Run) + "</td>" : std::string()) + "<td>" + Or(gap.LostAt) + "</td><td>"
            + (gap.Seconds >= 0.0 ? FormatC("%.1f s", gap.Seconds) : std::string("the run ended without it"))
            + "</td></tr>\n";
    return html + "</tbody>\n</table>\n";
}

std::string Alarms(const ReportData& data)
{
    std::string html = "<h2>Alarms</h2>\n";
    if (data.Alarms.empty())
        return html + "<p>" + kNoAlarms + "</p>\n";
    html += "<table>\n<thead><tr><th>Time</th><th>Row</th><th>Channel</th><th>Rule</th></tr></thead>\n<tbody>\n";
    for (const ReportAlarm& alarm : data.Alarms)
        html += "<tr><td>" + Or(alarm.At) + "</td><td>" + std::to_string(alarm.Row) + "</td><td>" + Or(alarm.Channel)
            + "</td><td>" + Or(alarm.Rule) + "</td></tr>\n";
    return html + "</tbody>\n</table>\n";
}

} // namespace

std::string HtmlEscape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // Walks the text one sequence at a time, not byte by byte, so a valid multibyte character is
    // copied whole.
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const size_t length = SequenceLength(text, at);
        // An invalid byte is replaced and skipped on its own, so the next byte gets its own chance
        // to start a valid sequence.
        if (length == 0) {
            escaped += kReplacement;
            ++at;
            continue;
        }
        // Only the first byte is checked. Multibyte leads are 0x80 or above, so they fall to the
        // default branch and are appended whole.
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            // Control bytes below 0x20, and DEL, become U+FFFD. Tab and newline are the exceptions
            // and are kept.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                escaped += c == '\t' || c == '\n' ? std::string(1, c) : std::string(kReplacement);
            else
                escaped.append(text.substr(at, length));
        }
        at += length;
    }
    return escaped;
}

std::string ReportHtml(const ReportData& data)
{
    // The subject is the run's label for a single run, and otherwise the lot names joined. With no
    // runs it is empty, and then neither the title suffix nor the subtitle appears.
    const std::string subject = data.Runs.size() == 1 ? data.Runs[0].Label : Joined(data, &ReportRun::Lot);
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
        + HtmlEscape(data.Title) + (subject.empty() ? "" : " - " + HtmlEscape(subject)) + "</title>\n<style>\n" + kStyle
        + "</style>\n</head>\n<body>\n<h1>" + HtmlEscape(data.Title) + "</h1>\n";
    if (!subject.empty())
        html += "<p class=\"note\">" + HtmlEscape(subject) + "</p>\n";
    // The partial-read warning comes before the facts, so it is the first thing read after the
    // title.
    if (!data.Partial.empty())
        html += "<p class=\"partial\">Only part of the rows could be read: " + HtmlEscape(data.Partial) + "</p>\n";
    html += Facts(data) + Conditions(data) + Channels(data) + FailedChannels(data) + Gaps(data) + Alarms(data);
    // " on " is written only when there is a generation time to follow it.
    html += "<p class=\"note\">Written by " + Or(data.Generator) + (data.Generated.empty() ? "" : " on ")
        + HtmlEscape(data.Generated) + ".</p>\n</body>\n</html>\n";
    return html;
}

bool SaveReport(const std::string& path, const ReportData& data, std::string& problem)
{
    // errno is cleared first so that a stale value is not reported when ReplaceTextFile fails
    // without setting it. In that case the generic text is used instead.
    errno = 0;
    if (ReplaceTextFile(path, ReportHtml(data)))
        return true;
    problem = path + ": " + (errno != 0 ? FileErrorText(errno) : std::string("cannot be written"));
    return false;
}
