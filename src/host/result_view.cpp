/*
 * Shows a run of a recorded result file through the live view's model, exports one channel's
 * readings of a run as CSV, and finds and loads the setup snapshot a run left beside its file.
 * ReadResultRun and WriteChannelReadings both drive CResultReader::Read with two callbacks: one
 * called as each run begins and one for each row. Either callback ends the read by returning
 * false. Rows on their way to the view go through AddShownRow, which turns gap rows into model
 * gaps. The first row of the shown run sets the snapshot's conditions on the model before any row
 * is added.
 */
#include "host/result_view.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/file_io.h"
#include "base/numeric_locale.h"
#include "host/setup_snapshot.h"
#include "recording/save_result.h"
#include "settings/file_manager.h"

namespace {

// Progress is called once every 16384 rows read, counted over all runs of the file, not just the
// run shown.
constexpr int64_t kProgressRows = 16384;
constexpr double kSnapshotLeadSeconds = 2.0; // the first row may carry a stamp from before the snapshot's name

std::filesystem::path PathOf(const std::string& utf8)
{
    // The bytes are taken as UTF-8 through u8string rather than in the native narrow encoding, so
    // a non-ASCII name reaches the same file; TextOf does the reverse.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string TextOf(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

void AddShownRow(CLiveViewModel& model, const ResultRun& run, const ResultRow& row, double& lostAt)
{
    if (row.Gap) {
        // Consecutive gap rows keep the time of the first one, so a single loss spans them all.
        // Example: gap rows at 10 s and 11 s, then a row at 14 s, give AddGap(10, 4).
        lostAt = std::isnan(lostAt) ? row.Seconds : lostAt;
        return;
    }
    if (!std::isnan(lostAt))
        model.AddGap(lostAt, std::max(row.Seconds - lostAt, 0.0));
    lostAt = NAN;
    model.AddRow(row.Seconds, row.Steps, run.Layout.Steps, run.Layout.MuxOn, run.Layout.MuxScan);
}

bool ReadResultRun(
    const std::string& path, size_t run, CLiveViewModel& model, ResultShown& shown, const ResultRunObserver& observer)
{
    // Both outputs are reset first, so a failed read leaves neither holding an earlier file's
    // data.
    shown = ResultShown {};
    model.Clear();
    CResultReader reader;
    bool showing = false;
    bool stoppedByProgress = false;
    double lostAt = NAN;
    int64_t rowsRead = 0;
    // With kNewestRun, every run is shown as it begins and the model is cleared each time, so only
    // the last run's rows remain. With a run number, the runs before it are read but not shown,
    // and returning false at the next run ends the read.
    const auto onRun = [&](size_t index, const ResultRun& begun) {
        if (run != kNewestRun && index > run)
            return false; // the run asked for has ended
        showing = run == kNewestRun || index == run;
        if (showing) {
            model.Clear();
            shown.Run = index;
            shown.Rows = 0;
            lostAt = NAN;
            if (observer.Begin)
                observer.Begin(begun);
        }
        return true;
    };
    const auto onRow = [&](size_t index, const ResultRow& row) {
        // The progress check comes before the showing test, so a read that is still passing over
        // earlier runs can be cancelled too.
        if (++rowsRead % kProgressRows == 0 && observer.Progress && !observer.Progress(rowsRead)) {
            stoppedByProgress = true;
            return false;
        }
        if (!showing)
            return true;
        // Runs() holds the runs begun so far, so index picks the layout of the run this row
        // belongs to.
        const ResultRun& current = reader.Runs()[index];
        // The conditions are set once, on the first row shown and before AddShownRow adds it; an
        // unknown snapshot sets null, meaning no limits.
        if (++shown.Rows == 1) {
            // The run's limits judge its capability and marginal readings from its first reading:
            // those of the snapshot its start left, known once the first row gives that start.
            MeasSetData setup;
            const std::string snapshot = SetupSnapshotOf(path, current);
            const bool known = !snapshot.empty() && LoadSetupSnapshot(snapshot, setup);
            model.SetConditions(known ? &setup : nullptr);
        }
        AddShownRow(model, current, row, lostAt);
        if (observer.Row)
            observer.Row(current, row);
        return true;
    };
    const ResultReadEnd end = reader.Read(path, onRun, onRow);
    shown.Runs = reader.Runs();
    // A file that is no result file shows nothing, and the reader's reason becomes the problem.
    if (end == ResultReadEnd::NotResults) {
        shown.Problem = reader.Problem();
        return false;
    }
    // The message numbers runs from 1: asking for index 2 of a two-run file gives "holds 2 run(s);
    // there is no run 3."
    if (run != kNewestRun && run >= shown.Runs.size()) {
        shown.Problem = FormatC("%s holds %llu run(s); there is no run %llu.", path.c_str(),
            static_cast<unsigned long long>(shown.Runs.size()), static_cast<unsigned long long>(run + 1));
        return false;
    }
    // A read cut short after the run shown had ended leaves that run whole.
    const bool cutInShown = shown.Run + 1 == shown.Runs.size();
    // A cut counts only when the shown run is the last one read; a progress cancel marks the view
    // partial in the same way.
    if (end == ResultReadEnd::Cut && cutInShown) {
        shown.Whole = false;
        shown.Problem = reader.Problem();
    } else if (stoppedByProgress) {
        shown.Whole = false;
        shown.Problem = "reading was cancelled";
    }
    // A skipped read still read the rest, so Whole stays true and only the passed-over lines are
    // kept.
    if (end == ResultReadEnd::Skipped)
        shown.Skipped = reader.Problem();
    return true;
}

bool WriteChannelReadings(
    const std::string& path, size_t run, const std::string& channel, const std::string& out, std::string& problem)
{
    std::error_code error;
    // Writing into the result file itself is refused before the ofstream truncates it. An out that
    // does not exist yet is not equivalent to anything (error is set), so the write goes ahead.
    if (std::filesystem::equivalent(PathOf(path), PathOf(out), error)) {
        problem = out + " is the result file itself.";
        return false;
    }
    std::ofstream file(PathOf(out), std::ios::binary | std::ios::trunc);
    // CRLF line ends; binary mode keeps them exactly as written.
    file << "Time [s],Value,Judgement\r\n";
    int position = -1;
    CResultReader reader;
    const ResultReadEnd end = reader.Read(
        path,
        [&](size_t index, const ResultRun& begun) {
            // Runs before the one asked for return true so the read goes on; any later run returns
            // false and ends it.
            if (index != run)
                return index < run;
            const ResultLayout& layout = begun.Layout;
            // With the MUX off, the first step (position 0) is taken. With it on, the first step
            // whose name equals channel is taken. The loop stops once position is set; if no name
            // matches, position stays −1 and every row is skipped.
            for (int i = 0; i < layout.Steps && position < 0; ++i)
                position = !layout.MuxOn || layout.Names[static_cast<size_t>(i)] == channel ? i : -1;
            return true;
        },
        [&](size_t index, const ResultRow& row) {
            if (index != run || position < 0)
                return true;
            const ResultLayout& layout = reader.Runs()[index].Layout;
            const auto at = static_cast<size_t>(position);
            // The rule of the statistics: the channel judgement where recorded, else the comparator's.
            const bool channelJudged = layout.MuxOn && IsChannelJudgement(row.Steps.Judges[at]);
            const std::string& judgement = channelJudged ? row.Steps.Judges[at] : row.Steps.Comps[at];
            file << FormatC("%.3f,%s,%s\r\n", row.Seconds, row.Gap ? kLinkLostValue : row.Steps.Values[at].c_str(),
                row.Gap ? "" : judgement.c_str());
            // A failed write ends the read at once.
            return static_cast<bool>(file);
        });
    file.close();
    // Checked after close so that output failing on the final flush counts too; errno then gives
    // the reason.
    if (!file) {
        problem = out + ": " + FileErrorText(errno);
        return false;
    }
    // A write failure is reported before a read problem; a Skipped end is not a failure here.
    if (end == ResultReadEnd::NotResults || end == ResultReadEnd::Cut) {
        problem = reader.Problem();
        return false;
    }
    if (position < 0) {
        problem = "The run holds no readings of " + channel + ".";
        return false;
    }
    return true;
}

std::string PartialViewText(const ResultShown& shown)
{
    // A whole view gives the passed-over lines, which are empty when none were passed over.
    return shown.Whole ? shown.Skipped
                       : FormatC(kRowsShownRestUnread, static_cast<long long>(shown.Rows), shown.Problem.c_str());
}

std::string SetupSnapshotOf(const std::string& resultPath, const ResultRun& run)
{
    const std::filesystem::path result = PathOf(resultPath);
    const std::string prefix = TextOf(result.stem()) + ".setup-";
    std::error_code error;
    std::filesystem::directory_iterator folder(
        result.has_parent_path() ? result.parent_path() : std::filesystem::path("."), error);
    std::string best;
    double bestStamp = -1.0;
    // An error opening or stepping through the folder ends the loop, and whatever was found so far
    // is returned.
    for (; !error && folder != std::filesystem::directory_iterator(); folder.increment(error)) {
        const std::string name = TextOf(folder->path().filename());
        double stamp = 0.0;
        if (name.rfind(prefix, 0) != 0 || folder->path().extension() != ".vxf"
            || !SetupStampOf(name.substr(prefix.size()), stamp))
            continue;
        // Without a stamp in the file any snapshot will do; the newest is the likeliest.
        const bool fits = run.StartStamp < 0 || stamp <= run.StartStamp + kSnapshotLeadSeconds;
        // Among fitting snapshots the highest stamp wins, and on equal stamps the greater file
        // name wins, so the choice does not depend on directory order. Example: a run starting at
        // stamp 1000 with snapshots at 995, 1001.5 and 1003 takes 1001.5, since 1003 is past 1002.
        if (fits && (stamp > bestStamp || (stamp == bestStamp && name > TextOf(PathOf(best).filename())))) {
            best = TextOf(folder->path());
            bestStamp = stamp;
        }
    }
    return best;
}

bool LoadSetupSnapshot(const std::string& path, MeasSetData& data)
{
    CRecordingPrompt quiet; // a snapshot that does not load only costs the limit lines
    CFileManager file(quiet);
    // As it was, sendable or not: it describes the run, it is never sent.
    if (!file.Read(path, 0))
        return false;
    // data is assigned only on success, so a failed load leaves the caller's data as it was.
    data = file.Data;
    return true;
}

bool LoadSetupText(const std::string& text, MeasSetData& data)
{
    if (text.empty())
        return false;
    CRecordingPrompt quiet; // as LoadSetupSnapshot: conditions that do not read only cost the limits
    CFileManager file(quiet);
    if (!file.ReadText(text, 0))
        return false;
    data = file.Data;
    return true;
}
