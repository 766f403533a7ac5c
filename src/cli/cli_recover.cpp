// "recover": restores into a workbook the rows of a capture that was ended before it completed
// the workbook (the rows wait in the journal beside it).
#include <iostream>

#include "base/numeric_locale.h"
#include "cli/cli_common.h"
#include "cli/cli_registry.h"
#include "recording/excel_automation.h"

namespace {

constexpr const char* kNothingToRecover = "No interrupted capture to recover for %s.";

int RunRecover(const std::string& workbook)
{
    if (!ExcelAutomation::HasJournal(workbook)) {
        std::cerr << FormatC(kNothingToRecover, workbook.c_str()) << '\n';
        return kExitOk;
    }
    CStderrPrompt prompt; // tells how many rows came back, and where they went
    ExcelAutomation excel(prompt);
    if (!excel.OpenExcel(workbook) || !excel.Close()) {
        std::cerr << "Failed to save data.\n";
        if (!excel.Problem.empty())
            std::cerr << excel.Problem << '\n';
        return kExitFailure;
    }
    // A journal set aside holds rows that are not back in the workbook (the prompt said where).
    return excel.JournalsSetAside() > 0 ? kExitFailure : kExitOk;
}

const CCliRegistration kRecover(
    "recover", "Restore the rows of an interrupted capture into its workbook", [](CLI::App& sub) -> CliRunner {
        auto workbook = std::make_shared<std::string>();
        sub.add_option("workbook", *workbook, "The .xlsx workbook the capture was writing")->required();
        return [workbook] { return RunRecover(*workbook); };
    });

} // namespace
