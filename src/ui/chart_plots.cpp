/*
 * Draws two chart kinds on QCustomPlot widgets: a histogram of stacked bars with vertical markers
 * for the limits and the mean, and an I-MR chart whose individual readings sit in one axis rect
 * above a second rect of moving ranges. Each class creates its graphs and items once in its
 * constructor and keeps pointers to them. Draw then only swaps data, moves or hides lines and
 * labels, sets axis ranges and replots. After each value-axis range is set, FitValueDigits picks
 * that axis' tick digits. The I-MR rule labels are the only items deleted and created anew on
 * every draw.
 */
#include "ui/chart_plots.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

#include "host/value_range.h"
#include "ui/ui_common.h"
#include "uilogic/value_units.h"

namespace {

// Significant digits in the names of lines and markers, handed to QuantityText.
constexpr int kLabelDigits = 6;
constexpr double kRoom = 0.05; // of an axis' span, left free at its ends
const QColor kLineColour(0x20, 0x50, 0xA0);
const QColor kBandColour(0x90, 0xB0, 0xE0);
const QColor kLimitColour(Qt::red);
const QColor kMarginalColour(0xFF, 0x8C, 0x00);
const QColor kCentreColour(0x2E, 0x7D, 0x32);
const QColor kZoneColour(0xB0, 0xB0, 0xB0);

// Value ticks in engineering form ("1.2345 m"): the unit stands in the axis label, and a
// milliohm reading never shows as 0.00123458.
class CEngineeringTicker final : public QCPAxisTicker {
protected:
    // Locale and format character are ignored; precision is the axis' number precision, which
    // FitValueDigits sets from the shown range.
    QString getTickLabel(double tick, const QLocale&, QChar, int precision) override
    {
        return QString::fromStdString(EngineeringText(tick, precision));
    }
};

QPen Pen(const QColor& colour, Qt::PenStyle style, qreal width)
{
    QPen pen(colour);
    pen.setStyle(style);
    pen.setWidthF(width);
    return pen;
}

// Binds the graph to the given rect's own bottom and left axes, so graphs of the lower rect scale
// with that rect and not with the plot's default xAxis and yAxis.
QCPGraph* AddGraph(QCustomPlot& plot, QCPAxisRect* rect, const QString& name, const QPen& pen)
{
    QCPGraph* graph = plot.addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    graph->setName(name);
    graph->setPen(pen);
    return graph;
}

// Dots without connecting lines, on the plot's first axis rect; the disc's outline is a darker
// shade of its fill.
QCPGraph* AddMarks(QCustomPlot& plot, const QString& name, const QColor& colour, double size)
{
    QCPGraph* graph = AddGraph(plot, plot.axisRect(), name, QPen(colour));
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, QPen(colour.darker(130)), QBrush(colour), size));
    return graph;
}

// A horizontal line over [first, last], or none.
void Level(QCPGraph* graph, const std::optional<double>& level, double first, double last, ValueRange& span)
{
    // Without a level the graph's data is cleared, so nothing is drawn, and span is left alone: an
    // absent limit never stretches the axis.
    if (!level) {
        graph->data()->clear();
        return;
    }
    // Two points, at first and last; passed as already sorted, which holds because callers keep
    // last above first. Taking the level into span keeps the line inside the axis range even when
    // every reading lies between the lines.
    graph->setData({ first, last }, { *level, *level }, true);
    span.Take(*level);
}

// A hidden text item clipped to the rect, with coordinates on the rect's bottom and left axes;
// callers switch one coordinate to axis-rect ratio and show it once placed.
QCPItemText* AddText(QCustomPlot& plot, QCPAxisRect* rect, const QColor& colour)
{
    auto* text = new QCPItemText(&plot);
    text->setClipAxisRect(rect);
    text->position->setAxisRect(rect);
    text->position->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    text->setColor(colour);
    text->setFont(QFont(plot.font().family(), 8));
    text->setVisible(false);
    return text;
}

// The name and value of a horizontal line, at the line's right end.
QCPItemText* AddLineLabel(QCustomPlot& plot, QCPAxisRect* rect, const QColor& colour)
{
    QCPItemText* text = AddText(plot, rect, colour);
    // X as a ratio of the rect's width, so x = 1.0 is the right edge whatever the range; Y stays a
    // value, so the label follows its line's height.
    text->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
    text->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
    text->setPadding(QMargins(0, 0, 4, 1));
    return text;
}

