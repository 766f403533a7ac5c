/*
 * Shows one channel's readings as a trend plot, plus a tab-selected stack of other views and,
 * below a splitter, the MUX channel map, all fed from a CLiveViewModel. AddRow and AddGap append
 * to the model and mark the plot dirty, and MUX rows also update each channel's last value and
 * judgement for the map. Incoming rows start a single-shot 200 ms timer, so a burst of rows ends
 * in one redraw, while setters call Refresh to draw at once. Refresh marks every view stale when
 * the plot is dirty and redraws only the view on show. While a result file is shown, the live
 * run's channel names and conditions are parked in the m_live fields.
 */
#include "ui/live_view.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

#include "base/numeric_locale.h"
#include "host/value_range.h"
#include "settings/model_info.h"
#include "ui/channel_map.h"
#include "ui/chart_plots.h"
#include "ui/ui_common.h"
#include "uilogic/value_units.h"

namespace {

// Often enough to look live, seldom enough that a fast scan costs the window nothing.
constexpr int kRefreshMs = 200;
// The share of a span added as room around the plotted data: 5% of the value span above and below,
// and half of 5% of the time span at each end.
constexpr double kMarginShare = 0.05;
constexpr int kTileDigits = 6; // as the instrument's readings have

// Adds a graph to the plot, drawn with a pen of the given colour, style and width.
QCPGraph* AddLine(QCustomPlot* plot, const QColor& colour, Qt::PenStyle style, qreal width)
{
    QCPGraph* graph = plot->addGraph();
    QPen pen(colour);
    pen.setStyle(style);
    pen.setWidthF(width);
    graph->setPen(pen);
    return graph;
}

// A graph's points as the plot takes them: times and values apart.
struct Points {
    QVector<double> Times;
    QVector<double> Values;
    void Add(double time, double value)
    {
        Times.append(time);
        Values.append(value);
    }
};

} // namespace

// Fewer than 2 exact points are raised to 2; the bucket count is the TrendLimits default.
CLiveView::CLiveView(IDialogRunner& dialogs, size_t exactPoints, QWidget* parent)
    : QWidget(parent)
    , m_dialogs(dialogs)
    , m_model(TrendLimits { std::max<size_t>(exactPoints, 2), TrendLimits {}.MaxBuckets })
{
    setObjectName(QStringLiteral("liveView"));
    // Every tile starts waiting, so the map shows no judgement until a MUX row reaches it.
    m_lastStates.fill(TileState::Waiting);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("liveViewCaption"));
    // A long channel name is cut rather than widening the window.
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    BuildPlot();
    QWidget* views = BuildViews();
    auto* header = new QHBoxLayout;
    header->addWidget(m_caption, 1);
    // m_views is created in BuildViews, which therefore has to run before the header takes it.
    header->addWidget(m_views);
    layout->addLayout(header);
    m_map = new CChannelMap(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(views);
    splitter->addWidget(m_map);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The views cannot be collapsed away; the map can.
    splitter->setCollapsible(0, false);
    layout->addWidget(splitter, 1);
    connect(m_map, &CChannelMap::ChannelClicked, this, [this](int channel) {
        SelectChannel(channel);
        emit ChannelClicked(channel);
    });
    // Single-shot: ScheduleRefresh starts it only when idle, so every row arriving within 200 ms
    // shares one redraw.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &CLiveView::Refresh);
    // Starts without the MUX: the map is hidden and channel 0, the front terminals, is selected.
    SetChannels(false, {});
}

CLiveView::~CLiveView() = default;

