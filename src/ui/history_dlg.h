#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <array>
#include <functional>
#include <vector>

#include "uilogic/history_logic.h"

class IUserPrompt;
class QComboBox;
class QLineEdit;
class QTableView;

// The History window's controls, by number (their object names).
enum HistoryControl : int {
    kHistorySince = 1301,
    kHistoryUntil = 1302,
    kHistoryLot = 1303,
    kHistoryOperator = 1304,
    kHistoryPartNo = 1305,
    kHistoryResult = 1306,
    kHistoryList = 1307,
    kHistorySerial = 1308,
    kHistoryFind = 1309,
    kHistoryTable = 1310,
    kHistorySource = 1311, // shown when a line server is configured
    kHistoryStation = 1312,
};
inline constexpr const char* kHistoryTitle = "History";
inline constexpr std::array<const char*, 2> kHistorySourceItems = { "This station", "Line" };
inline constexpr const char* kChooseARun = "Choose a run in the list first.";

// The runs or the measurements of one serial, one row each, drawn on demand: a station's years of
// runs list as fast as a few.
class CHistoryModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit CHistoryModel(QObject* parent = nullptr);
    void ShowRuns(std::vector<HistoryRun> runs);
    void ShowParts(std::vector<HistoryMeasurement> found);
    [[nodiscard]] bool ShowsParts() const { return m_showsParts; }
    // The run a row belongs to (0 for no row).
    [[nodiscard]] int64_t RunIdAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool m_showsParts = false;
    std::vector<HistoryRun> m_runs;
    std::vector<HistoryMeasurement> m_parts;
};

// Where History reads: the station's store, and the line's server when one is configured. The
// line is reached only when the operator asks for it (a server that is away costs the station's
// History nothing); `Line` returns nullptr with the cause when it cannot be reached.
struct HistorySources {
    IHistorySource& Station;
    std::function<IHistorySource*(std::string& problem)> Line; // empty: no server configured
};

// View ▸ "History...": the station's runs, or the line's, filtered by dates, lot, operator, part
// number, result and station, or every measurement of one part's serial; "Open" shows the chosen
// run in the main window's results view.
class CHistoryDlg final : public QDialog {
    Q_OBJECT

public:
    CHistoryDlg(HistorySources sources, IUserPrompt& prompt, QWidget* parent = nullptr);
    // Lists the line's runs (true) or the station's; false, told, when the line cannot be reached
    // (the station's stay listed).
    bool ShowLine(bool line);
    // Lists the runs the filter fields let through; false (and told) when it cannot.
    bool ListRuns();
    // Lists every measurement of the serial in its field.
    bool FindSerial();
    // The run of the chosen row after Open (0: none), and where it is kept.
    [[nodiscard]] int64_t ChosenRun() const { return m_chosen; }
    [[nodiscard]] IHistorySource& ChosenSource() const { return *m_source; }
    [[nodiscard]] CHistoryModel& Model() { return *m_model; }
    [[nodiscard]] QTableView& Table() { return *m_table; }

    void accept() override;

private:
    QWidget* BuildFilters();
    QLineEdit* AddEdit(int id, QWidget* parent);

    HistorySources m_sources;
    IHistorySource* m_source; // the one listed
    IHistorySource* m_line = nullptr; // once reached
    IUserPrompt& m_prompt;
    CHistoryModel* m_model;
    QTableView* m_table = nullptr;
    QComboBox* m_result = nullptr;
    QComboBox* m_sourceChoice = nullptr;
    int64_t m_chosen = 0;
};
