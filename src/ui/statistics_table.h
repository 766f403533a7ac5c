#pragma once

#include <QTableWidget>
#include <string>

class CRunStatistics;
class IDialogRunner;
class IUserPrompt;

// The run's statistics per channel beside the live view: readings, passed, failed, yield, min,
// max, mean, sigma, Cp, Cpk, Pp, Ppk and the marginal readings, the very figures the command
// line's capture summary writes (its CSV is the source of every cell). Its context menu exports
// them as that CSV.
class CStatisticsTable final : public QTableWidget {
    Q_OBJECT

public:
    CStatisticsTable(IDialogRunner& dialogs, IUserPrompt& prompt, QWidget* parent = nullptr);

    // `unit`: the values' unit, named in the headings of the figures that carry it ("Min [Ω]").
    void Show(const CRunStatistics& statistics, const std::string& unit = {});
    // The summary as last shown, as CSV; false when the file cannot be written.
    [[nodiscard]] bool ExportCsv(const QString& path) const;
    [[nodiscard]] const std::string& Csv() const { return m_csv; }

private:
    void ShowMenu(const QPoint& position);

    IDialogRunner& m_dialogs;
    IUserPrompt& m_prompt;
    std::string m_csv;
    std::string m_unit = "-"; // the unit the headings name; none shown yet
};

inline constexpr const char* kExportStatisticsCaption = "Export Statistics as CSV...";
inline constexpr const char* kFailedToExportStatistics = "Failed to export the statistics.";