void PlaceLineLabel(QCPItemText* text, const std::optional<double>& level, const QString& name, const std::string& unit)
{
    // Hidden with no level; otherwise placed at the right edge at the level's height, and
    // right-bottom alignment puts the text just above the line's end.
    text->setVisible(level.has_value());
    if (!level)
        return;
    text->position->setCoords(1.0, *level);
    text->setText(name + QLatin1Char(' ') + QString::fromStdString(QuantityText(*level, kLabelDigits, unit)));
}

// Whole numbers only: counts of readings, readings' numbers.
void UseCountTicks(QCPAxis& axis)
{
    // Step 1 with ssMultiples: when ticks would crowd, the ticker takes whole multiples of 1 as
    // its step, so no tick ever falls between two readings.
    auto counts = QSharedPointer<QCPAxisTickerFixed>(new QCPAxisTickerFixed);
    counts->setTickStep(1.0);
    counts->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    axis.setTicker(counts);
    axis.setNumberFormat(QStringLiteral("f"));
    axis.setNumberPrecision(0);
}

} // namespace

void StylePlot(QCustomPlot& plot)
{
    // Thousands of points: speed over looks, except for the few marks.
    plot.setNotAntialiasedElements(QCP::aeAll);
    // Called after the all-off call so that scatters alone come back out of the not-antialiased
    // set.
    plot.setAntialiasedElements(QCP::aeScatters);
    // Ticks in the "C" convention like every value the window shows, so that both axes use one
    // decimal mark in any locale.
    plot.setLocale(QLocale::c());
}

void UseValueTicks(QCPAxis& axis)
{
    // Tick positions come from the plain QCPAxisTicker; only the labels change.
    axis.setTicker(QSharedPointer<QCPAxisTicker>(new CEngineeringTicker));
}

// Worked example: a range 999.9 to 1000.1 gives width 0.2 and size 1000.1; the ratio 5000.5 has
// log10 3.7, ceil 4, plus 2 gives 6 digits. A range 0 to 10 gives ratio 1, log 0, plus 2 = 2,
// which the clamp raises to 3.
void FitValueDigits(QCPAxis& axis)
{
    // Enough digits that neighbouring ticks differ: a milliohm drift on a kilohm part shows.
    const QCPRange shown = axis.range();
    // A floor on the width so a zero-width range does not divide by zero.
    const double width = std::max(shown.size(), 1e-300);
    const double size = std::max(std::abs(shown.upper), std::abs(shown.lower));
    // The ratio is at least 1, so the logarithm is never negative; the result stays between 3 and
    // 12 digits.
    const int digits = std::clamp(static_cast<int>(std::ceil(std::log10(std::max(size / width, 1.0)))) + 2, 3, 12);
    axis.setNumberPrecision(digits);
}

// The colour of marginal readings, for views outside this file that must match the charts.
QColor MarginalColour()
{
    return kMarginalColour;
}

QString ValueAxisLabel(const std::string& unit)
{
    return unit.empty() ? UiText("Meas. Value")
                        : UiText("Meas. Value") + QStringLiteral(" [%1]").arg(QString::fromStdString(unit));
}

CHistogramPlot::CHistogramPlot(QCustomPlot& plot)
    : m_plot(plot)
{
    StylePlot(plot);
    // Bar widths in plot coordinates, so setWidth in Draw takes value units and a bar spans its
    // whole bin.
    const auto bars = [&](const QString& name, const QColor& colour) {
        auto* added = new QCPBars(plot.xAxis, plot.yAxis);
        added->setName(name);
        added->setWidthType(QCPBars::wtPlotCoords);
        added->setPen(QPen(colour.darker(140)));
        added->setBrush(colour);
        return added;
    };
    m_inside = bars(QStringLiteral("inside"), kBandColour);
    m_marginal = bars(QStringLiteral("marginal"), kMarginalColour);
    m_outside = bars(QStringLiteral("outside"), kLimitColour);
    // Each bar's readings in the marginal band and beyond a limit stand on its others.
    m_marginal->moveAbove(m_inside);
    // Stacking order: inside at the bottom, marginal on it, outside on top, so each column's
    // height is the bar's total count.
    m_outside->moveAbove(m_marginal);
    // The limits' names inside the window, the mean's a line lower: close lines stay readable.
    m_lower = AddMarker(kLimitColour, Qt::AlignLeft, 0.0);
    m_upper = AddMarker(kLimitColour, Qt::AlignRight, 0.0);
    // The third argument is the name's height as a fraction of the rect from its top: 0 at the top
    // edge, 0.08 a line lower.
    m_mean = AddMarker(kCentreColour, Qt::AlignLeft, 0.08);
    UseValueTicks(*plot.xAxis);
    UseCountTicks(*plot.yAxis);
    plot.yAxis->setLabel(UiText("Readings"));
}

