// The live view in the main window against the in-process simulator: the channel map after a MUX
// scan with a failing channel, choosing the plotted channel from the map and the list, the front
// trend with its limit lines, the plot saved as PNG, the View menu kept in the configuration, and
// the plot's size after a long run.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>
#include <utility>

#include "ui/channel_map.h"
#include "ui/live_view.h"
#include "ui/statistics_table.h"
#include "window_rig.h"

namespace {

void SetLimits(MeasCondition& condition, double lower, double upper)
{
    condition.CompOn = 1;
    condition.CompMode = CompareMode::Abs;
    condition.CompUpper = static_cast<int64_t>(upper * 1e9);
    condition.CompLower = static_cast<int64_t>(lower * 1e9);
}

} // namespace

class TestLiveView : public QObject {
    Q_OBJECT

private slots:
    void aMuxScanShowsTheFailingChannelAndEachYield();
    void aFrontTrendShowsItsLimitsAndTheViewCanBeHidden();
    void thePlotStaysBoundedOnALongRun();
    void aLiveRunDrawsTheLimitsReadAtStartAndBreaksAtAnOutage();
    void aGermanLocaleTakesADecimalCommaAndTheAxesAgree();
};

void TestLiveView::aMuxScanShowsTheFailingChannelAndEachYield()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    options.Sim.FrontCable = false;
    options.Sim.MuxChannels = { 1, 2, 3, 4, 5, 6 };
    options.Sim.MuxScanMode = "AUTO";
    options.Sim.MuxSelect = 1;
    options.Sim.DefaultResistance = 1.0;
    options.Sim.ChannelResistance[4] = 1.7;
    for (int channel = 1; channel <= 6; ++channel)
        options.Sim.ChannelLimits[channel] = { 0.5, 1.5 };
    options.Configure = [](CSettingData& config) {
        config.LogInterval = 0;
        config.LogLimit = 4;
    };
    options.Method = 2;
    CWindowRig rig(options);
    for (MeasCondition& condition : rig.Data.Channels4Wire)
        SetLimits(condition, 0.5, 1.5);
    CLiveView& view = rig.Window->LiveView();
    rig.Click(1006);
    QVERIFY(rig.WaitIdle());
    QCOMPARE(rig.Window->RowsShown(), 4);
    view.Refresh();

    // The map against the recorded file: six channels judged four times each, channel 4 failing.
    CChannelMap& map = view.Map();
    QVERIFY(map.isVisible());
    QCOMPARE(map.Tile(4).State, TileState::Failed);
    QCOMPARE(map.Tile(4).Yield, std::string("0.0 %"));
    // The value in its unit, as the value box shows it: short enough for a tile of a small screen.
    const QString tileValue = QString::fromStdString(map.Tile(4).Shown);
    QVERIFY2(tileValue.endsWith(QStringLiteral(" Ω")) && !tileValue.contains('E'), qPrintable(tileValue));
    for (const int channel : { 1, 2, 3, 5, 6 }) {
        QCOMPARE(map.Tile(channel).State, TileState::Passed);
        QCOMPARE(map.Tile(channel).Yield, std::string("100.0 %"));
    }
    QCOMPARE(map.Tile(7).State, TileState::Waiting);
    QCOMPARE(map.Tile(42).Yield, std::string("-"));
    const std::vector<ChannelStatistics>& channels = view.Model().Statistics().Channels();
    QCOMPARE(channels.size(), size_t(6));
    for (const ChannelStatistics& channel : channels)
        QCOMPARE(channel.Readings, int64_t(rig.FileLines().size() - 1));

    // The map and the list choose the plotted channel together.
    QTest::mouseClick(&map, Qt::LeftButton, {}, map.TileRect(4).center());
    QCOMPARE(view.SelectedChannel(), 4);
    QCOMPARE(rig.Window->StepList().currentRow(), 3);
    QVERIFY(view.PlottedPoints() >= 8); // four values, each failing
    rig.Window->StepList().setCurrentCell(1, 0);
    QCOMPARE(view.SelectedChannel(), 2);
    QTest::mouseClick(&map, Qt::LeftButton, {}, map.TileRect(4).center());

    // The README's picture of the main window (docs/; the vx-docs-picture target copies it there).
    CWindowRig::Shoot(*rig.Window, "main-window-mux-scan.png");

    // Start empties the view for the new run.
    rig.Click(1006);
    QVERIFY(rig.WaitIdle());
    view.Refresh();
    QCOMPARE(view.Model().Statistics().Channels().front().Readings, int64_t(4));
}

