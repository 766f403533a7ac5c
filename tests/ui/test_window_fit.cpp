// Every window on the screen the test runs with (the offscreen platform's configured screen:
// 1024 x 768, 1366 x 768 or 1600 x 1000): the frame lies inside the available area, every push button
// outside a scrolling area is inside the window, and no edit is narrower than its text, the
// widest its format can give included. A picture of every window is written, named after the
// window and the screen.
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QTableWidget>

#include "settings/model_info.h"
#include "stored_runs.h"
#include "ui/atc_set_dlg.h"
#include "ui/com_test_dlg.h"
#include "ui/history_dlg.h"
#include "ui/live_view.h"
#include "ui/lump_set_dlg.h"
#include "ui/main_status_bar.h"
#include "ui/meas_set_dlg.h"
#include "ui/small_dialogs.h"
#include "uilogic/edit_widths.h"
#include "window_rig.h"

namespace {

// Room for text inside an edit: its contents rectangle less the text margins and the edit's own
// gap on either side.
int TextRoom(const QLineEdit& edit)
{
    // Built as the style draws the edit, so the contents rectangle matches the painted one.
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    // A frameless edit has no frame width to take off.
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QRect contents
        = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit).marginsRemoved(edit.textMargins());
    // Two pixels taken off each side: contents 100 wide leave 96 for text.
    return contents.width() - 2 * 2;
}

// Walks parents up to, not including, the window; scroll areas and item views may legitimately
// place children outside what is shown.
bool InsideScrollArea(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* up = widget->parentWidget(); up != nullptr && up != window; up = up->parentWidget()) {
        if (qobject_cast<const QScrollArea*>(up) != nullptr || qobject_cast<const QAbstractItemView*>(up) != nullptr)
            return true;
    }
    return false;
}

// What does not fit, one line each; empty when everything does.
QStringList Misfits(QWidget& window)
{
    QStringList misfits;
    // The available area excludes what the platform reserves, so a window filling the whole screen
    // can still misfit.
    const QRect area = window.screen()->availableGeometry();
    // The frame geometry includes the title bar and borders, not just the client area.
    if (!area.contains(window.frameGeometry()))
        misfits << QStringLiteral("frame %1,%2 %3x%4 outside the screen")
                       .arg(window.frameGeometry().x())
                       .arg(window.frameGeometry().y())
                       .arg(window.frameGeometry().width())
                       .arg(window.frameGeometry().height());
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        // Hidden buttons and buttons that scroll are not held to the window's rectangle.
        if (!button->isVisibleTo(&window) || InsideScrollArea(button, &window))
            continue;
        // Mapped into window coordinates, since the button's own geometry is relative to its
        // parent.
        const QRect placed(button->mapTo(&window, QPoint(0, 0)), button->size());
        if (!window.rect().contains(placed))
            misfits << QStringLiteral("button %1 (%2) outside the window").arg(button->objectName(), button->text());
    }
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        // An in-place editor's parent is the view's viewport, so the view is two levels up.
        if (!edit->isVisibleTo(&window) || qobject_cast<QAbstractItemView*>(edit->parentWidget()->parentWidget()))
            continue; // a list's in-place editor sizes itself to its cell
        // The number after the name's first three characters selects the widest text its format
        // can give; a name with no number there gives 0.
        const QString widest = QString::fromStdString(WidestEditText(edit->objectName().mid(3).toInt()));
        // A path or a typed command has no longest text: its edit scrolls.
        const bool freeText = edit->text().contains(QLatin1Char('/'));
        // For a free edit an empty string is checked instead of its text, which always fits; the
        // widest text is still checked.
        for (const QString& text : { freeText ? QString() : edit->text(), widest }) {
            if (QFontMetrics(edit->font()).horizontalAdvance(text) > TextRoom(*edit))
                misfits << QStringLiteral("edit %1 cuts \"%2\"").arg(edit->objectName(), text);
        }
    }
    for (QHeaderView* header : window.findChildren<QHeaderView*>()) {
        // Only horizontal headings of table widgets are measured, since only they carry header
        // items.
        const auto* table = qobject_cast<QTableWidget*>(header->parentWidget());
        if (table == nullptr || header->orientation() != Qt::Horizontal || !header->isVisibleTo(&window))
            continue;
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* item = table->horizontalHeaderItem(column);
            if (item == nullptr || header->isSectionHidden(column))
                continue;
            // The style's own room for a heading: the text and its margins on both sides.
            QStyleOptionHeader option;
            option.initFrom(header);
            // Headings of the current row's cells are drawn bold: measure that look.
            QFont bold = header->font();
            bold.setBold(true);
            // Measured bold: a heading narrow enough in the normal font could still be cut when
            // bold.
            option.fontMetrics = QFontMetrics(bold);
            option.text = item->text();
            option.section = column;
            const int needed
                = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
            if (needed > header->sectionSize(column))
                misfits << QStringLiteral("heading \"%1\" of %2 cut").arg(item->text(), table->objectName());
        }
    }
    return misfits;
}

