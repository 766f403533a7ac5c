#include "ui/main_status_bar.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>
#include <algorithm>

#include "ui/ui_common.h"

// A field that gives way to the others: as much of its text as its width allows, "…" in place of
// the rest, the whole text in the tool tip. Its width is the layout's to choose (its text's width
// only as far as there is room), so a long address or file name never pushes a field over another.
class CElidedLabel final : public QLabel {
public:
    CElidedLabel(QWidget* parent, Qt::TextElideMode mode)
        : QLabel(parent)
        , m_mode(mode)
    {
    }

    // The text, shown as a link (whose target is the owner's to handle) when `link`.
    void SetWhole(const QString& text, bool link = false)
    {
        m_whole = text;
        m_link = link;
        setToolTip(text);
        Elide();
        updateGeometry();
    }
    [[nodiscard]] const QString& Whole() const { return m_whole; }

    QSize sizeHint() const override
    {
        // Room for the whole text within reason: past that the text is elided whatever the room.
        constexpr int kWidest = 420;
        const QSize base = QLabel::sizeHint();
        const int margins = width() - contentsRect().width();
        return { std::max(minimumWidth(), std::min(fontMetrics().horizontalAdvance(m_whole) + margins, kWidest)),
            base.height() };
    }
    QSize minimumSizeHint() const override { return { minimumWidth(), QLabel::minimumSizeHint().height() }; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        Elide();
    }

private:
    void Elide()
    {
        const QString shown = fontMetrics().elidedText(m_whole, m_mode, contentsRect().width());
        setText(m_link && !shown.isEmpty() ? QStringLiteral("<a href=\"folder\">%1</a>").arg(shown.toHtmlEscaped())
                                           : shown);
    }

    Qt::TextElideMode m_mode;
    QString m_whole;
    bool m_link = false;
};

CMainStatusBar::CMainStatusBar(QWidget* parent)
    : QStatusBar(parent)
    , m_connection(AddElidedField("statusConnection", 2, 120, Qt::ElideRight))
    , m_state(AddField("statusState", "Measuring"))
    , m_rows(AddField("statusRows", "Rows: 9999999 / 9999999"))
    , m_elapsed(AddField("statusElapsed", "000:00:00"))
    , m_rate(AddField("statusRate", "99999.9 readings/s"))
    , m_file(AddElidedField("statusFile", 3, 40, Qt::ElideMiddle))
    , m_server(AddElidedField("statusServer", 0, 0, Qt::ElideRight))
    , m_alarm(AddElidedField("statusAlarm", 0, 0, Qt::ElideRight))
{
    m_server->hide();
    m_alarm->hide();
    setSizeGripEnabled(true);
    m_file->setTextFormat(Qt::RichText);
    // The link opens the folder, where the operator finds the file beside the earlier ones.
    connect(
        m_file, &QLabel::linkActivated, this,
        [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_path).absolutePath())); },
        Qt::DirectConnection);
    SetFigures(UiText("Idle"), UiText("Rows: 0"), QStringLiteral("00:00:00"), UiText("- readings/s"));
    m_file->setToolTip(UiText("Open the folder of the result file"));
}

QLabel* CMainStatusBar::AddField(const char* name, const char* widest)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(UiFont(8.0));
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(UiText(widest)));
    addWidget(label, 0);
    return label;
}

CElidedLabel* CMainStatusBar::AddElidedField(const char* name, int stretch, int minimum, Qt::TextElideMode mode)
{
    auto* label = new CElidedLabel(this, mode);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(UiFont(8.0));
    label->setMinimumWidth(minimum);
    addWidget(label, stretch);
    return label;
}

void CMainStatusBar::SetConnection(const QString& text)
{
    m_connection->SetWhole(text);
}

void CMainStatusBar::SetFigures(const QString& state, const QString& rows, const QString& elapsed, const QString& rate)
{
    // The state is read whole (the hint of a first start, a reconnection's attempt): its field
    // grows for a longer text, and the connection and the file give way.
    m_state->setMinimumWidth(std::max(m_state->fontMetrics().horizontalAdvance(UiText("Measuring")),
        m_state->fontMetrics().horizontalAdvance(state)));
    m_state->setText(state);
    m_rows->setText(rows);
    m_elapsed->setText(elapsed);
    m_rate->setText(rate);
}

void CMainStatusBar::SetResultFile(const QString& path)
{
    m_path = path;
    // The name only, so the connection keeps its room; the whole path is in the tool tip.
    m_file->SetWhole(path.isEmpty() ? QString() : QFileInfo(path).fileName(), true);
    m_file->setToolTip(path);
}

void CMainStatusBar::ShowNote(CElidedLabel& field, const QString& text, bool red)
{
    // The reason of an outage may be long: the field keeps the start, the tool tip has it all.
    constexpr int kWidestNote = 360;
    field.setMinimumWidth(std::min(field.fontMetrics().horizontalAdvance(text), kWidestNote));
    field.SetWhole(text);
    field.setStyleSheet(red ? QStringLiteral("color: red;") : QString());
    field.setVisible(!text.isEmpty());
}

void CMainStatusBar::SetServer(const QString& text, bool alarm)
{
    ShowNote(*m_server, text, alarm);
}

void CMainStatusBar::SetAlarm(const QString& text)
{
    ShowNote(*m_alarm, text, true);
}

QString CMainStatusBar::AlarmText() const
{
    return m_alarm->Whole();
}

bool CMainStatusBar::AlarmShown() const
{
    return !m_alarm->isHidden();
}

QString CMainStatusBar::ServerText() const
{
    return m_server->Whole();
}

bool CMainStatusBar::ServerShown() const
{
    return !m_server->isHidden();
}

QStringList CMainStatusBar::Texts() const
{
    return { m_connection->Whole(), m_state->text(), m_rows->text(), m_elapsed->text(), m_rate->text(), m_path };
}