void TestLiveView::aFrontTrendShowsItsLimitsAndTheViewCanBeHidden()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    options.Sim.DefaultResistance = 1.0;
    options.Method = 2;
    options.Configure = [](CSettingData& config) {
        config.LogInterval = 0;
        config.LogLimit = 40;
        config.MarginPercent = 10.0;
    };
    CWindowRig rig(options);
    SetLimits(rig.Data.Front.Cond, 0.95, 1.05);
    // The instrument judges with the same window, as after the conditions were sent.
    QVERIFY(rig.Link.Open());
    for (const char* line : { ":RESistance:RANGe:AUTO OFF", ":CALCulate:LIMit:STATe ON", ":CALCulate:LIMit:UPPer 1.05",
             ":CALCulate:LIMit:LOWer 0.95" })
        QVERIFY(rig.Link.SendCommand(line));
    rig.Link.Close();
    CLiveView& view = rig.Window->LiveView();
    QVERIFY(!view.Map().isVisible());
    rig.Click(1006);
    // A drift that leaves the window near the end of the run.
    int fed = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const int shown = rig.Window->RowsShown();
            if (shown != fed) {
                fed = shown;
                rig.Sim.SetChannelResistance(0, 1.0 + 0.0015 * shown + (shown % 3) * 0.002);
            }
            return !rig.Window->Controller().WorkerExists();
        },
        30000));
    view.Refresh();
    const CTrendSeries* series = view.Model().Series(kFrontChannelName);
    QVERIFY(series != nullptr);
    QCOMPARE(series->Plotted(), int64_t(40));
    const ChannelStatistics& front = view.Model().Statistics().Channels().front();
    QVERIFY(front.Failed > 0 && front.Passed > 0);
    QCOMPARE(view.SelectedChannel(), 0);
    // The operator reads the unit: in the value box, on the axis and in the saved plot's title.
    const QString shown = static_cast<QLabel*>(rig.Window->Control(1022))->text();
    QVERIFY2(shown.endsWith(QStringLiteral(" Ω")) && !shown.contains('E'), qPrintable(shown));
    QCOMPARE(view.PlotView().yAxis->label(), QStringLiteral("Meas. Value [Ω]"));
    const QString title = QString::fromStdString(view.TitleText());
    QVERIFY2(title.contains(QStringLiteral("lower 950 mΩ, upper 1.05 Ω · values in Ω")), qPrintable(title));
    QVERIFY2(title.contains(QStringLiteral(" S/N ")), qPrintable(title));
    CWindowRig::Shoot(*rig.Window, "main_window_live_view_front_trend.png");
    // The statistics name their unit, and Tab leaves the table instead of walking its cells.
    CStatisticsTable& statistics = rig.Window->Statistics();
    QCOMPARE(statistics.horizontalHeaderItem(5)->text(), QStringLiteral("Min [Ω]"));
    QCOMPARE(statistics.horizontalHeaderItem(8)->text(), QStringLiteral("Sigma [Ω]"));
    QCOMPARE(statistics.horizontalHeaderItem(1)->text(), QStringLiteral("Readings"));
    // Capability against the window's limits, and the readings that came within 10 % of one.
    QCOMPARE(statistics.horizontalHeaderItem(9)->text(), QStringLiteral("Cp"));
    QCOMPARE(statistics.horizontalHeaderItem(12)->text(), QStringLiteral("Ppk"));
    QCOMPARE(statistics.horizontalHeaderItem(13)->text(), QStringLiteral("Marginal"));
    const CapabilityFigures figures = front.Capability();
    QVERIFY(figures.Limits.Lower && std::abs(*figures.Limits.Lower - 0.95) < 1e-12);
    QVERIFY(figures.Limits.Upper && std::abs(*figures.Limits.Upper - 1.05) < 1e-12);
    QVERIFY(figures.Cp && figures.Ppk);
    for (const auto& [column, figure] : { std::pair { 9, figures.Cp }, std::pair { 10, figures.Cpk },
             std::pair { 11, figures.Pp }, std::pair { 12, figures.Ppk } })
        QCOMPARE(statistics.item(0, column)->text().toStdString(), CapabilityText(figure));
    QVERIFY(front.Marginal > 0 && front.Marginal < front.Readings);
    QCOMPARE(statistics.item(0, 13)->text().toLongLong(), front.Marginal);
    statistics.setFocus();
    statistics.setCurrentCell(0, 0);
    QTest::keyClick(&statistics, Qt::Key_Tab);
    QVERIFY(!statistics.hasFocus());

    // The plot as a PNG from its context menu.
    const QString png = rig.Folder() + "/trend.png";
    rig.Runner.Chosen = png;
    auto* savePlot = view.PlotView().findChild<QAction*>(QStringLiteral("savePlot"));
    QVERIFY(savePlot != nullptr && view.PlotView().actions().contains(savePlot));
    QCOMPARE(view.PlotView().contextMenuPolicy(), Qt::ActionsContextMenu);
    // A live run's readings are in its result file; the menu offers them for a run shown from one.
    auto* saveReadings = view.PlotView().findChild<QAction*>(QStringLiteral("saveReadings"));
    QVERIFY(saveReadings != nullptr && !saveReadings->isVisible());
    savePlot->trigger();
    QImage image(png);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), view.PlotView().grab().size());
    // The title is in the picture only, not left on the screen.
    QCOMPARE(view.PlotView().plotLayout()->rowCount(), 1);
    image.save(QDir::currentPath() + QStringLiteral("/saved_plot_front.png")); // for review

    // The View menu's items have their letters, as the menu bar's have.
    QVERIFY2(rig.Window->LiveViewAction()->text().contains('&'), qPrintable(rig.Window->LiveViewAction()->text()));
    QVERIFY2(
        rig.Window->OpenResultsAction()->text().contains('&'), qPrintable(rig.Window->OpenResultsAction()->text()));
    // Hidden from the View menu: the window gives the width back, and the choice is kept.
    const int wide = rig.Window->width();
    rig.Window->LiveViewAction()->trigger();
    QVERIFY(!view.isVisible());
    QVERIFY(rig.Window->width() < wide);
    rig.Window->Teardown();
    QSettings ini(rig.Folder() + "/Vx6207App.ini", QSettings::IniFormat);
    QCOMPARE(ini.value("VIEW/LiveView").toString(), QString("0"));
}