// The text's Y is a ratio of the rect and stays at the given height; its X is a value coordinate
// that Place sets.
CHistogramPlot::Marker CHistogramPlot::AddMarker(const QColor& colour, Qt::Alignment side, double height)
{
    Marker marker;
    marker.Line = new QCPItemStraightLine(&m_plot);
    marker.Line->setPen(Pen(colour, Qt::DashLine, 1.5));
    marker.Text = AddText(m_plot, m_plot.axisRect(), colour);
    marker.Text->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    marker.Text->setPositionAlignment(side | Qt::AlignTop);
    marker.Text->setPadding(QMargins(4, 2, 4, 0));
    marker.Text->position->setCoords(0.0, height);
    return marker;
}

void CHistogramPlot::Place(const Marker& marker, const std::optional<double>& at, const QString& text)
{
    marker.Line->setVisible(at.has_value());
    marker.Text->setVisible(at.has_value());
    if (!at)
        return;
    // A straight-line item is endless, so two points with the same x and any y give a vertical
    // line across the whole rect.
    marker.Line->point1->setCoords(*at, 0.0);
    marker.Line->point2->setCoords(*at, 1.0);
    // Only x moves; the y kept is the ratio height from AddMarker.
    marker.Text->position->setCoords(*at, marker.Text->position->value());
    marker.Text->setText(text);
}

void CHistogramPlot::Draw(const HistogramChart& chart, const std::string& unit)
{
    QVector<double> keys;
    QVector<double> inside;
    QVector<double> marginal;
    QVector<double> outside;
    // Starts at 1 so the count axis never collapses to zero height with no bars or only empty
    // ones.
    int64_t most = 1;
    for (const HistogramBar& bar : chart.Bars) {
        keys.append((bar.Low + bar.High) / 2.0);
        // The inside part is what remains after the marginal and outside readings, so the three
        // stacked parts add up to Count.
        inside.append(static_cast<double>(bar.Count - bar.Marginal - bar.Outside));
        marginal.append(static_cast<double>(bar.Marginal));
        outside.append(static_cast<double>(bar.Outside));
        most = std::max(most, bar.Count);
    }
    // Every bar takes the first bar's width; with no bars, 1.0 keeps the width non-zero.
    const double width = chart.Bars.empty() ? 1.0 : chart.Bars.front().High - chart.Bars.front().Low;
    for (QCPBars* bars : { m_inside, m_marginal, m_outside })
        bars->setWidth(width);
    // The data are passed as already sorted, so the bars must come in ascending order of value.
    m_inside->setData(keys, inside, true);
    m_marginal->setData(keys, marginal, true);
    m_outside->setData(keys, outside, true);
    const auto named = [&](const char* name, double value) {
        return UiText(name) + QLatin1Char(' ') + QString::fromStdString(QuantityText(value, kLabelDigits, unit));
    };
    // The name is only built when the value exists, since it dereferences the optional.
    Place(m_lower, chart.Limits.Lower, chart.Limits.Lower ? named("lower", *chart.Limits.Lower) : QString());
    Place(m_upper, chart.Limits.Upper, chart.Limits.Upper ? named("upper", *chart.Limits.Upper) : QString());
    Place(m_mean, chart.Mean, chart.Mean ? named("mean", *chart.Mean) : QString());
    m_plot.xAxis->setLabel(ValueAxisLabel(unit));
    // The value axis follows the chart's own Low and High, not the bars' edges; FitValueDigits
    // must come after this range.
    m_plot.xAxis->setRange(chart.Low, chart.High);
    FitValueDigits(*m_plot.xAxis);
    // Room above the tallest bar for the markers' names.
    m_plot.yAxis->setRange(0.0, static_cast<double>(most) * 1.25);
    m_plot.replot();
}

