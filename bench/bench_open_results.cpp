// Writes the result file of a long 6-channel MUX scan through the recorders, then opens it in the
// live view as View > Open Results does (offscreen): rows read per second and the peak memory,
// which should stay that of a live run whatever the file's length.
// Usage: bench_open_results [ROWS] [text|xlsx] [FOLDER] [--keep]. Prints figures; never asserts on time.
// With --keep the file stays, and a later run given ROWS 0 opens it again without writing it, so
// that a profiler sees the opening alone.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>

#include "base/numeric_locale.h"
#include "host/result_view.h"
#include "recording/save_excel.h"
#include "recording/save_file.h"
#include "ui/live_view.h"
#include "ui/ui_common.h"

namespace {

constexpr int kChannels = 6;

// Seconds of processor time used by this process so far: on a shared machine the wall clock
// also counts the time other programs held the processor.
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
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

bool Write(const std::string& path, bool workbook, long rows)
{
    CRecordingPrompt prompt;
    CSettingData config;
    config.SaveDataIndex = config.SaveDate = config.SaveTime = config.SaveJudge = config.SaveMuxJudge = 1;
    config.SaveTemp = 0;
    std::unique_ptr<CSaveResult> recorder = workbook
        ? std::unique_ptr<CSaveResult>(new CSaveExcelMuxScan(config, kChannels, prompt, path))
        : std::unique_ptr<CSaveResult>(new CSaveFileMuxScan(config, kChannels, prompt));
    if (!recorder->Open(path))
        return false;
    StepArrays steps;
    for (int c = 0; c < kChannels; ++c)
        steps.Names[static_cast<size_t>(c)] = FormatC("CH%d", c + 1);
    for (long row = 0; row < rows; ++row) {
        for (int c = 0; c < kChannels; ++c) {
            const auto at = static_cast<size_t>(c);
            const long k = row * kChannels + c;
            steps.Values[at] = FormatC("%.5E", 1.0e3 + static_cast<double>(k % 997) * 1.0e-3);
            const bool failing = c == 3 && k % 101 == 0;
            steps.Comps[at] = failing ? "HI" : "IN";
            steps.Judges[at] = failing ? "FAIL" : "PASS";
        }
        if (!recorder->Record(static_cast<int>(row), steps.Values, steps.Comps, steps.Judges, steps.Names, "PASS", ""))
            return false;
    }
    return recorder->Finish();
}

class CNoDialogs final : public IDialogRunner {
public:
    int Run(QDialog&) override { return 0; }
    bool ChooseResultFile(QWidget*, const QString&, QString&) override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const bool workbook = argc > 2 && std::string(argv[2]) == "xlsx";
    const std::filesystem::path folder
        = argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::temp_directory_path();
    const bool keep = argc > 4 && std::string(argv[4]) == "--keep";
    if (rows < 0)
        return 1;
    const std::string path = (folder / (workbook ? "bench_open_results.xlsx" : "bench_open_results.csv")).string();
    if (rows > 0) {
        std::filesystem::remove(path);
        if (!Write(path, workbook, rows)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const double writtenPeak = PeakMiB();
    std::printf("file %s bytes %ju peak_mib_after_writing %.1f\n", path.c_str(),
        static_cast<uintmax_t>(std::filesystem::file_size(path)), writtenPeak);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CNoDialogs dialogs;
    CLiveView view(dialogs, 10000);
    view.resize(900, 700);
    ResultShown shown;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    const bool read = view.OpenResults(path, kNewestRun, shown);
    const CLiveViewModel& model = view.Model();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuStart;
    if (!keep)
        std::filesystem::remove(path);
    if (!read || (rows > 0 && shown.Rows != rows)) {
        std::fprintf(
            stderr, "read %lld of %ld rows: %s\n", static_cast<long long>(shown.Rows), rows, shown.Problem.c_str());
        return 1;
    }
    std::printf("%s rows %lld seconds %.2f cpu_seconds %.2f cpu_rows_per_s %.0f channels %zu\n",
        workbook ? "xlsx" : "text", static_cast<long long>(shown.Rows), seconds, cpu,
        static_cast<double>(shown.Rows) / cpu, model.ChannelNames().size());
    std::printf("rows_per_s %.0f peak_mib %.1f\n", static_cast<double>(shown.Rows) / seconds, PeakMiB());
    return 0;
}
