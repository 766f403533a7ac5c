#pragma once

#include <QDialog>
#include <vector>

#include "recording/result_reader.h"

class QListWidget;

// "Open Results": which run of a file holding several to show, each named by its first date and
// time and its rows, the newest first and chosen.
class CRunChooserDlg final : public QDialog {
    Q_OBJECT

public:
    CRunChooserDlg(const QString& file, const std::vector<ResultRun>& runs, size_t shown, QWidget* parent = nullptr);
    // The run chosen (its index in the file, oldest first).
    [[nodiscard]] size_t Chosen() const;
    [[nodiscard]] QListWidget& List() { return *m_list; }

private:
    QListWidget* m_list;
};
