#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The menu bar from the keyboard, whatever the style does: F10 gives the bar the keyboard with its
// first usable entry marked; Left and Right move the mark along the bar in the order shown (an
// entry with a menu opens it, and Left and Right there walk on), Enter, Return, Space or Down
// open or run the marked entry, Escape gives the keyboard back. Alt and an entry's letter run it directly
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
    void WatchMenus();
    // A key for an entry's open menu; true when the walk took it.
    bool MenuKey(QMenu& menu, int key);
    // Left, Right and Escape: the same on the bar and inside an open menu of the walk.
    bool WalkKey(int key);

    QMenuBar& m_bar;
    QPointer<QWidget> m_before; // where the keyboard was before F10
    QList<QMenu*> m_menus; // the entries' menus, watched for the walk's keys
    bool m_walking = false; // between F10 and the walk's end
};