void TestLiveView::thePlotStaysBoundedOnALongRun()
{
    CScriptedRunner runner;
    CLiveView view(runner, 1000);
    view.SetChannels(false, {});
    MeasSetData data;
    InitMeasSetData(data, 10);
    view.Reset(data);
    StepArrays steps;
    for (int i = 0; i < 100000; ++i) {
        steps.Values[0] = std::to_string(1.0 + (i % 97) * 1e-4);
        steps.Comps[0] = i % 1000 == 0 ? "HI" : "IN";
        view.AddRow(steps, 1, false, false, {});
    }
    view.Refresh();
    const CTrendSeries& series = *view.Model().Series(kFrontChannelName);
    QCOMPARE(series.Plotted(), int64_t(100000));
    QVERIFY(series.Points().size() <= 1000);
    QVERIFY(view.PlottedPoints() <= 1000 + 3 * static_cast<int>(TrendLimits {}.MaxBuckets));
    QCOMPARE(view.Model().Statistics().Channels().front().Failed, int64_t(100));
    // The older readings as a min/max band, the newest exact, for review.
    view.resize(900, 500);
    QVERIFY(view.SavePlot(QStringLiteral("live_view_long_run.png")));
    QVERIFY(!QImage(QStringLiteral("live_view_long_run.png")).isNull());
}