void CLiveView::BuildPlot()
{
    m_plot = new QCustomPlot(this);
    m_plot->setObjectName(QStringLiteral("trendPlot"));
    StylePlot(*m_plot);
    m_plot->setMinimumSize(420, 240);
    const QColor band(0x90, 0xB0, 0xE0);
    // The maximum line is filled down to the minimum line, so each bucket shows as a shaded band.
    m_bucketMax = AddLine(m_plot, band, Qt::SolidLine, 1.0);
    m_bucketMin = AddLine(m_plot, band, Qt::SolidLine, 1.0);
    // The older readings, folded into buckets, show as the band between their minimum and maximum.
    m_bucketMax->setChannelFillGraph(m_bucketMin);
    m_bucketMax->setBrush(QColor(0x90, 0xB0, 0xE0, 0x60));
    m_values = AddLine(m_plot, QColor(0x20, 0x50, 0xA0), Qt::SolidLine, 1.5);
    m_upper = AddLine(m_plot, Qt::red, Qt::DashLine, 1.5);
    m_lower = AddLine(m_plot, Qt::red, Qt::DashLine, 1.5);
    // The failed and marginal graphs draw dots only, with no line joining them.
    m_failed = m_plot->addGraph();
    m_failed->setName(QStringLiteral("failed"));
    m_failed->setLineStyle(QCPGraph::lsNone);
    m_failed->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, QPen(Qt::darkRed), QBrush(Qt::red), 7.0));
    // Readings close to a limit, in the colour the histogram and the I-MR chart give them.
    const QColor marginal = MarginalColour();
    m_marginal = m_plot->addGraph();
    m_marginal->setName(QStringLiteral("marginal"));
    m_marginal->setLineStyle(QCPGraph::lsNone);
    m_marginal->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssDisc, QPen(marginal.darker(130)), QBrush(marginal), 6.0));
    m_plot->xAxis->setLabel(UiText("Time [s]"));
    m_plot->xAxis->setNumberFormat(QStringLiteral("g"));
    m_plot->yAxis->setLabel(UiText("Meas. Value"));
    UseValueTicks(*m_plot->yAxis);
    auto* save = new QAction(UiText(kSavePlotCaption), m_plot);
    save->setObjectName(QStringLiteral("savePlot"));
    m_plot->addAction(save);
    // The readings of a run shown from its file; a live run's are in its own result file.
    m_saveReadings = new QAction(UiText(kSaveReadingsCaption), m_plot);
    m_saveReadings->setObjectName(QStringLiteral("saveReadings"));
    m_saveReadings->setVisible(false);
    m_plot->addAction(m_saveReadings);
    connect(m_saveReadings, &QAction::triggered, this, [this] {
        QString chosen;
        // A cancelled dialog does nothing; a failed write shows its reason in the caption.
        if (!m_dialogs.ChooseFile(this, true, QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"), {}, chosen))
            return;
        std::string problem;
        if (!SaveReadings(chosen, problem))
            m_caption->setText(QString::fromStdString(problem));
    });
    // A right click lists the actions added to the plot, which are the two save actions.
    m_plot->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(save, &QAction::triggered, this, [this] {
        QString chosen;
        if (!m_dialogs.ChooseFile(this, true, QStringLiteral("PNG (*.png)"), QStringLiteral("png"), {}, chosen))
            return;
        if (!SavePlot(chosen))
            m_caption->setText(UiText(kFailedToSavePlot));
    });
}

void CLiveView::SetExactPoints(size_t exactPoints)
{
    // A new model holds no readings; the conditions and margin lived in the old model, so they are
    // handed over again.
    m_model = CLiveViewModel(TrendLimits { std::max<size_t>(exactPoints, 2), TrendLimits {}.MaxBuckets });
    m_model.SetConditions(m_conditions);
    m_model.SetMarginPercent(m_marginPercent);
    m_plotDirty = m_mapDirty = true;
    Refresh();
}

void CLiveView::SetChannels(bool muxOn, const StepTexts& names)
{
    // While a file's run is shown, the live run's names and MUX state are stored for later, and
    // the shown run's are left untouched.
    if (ShowingResults()) {
        m_liveMuxOn = muxOn; // the live run's, for when it comes back
        m_liveNames = names;
        return;
    }
    m_muxOn = muxOn;
    m_names = names;
    m_map->setVisible(muxOn);
    // Without the MUX only channel 0 exists; turning the MUX on while on channel 0 selects channel
    // 1.
    if (!muxOn)
        m_selected = 0;
    else if (m_selected == 0)
        m_selected = 1;
    m_map->SetSelected(m_selected);
    m_plotDirty = m_mapDirty = true;
    Refresh();
}

void CLiveView::SetMarginPercent(double percent)
{
    m_marginPercent = percent;
    // Nothing is marked dirty, so the drawing catches up only at the next refresh.
    m_model.SetMarginPercent(percent);
}

void CLiveView::UseConditions(const MeasSetData* conditions)
{
    m_conditions = conditions;
    m_model.SetConditions(conditions);
}

void CLiveView::Reset(const MeasSetData& data)
{
    // The live run is shown again before its model is cleared; the view keeps a pointer to data,
    // not a copy.
    LeaveResults();
    UseConditions(&data);
    m_model.Clear();
    m_lastValues.fill({});
    m_lastStates.fill(TileState::Waiting);
    // Row times are seconds since this clock start, and m_startedAt ties them to wall-clock time
    // for the title.
    m_clock.start();
    m_startedAt = QDateTime::currentDateTime();
    m_plotDirty = m_mapDirty = true;
    Refresh();
}

void CLiveView::SetRunConditions(const MeasSetData& data)
{
    // The view keeps its own copy, so the pointer handed to the model does not depend on the
    // caller's object; while a file is shown, it waits in m_liveConditions.
    m_runSetup = data;
    if (ShowingResults())
        m_liveConditions = &m_runSetup;
    else
        UseConditions(&m_runSetup);
    m_plotDirty = true;
    Refresh();
}

void CLiveView::AddGap(double seconds)
{
    // The gap starts at now minus its length, but not before 0: 12.5 s after Start, a 3 s gap
    // covers 9.5 s to 12.5 s. Before any Reset, now is 0.
    const double now = m_clock.isValid() ? static_cast<double>(m_clock.elapsed()) / 1000.0 : 0.0;
    m_model.AddGap(std::max(now - seconds, 0.0), seconds);
    m_plotDirty = true;
    ScheduleRefresh();
}

void CLiveView::AddRow(
    const StepArrays& steps, int stepCount, bool muxOn, bool muxScan, const std::function<int(int)>& channelAt)
{
    // Seconds since Reset, or 0 while the clock has not been started.
    const double time = m_clock.isValid() ? static_cast<double>(m_clock.elapsed()) / 1000.0 : 0.0;
    m_model.AddRow(time, steps, stepCount, muxOn, muxScan);
    if (muxOn)
        TakeTiles(steps, muxScan ? std::clamp(stepCount, 1, static_cast<int>(kMaxSteps)) : 1, channelAt);
    m_plotDirty = true;
    ScheduleRefresh();
}

void CLiveView::TakeTiles(const StepArrays& steps, int positions, const std::function<int(int)>& channelAt)
{
    for (int position = 0; position < positions; ++position) {
        const int channel = channelAt ? channelAt(position) : 0;
        // A position whose channel is 0 or out of 1..kMuxChannels, or any position when no
        // channelAt is given, leaves the map as it is.
        if (channel < 1 || channel > static_cast<int>(kMuxChannels))
            continue;
        const auto index = static_cast<size_t>(channel - 1);
        const auto at = static_cast<size_t>(position);
        m_lastValues[index] = steps.Values[at];
        m_lastStates[index] = TileStateOf(steps.Judges[at], true);
    }
    m_mapDirty = true;
}

void CLiveView::SelectChannel(int channel)
{
    // Without the MUX every choice becomes 0; with it, the choice is clamped to 1..kMuxChannels.
    // Choosing the channel already selected does nothing.
    channel = m_muxOn ? std::clamp(channel, 1, static_cast<int>(kMuxChannels)) : 0;
    if (channel == m_selected)
        return;
    m_selected = channel;
    m_map->SetSelected(channel);
    m_plotDirty = true;
    Refresh();
}

std::string CLiveView::NameOf(int channel) const
{
    // Channel n uses m_names[n - 1]; channel 0 uses the front terminals' fixed name.
    return channel == 0 ? std::string(kFrontChannelName) : m_names[static_cast<size_t>(channel - 1)];
}

void CLiveView::ScheduleRefresh()
{
    // A running timer is not restarted, so later rows of a burst cannot keep postponing the
    // redraw.
    if (!m_refresh.isActive())
        m_refresh.start();
}

void CLiveView::Refresh()
{
    // A direct call does the pending work now, so the timer is cancelled.
    m_refresh.stop();
    if (m_plotDirty) {
        // New data makes every view stale; only the view shown is drawn here.
        m_stale.fill(true);
        NoteSpan();
    }
    if (m_stale[static_cast<size_t>(m_view)])
        RedrawView();
    // The map is drawn only while the MUX is on.
    if (m_mapDirty && m_muxOn)
        RedrawMap();
    m_plotDirty = m_mapDirty = false;
}

void CLiveView::RedrawPlot()
{
    const std::string name = NameOf(m_selected);
    Points values;
    Points marginal;
    Points failed;
    Points highs;
    Points lows;
    ValueRange times;
    ValueRange span;
    // A channel with no series leaves every graph empty, and both axes fall back to 0..1.
    if (const CTrendSeries* series = m_model.Series(name)) {
        const TrendPlot plot = series->Plot();
        for (const TrendBucket& bucket : plot.Buckets) {
            // A bucket is drawn at its midpoint, so a bucket from 10 s to 14 s sits at 12 s; a
            // failure in it is marked at its maximum.
            const double middle = (bucket.Start + bucket.End) / 2.0;
            highs.Add(middle, bucket.Maximum);
            lows.Add(middle, bucket.Minimum);
            if (bucket.AnyFailed)
                failed.Add(middle, bucket.Maximum);
            times.Take(bucket.Start);
            times.Take(bucket.End);
            span.Take(bucket.Minimum);
            span.Take(bucket.Maximum);
        }
        values.Times.reserve(static_cast<qsizetype>(plot.Points.size()));
        values.Values.reserve(static_cast<qsizetype>(plot.Points.size()));
        for (const TrendPoint& point : plot.Points) {
            values.Add(point.Time, point.Value);
            if (point.Failed)
                failed.Add(point.Time, point.Value);
            times.Take(point.Time);
            span.Take(point.Value);
        }
        // Marginal marks come from the channel's statistics limits and the model's margin percent.
        if (const ChannelStatistics* statistics = m_model.StatisticsOf(name))
            for (const ChartMark& mark : MarginalMarks(plot, statistics->Limits, m_model.Statistics().MarginPercent()))
                marginal.Add(mark.X, mark.Value);
    }
    if (times.Empty())
        times = ValueRange { 0.0, 1.0 };
    // A single reading gives a zero-width span; one second is added so the axis still has a range.
    if (times.High <= times.Low)
        times.High = times.Low + 1.0;
    const LimitLines limits
        = m_conditions != nullptr ? LimitLinesOf(ConditionOfChannel(*m_conditions, m_selected)) : LimitLines {};
    m_plot->yAxis->setLabel(ValueAxisLabel(UnitOfSelected()));
    const auto limitLine = [&](QCPGraph* line, const std::optional<double>& level) {
        if (level) {
            line->setData({ times.Low, times.High }, { *level, *level }, true);
            // Limit levels join the value span, so both limit lines stay in view.
            span.Take(*level);
        } else {
            line->data()->clear();
        }
    };
    limitLine(m_upper, limits.Upper);
    limitLine(m_lower, limits.Lower);
    m_values->setData(values.Times, values.Values, true);
    m_bucketMax->setData(highs.Times, highs.Values, true);
    m_bucketMin->setData(lows.Times, lows.Values, true);
    m_failed->setData(failed.Times, failed.Values);
    m_marginal->setData(marginal.Times, marginal.Values);
    if (span.Empty())
        span = ValueRange { 0.0, 1.0 };
    // 5% of the span, but never zero: values 10..20 give 0.5 and an axis of 9.5..20.5, while
    // readings all at 2.0 give about 2e-6 on each side.
    const double margin = std::max((span.High - span.Low) * kMarginShare, std::abs(span.High) * 1e-6 + 1e-12);
    // A little room at both ends, so that the newest reading's mark is not cut in half.
    const double lead = (times.High - times.Low) * kMarginShare / 2.0;
    // Times 0..100 s give 1 s of lead at each end: 100 × 0.05 / 2.
    m_plot->xAxis->setRange(times.Low - lead, times.High + lead);
    m_plot->yAxis->setRange(span.Low - margin, span.High + margin);
    FitValueDigits(*m_plot->yAxis);
    m_plot->replot();
}

void CLiveView::RedrawMap()
{
    const std::vector<ChannelStatistics>& channels = m_model.Statistics().Channels();
    // The conditions' model code if they have a non-zero one; otherwise a code derived from the
    // instrument's model name.
    const int32_t model = m_conditions != nullptr && m_conditions->ModelCode != 0 ? m_conditions->ModelCode
                                                                                  : ModelCodeOfName(m_modelName);
    for (int channel = 1; channel <= static_cast<int>(kMuxChannels); ++channel) {
        const auto index = static_cast<size_t>(channel - 1);
        const auto found = std::find_if(channels.begin(), channels.end(),
            [&](const ChannelStatistics& statistics) { return statistics.Name == m_names[index]; });
        // The first statistics entry whose name matches is used, and only once the tile has had a
        // reading; a waiting tile gets no statistics.
        const ChannelStatistics* statistics
            = found != channels.end() && m_lastStates[index] != TileState::Waiting ? &*found : nullptr;
        ChannelTile tile = TileOf(channel, m_names[index], statistics, m_lastValues[index], m_lastStates[index]);
        // In the unit of the channel's range, as the value box shows it: shorter than the
        // instrument's exponent form, so that it fits a tile on a small screen.
        if (m_conditions != nullptr) {
            tile.Shown = ValueWithUnit(tile.Value, ConditionOfChannel(*m_conditions, channel), model);
        } else if (const RecordedValue reading = RecordedValue::Of(tile.Value);
                   reading.Type == RecordedValue::Kind::Number) {
            // A file without its conditions: the engineering form, in the unit a reading has.
            tile.Shown = QuantityText(reading.Number, kTileDigits, "Ω");
        }
        m_map->SetTile(channel, tile);
    }
}

int CLiveView::PlottedPoints() const
{
    // Counts the points of the five data graphs; the two limit lines are not counted.
    return m_values->dataCount() + m_bucketMax->dataCount() + m_bucketMin->dataCount() + m_failed->dataCount()
        + m_marginal->dataCount();
}

void CLiveView::SetInstrument(const std::string& model, const std::string& serial)
{
    m_modelName = model;
    m_serial = serial;
}

std::string CLiveView::UnitOfSelected() const
{
    // With no conditions known, the unit is Ω.
    return m_conditions != nullptr ? BaseUnitOf(ConditionOfChannel(*m_conditions, m_selected)) : std::string("Ω");
}

std::string CLiveView::TitleText() const
{
    PlotFacts facts;
    facts.Channel = ChannelCaption();
    // Other views prefix the caption with their kind, as in "Histogram of " followed by the
    // caption.
    if (m_view != ChartView::Trend)
        facts.Channel
            = std::string(m_view == ChartView::Histogram ? "Histogram" : "I-MR chart") + " of " + facts.Channel;
    // A run shown from its file is named by the file, not by the instrument at hand.
    facts.Model = ShowingResults() ? QFileInfo(QString::fromStdString(m_resultPath)).fileName().toStdString()
            + FormatC(", run %llu", static_cast<unsigned long long>(m_resultIndex + 1))
                                   : m_modelName;
    facts.Serial = ShowingResults() ? std::string() : m_serial;
    // The time span is included only when a plotted span was noted; its offsets in seconds are
    // added to the wall-clock start.
    if (m_plotted && m_startedAt.isValid()) {
        const auto at = [this](double seconds) {
            return m_startedAt.addMSecs(static_cast<qint64>(seconds * 1000.0))
                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                .toStdString();
        };
        facts.From = at(m_plottedTimes.first);
        facts.To = at(m_plottedTimes.second);
    }
    if (m_conditions != nullptr)
        facts.Limits = LimitLinesOf(ConditionOfChannel(*m_conditions, m_selected));
    facts.Unit = UnitOfSelected();
    return PlotTitle(facts);
}

bool CLiveView::SavePlot(const QString& path)
{
    // Pending data is drawn first, so the picture is up to date.
    Refresh();
    // The title goes into the picture only: on screen the caption and the status bar say it.
    QCustomPlot& plot = PlotOf(m_view);
    QCPLayoutGrid* layout = plot.plotLayout();
    // The title row is added just for the image; afterwards it is removed and simplify drops the
    // empty row, so the screen layout returns to what it was.
    layout->insertRow(0);
    auto* title = new QCPTextElement(&plot, QString::fromStdString(TitleText()), QFont(font().family(), 9));
    layout->addElement(0, 0, title);
    // Replotted at once, so the layout includes the title before the image is written.
    plot.replot(QCustomPlot::rpImmediateRefresh);
    const bool saved = plot.savePng(path);
    layout->remove(title);
    layout->simplify();
    // Draws the plot again without its title.
    plot.replot();
    return saved;
}
