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

bool CMenuBarKeys::Active() const
{
    return m_bar.hasFocus() && m_bar.activeAction() != nullptr;
}

void CMenuBarKeys::Enter()
{
    if (Active()) { // F10 again leaves, as on the platform's menus
        Leave();
        return;
    }
    m_before = m_bar.window()->focusWidget();
    m_bar.setFocus(Qt::ShortcutFocusReason);
    m_bar.setActiveAction(nullptr);
    Move(1);
}

void CMenuBarKeys::Leave()
{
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

bool CMenuBarKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_bar || !m_bar.hasFocus())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        m_bar.setActiveAction(nullptr);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left:
        Move(-1);
        return true;
    case Qt::Key_Right:
        Move(1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
        Run(m_bar.activeAction());
        return true;
    case Qt::Key_Escape:
        Leave();
        return true;
    default:
        return false;
    }
}
