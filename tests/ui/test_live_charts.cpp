// The live view's three views of a channel: rows with a failing, a marginal and a rule-breaking
// reading are fed to the view; the trend, the histogram and the I-MR chart each show them in their
// colours with their lines and labels, are chosen from the selector beside the plot and saved as
// PNG from their context menus. A past run opened from its file shows the same views.
#include <QAction>
#include <QImage>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <algorithm>
#include <qcustomplot.h>

#include "ui/live_view.h"
#include "window_rig.h"

namespace {

constexpr int kRows = 60;
constexpr int kMarginal = 30; // the row of the reading close to the upper limit
constexpr int kJump = 45; // the row of the reading far beyond the control limits
constexpr int kFailing = 50; // the row of the reading above the upper limit

// The readings: noise of 1 mOhm around 1 Ohm, with the three readings above. Limits 0.9 to 1.1.
std::string ReadingOf(int row)
{
    if (row == kMarginal)
        return "1.095";
    if (row == kJump)
        return "1.05";
    if (row == kFailing)
        return "1.15";
    return std::to_string(0.999 + 0.001 * (row * 7 % 3));
}

std::string JudgementOf(int row)
{
    return row == kFailing ? "HI" : "IN";
}

MeasSetData Conditions()
{
    MeasSetData data;
    InitMeasSetData(data, kModelVx6207_02);
    data.MuxOn = 0;
    data.Front.Cond.CompOn = 1;
    data.Front.Cond.CompMode = CompareMode::Abs;
    data.Front.Cond.CompUpper = 1100000000;
    data.Front.Cond.CompLower = 900000000;
    return data;
}

QCPGraph* GraphNamed(QCustomPlot& plot, const QString& name)
{
    for (int i = 0; i < plot.graphCount(); ++i)
        if (plot.graph(i)->name() == name)
            return plot.graph(i);
    return nullptr;
}

// The sum of a bar series' values (the readings it stands for).
double BarTotal(QCustomPlot& plot, const QString& name)
{
    for (int i = 0; i < plot.plottableCount(); ++i) {
        auto* bars = qobject_cast<QCPBars*>(plot.plottable(i));
        if (bars == nullptr || bars->name() != name)
            continue;
        double total = 0.0;
        for (auto at = bars->data()->constBegin(); at != bars->data()->constEnd(); ++at)
            total += at->value;
        return total;
    }
    return -1.0;
}

// The texts shown on a plot, each with its colour's name.
QStringList Texts(QCustomPlot& plot)
{
    QStringList texts;
    for (int i = 0; i < plot.itemCount(); ++i) {
        auto* text = qobject_cast<QCPItemText*>(plot.item(i));
        if (text != nullptr && text->visible())
            texts << text->color().name() + QLatin1Char(' ') + text->text();
    }
    return texts;
}

// Chooses a view as the operator does, by clicking its tab.
void Choose(CLiveView& view, ChartView chosen)
{
    QTabBar& tabs = view.ViewSelector();
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(static_cast<int>(chosen)).center());
}

// Saves the view shown through its plot's context menu, and keeps a copy for review.
bool SaveFromMenu(CLiveView& view, CScriptedRunner& runner, const QString& folder, const QString& name)
{
    QCustomPlot& plot = view.PlotOf(view.View());
    const auto actions = plot.actions();
    const auto save = std::find_if(actions.begin(), actions.end(),
        [](const QAction* action) { return action->objectName() == QStringLiteral("savePlot"); });
    if (save == actions.end() || plot.contextMenuPolicy() != Qt::ActionsContextMenu)
        return false;
    runner.Chosen = folder + QLatin1Char('/') + name;
    (*save)->trigger();
    const QImage image(runner.Chosen);
    return !image.isNull() && image.size() == plot.grab().size()
        && image.save(QDir::currentPath() + QLatin1Char('/') + name);
}

} // namespace

class TestLiveCharts : public QObject {
    Q_OBJECT

private slots:
    void eachViewShowsTheMarginalAndBreakingReadingsAndSavesAsPng();
    void aPastRunFromItsFileShowsTheSameViews();
};

