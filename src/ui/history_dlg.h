#pragma once

#include <QAbstractTableModel>
#include <QDialog>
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
};
inline constexpr const char* kHistoryTitle = "History";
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

// View ▸ "History...": the station's runs, filtered by dates, lot, operator, part number and
// result, or every measurement of one part's serial; "Open" shows the chosen run in the main
// window's results view.
class CHistoryDlg final : public QDialog {
    Q_OBJECT

public:
    CHistoryDlg(CResultStore& store, IUserPrompt& prompt, QWidget* parent = nullptr);
    // Lists the runs the filter fields let through; false (and told) when it cannot.
    bool ListRuns();
    // Lists every measurement of the serial in its field.
    bool FindSerial();
    // The run of the chosen row after Open (0: none).
    [[nodiscard]] int64_t ChosenRun() const { return m_chosen; }
    [[nodiscard]] CHistoryModel& Model() { return *m_model; }
    [[nodiscard]] QTableView& Table() { return *m_table; }

    void accept() override;

private:
    QWidget* BuildFilters();
    QLineEdit* AddEdit(int id, QWidget* parent);

    CHistoryQueries m_queries;
    IUserPrompt& m_prompt;
    CHistoryModel* m_model;
    QTableView* m_table = nullptr;
    QComboBox* m_result = nullptr;
    int64_t m_chosen = 0;
};
