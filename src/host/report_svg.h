#pragma once

#include <string>
#include <vector>

#include "host/report_data.h"

// The report's charts as inline SVG, drawn without any library so the report needs no file or
// script besides itself. Sizes are in SVG user units; the page scales them to its width.

inline constexpr int kChartWidth = 720;
inline constexpr int kChartHeight = 230;
// The trend keeps at most two points (minimum and maximum) per column of the plot, so a spike in a
// million readings stays visible and the chart stays a few thousand points.
inline constexpr int kTrendColumns = 640;

// The readings over time: a polyline of each column's minimum and maximum, failing columns marked
// red, the limits as dashed lines and each gap (its time in `gaps`) as a grey line.
[[nodiscard]] std::string TrendSvg(const ReportChannel& channel, const std::vector<double>& gaps);
// The distribution of the readings with the limits and the mean marked.
[[nodiscard]] std::string HistogramSvg(const ReportChannel& channel);

// The number of points of an SVG text's polylines, for the tests and the bench.
[[nodiscard]] size_t PolylinePoints(const std::string& svg);