void TestLiveCharts::eachViewShowsTheMarginalAndBreakingReadingsAndSavesAsPng()
{
    QTemporaryDir folder;
    CScriptedRunner runner;
    CLiveView view(runner, 1000);
    view.resize(800, 560);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const MeasSetData data = Conditions();
    view.SetMarginPercent(10.0);
    view.SetChannels(false, {});
    view.Reset(data);
    StepArrays steps;
    for (int row = 0; row < kRows; ++row) {
        steps.Values[0] = ReadingOf(row);
        steps.Comps[0] = JudgementOf(row);
        view.AddRow(steps, 1, false, false, {});
    }
    view.Refresh();

    // The trend: the failing reading red, the marginal one orange, both limit lines.
    QCOMPARE(view.View(), ChartView::Trend);
    QCustomPlot& trend = view.PlotView();
    QCOMPARE(GraphNamed(trend, "failed")->dataCount(), 1);
    QCOMPARE(GraphNamed(trend, "marginal")->dataCount(), 1);
    QCOMPARE(GraphNamed(trend, "marginal")->data()->at(0)->value, 1.095);
    QVERIFY(SaveFromMenu(view, runner, folder.path(), "live_view_trend.png"));

    // The histogram, chosen from the selector: the marginal reading's part of its bar orange, the
    // failing one's red, the limits and the mean as labelled lines.
    Choose(view, ChartView::Histogram);
    QCOMPARE(view.View(), ChartView::Histogram);
    QCustomPlot& histogram = view.PlotOf(ChartView::Histogram);
    QVERIFY(histogram.isVisible() && !trend.isVisible());
    QCOMPARE(BarTotal(histogram, "marginal"), 1.0);
    QCOMPARE(BarTotal(histogram, "outside"), 1.0);
    QCOMPARE(BarTotal(histogram, "inside"), double(kRows - 2));
    const QStringList marks = Texts(histogram);
    for (const QString& expected : { QStringLiteral("#ff0000 lower 900 mΩ"), QStringLiteral("#ff0000 upper 1.1 Ω") })
        QVERIFY2(marks.contains(expected), qPrintable(marks.join(" | ")));
    QVERIFY2(marks.filter(QStringLiteral(" mean ")).size() == 1, qPrintable(marks.join(" | ")));
    QVERIFY(QString::fromStdString(view.TitleText()).startsWith(QStringLiteral("Histogram of FRONT")));
    QVERIFY(SaveFromMenu(view, runner, folder.path(), "live_view_histogram.png"));

    // The I-MR chart: the jump red with its rule's number, the marginal reading orange, the
    // centre line and the control limits above, the moving range's below.
    Choose(view, ChartView::Imr);
    QCustomPlot& imr = view.PlotOf(ChartView::Imr);
    QCOMPARE(GraphNamed(imr, "individuals")->dataCount(), kRows);
    QCOMPARE(GraphNamed(imr, "moving ranges")->dataCount(), kRows - 1);
    for (const char* line : { "centre", "ucl", "lcl", "mr-bar", "mr-ucl" })
        QVERIFY2(GraphNamed(imr, line)->dataCount() == 2, line);
    QCPGraph* broken = GraphNamed(imr, "breaks");
    QVERIFY(broken->dataCount() >= 1);
    const auto jump = broken->data()->findBegin(kJump + 1, false);
    QVERIFY(jump != broken->data()->constEnd() && jump->key == kJump + 1 && jump->value == 1.05);
    const QStringList labels = Texts(imr);
    QVERIFY2(labels.contains(QStringLiteral("#ff0000 1")), qPrintable(labels.join(" | ")));
    QVERIFY2(
        labels.filter(QRegularExpression(QStringLiteral("^#ff0000 UCL "))).size() == 2, qPrintable(labels.join(" | ")));
    QCPGraph* marginal = GraphNamed(imr, "marginal");
    QCOMPARE(marginal->dataCount(), 1);
    QCOMPARE(marginal->data()->at(0)->key, double(kMarginal + 1));
    QVERIFY(SaveFromMenu(view, runner, folder.path(), "live_view_imr.png"));
    // The title is in the picture only: the two charts are the plot's rows again.
    QCOMPARE(imr.plotLayout()->rowCount(), 2);

    // More readings redraw the view shown, and the others when they are chosen again.
    steps.Values[0] = "1.0";
    view.AddRow(steps, 1, false, false, {});
    view.Refresh();
    QCOMPARE(GraphNamed(imr, "individuals")->dataCount(), kRows + 1);
    view.ShowView(ChartView::Trend);
    QCOMPARE(view.ViewSelector().currentIndex(), 0);
    QCOMPARE(view.PlottedPoints(), kRows + 1 + 2);
}

void TestLiveCharts::aPastRunFromItsFileShowsTheSameViews()
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("front.csv").toStdString();
    std::vector<std::string> readings;
    for (int row = 0; row < kRows; ++row)
        readings.push_back(ReadingOf(row));
    std::vector<const char*> texts;
    for (const std::string& reading : readings)
        texts.push_back(reading.c_str());
    QVERIFY(WriteFrontRun(folder.path(), path, texts));
    CScriptedRunner runner;
    CLiveView view(runner, 1000);
    view.SetChannels(false, {});
    view.ShowView(ChartView::Imr);
    ResultShown shown;
    QVERIFY(view.OpenResults(path, kNewestRun, shown));
    // Without its setup the file knows no limits: the rules judge it all the same.
    QCustomPlot& imr = view.PlotOf(ChartView::Imr);
    QCOMPARE(GraphNamed(imr, "individuals")->dataCount(), kRows);
    QVERIFY(GraphNamed(imr, "breaks")->dataCount() >= 1);
    view.ShowView(ChartView::Histogram);
    QCOMPARE(BarTotal(view.PlotOf(ChartView::Histogram), "inside"), double(kRows));
    // With the run's conditions the limits come, and with them the marginal band.
    const MeasSetData data = Conditions();
    view.SetMarginPercent(10.0);
    view.SetShownConditions(&data);
    QCOMPARE(BarTotal(view.PlotOf(ChartView::Histogram), "outside"), 1.0);
    QVERIFY(view.SavePlot(QDir::currentPath() + QStringLiteral("/results_view_histogram.png")));
}

QTEST_MAIN(TestLiveCharts)
#include "test_live_charts.moc"
