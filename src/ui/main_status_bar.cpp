#include "ui/main_status_bar.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>
#include <algorithm>

#include "ui/ui_common.h"

CMainStatusBar::CMainStatusBar(QWidget* parent)
    : QStatusBar(parent)
    , m_connection(AddField("statusConnection", 2))
    , m_state(AddField("statusState", 0, "Measuring"))
    , m_rows(AddField("statusRows", 0, "Rows: 9999999 / 9999999"))
    , m_elapsed(AddField("statusElapsed", 0, "000:00:00"))
    , m_rate(AddField("statusRate", 0, "99999.9 readings/s"))
    , m_file(AddField("statusFile", 3))
    , m_server(AddField("statusServer", 0))
{
    m_server->hide();
    setSizeGripEnabled(true);
    m_file->setTextFormat(Qt::RichText);
    m_file->setToolTip(UiText("Open the folder of the result file"));
    // The link opens the folder, where the operator finds the file beside the earlier ones.
    connect(
        m_file, &QLabel::linkActivated, this,
        [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_path).absolutePath())); },
        Qt::DirectConnection);
    SetFigures(UiText("Idle"), UiText("Rows: 0"), QStringLiteral("00:00:00"), UiText("- readings/s"));
}

QLabel* CMainStatusBar::AddField(const char* name, int stretch, const char* widest)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(UiFont(8.0));
    // A long path or address gives way to the other fields; the whole text is in the tool tip.
    constexpr int kStretchingMinimum = 40;
    label->setMinimumWidth(stretch > 0 ? kStretchingMinimum : label->fontMetrics().horizontalAdvance(UiText(widest)));
    addWidget(label, stretch);
    return label;
}

void CMainStatusBar::SetConnection(const QString& text)
{
    m_connection->setText(text);
    // The connection keeps room for its whole text (within reason); the file name gives way first.
    constexpr int kWidestConnection = 420;
    m_connection->setMinimumWidth(std::min(m_connection->fontMetrics().horizontalAdvance(text), kWidestConnection));
    m_connection->setToolTip(text);
}

void CMainStatusBar::SetFigures(const QString& state, const QString& rows, const QString& elapsed, const QString& rate)
{
    m_state->setText(state);
    m_rows->setText(rows);
    m_elapsed->setText(elapsed);
    m_rate->setText(rate);
}

void CMainStatusBar::SetResultFile(const QString& path)
{
    m_path = path;
    // The name only, so the connection keeps its room; the whole path is in the tool tip.
    m_file->setText(path.isEmpty()
            ? QString()
            : QStringLiteral("<a href=\"folder\">%1</a>").arg(QFileInfo(path).fileName().toHtmlEscaped()));
    m_file->setToolTip(path);
}

void CMainStatusBar::SetServer(const QString& text, bool alarm)
{
    m_server->setText(text);
    // The reason of an outage may be long: the field keeps the start, the tool tip has it all.
    constexpr int kWidestServer = 360;
    m_server->setMinimumWidth(std::min(m_server->fontMetrics().horizontalAdvance(text), kWidestServer));
    m_server->setToolTip(text);
    m_server->setStyleSheet(alarm ? QStringLiteral("color: red;") : QString());
    m_server->setVisible(!text.isEmpty());
}

QString CMainStatusBar::ServerText() const
{
    return m_server->text();
}

bool CMainStatusBar::ServerShown() const
{
    return !m_server->isHidden();
}

QStringList CMainStatusBar::Texts() const
{
    return { m_connection->text(), m_state->text(), m_rows->text(), m_elapsed->text(), m_rate->text(), m_path };
}
