#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "host/live_view_model.h"
#include "host/result_view.h"
#include "settings/meas_set_data.h"
#include "uilogic/live_view_logic.h"

class CChannelMap;
class CHistogramPlot;
class CImrPlot;
class IDialogRunner;
class QCPGraph;
class QCustomPlot;
class QLabel;
class QStackedWidget;
class QTabBar;

// The views of the plotted channel, as the selector beside the plot offers them.
enum class ChartView : uint8_t {
    Trend = 0, // the readings over time
    Histogram = 1, // their distribution against the limits
    Imr = 2, // individuals and moving range with the run rules
};
inline constexpr size_t kChartViews = 3;

// The live view beside the main window's controls: one channel's trend with the comparator's
// limits and its failing and marginal readings marked, or its histogram, or its individuals and
// moving-range chart with the run rules' breaks, and for the MUX the map of all 42 channels with
// their last judgement and yield. It is fed the recorded rows, so it shows exactly
// what the result file holds. Redrawing is coalesced, so an interval-0 scan never floods the window.
class CLiveView final : public QWidget {
    Q_OBJECT

public:
    CLiveView(IDialogRunner& dialogs, size_t exactPoints, QWidget* parent = nullptr);
    ~CLiveView() override;

    // How many of the newest readings each channel keeps exactly; empties the view.
    void SetExactPoints(size_t exactPoints);
    // The statistics' marginal band ([ALARM] MarginPercent; 0: off), for the readings to come.
    void SetMarginPercent(double percent);
    // The channel list as the main window shows it (idle, model change): names of channels 1..42.
    void SetChannels(bool muxOn, const StepTexts& names);
    // At Start: everything empty. The limit lines follow the conditions in force, which the
    // main window owns and keeps for the life of the view, until SetRunConditions.
    void Reset(const MeasSetData& data);
    // The conditions the instrument reported at Start: the run's limit lines are these, not the
    // window's own (which the operator may never have sent).
    void SetRunConditions(const MeasSetData& data);
    // The link was lost for `seconds` and is back: every channel's line breaks there.
    void AddGap(double seconds);
    // A recorded row; channelAt(position) names the MUX channel of a position (0: front terminals).
    void AddRow(
        const StepArrays& steps, int stepCount, bool muxOn, bool muxScan, const std::function<int(int)>& channelAt);
    // Shows run `run` (kNewestRun: the newest) of a result file in place of the live run, with
    // the limit lines of its setup snapshot when one lies beside it; Reset (Start) brings the live
    // run back. False, with shown.Problem, when the file shows nothing. `progress` sees the rows
    // read every few thousand rows; false stops the reading and shows what was read.
    [[nodiscard]] bool OpenResults(
        const std::string& path, size_t run, ResultShown& shown, const std::function<bool(int64_t)>& progress = {});
    // Shows a run read by `read` (a run of the station's store) as OpenResults shows a file's
    // run, labelled `label` (never empty), without limit lines until SetShownConditions.
    using StoredRunReader = std::function<bool(CLiveViewModel&, ResultShown&, const ResultRunObserver&)>;
    [[nodiscard]] bool OpenStoredRun(const std::string& label, const StoredRunReader& read, ResultShown& shown,
        const std::function<bool(int64_t)>& progress = {});
    // The conditions of the run shown (its limit lines and unit); nullptr: none known.
    void SetShownConditions(const MeasSetData* conditions);
    [[nodiscard]] bool ShowingResults() const { return !m_resultPath.empty(); }
    // The last recorded row of the run shown from its file (not a gap row), and its run's layout;
    // nullptr when no run is shown or it has no reading.
    [[nodiscard]] const ResultRow* ShownLastRow() const { return m_resultHasRow ? &m_resultLastRow : nullptr; }
    [[nodiscard]] const ResultRun& ShownRun() const { return m_resultRun; }
    // The rows of the shown run that hold readings (gap rows not counted).
    [[nodiscard]] int64_t ShownReadingRows() const { return m_resultReadings; }
    // The MUX channel (1..42) of a position of the shown run's rows, and the names by channel.
    [[nodiscard]] int ShownChannelAt(int position) const;
    [[nodiscard]] const StepTexts& ChannelNames() const { return m_names; }
    // The live run's channel names, also while a past run is shown.
    [[nodiscard]] const StepTexts& LiveChannelNames() const { return ShowingResults() ? m_liveNames : m_names; }
    // The conditions whose limits are drawn (nullptr: none known).
    [[nodiscard]] const MeasSetData* Conditions() const { return m_conditions; }
    // Writes the plotted channel's readings of the shown run (time, value, judgement) as CSV;
    // false with the reason.
    [[nodiscard]] bool SaveReadings(const QString& path, std::string& problem);
    // The channel to plot: 1..42, or 0 for the front terminals.
    void SelectChannel(int channel);

