// Feeds one channel of the live view a long run (offscreen), then times the redraw of each of its
// views as the operator sees it: the chart's data built from the model (statistics, trend series,
// histogram bins, rule breaks) and the plot drawn, alone and with the picture taken as a pixmap.
// The budget is 50 ms a view whatever the run's length; the chart data alone is timed apart.
// Usage: bench_live_charts [READINGS] [EXACT_POINTS] [REPEATS]. Prints figures; never asserts on time.
#include <QApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <qcustomplot.h>
#include <string>
#include <vector>

#include "base/numeric_locale.h"
#include "ui/live_view.h"
#include "ui/ui_common.h"

namespace {

constexpr double kBudgetMs = 50.0;
constexpr std::array<const char*, kChartViews> kNames { "trend", "histogram", "imr" };

class CNoDialogs final : public IDialogRunner {
public:
    int Run(QDialog&) override { return 0; }
    bool ChooseResultFile(QWidget*, const QString&, QString&) override { return false; }
};

double Ms(std::chrono::steady_clock::duration spent)
{
    return std::chrono::duration<double, std::milli>(spent).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Noise around 1 Ohm with a slow drift and now and then a jump, so that the rules break and some
// readings come close to or beyond the limits (0.99 to 1.01, the band 10 %).
std::string ReadingOf(long i)
{
    const double noise = static_cast<double>((i * 7919) % 1000) * 2e-6;
    const double drift = 4e-3 * std::sin(static_cast<double>(i) / 20000.0);
    const double jump = i % 4999 == 0 ? 8e-3 : 0.0;
    return FormatC("%.7f", 0.999 + noise + drift + jump);
}

// Times each view's redraw after a new reading, alone and with the picture taken; the worst
// view's median in ms, or -1 when a picture could not be taken.
double TimeViews(CLiveView& view, long readings, int repeats)
{
    StepArrays steps;
    steps.Comps[0] = "IN";
    double worst = 0.0;
    for (size_t index = 0; index < kChartViews; ++index) {
        const auto shown = static_cast<ChartView>(index);
        view.ShowView(shown);
        QCustomPlot& plot = view.PlotOf(shown);
        std::vector<double> redraws, pictures;
        for (int i = 0; i < repeats; ++i) {
            // A new reading makes every view stale, as during a run.
            steps.Values[0] = ReadingOf(readings + i);
            view.AddRow(steps, 1, false, false, {});
            auto start = std::chrono::steady_clock::now();
            view.Refresh();
            redraws.push_back(Ms(std::chrono::steady_clock::now() - start));
            start = std::chrono::steady_clock::now();
            const QPixmap picture = plot.toPixmap();
            pictures.push_back(Ms(std::chrono::steady_clock::now() - start));
            if (picture.isNull())
                return -1.0;
        }
        const double redraw = Median(redraws);
        const double withPicture = redraw + Median(pictures);
        worst = std::max(worst, withPicture);
        std::printf("view %s ms_redraw %.2f ms_redraw_and_pixmap %.2f max_ms_redraw %.2f\n", kNames[index], redraw,
            withPicture, *std::max_element(redraws.begin(), redraws.end()));
    }
    return worst;
}

} // namespace

int main(int argc, char** argv)
{
    const long readings = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long exact = argc > 2 ? std::atol(argv[2]) : 10000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 15;
    if (readings < 1 || exact < 2 || repeats < 1)
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CNoDialogs dialogs;
    CLiveView view(dialogs, static_cast<size_t>(exact));
    view.resize(900, 620);
    view.show();
    MeasSetData data;
    InitMeasSetData(data, 10);
    data.Front.Cond.CompOn = 1;
    data.Front.Cond.CompMode = CompareMode::Abs;
    data.Front.Cond.CompUpper = 1010000000;
    data.Front.Cond.CompLower = 990000000;
    view.SetMarginPercent(10.0);
    view.SetChannels(false, {});
    view.Reset(data);
    StepArrays steps;
    const auto feedStart = std::chrono::steady_clock::now();
    for (long i = 0; i < readings; ++i) {
        steps.Values[0] = ReadingOf(i);
        steps.Comps[0] = "IN";
        view.AddRow(steps, 1, false, false, {});
    }
    const double fed = Ms(std::chrono::steady_clock::now() - feedStart);
    const ChannelStatistics& channel = view.Model().Statistics().Channels().front();
    std::printf("readings %ld exact_points %ld feed_us_per_reading %.3f marginal %lld rule_breaks %lld\n", readings,
        exact, fed * 1000.0 / static_cast<double>(readings), static_cast<long long>(channel.Marginal),
        static_cast<long long>(
            channel.BreaksByRule[0] + channel.BreaksByRule[1] + channel.BreaksByRule[2] + channel.BreaksByRule[3]));

    // The charts' data alone, without a plot.
    std::vector<double> histogramData, imrData;
    for (int i = 0; i < repeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        const HistogramChart histogram = view.Model().HistogramOf(kFrontChannelName);
        histogramData.push_back(Ms(std::chrono::steady_clock::now() - start));
        start = std::chrono::steady_clock::now();
        const ImrChart imr = view.Model().ImrOf(kFrontChannelName);
        imrData.push_back(Ms(std::chrono::steady_clock::now() - start));
        if (histogram.Total != readings || imr.Readings != readings)
            return 1;
    }
    std::printf("ms_chart_data histogram %.3f imr %.3f\n", Median(histogramData), Median(imrData));

    const double worst = TimeViews(view, readings, repeats);
    if (worst < 0.0)
        return 1;
    std::printf("worst_view_ms %.2f budget %.0f ratio %.3f\n", worst, kBudgetMs, worst / kBudgetMs);
    return 0;
}
