// Writes the result file of a long 6-channel MUX scan (noise, a drifting failing channel, a gap)
// through the recorder, then writes its report as "vx6207-cli report FILE" does: the seconds for
// reading the rows and for the HTML, the report's size and the points of its largest chart.
// Usage: bench_report [ROWS] [FOLDER] [--keep]. Prints figures; never asserts on time.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>

#include "base/numeric_locale.h"
#include "host/report_html.h"
#include "host/report_sources.h"
#include "host/report_svg.h"
#include "host/result_view.h"
#include "recording/save_file.h"
#include "settings/setting_data.h"

namespace {

// Each row carries six channels, named CH1 to CH6 in Write.
constexpr int kChannels = 6;

// Counts user plus system time only, so other programs on the machine do not inflate the figure.
double CpuSeconds()
{
    rusage usage {};
    (void)::getrusage(RUSAGE_SELF, &usage); // cannot fail for RUSAGE_SELF
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double PeakMiB()
{
    rusage usage {};
    (void)::getrusage(RUSAGE_SELF, &usage); // cannot fail for RUSAGE_SELF
    // ru_maxrss is the high-water mark, so this never goes down during the run.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

bool Write(const std::string& path, long rows)
{
    CRecordingPrompt prompt;
    CSettingData config;
    // Turns on the index, date, time, judge and MUX judge columns, and leaves temperature out.
    config.SaveDataIndex = config.SaveDate = config.SaveTime = config.SaveJudge = config.SaveMuxJudge = 1;
    config.SaveTemp = 0;
    CSaveFileMuxScan recorder(config, kChannels, prompt);
    if (!recorder.Open(path))
        return false;
    StepArrays steps;
    for (int c = 0; c < kChannels; ++c)
        steps.Names[static_cast<size_t>(c)] = FormatC("CH%d", c + 1);
    // The fixed seed 7 makes every run write the same values, so timings compare across runs.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1e-3);
    for (long row = 0; row < rows; ++row) {
        // Exactly one gap, stamped with the current time, goes before row rows/2: before row
        // 500000 for 1000000 rows, and before the first row when rows is 1.
        if (row == rows / 2 && !recorder.RecordGap(std::time(nullptr), steps.Names))
            return false;
        for (int c = 0; c < kChannels; ++c) {
            const auto at = static_cast<size_t>(c);
            // Channel 4 drifts up through its upper limit (1.01) over the run.
            const double drift = c == 3 ? 0.02 * static_cast<double>(row) / static_cast<double>(rows) : 0.0;
            const double value = 1.0 + drift + noise(random);
            steps.Values[at] = FormatC("%.5E", value);
            // Limits are fixed at 0.99 and 1.01; a value above gives HI, one below gives LO, and
            // both judge FAIL.
            const bool failing = value > 1.01 || value < 0.99;
            steps.Comps[at] = failing ? (value > 1.01 ? "HI" : "LO") : "IN";
            steps.Judges[at] = failing ? "FAIL" : "PASS";
        }
        if (!recorder.Record(static_cast<int>(row), steps.Values, steps.Comps, steps.Judges, steps.Names, "PASS", ""))
            return false;
    }
    return recorder.Finish();
}

} // namespace

int main(int argc, char** argv)
{
    // ROWS 0 skips writing and reopens a file left by an earlier --keep run.
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::filesystem::path folder
        = argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
    const bool keep = argc > 3 && std::string(argv[3]) == "--keep";
    if (rows < 0)
        return 1;
    const std::string path = (folder / "bench_report.csv").string();
    const std::string html = (folder / "bench_report.html").string();
    if (rows > 0) {
        std::filesystem::remove(path);
        if (!Write(path, rows)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("file %s bytes %ju\n", path.c_str(), static_cast<uintmax_t>(std::filesystem::file_size(path)));
    // The timer covers both reading and writing the HTML; readSeconds below takes the reading
    // alone.
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    ReportData data;
    std::string problem;
    if (!ReportFromFile(path, kNewestRun, data, problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    const double readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    data.Generator = "bench_report";
    if (!SaveReport(html, data, problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuStart;
    size_t points = 0;
    // The trend SVGs are built again after the timing, so this count of points adds nothing to the
    // measured seconds.
    for (const ReportChannel& channel : data.Channels)
        points = std::max(points, PolylinePoints(TrendSvg(channel, {})));
    std::printf("rows %lld channels %zu gaps %zu read_seconds %.2f\n", static_cast<long long>(data.Runs[0].Rows),
        data.Channels.size(), data.Gaps.size(), readSeconds);
    std::printf("report_bytes %ju most_trend_points %zu peak_mib %.1f\n",
        static_cast<uintmax_t>(std::filesystem::file_size(html)), points, PeakMiB());
    std::printf("report seconds %.2f cpu_seconds %.2f (budget 5 s for 1000000 rows)\n", seconds, cpu);
    // Without --keep, both the result file and the report are removed.
    if (!keep) {
        std::filesystem::remove(path);
        std::filesystem::remove(html);
    }
    return 0;
}
