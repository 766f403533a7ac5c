// The live view showing a run of a result file instead of the run in progress.
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <algorithm>
#include <qcustomplot.h>

#include "ui/channel_map.h"
#include "ui/live_view.h"
#include "ui/ui_common.h"

namespace {

// The map's tile of a recorded channel: "CH7" is channel 7 whatever its place in the scan; a
// channel under another name takes the tile of its place.
int TileOfName(const std::string& name, int position)
{
    int channel = 0;
    // Only names of three or four characters that start with CH are read. "CH7" gives 7. A
    // non-digit sets -1000, and any digit after it keeps the value negative, so "CH7A" or "CHX"
    // falls back to the place. "TEMP" at place 3 gives tile 4.
    if (name.size() > 2 && name.compare(0, 2, "CH") == 0 && name.size() <= 4) {
        for (size_t i = 2; i < name.size(); ++i)
            channel = name[i] >= '0' && name[i] <= '9' ? channel * 10 + (name[i] - '0') : -1000;
    }
    return channel >= 1 && channel <= static_cast<int>(kMuxChannels) ? channel : position + 1;
}

} // namespace

bool CLiveView::OpenResults(
    const std::string& path, size_t run, ResultShown& shown, const std::function<bool(int64_t)>& progress)
{
    const auto read = [&](CLiveViewModel& model, const ResultRunObserver& observer) {
        return ReadResultRun(path, run, model, shown, observer);
    };
    // ShowRun replaces the model only when the read succeeds. On failure the path, index and
    // conditions stay those of what was shown before.
    if (!ShowRun(read, shown, progress))
        return false;
    m_resultPath = path;
    m_resultStored = false;
    m_resultIndex = shown.Run;
    const std::string setup = SetupSnapshotOf(path, m_resultRun);
    // A run with no setup snapshot, or one that fails to load, is shown with no conditions.
    UseConditions(!setup.empty() && LoadSetupSnapshot(setup, m_resultSetup) ? &m_resultSetup : nullptr);
    m_saveReadings->setVisible(true);
    m_plotDirty = m_mapDirty = true;
    Refresh();
    return true;
}

bool CLiveView::OpenStoredRun(const std::string& label, const StoredRunReader& read, ResultShown& shown,
    const std::function<bool(int64_t)>& progress)
{
    if (!ShowRun([&](CLiveViewModel& model, const ResultRunObserver& observer) { return read(model, shown, observer); },
            shown, progress))
        return false;
    m_resultPath = label;
    m_resultStored = true;
    m_resultIndex = shown.Run;
    UseConditions(nullptr);
    // Its readings are exported from the store, not from a file read again.
    m_saveReadings->setVisible(false);
    m_plotDirty = m_mapDirty = true;
    Refresh();
    return true;
}

void CLiveView::SetShownConditions(const MeasSetData* conditions)
{
    if (!ShowingResults())
        return;
    // The copy lives in m_resultSetup, so the pointer handed to UseConditions does not depend on
    // the caller's object. A null argument resets it to default values and passes null.
    m_resultSetup = conditions != nullptr ? *conditions : MeasSetData {};
    UseConditions(conditions != nullptr ? &m_resultSetup : nullptr);
    m_plotDirty = m_mapDirty = true;
    Refresh();
}

