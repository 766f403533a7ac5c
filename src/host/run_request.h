#pragma once

#include <cstdint>
#include <string>

#include "acquisition/meas_workers.h" // CaptureMethod
#include "recording/save_result.h" // SaveTarget

class IProgressWindow;

// One acquisition as the operator asks for it: the main window's controls, or the command line's
// options. Both hand it to the capture session, which checks and corrects it the same way for both.
struct RunRequest {
    SaveTarget Destination = SaveTarget::File;
    CaptureMethod Method = CaptureMethod::Key;
    // The text file; for a workbook, the name its own is made from when WorkbookPath is empty.
    std::string FilePath;
    std::string WorkbookPath;
    double IntervalSec = 0.0;
    int32_t Count = 1;
    // The MUX channel measured when the MUX does not scan.
    int32_t ChannelNo = 1;
    // Rows after which the acquisition ends by itself, whatever its method (0: no limit); a
    // result that comes after it is not recorded.
    int32_t RecordLimit = 0;
    // The program's name and version, for the record of a run kept beside its result file, and
    // the window that shows the instrument's conditions being read for it (none: not shown). The
    // window is used during Start only.
    std::string Program;
    IProgressWindow* SetupProgress = nullptr;
    // The station's results store every recorded row also goes into (empty: none; StorePathOf
    // gives the configured one), and what the run says of who measured what. A part's serial
    // number comes with each capture press instead (CCaptureSession::Capture).
    std::string StorePath;
    std::string Operator;
    std::string Lot;
    std::string PartNo;
    std::string Note;
};

inline constexpr double kMaxIntervalSec = 3600.0;

// The refusals. The last two are the texts the main window's fields give for the same faults, so
// that a request reads alike whichever way it came.
inline constexpr const char* kNoResultFile = "Give the file the readings are to be recorded in.";
inline constexpr const char* kIntervalNotANumber = "Enter a number.";
inline constexpr const char* kChannelOutOfRange = "Enter an integer between 1 and 42.";

// The interval as an acquisition uses it: within 0.0 to 3600.0 s, in 0.1 s steps (cut, not rounded).
[[nodiscard]] double UsedIntervalSec(double seconds);

// The request as an acquisition runs it: the interval as used and at least one reading. What the
// window shows after a start and what the command line warns about.
[[nodiscard]] RunRequest NormalisedRunRequest(RunRequest request);

// Why a request cannot be started, before anything is sent (empty: it can): one text for the
// window and the command line alike. What can be corrected (the interval's range and steps, a
// count below one) is corrected instead.
[[nodiscard]] std::string RunRequestRefusal(const RunRequest& request);
