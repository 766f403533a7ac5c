// The live view's choice of view of the plotted channel: its trend, its histogram or its I-MR
// chart, one plot each in a stack; only the view shown is drawn, the others when they are chosen.
#include <QAction>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <algorithm>
#include <array>
#include <qcustomplot.h>

#include "host/value_range.h"
#include "ui/chart_plots.h"
#include "ui/live_view.h"
#include "ui/ui_common.h"

namespace {

// The selector's names of the views, and the caption's, in the order of ChartView.
constexpr std::array<const char*, kChartViews> kViewNames { "Trend", "Histogram", "I-MR" };
// Each caption's %1 takes the channel's caption in ShowCaption. Both arrays are indexed by the
// ChartView value, so their order must stay that of the enum.
constexpr std::array<const char*, kChartViews> kViewCaptions { "Trend: %1", "Histogram: %1", "I-MR: %1" };

// Makes a plot for the stack in the likeness of the trend plot. It gets the same minimum size and
// the trend menu's own QAction objects, which are added, not copied, so a change to an action
// shows on all three plots.
QCustomPlot* AddPlot(QWidget* parent, const char* name, QCustomPlot& like)
{
    auto* plot = new QCustomPlot(parent);
    plot->setObjectName(QString::fromLatin1(name));
    plot->setMinimumSize(like.minimumSize());
    // The trend's menu: saving the picture, and a shown run's readings.
    plot->addActions(like.actions());
    plot->setContextMenuPolicy(Qt::ActionsContextMenu);
    return plot;
}

} // namespace

QWidget* CLiveView::BuildViews()
{
    m_views = new QTabBar(this);
    m_views->setObjectName(QStringLiteral("chartViews"));
    m_views->setDrawBase(false);
    m_views->setExpanding(false);
    for (const char* name : kViewNames)
        m_views->addTab(UiText(name));
    // The stack's pages go in ChartView order with the trend first, so a view's value is both its
    // tab index and its page index.
    m_stack = new QStackedWidget(this);
    m_histogramPlot = AddPlot(m_stack, "histogramPlot", *m_plot);
    m_imrPlot = AddPlot(m_stack, "imrPlot", *m_plot);
    m_histogram = std::make_unique<CHistogramPlot>(*m_histogramPlot);
    m_imr = std::make_unique<CImrPlot>(*m_imrPlot);
    m_stack->addWidget(m_plot);
    m_stack->addWidget(m_histogramPlot);
    m_stack->addWidget(m_imrPlot);
    // Every view starts marked stale; RedrawView clears the flag of the one it draws.
    m_stale.fill(true);
    connect(m_views, &QTabBar::currentChanged, this, [this](int index) {
        // currentChanged gives -1 when the bar has no tab. The clamp keeps the cast inside the
        // enum, and in that case it picks Trend.
        ShowView(static_cast<ChartView>(std::clamp(index, 0, static_cast<int>(kChartViews) - 1)));
    });
    return m_stack;
}

void CLiveView::ShowView(ChartView view)
{
    m_view = view;
    const int index = static_cast<int>(view);
    if (m_views->currentIndex() != index)
        m_views->setCurrentIndex(index); // comes back here, with nothing left to do
    m_stack->setCurrentIndex(index);
    Refresh();
}

QCustomPlot& CLiveView::PlotOf(ChartView view)
{
    switch (view) {
    case ChartView::Histogram:
        return *m_histogramPlot;
    case ChartView::Imr:
        return *m_imrPlot;
    case ChartView::Trend:
    default:
        return *m_plot;
    }
}

std::string CLiveView::ChannelCaption() const
{
    const std::string name = NameOf(m_selected);
    // Selection 0 has no tile, so its caption is the bare name; any other selection takes its
    // tile's caption.
    return m_selected == 0 ? name : TileOf(m_selected, name, nullptr, {}, {}).Caption;
}

void CLiveView::ShowCaption()
{
    m_caption->setText(
        UiText(kViewCaptions[static_cast<size_t>(m_view)]).arg(QString::fromStdString(ChannelCaption())));
}

void CLiveView::RedrawView()
{
    ShowCaption();
    switch (m_view) {
    case ChartView::Histogram:
        RedrawHistogram();
        break;
    case ChartView::Imr:
        RedrawImr();
        break;
    case ChartView::Trend:
        RedrawPlot();
        break;
    }
    // Only the drawn view's flag is cleared. The others keep theirs until they are shown and
    // drawn.
    m_stale[static_cast<size_t>(m_view)] = false;
}

void CLiveView::RedrawHistogram()
{
    m_histogram->Draw(m_model.HistogramOf(NameOf(m_selected)), UnitOfSelected());
}

void CLiveView::RedrawImr()
{
    m_imr->Draw(m_model.ImrOf(NameOf(m_selected)), UnitOfSelected());
}

void CLiveView::NoteSpan()
{
    // The span covers whatever is present of the first bucket's start, the last bucket's end and
    // the first and last points' times. With no series or no data, nothing counts as plotted and
    // m_plottedTimes keeps its previous span.
    ValueRange times;
    if (const CTrendSeries* series = m_model.Series(NameOf(m_selected))) {
        if (!series->Buckets().empty()) {
            times.Take(series->Buckets().front().Start);
            times.Take(series->Buckets().back().End);
        }
        if (!series->Points().empty()) {
            times.Take(series->Points().front().Time);
            times.Take(series->Points().back().Time);
        }
    }
    m_plotted = !times.Empty();
    if (m_plotted)
        m_plottedTimes = { times.Low, times.High };
}