// The primary screen's size, for example "1366x768", with the device pixel ratio added on
// high-density screens, as in "1366x768@2x".
QString ScreenName()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen->size();
    const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    return screen->devicePixelRatio() > 1.0 ? name + QStringLiteral("@%1x").arg(screen->devicePixelRatio()) : name;
}

QString PictureName(QString name)
{
    // "main window" on a 1366 x 768 screen gives "main_window_1366x768.png".
    return name.replace(QLatin1Char(' '), QLatin1Char('_')) + QLatin1Char('_') + ScreenName() + QStringLiteral(".png");
}

// Returns false without a picture when the window is never exposed; otherwise the picture is
// written even when something misfits, and the misfits are logged first.
bool ShowAndCheck(QWidget& window, const QString& name)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    // Lets layouts triggered by showing settle before anything is measured.
    QCoreApplication::processEvents();
    const QStringList misfits = Misfits(window);
    if (!misfits.isEmpty())
        qWarning("%s on %s:\n  %s", qPrintable(name), qPrintable(ScreenName()), qPrintable(misfits.join("\n  ")));
    CWindowRig::Shoot(window, PictureName(name));
    return misfits.isEmpty();
}

} // namespace

// Each slot shows one family of windows on the configured screen and fails if anything misfits.
class TestWindowFit : public QObject {
    Q_OBJECT

private slots:
    void theMainWindowFitsWithAndWithoutTheLiveView();
    void theSettingsDialogFitsOnBothPagesForEveryFamily();
    void theSmallDialogsFit();
    void theFirstStartFitsWithItsHint();
    void theMainWindowFitsInKeyModeWithTheSerialField();
    void theHistoryFitsWithItsRuns();
};

void TestWindowFit::theMainWindowFitsWithAndWithoutTheLiveView()
{
    // The main window is checked with and without the live view, each with a new rig.
    for (const bool liveView : { true, false }) {
        RigOptions options;
        options.Sim.Model = "VX6207-02";
        options.Method = 2;
        // Eight channels fill the list and live view more than the six used elsewhere.
        ScriptMuxScan(options.Sim, 8, 4);
        options.Configure = [liveView](CSettingData& config) {
            config.LiveView = liveView ? 1 : 0;
            // A 1000-row limit with an interval keeps the scan running while the checks below are
            // made.
            config.LogInterval = 5;
            config.LogLimit = 1000;
        };
        CWindowRig rig(options);
        QVERIFY(rig.Started && rig.Saved);
        QVERIFY2(ShowAndCheck(*rig.Window, liveView ? "main window" : "main window without the live view"),
            qPrintable(ScreenName()));
        // The boxes keep room for their widest texts.
        for (const auto& [id, widest] : { std::pair { 1022, WidestValueText() }, { 1026, WidestJudgeText() },
                 { 1024, WidestJudgeText() }, { 1028, WidestChannelText() } }) {
            auto* box = rig.Control<QLabel>(id);
            QVERIFY2(
                box->fontMetrics().horizontalAdvance(QString::fromStdString(widest)) <= box->contentsRect().width(),
                qPrintable(box->objectName()));
        }
        // During a scan nothing moves out of the screen either.
        rig.Click(1006);
        QVERIFY(rig.Window->Controller().WorkerExists());
        // Three rows are waited for, so the list and views hold data when measured.
        QVERIFY(QTest::qWaitFor([&] { return rig.Window->RowsShown() >= 3; }, 30000));
        QVERIFY2(Misfits(*rig.Window).isEmpty(), qPrintable(Misfits(*rig.Window).join('\n')));
        CWindowRig::Shoot(
            *rig.Window, PictureName(liveView ? "main window mux scan" : "main window mux scan without live view"));
        // The channel's other views take the trend's place and fit as well.
        for (const auto& [view, name] :
            { std::pair { ChartView::Histogram, "histogram" }, { ChartView::Imr, "I-MR" } }) {
            // Without the live view there are no other views to show.
            if (!liveView)
                break;
            rig.Window->LiveView().ShowView(view);
            QVERIFY2(Misfits(*rig.Window).isEmpty(), qPrintable(Misfits(*rig.Window).join('\n')));
            CWindowRig::Shoot(*rig.Window, PictureName(QStringLiteral("main window mux scan %1").arg(name)));
        }
        // Trend is restored before stopping, leaving the view where the next pass starts.
        rig.Window->LiveView().ShowView(ChartView::Trend);
        rig.Click(1007);
        QVERIFY(rig.WaitIdle());
    }
}