CImrPlot::CImrPlot(QCustomPlot& plot)
    : m_plot(plot)
{
    StylePlot(plot);
    QCPAxisRect* individuals = plot.axisRect();
    // A second axis rect with its own axes, in layout row 1 under the default rect in row 0.
    m_ranges = new QCPAxisRect(&plot);
    plot.plotLayout()->addElement(1, 0, m_ranges);
    // The readings take two thirds of the height; both share the left edge, so the numbers align.
    plot.plotLayout()->setRowStretchFactor(0, 2.0);
    plot.plotLayout()->setRowStretchFactor(1, 1.0);
    // One margin group on left and right makes both rects take the wider margin, so their plotting
    // areas line up.
    auto* edges = new QCPMarginGroup(&plot);
    individuals->setMarginGroup(QCP::msLeft | QCP::msRight, edges);
    m_ranges->setMarginGroup(QCP::msLeft | QCP::msRight, edges);
    m_bandHigh = AddGraph(plot, individuals, QStringLiteral("band high"), QPen(kBandColour));
    m_bandLow = AddGraph(plot, individuals, QStringLiteral("band low"), QPen(kBandColour));
    // The band's two graphs are filled between by a translucent brush, drawn from the high graph
    // down to the low one.
    m_bandHigh->setChannelFillGraph(m_bandLow);
    m_bandHigh->setBrush(QColor(0x90, 0xB0, 0xE0, 0x60));
    m_values = AddGraph(plot, individuals, QStringLiteral("individuals"), Pen(kLineColour, Qt::SolidLine, 1.0));
    m_centre = AddGraph(plot, individuals, QStringLiteral("centre"), Pen(kCentreColour, Qt::SolidLine, 1.5));
    m_upper = AddGraph(plot, individuals, QStringLiteral("ucl"), Pen(kLimitColour, Qt::DashLine, 1.5));
    m_lower = AddGraph(plot, individuals, QStringLiteral("lcl"), Pen(kLimitColour, Qt::DashLine, 1.5));
    // The zone lines use the plot's default axes, those of the individuals rect, and are clipped
    // to it.
    for (QCPItemStraightLine*& zone : m_zones) {
        zone = new QCPItemStraightLine(&plot);
        zone->setPen(Pen(kZoneColour, Qt::DotLine, 1.0));
        zone->setClipAxisRect(individuals);
    }
    // AddMarks puts these on the plot's first rect, the individuals.
    m_marginal = AddMarks(plot, QStringLiteral("marginal"), kMarginalColour, 6.0);
    m_broken = AddMarks(plot, QStringLiteral("breaks"), kLimitColour, 7.0);
    m_bandRanges = AddGraph(plot, m_ranges, QStringLiteral("band ranges"), QPen(kBandColour));
    m_movingRanges = AddGraph(plot, m_ranges, QStringLiteral("moving ranges"), Pen(kLineColour, Qt::SolidLine, 1.0));
    m_rangeBar = AddGraph(plot, m_ranges, QStringLiteral("mr-bar"), Pen(kCentreColour, Qt::SolidLine, 1.5));
    m_rangeUpper = AddGraph(plot, m_ranges, QStringLiteral("mr-ucl"), Pen(kLimitColour, Qt::DashLine, 1.5));
    // The order fixes the indices used when drawing: 0 UCL, 1 CL, 2 LCL in the individuals rect, 3
    // MR-bar and 4 its UCL in the ranges rect.
    m_lineLabels = { AddLineLabel(plot, individuals, kLimitColour), AddLineLabel(plot, individuals, kCentreColour),
        AddLineLabel(plot, individuals, kLimitColour), AddLineLabel(plot, m_ranges, kCentreColour),
        AddLineLabel(plot, m_ranges, kLimitColour) };
    m_summary = AddText(plot, individuals, Qt::darkGray);
    // Both coordinates as ratios of the rect: (0, 0) is its top-left corner, whatever the axes
    // show.
    m_summary->position->setType(QCPItemPosition::ptAxisRectRatio);
    m_summary->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_summary->position->setCoords(0.0, 0.0);
    m_summary->setPadding(QMargins(4, 2, 0, 0));
    UseValueTicks(*individuals->axis(QCPAxis::atLeft));
    UseValueTicks(*m_ranges->axis(QCPAxis::atLeft));
    for (QCPAxisRect* rect : { individuals, m_ranges })
        UseCountTicks(*rect->axis(QCPAxis::atBottom));
    m_ranges->axis(QCPAxis::atBottom)->setLabel(UiText("Reading"));
}

