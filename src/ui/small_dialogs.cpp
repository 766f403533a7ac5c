// The message window, the version window, the model choice and the text window.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "settings/model_info.h"
#include "ui/small_dialogs.h"
#include "ui/ui_common.h"

namespace {

constexpr double kControlPoints = 8.0;
constexpr double kMessagePoints = 12.5;
constexpr double kProductPoints = 11.0;
constexpr int kExposeWaitMs = 500; // a window system that never shows it costs no more
constexpr int kExposeSliceMs = 20;

} // namespace

CMessDlg::CMessDlg(QWidget* parent, bool showStop)
    : QDialog(parent)
    , m_text(new QLabel(this))
    , m_stop(new QPushButton(UiText("Stop"), this))
{
    setWindowTitle(UiText("VX6207App message"));
    setModal(false);
    m_text->setObjectName(ControlName(1136));
    m_text->setFont(UiFont(kMessagePoints));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setMinimumWidth(320);
    m_stop->setObjectName(ControlName(kProgressStopControl));
    m_stop->setVisible(showStop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_stop, 0, Qt::AlignCenter);
    connect(m_stop, &QPushButton::clicked, this, &CMessDlg::StopRequested, Qt::DirectConnection);
    if (parent != nullptr)
        parent->window()->installEventFilter(this);
}

bool CMessDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && isVisible() && watched != this) {
        raise();
        activateWindow();
    }
    return QDialog::eventFilter(watched, event);
}

void CMessDlg::SetText(const QString& text)
{
    m_text->setText(text);
}

void CMessDlg::ShowProgress(const std::string& text)
{
    SetText(UiText(text));
    adjustSize();
    // Centred on the parent window, or on the screen without one.
    const QRect area = parentWidget() != nullptr      ? parentWidget()->geometry()
        : QGuiApplication::primaryScreen() != nullptr ? QGuiApplication::primaryScreen()->availableGeometry()
                                                      : QRect();
    if (area.isValid())
        move(area.center() - rect().center());
    show();
    raise();
    // Painted before the transfer holds the GUI thread: the window system maps a new window a
    // little later, and a window painted before that shows blank until the transfer ends.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() != nullptr && !windowHandle()->isExposed() && waited.elapsed() < kExposeWaitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(kExposeSliceMs);
    }
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(UiText("Version Information"));
    auto* product = new QLabel(UiText("VX6207 Sample Software"), this);
    product->setObjectName(ControlName(1172));
    auto* version = new QLabel(UiText("Version %1").arg(kVersionString), this);
    version->setObjectName(ControlName(1036));
    auto* licence = new QLabel(UiText(kLicenceLine), this);
    licence->setObjectName(QStringLiteral("licence"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(product);
    layout->addWidget(version);
    layout->addWidget(licence);
    layout->addWidget(AddOkCancel(this, false));
    SetChildFonts(this, UiFont(kControlPoints));
    product->setFont(UiFont(kProductPoints));
    // A title bar shows its caption beside the window's icon and buttons: the box is made wide
    // enough for the whole caption in the title bar's (often bold, larger) font.
    constexpr int kTitleBarChrome = 160;
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    titleFont.setPointSizeF(std::max(titleFont.pointSizeF(), 11.0));
    setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarChrome);
}

CTextDlg::CTextDlg(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto* view = new QPlainTextEdit(text, this);
    view->setObjectName(QStringLiteral("text"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setMinimumSize(560, 240);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject, Qt::DirectConnection);
    layout->addWidget(buttons);
}

CModelSetDlg::CModelSetDlg(int32_t modelCode, QWidget* parent)
    : QDialog(parent)
    , m_logic(modelCode)
    , m_list(new QComboBox(this))
{
    setWindowTitle(UiText("Model Setting"));
    m_list->setObjectName(ControlName(1168));
    for (const int32_t code : m_logic.Choices())
        m_list->addItem(QString::fromStdString(ModelNameOfCode(code)), code);
    m_list->setCurrentIndex(m_logic.SelectedIndex());
    // Connected after filling: only the operator's choice counts as a choice.
    connect(
        m_list, &QComboBox::activated, this, [this](int index) { m_logic.Select(index); }, Qt::DirectConnection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(AddOkCancel(this, true));
    SetChildFonts(this, UiFont(kControlPoints));
}
