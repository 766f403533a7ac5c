#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

// The band above the live view that tells of an alarm, red, until the operator closes it or a new
// run starts: the newest alarm's text, and how many came since it was last closed.
class CAlarmBanner final : public QFrame {
    Q_OBJECT

public:
    explicit CAlarmBanner(QWidget* parent = nullptr);

    // Shows an alarm ("CH17 4 consecutive FAIL"); `stopped`: it stopped the run.
    void Raise(const QString& text, bool stopped);
    // Hides the band and forgets the alarms shown.
    void Clear();
    [[nodiscard]] QString Text() const;

private:
    QLabel* m_text;
    QToolButton* m_close;
    int m_count = 0;
};

inline constexpr const char* kAlarmStoppedSuffix = " - the run was stopped.";
