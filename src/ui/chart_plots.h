#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host/channel_charts.h"

class QCPAxis;
class QCPAxisRect;
class QCPBars;
class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QCustomPlot;

// The live view's histogram and I-MR chart drawn on a QCustomPlot each, from what channel_charts.h
// builds without a window. Each holds pointers into its plot, which owns the graphs and items.
// Colours say the same on every chart: red a limit or a break, orange the marginal band, green the
// mean or the centre line.

// The plot's common look: "C" numbers on both axes, speed over looks but for the marks.
void StylePlot(QCustomPlot& plot);
// Value ticks in engineering form ("1.2345 m"), with enough digits that neighbouring ticks differ.
void UseValueTicks(QCPAxis& axis);
// After the axis' range is set: the digits its ticks need.
void FitValueDigits(QCPAxis& axis);
// Readings in the marginal band, on every chart.
[[nodiscard]] QColor MarginalColour();
// "Meas. Value [Ω]" for a unit ("Meas. Value" without).
[[nodiscard]] QString ValueAxisLabel(const std::string& unit);

class CHistogramPlot {
public:
    explicit CHistogramPlot(QCustomPlot& plot);
    void Draw(const HistogramChart& chart, const std::string& unit);

private:
    // A vertical line across the plot with its name at the top.
    struct Marker {
        QCPItemStraightLine* Line = nullptr;
        QCPItemText* Text = nullptr;
    };
    Marker AddMarker(const QColor& colour, Qt::Alignment side, double height);
    static void Place(const Marker& marker, const std::optional<double>& at, const QString& text);

    QCustomPlot& m_plot;
    QCPBars* m_inside = nullptr;
    QCPBars* m_marginal = nullptr;
    QCPBars* m_outside = nullptr;
    Marker m_lower;
    Marker m_upper;
    Marker m_mean;
};

class CImrPlot {
public:
    explicit CImrPlot(QCustomPlot& plot);
    void Draw(const ImrChart& chart, const std::string& unit);
    // The rule numbers written beside breaking readings now.
    [[nodiscard]] int RuleLabels() const { return static_cast<int>(m_ruleLabels.size()); }

private:
    void DrawIndividuals(const ImrChart& chart, double first, double last, const std::string& unit);
    void DrawMovingRanges(const ImrChart& chart, double first, double last);
    void DrawRuleLabels(const ImrChart& chart);

    QCustomPlot& m_plot;
    QCPAxisRect* m_ranges = nullptr; // the moving ranges, below the individuals
    QCPGraph* m_bandHigh = nullptr;
    QCPGraph* m_bandLow = nullptr;
    QCPGraph* m_values = nullptr;
    QCPGraph* m_centre = nullptr;
    QCPGraph* m_upper = nullptr; // the control limits
    QCPGraph* m_lower = nullptr;
    std::array<QCPItemStraightLine*, 4> m_zones {}; // 1 and 2 sigma either side
    std::array<QCPItemText*, 5> m_lineLabels {}; // UCL, centre, LCL; MR-bar, its upper limit
    QCPGraph* m_marginal = nullptr;
    QCPGraph* m_broken = nullptr;
    QCPGraph* m_bandRanges = nullptr;
    QCPGraph* m_movingRanges = nullptr;
    QCPGraph* m_rangeBar = nullptr;
    QCPGraph* m_rangeUpper = nullptr;
    QCPItemText* m_summary = nullptr;
    std::vector<QCPItemText*> m_ruleLabels;
};