void TestLiveView::aLiveRunDrawsTheLimitsReadAtStartAndBreaksAtAnOutage()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    options.Sim.DefaultResistance = 1.0;
    options.Method = 2; // by interval, so that the run goes on across the outage
    options.Configure = [](CSettingData& config) {
        config.SaveSetup = 1; // the conditions are read at Start
        config.ReconnectSeconds = 60;
        config.LogInterval = 1; // 0.1 s
        config.LogLimit = 8;
    };
    CWindowRig rig(options);
    // The instrument judges with its own window; the window's conditions know of no limits.
    QVERIFY(rig.Link.Open());
    for (const char* line : { ":RESistance:RANGe:AUTO OFF", ":CALCulate:LIMit:STATe ON", ":CALCulate:LIMit:UPPer 1.05",
             ":CALCulate:LIMit:LOWer 0.95" })
        QVERIFY(rig.Link.SendCommand(line));
    rig.Link.Close();
    QCOMPARE(rig.Data.Front.Cond.CompOn, 0);
    CLiveView& view = rig.Window->LiveView();
    rig.Click(1006);
    QVERIFY(QTest::qWaitFor([&] { return rig.Window->RowsShown() >= 2; }, 10000));
    const uint16_t port = rig.Sim.TcpPort();
    rig.Sim.Stop();
    QVERIFY(
        QTest::qWaitFor([&] { return rig.Window->Controller().StatusText().rfind("Reconnecting", 0) == 0; }, 20000));
    CSimulator back(options.Sim);
    QVERIFY(back.StartTcp(port));
    QVERIFY(rig.WaitIdle(40000));
    view.Refresh();

    // The limit lines are the instrument's, on screen and in the saved plot's title.
    QCOMPARE(view.PlotView().graph(3)->dataCount(), 2); // the upper line
    QCOMPARE(view.PlotView().graph(4)->dataCount(), 2); // the lower line
    const QString title = QString::fromStdString(view.TitleText());
    QVERIFY2(title.contains(QStringLiteral("lower 950 mΩ, upper 1.05 Ω")), qPrintable(title));
    // The outage is a break in the line, as when the file is shown.
    const CTrendSeries* series = view.Model().Series(kFrontChannelName);
    QVERIFY(series != nullptr);
    const auto& points = series->Points();
    const auto breaks
        = std::count_if(points.begin(), points.end(), [](const TrendPoint& point) { return std::isnan(point.Value); });
    QCOMPARE(breaks, 1L);
    QVERIFY(!std::isnan(points.front().Value) && !std::isnan(points.back().Value));
    QCOMPARE(view.Model().Statistics().Gaps(), int64_t(1));
    CWindowRig::Shoot(*rig.Window, "main_window_live_view_outage.png");
}

void TestLiveView::aGermanLocaleTakesADecimalCommaAndTheAxesAgree()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        RigOptions options;
        options.Sim.Model = "VX6207-02";
        options.Method = 2;
        options.Configure = [](CSettingData& config) { config.LogLimit = 3; };
        CWindowRig rig(options);
        rig.SetEdit(1018, QStringLiteral("0,5"));
        rig.Click(1006);
        QVERIFY2(rig.Prompt.Texts.empty(), rig.Prompt.Texts.empty() ? "" : rig.Prompt.Texts.front().c_str());
        QVERIFY(rig.WaitIdle());
        QCOMPARE(rig.Window->Request().IntervalSec, 0.5);
        QCOMPARE(rig.Control<QLineEdit>(1018)->text(), QStringLiteral("0.5"));

        // Time ticks of a short run fall between whole seconds: written with the values' mark.
        CLiveView& view = rig.Window->LiveView();
        view.Refresh();
        view.PlotView().replot(QCustomPlot::rpImmediateRefresh);
        QStringList labels;
        for (const QString& label : view.PlotView().xAxis->tickVectorLabels())
            labels << label;
        for (const QString& label : view.PlotView().yAxis->tickVectorLabels())
            labels << label;
        QVERIFY2(labels.join(QLatin1Char(' ')).contains(QLatin1Char('.')), qPrintable(labels.join(' ')));
        QVERIFY2(!labels.join(QLatin1Char(' ')).contains(QLatin1Char(',')), qPrintable(labels.join(' ')));
    }
    QLocale::setDefault(before);
}

QTEST_MAIN(TestLiveView)
#include "test_live_view.moc"
