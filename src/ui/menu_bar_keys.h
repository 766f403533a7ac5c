#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QMenuBar;
class QWidget;

// The menu bar from the keyboard, whatever the style does: F10 gives the bar the keyboard with its
// first usable entry marked; Left and Right move the mark, Enter, Return, Space or Down open or
// run the marked entry, Escape gives the keyboard back. Alt and an entry's letter run it directly
// (the bar's own mnemonics).
class CMenuBarKeys final : public QObject {
    Q_OBJECT

public:
    CMenuBarKeys(QMenuBar& bar, QWidget* window);

    void Enter();
    [[nodiscard]] bool Active() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Leave();
    void Move(int step);
    void Run(QAction* action);

    QMenuBar& m_bar;
    QPointer<QWidget> m_before; // where the keyboard was before F10
};
