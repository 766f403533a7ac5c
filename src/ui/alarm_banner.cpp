/*
 * Shows a red, word-wrapped band holding the newest alarm's text beside a close button, and keeps
 * it hidden until Raise is called. Raise counts the alarms since the last Clear and rewrites the
 * whole text each time. Clear, also run by the close button, resets that count, empties the label
 * and hides the band. Text returns what the label shows.
 */
#include "ui/alarm_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include "ui/ui_common.h"

CAlarmBanner::CAlarmBanner(QWidget* parent)
    : QFrame(parent)
    , m_text(new QLabel(this))
    , m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("alarmBanner"));
    // Red as the failed tiles and the limit lines: an alarm is read from across the room.
    setStyleSheet(QStringLiteral("#alarmBanner { background: #C00000; border-radius: 3px; }"
                                 "#alarmBanner QLabel { color: white; font-weight: bold; }"));
    m_text->setObjectName(QStringLiteral("alarmText"));
    m_text->setWordWrap(true);
    m_close->setObjectName(QStringLiteral("alarmClose"));
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setAutoRaise(true);
    m_close->setToolTip(UiText("Close"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_close, 0, Qt::AlignTop);
    // A direct connection, so the close click runs Clear at once and the band is hidden before the
    // click handler returns.
    connect(m_close, &QToolButton::clicked, this, &CAlarmBanner::Clear, Qt::DirectConnection);
    hide();
}

void CAlarmBanner::Raise(const QString& text, bool stopped)
{
    // m_count includes the first alarm, so the count only appears from the second alarm on.
    ++m_count;
    QString shown = UiText("ALARM: ") + text;
    if (stopped)
        shown += UiText(kAlarmStoppedSuffix);
    // For example, a third alarm that stopped the run reads "ALARM: <text> - the run was stopped.
    // (3 alarms)".
    if (m_count > 1)
        shown += UiText(" (%1 alarms)").arg(m_count);
    m_text->setText(shown);
    show();
}

void CAlarmBanner::Clear()
{
    m_count = 0;
    m_text->clear();
    hide();
}

QString CAlarmBanner::Text() const
{
    return m_text->text();
}