    [[nodiscard]] int SelectedChannel() const { return m_selected; }
    [[nodiscard]] const CLiveViewModel& Model() const { return m_model; }
    [[nodiscard]] CChannelMap& Map() { return *m_map; }
    [[nodiscard]] QCustomPlot& PlotView() { return *m_plot; } // the trend's
    // The view shown of the plotted channel (the trend at first), as the selector chooses it.
    void ShowView(ChartView view);
    [[nodiscard]] ChartView View() const { return m_view; }
    [[nodiscard]] QCustomPlot& PlotOf(ChartView view);
    [[nodiscard]] QTabBar& ViewSelector() { return *m_views; }
    // Points handed to the plot for the plotted channel (every graph); bounded whatever the run.
    [[nodiscard]] int PlottedPoints() const;
    // Draws what is pending now (the coalescing timer does it otherwise).
    void Refresh();
    // The unit of the plotted values (the conditions' base unit; "Ω" when none are known).
    [[nodiscard]] std::string Unit() const { return UnitOfSelected(); }
    // Model and serial number of the instrument in use, for the saved plot's title.
    void SetInstrument(const std::string& model, const std::string& serial);
    // The saved plot's title: view, channel, instrument, time span, limits and unit.
    [[nodiscard]] std::string TitleText() const;
    // Writes the view shown as a PNG with its title; false when the file cannot be written.
    [[nodiscard]] bool SavePlot(const QString& path);

signals:
    void ChannelClicked(int channel);

private:
    void BuildPlot();
    // The selector and the histogram's and I-MR chart's plots beside the trend's, in a stack.
    [[nodiscard]] QWidget* BuildViews();
    void RedrawView();
    void RedrawPlot();
    void RedrawHistogram();
    void RedrawImr();
    void ShowCaption();
    // The time span of the plotted channel's readings, for the saved plot's title.
    void NoteSpan();
    [[nodiscard]] std::string ChannelCaption() const;
    void RedrawMap();
    void ScheduleRefresh();
    [[nodiscard]] std::string NameOf(int channel) const;
    // The map's last value and judgement of each channel of a row.
    void TakeTiles(const StepArrays& steps, int positions, const std::function<int(int)>& channelAt);
    void LeaveResults();
    // The run `read` gives in place of the live run; the view as it was when it gives nothing.
    [[nodiscard]] bool ShowRun(const std::function<bool(CLiveViewModel&, const ResultRunObserver&)>& read,
        ResultShown& shown, const std::function<bool(int64_t)>& progress);
    [[nodiscard]] std::string UnitOfSelected() const;
    // The conditions whose limits are drawn and judge the statistics' capability.
    void UseConditions(const MeasSetData* conditions);

    IDialogRunner& m_dialogs;
    CLiveViewModel m_model;
    const MeasSetData* m_conditions = nullptr;
    double m_marginPercent = 0.0;
    bool m_muxOn = false;
    StepTexts m_names {};
    std::array<std::string, kMuxChannels> m_lastValues {};
    std::array<TileState, kMuxChannels> m_lastStates {};
    int m_selected = 0;
    bool m_plotDirty = false;
    bool m_mapDirty = false;
    QElapsedTimer m_clock;
    QDateTime m_startedAt; // the wall-clock time of m_clock's start
    std::pair<double, double> m_plottedTimes {}; // seconds since the start, of what is drawn
    bool m_plotted = false;
    std::string m_modelName;
    std::string m_serial;
    QTimer m_refresh;
    // The result file shown instead of the live run (empty: the live run), and what the live run
    // had when it was put aside.
    std::string m_resultPath;
    bool m_resultStored = false; // the run shown is the store's (m_resultPath names the store)
    ResultRun m_resultRun;
    size_t m_resultIndex = 0;
    MeasSetData m_resultSetup {};
    ResultRow m_resultLastRow {};
    bool m_resultHasRow = false;
    int64_t m_resultReadings = 0;
    std::array<int, kMaxSteps> m_resultChannels {};
    MeasSetData m_runSetup {}; // the conditions read at the live run's Start
    const MeasSetData* m_liveConditions = nullptr;
    bool m_liveMuxOn = false;
    StepTexts m_liveNames {};
    QAction* m_saveReadings = nullptr;

    QLabel* m_caption = nullptr;
    QTabBar* m_views = nullptr;
    QStackedWidget* m_stack = nullptr;
    ChartView m_view = ChartView::Trend;
    std::array<bool, kChartViews> m_stale {}; // a view whose drawing is older than the data
    QCustomPlot* m_histogramPlot = nullptr;
    QCustomPlot* m_imrPlot = nullptr;
    std::unique_ptr<CHistogramPlot> m_histogram;
    std::unique_ptr<CImrPlot> m_imr;
    QCustomPlot* m_plot = nullptr;
    QCPGraph* m_values = nullptr;
    QCPGraph* m_bucketMax = nullptr;
    QCPGraph* m_bucketMin = nullptr;
    QCPGraph* m_failed = nullptr;
    QCPGraph* m_upper = nullptr;
    QCPGraph* m_lower = nullptr;
    QCPGraph* m_marginal = nullptr;
    CChannelMap* m_map = nullptr;
};

inline constexpr const char* kSavePlotCaption = "Save Plot as PNG...";
inline constexpr const char* kFailedToSavePlot = "Failed to save the plot.";
inline constexpr const char* kSaveReadingsCaption = "Save Readings as CSV...";