void CImrPlot::Draw(const ImrChart& chart, const std::string& unit)
{
    // The first reading number comes from the first band, else from the first point, else it is 1.
    double first = 1.0;
    if (!chart.Bands.empty())
        first = chart.Bands.front().First;
    else if (!chart.Points.empty())
        first = chart.Points.front().Number;
    // At least one past first, so the span is never zero; for example first 1 and one reading give
    // last 2.
    const double last = std::max(first + 1.0, static_cast<double>(chart.Readings));
    // Individuals and ranges take first and last as the ends of their horizontal lines; rule
    // labels come after the data they sit on.
    DrawIndividuals(chart, first, last, unit);
    DrawMovingRanges(chart, first, last);
    DrawRuleLabels(chart);
    // Half of kRoom at each end: readings 1 to 201 give a lead of 5 and a range from -4 to 206.
    // Both rects get the same range, so a reading and its moving range stand one above the other.
    const double lead = (last - first) * kRoom / 2.0;
    for (QCPAxisRect* rect : { m_plot.axisRect(), m_ranges })
        rect->axis(QCPAxis::atBottom)->setRange(first - lead, last + lead);
    m_plot.axisRect()->axis(QCPAxis::atLeft)->setLabel(ValueAxisLabel(unit));
    m_ranges->axis(QCPAxis::atLeft)
        ->setLabel(
            unit.empty() ? UiText("MR") : UiText("MR") + QStringLiteral(" [%1]").arg(QString::fromStdString(unit)));
    // The moving-range labels sit in the lower rect, whose lines DrawMovingRanges has just set.
    PlaceLineLabel(m_lineLabels[3], chart.MovingRangeBar, UiText("MR-bar"), unit);
    PlaceLineLabel(m_lineLabels[4], chart.MovingRangeUpper, UiText("UCL"), unit);
    m_plot.replot();
}

void CImrPlot::DrawIndividuals(const ImrChart& chart, double first, double last, const std::string& unit)
{
    QVector<double> numbers, values, highs, lows, middles;
    ValueRange span;
    // Bands are drawn at their middle reading number, from their minimum to their maximum, and
    // widen the value span.
    for (const ImrBand& band : chart.Bands) {
        middles.append((band.First + band.Last) / 2.0);
        highs.append(band.Maximum);
        lows.append(band.Minimum);
        span.Take(band.Minimum);
        span.Take(band.Maximum);
    }
    numbers.reserve(static_cast<qsizetype>(chart.Points.size()));
    values.reserve(static_cast<qsizetype>(chart.Points.size()));
    for (const ImrPoint& point : chart.Points) {
        numbers.append(point.Number);
        values.append(point.Value);
        span.Take(point.Value);
    }
    m_bandHigh->setData(middles, highs, true);
    m_bandLow->setData(middles, lows, true);
    m_values->setData(numbers, values, true);
    // Set without the sorted flag, so the graph sorts the marks by X itself.
    const auto marks = [](QCPGraph* graph, const std::vector<ChartMark>& from) {
        QVector<double> x, y;
        for (const ChartMark& mark : from) {
            x.append(mark.X);
            y.append(mark.Value);
        }
        graph->setData(x, y);
    };
    marks(m_marginal, chart.Marginal);
    marks(m_broken, chart.Broken);
    const std::optional<ControlLimits>& limits = chart.Limits;
    // Each present line widens span, so centre and limits stay in view even when all readings lie
    // inside them.
    Level(m_centre, chart.Centre, first, last, span);
    Level(m_upper, limits ? std::optional(limits->Upper()) : std::nullopt, first, last, span);
    Level(m_lower, limits ? std::optional(limits->Lower()) : std::nullopt, first, last, span);
    // Zones at -2, -1, +1 and +2 sigma; with centre 10 and sigma 0.5 they sit at 9, 9.5, 10.5 and
    // 11.
    const std::array<double, 4> zones { -2.0, -1.0, 1.0, 2.0 };
    for (size_t i = 0; i < zones.size(); ++i) {
        // Shown only with control limits; the two points only give the height, as the line is
        // endless.
        m_zones[i]->setVisible(limits.has_value());
        if (limits) {
            m_zones[i]->point1->setCoords(first, limits->Centre + zones[i] * limits->Sigma);
            m_zones[i]->point2->setCoords(last, limits->Centre + zones[i] * limits->Sigma);
        }
    }
    PlaceLineLabel(m_lineLabels[0], limits ? std::optional(limits->Upper()) : std::nullopt, UiText("UCL"), unit);
    PlaceLineLabel(m_lineLabels[1], chart.Centre, UiText("CL"), unit);
    PlaceLineLabel(m_lineLabels[2], limits ? std::optional(limits->Lower()) : std::nullopt, UiText("LCL"), unit);
    // Room above the highest reading for its rule's number.
    const ValueRange padded = Padded(span);
    QCPAxis* axis = m_plot.axisRect()->axis(QCPAxis::atLeft);
    // The top gets a further tenth of the padded range: Low 0 and High 10 give an axis from 0 to
    // 11.
    axis->setRange(padded.Low, padded.High + (padded.High - padded.Low) * 2.0 * kRoom);
    FitValueDigits(*axis);
    QString summary;
    // Rules are numbered from 1, each as "number: breaks", joined by a middle dot.
    for (size_t rule = 0; rule < chart.BreaksByRule.size(); ++rule)
        summary += QStringLiteral("%1%2: %3")
                       .arg(rule == 0 ? QString() : QStringLiteral(" · "))
                       .arg(rule + 1)
                       .arg(chart.BreaksByRule[rule]);
    // The text is always rebuilt, but shown only when some rule has at least one break.
    const bool anyBreak
        = std::any_of(chart.BreaksByRule.begin(), chart.BreaksByRule.end(), [](int64_t breaks) { return breaks > 0; });
    m_summary->setVisible(anyBreak);
    m_summary->setText(UiText("Rule breaks") + QStringLiteral(" ") + summary);
}

