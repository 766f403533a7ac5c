#pragma once

#include <QStatusBar>

class QLabel;
class CElidedLabel;

// The main window's status line: the connection, the state, rows recorded and asked for, the time
// since Start, readings per second, the result file (a click opens its folder) and the line server.
class CMainStatusBar final : public QStatusBar {
    Q_OBJECT

public:
    explicit CMainStatusBar(QWidget* parent = nullptr);

    void SetConnection(const QString& text);
    void SetFigures(const QString& state, const QString& rows, const QString& elapsed, const QString& rate);
    void SetResultFile(const QString& path);
    // The line server's state; an empty text hides the field (no server configured). `alarm`
    // shows it in red (the server cannot be reached).
    void SetServer(const QString& text, bool alarm);
    [[nodiscard]] QString ServerText() const;
    [[nodiscard]] bool ServerShown() const;
    // The last alarm of the run, in red; an empty text hides the field.
    void SetAlarm(const QString& text);
    [[nodiscard]] QString AlarmText() const;
    [[nodiscard]] bool AlarmShown() const;

    // The texts shown, for tests: connection, state, rows, elapsed, rate, file.
    [[nodiscard]] QStringList Texts() const;

private:
    // A field that keeps the width of its widest text.
    QLabel* AddField(const char* name, const char* widest);
    // A field whose text gives way to the others, elided, at least `minimum` wide.
    CElidedLabel* AddElidedField(const char* name, int stretch, int minimum, Qt::TextElideMode mode);
    // A field shown only with a text, red when `red`.
    static void ShowNote(CElidedLabel& field, const QString& text, bool red);

    CElidedLabel* m_connection;
    QLabel* m_state;
    QLabel* m_rows;
    QLabel* m_elapsed;
    QLabel* m_rate;
    CElidedLabel* m_file;
    CElidedLabel* m_server;
    CElidedLabel* m_alarm;
    QString m_path;
};
