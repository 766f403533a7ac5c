#include "ui/ui_common.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>

QString UiText(const char* text)
{
    return QCoreApplication::translate(kTranslationContext, text);
}

QString UiText(const std::string& text)
{
    return QCoreApplication::translate(kTranslationContext, text.c_str());
}

QString ControlName(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

QFont UiFont(double points, bool bold)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void SetChildFonts(QWidget* window, const QFont& font)
{
    for (QWidget* child : window->findChildren<QWidget*>())
        child->setFont(font);
}

bool CQtDialogRunner::ChooseResultFile(QWidget* parent, const QString& start, QString& chosen)
{
    // Results are appended to the file chosen, never overwritten, so choosing an existing file
    // asks nothing.
    QFileDialog dialog(parent, QString(), start, QStringLiteral("text(*.csv *.txt *.dat)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = dialog.selectedFiles().first();
    return true;
}

bool CQtDialogRunner::ChooseFile(
    QWidget* parent, bool save, const QString& filter, const QString& suffix, const QString& start, QString& chosen)
{
    QFileDialog dialog(parent, QString(), start, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = dialog.selectedFiles().first();
    return true;
}

QDialogButtonBox* AddOkCancel(QDialog* dialog, bool withCancel)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(UiText("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(ControlName(1));
    ok->setDefault(true);
    if (withCancel)
        buttons->addButton(UiText("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(ControlName(2));
    // accept() and reject() are virtual: a dialog's own checks run. Both on the GUI thread.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept, Qt::DirectConnection);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject, Qt::DirectConnection);
    return buttons;
}

int EditWidthFor(const QLineEdit& edit, const QString& longest)
{
    constexpr int kInnerMargin = 2; // the line edit's own gap on either side of its text
    const QFontMetrics metrics(edit.font());
    const QMargins margins = edit.textMargins() + edit.contentsMargins();
    const int text = metrics.horizontalAdvance(longest) + 2 * kInnerMargin + margins.left() + margins.right() + 1;
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, metrics.height()), &edit).width();
}

void FitEditTo(QLineEdit& edit, const std::string& longest)
{
    if (!longest.empty())
        edit.setMinimumWidth(EditWidthFor(edit, QString::fromStdString(longest)));
}

void FixBoxSize(QLabel& box, const std::string& widest)
{
    const QFontMetrics metrics(box.font());
    const int frame = 2 * box.frameWidth() + 2 * box.margin();
    constexpr int kGap = 8; // keeps the text off the border
    box.setFixedSize(
        metrics.horizontalAdvance(QString::fromStdString(widest)) + frame + 2 * kGap, metrics.height() + frame + kGap);
}

namespace {

// The room the frame (title bar and borders) takes around the client area; nothing until the
// window manager has framed the window.
QSize Decoration(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    return { frame.width() - window.width(), frame.height() - window.height() };
}

void PlaceNow(QWidget& window)
{
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr || (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return; // the window manager fits a maximised window itself
    const QRect area = screen->availableGeometry();
    const QSize decoration = Decoration(window);
    const QSize room = area.size() - decoration;
    // A window whose minimum is larger than the room keeps its minimum: such windows scroll
    // their contents, so that minimum stays small.
    const QSize size = window.size().boundedTo(room).expandedTo(window.minimumSize());
    if (size != window.size())
        window.resize(size);
    QRect placed(window.frameGeometry().topLeft(), size + decoration);
    if (placed.right() > area.right())
        placed.moveRight(area.right());
    if (placed.bottom() > area.bottom())
        placed.moveBottom(area.bottom());
    if (placed.left() < area.left())
        placed.moveLeft(area.left());
    if (placed.top() < area.top())
        placed.moveTop(area.top());
    if (placed.topLeft() != window.frameGeometry().topLeft())
        window.move(placed.topLeft());
}

// A window manager frames a window after it is shown, often well after showEvent: the title bar
// then pushes the bottom of a window that was fitted without it below the screen. The keeper
// places the window again each time its frame changes size (framed, another screen, a theme);
// moves of the operator's own keep their place.
class CScreenKeeper final : public QObject {
public:
    explicit CScreenKeeper(QWidget& window)
        : QObject(&window)
        , m_window(window)
    {
        setObjectName(QStringLiteral("screenKeeper"));
        window.installEventFilter(this);
    }

    void PlaceAgain()
    {
        m_decoration = Decoration(m_window);
        PlaceNow(m_window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == &m_window && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)
            && m_window.isVisible() && Decoration(m_window) != m_decoration) {
            m_decoration = Decoration(m_window);
            // Placed once the window system has finished this change, not from inside Qt's handling
            // of the manager's configure.
            QMetaObject::invokeMethod(
                this, [this] { PlaceNow(m_window); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget& m_window;
    QSize m_decoration { -1, -1 };
};

} // namespace

void PlaceInsideScreen(QWidget& window)
{
    // The keeper has no meta-object of its own: it is found by its name.
    QObject* found = window.findChild<QObject*>(QStringLiteral("screenKeeper"), Qt::FindDirectChildrenOnly);
    auto* keeper = found != nullptr ? static_cast<CScreenKeeper*>(found) : new CScreenKeeper(window);
    keeper->PlaceAgain();
}

void BringToFront(QWidget& window)
{
    if (window.isMinimized())
        window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
}