void CImrPlot::DrawMovingRanges(const ImrChart& chart, double first, double last)
{
    QVector<double> middles, maxima, numbers, ranges;
    ValueRange span;
    // Zero goes into the span first, so the axis' lower end is 0 even with no data.
    span.Take(0.0);
    for (const ImrBand& band : chart.Bands) {
        middles.append((band.First + band.Last) / 2.0);
        maxima.append(band.MaxMovingRange);
        span.Take(band.MaxMovingRange);
    }
    for (const ImrPoint& point : chart.Points) {
        // A NaN moving range is left out of both the graph and the span.
        if (std::isnan(point.MovingRange))
            continue;
        numbers.append(point.Number);
        ranges.append(point.MovingRange);
        span.Take(point.MovingRange);
    }
    m_bandRanges->setData(middles, maxima, true);
    m_movingRanges->setData(numbers, ranges, true);
    Level(m_rangeBar, chart.MovingRangeBar, first, last, span);
    Level(m_rangeUpper, chart.MovingRangeUpper, first, last, span);
    QCPAxis* axis = m_ranges->axis(QCPAxis::atLeft);
    // From 0: a moving range is never negative. Room above the upper limit for its name.
    axis->setRange(0.0, span.High > 0.0 ? span.High * (1.0 + 6.0 * kRoom) : 1.0);
    FitValueDigits(*axis);
}

void CImrPlot::DrawRuleLabels(const ImrChart& chart)
{
    // Last draw's labels are taken off the plot, which deletes them, before the pointers are
    // dropped.
    for (QCPItemText* label : m_ruleLabels)
        m_plot.removeItem(label);
    m_ruleLabels.clear();
    // One label per break mark that carries a label text; RuleLabels reports how many were made.
    for (const ChartMark& mark : chart.Broken) {
        if (mark.Label.empty())
            continue;
        QCPItemText* label = AddText(m_plot, m_plot.axisRect(), kLimitColour);
        label->setObjectName(QStringLiteral("rule"));
        // Centred over the reading and 5 pixels above it.
        label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        label->setPadding(QMargins(0, 0, 0, 5));
        label->position->setCoords(mark.X, mark.Value);
        label->setText(QString::fromStdString(mark.Label));
        label->setVisible(true);
        m_ruleLabels.push_back(label);
    }
}