bool CLiveView::ShowRun(const std::function<bool(CLiveViewModel&, const ResultRunObserver&)>& read, ResultShown& shown,
    const std::function<bool(int64_t)>& progress)
{
    // A file that shows nothing leaves the view as it was.
    const auto lastValues = m_lastValues;
    const auto lastStates = m_lastStates;
    const StepTexts names = m_names;
    const bool muxOn = m_muxOn;
    // The run is read into a fresh model with the current limits and margin, and m_model is
    // replaced only after the read succeeds. The observers write the tile state and names straight
    // into the members, which is why those were copied above.
    CLiveViewModel model(m_model.Limits());
    model.SetMarginPercent(m_marginPercent);
    std::array<int, kMaxSteps> channels {};
    ResultRow lastRow;
    bool hasRow = false;
    int64_t readings = 0;
    ResultRunObserver observer;
    observer.Begin = [&](const ResultRun& begun) {
        m_lastValues.fill({});
        m_lastStates.fill(TileState::Waiting);
        lastRow = ResultRow {};
        hasRow = false;
        readings = 0;
        m_names = StepTexts {};
        m_muxOn = begun.Layout.MuxOn;
        for (int position = 0; position < begun.Layout.Steps; ++position) {
            const auto at = static_cast<size_t>(position);
            // Each recorded position's tile is kept in channels for the rows and for
            // ShownChannelAt, and the step's name goes into its tile's slot.
            channels[at] = TileOfName(begun.Layout.Names[at], position);
            m_names[static_cast<size_t>(channels[at] - 1)] = begun.Layout.Names[at];
        }
    };
    observer.Row = [&](const ResultRun& current, const ResultRow& row) {
        if (!row.Gap) {
            // Only the positions the run records: a long file's opening must not copy 42 of each.
            const auto steps = static_cast<size_t>(std::clamp(current.Layout.Steps, 1, static_cast<int>(kMaxSteps)));
            for (size_t at = 0; at < steps; ++at) {
                lastRow.Steps.Values[at] = row.Steps.Values[at];
                lastRow.Steps.Comps[at] = row.Steps.Comps[at];
                lastRow.Steps.Judges[at] = row.Steps.Judges[at];
                lastRow.Steps.Names[at] = row.Steps.Names[at];
            }
            lastRow.Place = row.Place;
            lastRow.Total = row.Total;
            hasRow = true;
            ++readings;
        }
        // Gap rows count as no reading and update no tile. Without a MUX scan, only the first
        // position is taken.
        if (current.Layout.MuxOn && !row.Gap)
            TakeTiles(row.Steps, current.Layout.MuxScan ? current.Layout.Steps : 1,
                [&](int position) { return channels[static_cast<size_t>(position)]; });
    };
    observer.Progress = progress;
    if (!read(model, observer)) {
        m_lastValues = lastValues;
        m_lastStates = lastStates;
        m_names = names;
        m_muxOn = muxOn;
        return false;
    }
    // The live run's conditions, MUX choice and names are kept for LeaveResults only when the view
    // leaves the live run. Opening another run over a shown one keeps the live copy taken first.
    if (!ShowingResults()) {
        m_liveConditions = m_conditions;
        m_liveMuxOn = muxOn;
        m_liveNames = names;
    }
    m_model = std::move(model);
    m_resultRun = shown.Runs[shown.Run];
    m_resultLastRow = std::move(lastRow);
    m_resultHasRow = hasRow;
    m_resultReadings = readings;
    m_resultChannels = channels;
    m_clock.invalidate();
    // StartStamp holds seconds, possibly fractional, since the Unix epoch in UTC, so 12.5 gives
    // 12500 ms after it. A negative stamp leaves the start time invalid.
    m_startedAt = m_resultRun.StartStamp >= 0 ? QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)
                                                    .addMSecs(static_cast<qint64>(m_resultRun.StartStamp * 1000.0))
                                              : QDateTime();
    m_map->setVisible(m_muxOn);
    // The first recorded position's tile is selected; 0 stands for no tile when the run has no
    // MUX.
    m_selected = m_muxOn ? channels[0] : 0;
    m_map->SetSelected(m_selected);
    return true;
}

int CLiveView::ShownChannelAt(int position) const
{
    // Positions outside the steps' range give 0.
    return position >= 0 && position < static_cast<int>(kMaxSteps) ? m_resultChannels[static_cast<size_t>(position)]
                                                                   : 0;
}

void CLiveView::LeaveResults()
{
    if (!ShowingResults())
        return;
    m_resultPath.clear();
    // The live conditions, MUX choice and names saved by ShowRun come back here.
    UseConditions(m_liveConditions);
    m_saveReadings->setVisible(false);
    SetChannels(m_liveMuxOn, m_liveNames);
}

bool CLiveView::SaveReadings(const QString& path, std::string& problem)
{
    // A stored run's m_resultPath holds only its label, so there is no file to read again. For a
    // file, the selected channel's readings are written from the shown run.
    if (!ShowingResults() || m_resultStored) {
        problem = "No result file is shown.";
        return false;
    }
    return WriteChannelReadings(m_resultPath, m_resultIndex, NameOf(m_selected), path.toStdString(), problem);
}