void TestWindowFit::theSettingsDialogFitsOnBothPagesForEveryFamily()
{
    // Every model family, and the MUX page only where the model has one.
    for (const int32_t model : { kModelVx6207, kModelVx6207_02, kModelVx6207A_1, kModelVx6207A_2, kModelVx6208 }) {
        for (const bool mux : { false, true }) {
            if (mux && !IsMuxModel(model))
                continue;
            MeasSetData app;
            InitMeasSetData(app, model);
            // Set after InitMeasSetData, so the dialog sees the model under test.
            app.ModelCode = model;
            app.MuxOn = mux ? 1 : 0;
            CInstrumentLink link;
            CTestPrompt prompt;
            CScriptedRunner runner;
            CMeasSetDlg dialog(model, &app, link, prompt, runner);
            const QString name = QStringLiteral("settings %1 %2")
                                     .arg(QString::fromStdString(ModelNameOfCode(model)), mux ? "MUX" : "FRONT");
            QVERIFY2(ShowAndCheck(dialog, name), qPrintable(name));
            // The page shown must match the app data's MuxOn.
            QCOMPARE(dialog.MuxShown(), mux);
        }
    }
}

void TestWindowFit::theSmallDialogsFit()
{
    CInstrumentLink link;
    CTestPrompt prompt;
    // A long port name tests the port list's width.
    CFixedPortSource ports({ { "Simulated port with a long friendly name", "/dev/pts/99", "" } });
    CSettingData config(QDir::tempPath().toStdString());
    MeasCondition condition {};
    // Factories make each window only when its turn comes; order matters, since the LAN entry
    // leaves link.Interface as Lan for every later window.
    const std::vector<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> windows = {
        { "communication COM", [&] { return std::make_unique<CComTestDlg>(link, ports, prompt); } },
        { "communication LAN",
            [&] {
                link.Interface = InterfaceKind::Lan;
                return std::make_unique<CComTestDlg>(link, ports, prompt);
            } },
        { "capture settings", [&] { return std::make_unique<CSetDialog>(config, link, prompt); } },
        { "model setting", [&] { return std::make_unique<CModelSetDlg>(kModelVx6207_02); } },
        { "version", [&] { return std::make_unique<CAboutDlg>(); } },
        { "A-TC", [&] { return std::make_unique<CAtcSetDlg>(kModelVx6207A_2, condition, prompt); } },
        { "batch items", [&] { return std::make_unique<CLumpSetDlg>(kModelVx6207A_2); } },
        { "message",
            [&] {
                auto message = std::make_unique<CMessDlg>(nullptr, true);
                message->SetText(UiText("Transferring settings to VX6207A...."));
                return message;
            } },
    };
    for (const auto& [name, make] : windows) {
        // Each window is destroyed at the end of its pass, before the next is made.
        const std::unique_ptr<QWidget> window = make();
        QVERIFY2(ShowAndCheck(*window, name), qPrintable(name));
    }
}

void TestWindowFit::theFirstStartFitsWithItsHint()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    // A model code of 0 gives the first-start state, where the status bar shows the hint to choose
    // a model.
    options.Configure = [](CSettingData& config) { config.ModelCode = 0; };
    CWindowRig rig(options);
    QVERIFY2(ShowAndCheck(*rig.Window, "main window first start"), qPrintable(ScreenName()));
    // The hint in the status bar is read whole.
    auto* state = rig.Window->StatusBar().findChild<QLabel*>(QStringLiteral("statusState"));
    QVERIFY(state != nullptr);
    QCOMPARE(state->text(), QString::fromLatin1(kChooseModelHint));
    // The hint's full width fits the label, so it is not cut.
    QVERIFY2(state->fontMetrics().horizontalAdvance(state->text()) <= state->contentsRect().width(),
        qPrintable(QString::number(state->contentsRect().width())));
}

void TestWindowFit::theMainWindowFitsInKeyModeWithTheSerialField()
{
    RigOptions options;
    options.Sim.Model = "VX6207-02";
    // Method 0 shows the serial field, which is checked below.
    options.Method = 0;
    options.Configure = [](CSettingData& config) {
        config.Operator = "Operator with a long name";
        config.Lot = "LOT-2026-12-14-A";
        config.PartNo = "P-100-200-300";
    };
    CWindowRig rig(options);
    QVERIFY(rig.Started && rig.Saved);
    QVERIFY(rig.Control(kSerialEdit)->isVisibleTo(rig.Window.get()));
    // Twenty digits test the serial field's width with a long entry.
    rig.SetEdit(kSerialEdit, QString(20, QLatin1Char('8')));
    QVERIFY2(ShowAndCheck(*rig.Window, "main window key mode"), qPrintable(ScreenName()));
}

void TestWindowFit::theHistoryFitsWithItsRuns()
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("station.sqlite").toStdString();
    // A store with written runs, so the history shows rows while it is measured.
    QVERIFY(WriteStoredRuns(path));
    CResultStore store;
    QVERIFY(store.Open(path));
    CTestPrompt prompt;
    CHistoryQueries station(store);
    CHistoryDlg history(HistorySources { station, {} }, prompt);
    // The written runs appear as two rows before the window is shown.
    QCOMPARE(history.Model().rowCount(), 2);
    QVERIFY2(ShowAndCheck(history, "history"), qPrintable(ScreenName()));
    QVERIFY(prompt.Texts.empty());
}

QTEST_MAIN(TestWindowFit)
#include "test_window_fit.moc"
