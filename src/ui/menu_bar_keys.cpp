#include "ui/menu_bar_keys.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

CMenuBarKeys::CMenuBarKeys(QMenuBar& bar, QWidget* window)
    : QObject(window)
    , m_bar(bar)
{
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), window);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, &CMenuBarKeys::Enter, Qt::DirectConnection);
    m_bar.installEventFilter(this);
}

void CMenuBarKeys::WatchMenus()
{
    // An entry's menu opens when the walk reaches it and then has the keyboard: its Left and
    // Right walk on along the bar as shown, instead of the style's own idea of a next entry.
    for (QAction* action : m_bar.actions()) {
        if (QMenu* menu = action->menu(); menu != nullptr && !m_menus.contains(menu)) {
            m_menus.append(menu);
            menu->installEventFilter(this);
            // A command chosen in the menu ends the walk: the keyboard goes back where it was.
            connect(menu, &QMenu::triggered, this, &CMenuBarKeys::Leave, Qt::DirectConnection);
        }
    }
}

bool CMenuBarKeys::Active() const
{
    return m_walking && m_bar.activeAction() != nullptr;
}

void CMenuBarKeys::Enter()
{
    if (Active()) { // F10 again leaves, as on the platform's menus
        Leave();
        return;
    }
    WatchMenus();
    m_walking = true;
    m_before = m_bar.window()->focusWidget();
    m_bar.setFocus(Qt::ShortcutFocusReason);
    m_bar.setActiveAction(nullptr);
    Move(1);
}

void CMenuBarKeys::Leave()
{
    m_walking = false;
    m_bar.setActiveAction(nullptr);
    if (m_before != nullptr)
        m_before->setFocus(Qt::ShortcutFocusReason);
    else
        m_bar.clearFocus();
}

void CMenuBarKeys::Move(int step)
{
    const QList<QAction*> actions = m_bar.actions();
    const auto count = static_cast<int>(actions.size());
    if (count == 0)
        return;
    int index = static_cast<int>(actions.indexOf(m_bar.activeAction()));
    if (index < 0)
        index = step > 0 ? -1 : 0;
    for (int tried = 0; tried < count; ++tried) {
        index = (index + step + count) % count;
        QAction* action = actions[index];
        if (action->isEnabled() && action->isVisible() && !action->isSeparator()) {
            m_bar.setActiveAction(action);
            return;
        }
    }
}

void CMenuBarKeys::Run(QAction* action)
{
    if (action == nullptr || !action->isEnabled())
        return;
    if (QMenu* menu = action->menu()) {
        m_bar.setActiveAction(action); // the bar opens the entry's menu below it
        if (!menu->isVisible())
            menu->popup(m_bar.mapToGlobal(m_bar.actionGeometry(action).bottomLeft()));
        return;
    }
    Leave();
    action->trigger();
}

bool CMenuBarKeys::MenuKey(QMenu& menu, int key)
{
    if (!m_walking || (menu.activeAction() != nullptr && menu.activeAction()->menu() != nullptr))
        return false; // a submenu's own arrows
    return WalkKey(key);
}

bool CMenuBarKeys::WalkKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        Move(key == Qt::Key_Right ? 1 : -1);
        return true;
    case Qt::Key_Escape:
        Leave();
        return true;
    default:
        return false;
    }
}

bool CMenuBarKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* menu = qobject_cast<QMenu*>(watched); menu != nullptr && m_menus.contains(menu)) {
        if (event->type() == QEvent::KeyPress)
            return MenuKey(*menu, static_cast<QKeyEvent*>(event)->key());
        return false;
    }
    if (watched != &m_bar || !m_bar.hasFocus())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        // The marked entry's menu taking the keyboard is still the walk.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            m_walking = false;
            m_bar.setActiveAction(nullptr);
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
        Run(m_bar.activeAction());
        return true;
    default:
        return WalkKey(key); // the same arrows and Escape as inside an open menu
    }
}
