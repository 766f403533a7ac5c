#pragma once

#include <string>
#include <string_view>

#include "host/report_data.h"

// The report as one self-contained HTML5 file: its styles inline, its charts inline SVG, nothing
// fetched. It prints on A4: the table's header row repeats on each page and no row or chart is
// cut in two.

// Text made safe for HTML content and attribute values: & < > " ' as references, control
// characters and bytes that are no UTF-8 as U+FFFD.
[[nodiscard]] std::string HtmlEscape(std::string_view text);

[[nodiscard]] std::string ReportHtml(const ReportData& data);
// Writes the report; false with the file and the system's reason when it cannot be written.
[[nodiscard]] bool SaveReport(const std::string& path, const ReportData& data, std::string& problem);

inline constexpr const char* kNoAlarms = "No alarms are stored with this run.";
inline constexpr const char* kNoGaps = "No gaps: the link held through the run.";
inline constexpr const char* kNoFailures = "No channel failed.";
