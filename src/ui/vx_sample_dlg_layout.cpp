// The main window's controls, captions, fonts and menu bar.
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <tuple>

#include "ui/alarm_banner.h"
#include "ui/list_ctrl_ex.h"
#include "ui/live_view.h"
#include "ui/main_status_bar.h"
#include "ui/menu_bar_keys.h"
#include "ui/statistics_table.h"
#include "ui/vx_sample_dlg.h"
#include "uilogic/edit_widths.h"
#include "uilogic/mnemonics.h"

namespace {

// Point sizes by role: the base font for every control, then the value and comp boxes (bold), the
// model, serial-number, current-channel and serial-entry texts, and the total judgement box
// (bold); BuildControls applies them by control id.
constexpr double kControlPoints = 8.0;
constexpr double kValuePoints = 20.0;
constexpr double kInfoPoints = 10.0;
constexpr double kTotalPoints = 30.0;
// The opening size on a large screen; a smaller one gets the window shrunk to it.
constexpr int kListMinimumHeight = 120;
// The root layout's margin on all four sides, between the window frame and the menu bar, the
// scroll area and the status bar.
constexpr int kWindowMargin = 6;
// Asked for once, at the end of BuildControls and before PlaceInsideScreen; ShowLiveView later
// changes the width from whatever it is by then.
constexpr int kOpeningWidth = 1400;
constexpr int kOpeningHeight = 900;

// The menu-bar command numbers, in menu order.
constexpr std::array<int, kMenuCommandCount> kMenuNumbers = { 32771, 32773, 32777, 32779, 32781, 32775 };

} // namespace

// Each Add helper follows the same steps: it makes the widget with its caption passed through
// UiText, gives it the object name ControlName(id), and records it in m_controls under id, which
// is how Control(id) finds it later. The Qt parent owns the widget; the map only holds the
// pointer. A second call with the same id would replace the map entry.
QLabel* CVxSampleDlg::AddLabel(int id, const char* caption, QWidget* parent)
{
    auto* label = new QLabel(UiText(caption), parent);
    label->setObjectName(ControlName(id));
    m_controls[id] = label;
    return label;
}

// AddButton also switches off auto-default on each button it makes; only Capture is later made the
// default button, in BuildControlColumn.
QPushButton* CVxSampleDlg::AddButton(int id, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(UiText(caption), parent);
    button->setObjectName(ControlName(id));
    button->setAutoDefault(false); // Enter presses Capture alone (the window handles the key)
    m_controls[id] = button;
    return button;
}

QRadioButton* CVxSampleDlg::AddRadio(int id, const char* caption, QWidget* parent)
{
    auto* radio = new QRadioButton(UiText(caption), parent);
    radio->setObjectName(ControlName(id));
    m_controls[id] = radio;
    return radio;
}

// An edit has no caption of its own; where it needs a label, the caller adds one with a separate
// id.
QLineEdit* CVxSampleDlg::AddEdit(int id, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(ControlName(id));
    m_controls[id] = edit;
    return edit;
}

// Column 0 holds four caption and box pairs, each box on the row below its caption (rows 0 to 7).
// The display code finds the boxes again by id: ShowTotal uses 1024, ShowCurrentChannel 1028,
// ShowValueInUnit 1022 and ShowComp 1026. Their placeholder dashes stay until the first result
// arrives.
QWidget* CVxSampleDlg::BuildResultsGroup()
{
    auto* group = new QGroupBox(UiText("Mesurement Results"), this);
    group->setObjectName(ControlName(1045));
    m_controls[1045] = group;
    auto* grid = new QGridLayout(group);
    AddLabel(1049, "Total Judgement", group);
    QLabel* total = AddLabel(1024, "----", group);
    AddLabel(1051, "Current Channel", group);
    QLabel* channel = AddLabel(1028, "------", group);
    AddLabel(1046, "Measurement Value", group);
    QLabel* value = AddLabel(1022, "-----------", group);
    AddLabel(1047, "Comp Judgment", group);
    QLabel* comp = AddLabel(1026, "---", group);
    for (QLabel* box : { total, channel, value, comp }) {
        box->setFrameShape(QFrame::Box);
        box->setAlignment(Qt::AlignCenter);
    }
    AddLabel(1053, "Channel Results", group);
    m_stepList = new CListCtrlEx(group);
    m_stepList->setObjectName(ControlName(1048));
    m_stepList->Init(1048);
    m_stepList->SetReadOnly(true);
    // The row header is hidden because FillStepList writes each row's number into the CH column
    // itself (row 0 shows 1).
    m_stepList->verticalHeader()->setVisible(false);
    m_stepList->setMinimumHeight(kListMinimumHeight); // the list scrolls; the window may be short
    m_controls[1048] = m_stepList;
    grid->addWidget(m_controls[1049], 0, 0);
    grid->addWidget(total, 1, 0);
    grid->addWidget(m_controls[1051], 2, 0);
    grid->addWidget(channel, 3, 0);
    grid->addWidget(m_controls[1046], 4, 0);
    grid->addWidget(value, 5, 0);
    grid->addWidget(m_controls[1047], 6, 0);
    grid->addWidget(comp, 7, 0);
    // Row 8 takes the spare height, so the boxes stay packed at the top while the list spans rows
    // 1 to 8 of column 1.
    grid->setRowStretch(8, 1);
    grid->addWidget(m_controls[1053], 0, 1);
    grid->addWidget(m_stepList, 1, 1, 8, 1);
    return group;
}

// Radio i gets control id 1014+i and button-group id i, so the group's checked id is the method's
// index in caption order: 0 for the button or Enter, 1 for the external trigger, 2 for intervals.
QWidget* CVxSampleDlg::BuildMethodGroup()
{
    auto* group = new QGroupBox(UiText("Capture Method"), this);
    group->setObjectName(ControlName(1033));
    m_controls[1033] = group;
    auto* grid = new QGridLayout(group);
    m_methods = new QButtonGroup(this);
    const std::array<const char*, 3> captions
        = { "With Capture button or ENTER key", "With EXT Trigger", "At Intervals" };
    for (int i = 0; i < 3; ++i) {
        QRadioButton* radio = AddRadio(1014 + i, captions[static_cast<size_t>(i)], group);
        m_methods->addButton(radio, i);
        grid->addWidget(radio, i, 0, 1, 4);
    }
    m_interval = AddEdit(1018, group);
    m_count = AddEdit(1019, group);
    grid->addWidget(m_interval, 3, 0);
    grid->addWidget(AddLabel(1034, "sec", group), 3, 1);
    // The range hints get no id, so they are not in m_controls and ApplyEnables never greys them.
    grid->addWidget(new QLabel(UiText("(0.0-3600.0)"), group), 3, 2);
    grid->addWidget(m_count, 4, 0);
    grid->addWidget(AddLabel(1035, "Times", group), 4, 1);
    grid->addWidget(new QLabel(UiText("(1-)"), group), 4, 2);

    auto* manual = new QGroupBox(UiText("MUX Manual Channel"), group);
    manual->setObjectName(ControlName(1023));
    m_controls[1023] = manual;
    auto* manualLayout = new QHBoxLayout(manual);
    manualLayout->addWidget(AddLabel(1044, "Channel No.", manual));
    m_channel = AddEdit(1020, manual);
    manualLayout->addWidget(m_channel);
    grid->addWidget(manual, 5, 0, 1, 4);
    // With the input method off, keys typed into the numeric fields reach them directly instead of
    // passing through a composition step.
    for (QLineEdit* edit : { m_interval, m_count, m_channel })
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);

    return group;
}

QWidget* CVxSampleDlg::BuildSaveGroup()
{
    auto* group = new QGroupBox(UiText("Save File"), this);
    group->setObjectName(ControlName(1030));
    m_controls[1030] = group;
    auto* grid = new QGridLayout(group);
    m_targets = new QButtonGroup(this);
    // Button-group id 0 is the text file and 1 is Excel; both radios also carry control ids (1011,
    // 1012), which ApplyEnables uses to enable them as options.
    m_targets->addButton(AddRadio(1011, "Save to File", group), 0);
    m_targets->addButton(AddRadio(1012, "Save to Excel", group), 1);
    // The choices one above the other: the group stays narrow enough for a 1024-pixel screen.
    grid->addWidget(m_controls[1011], 0, 0, 1, 2);
    grid->addWidget(m_controls[1012], 1, 0, 1, 2);
    m_filePath = AddEdit(1005, group);
    grid->addWidget(m_filePath, 2, 0);
    grid->addWidget(AddButton(1013, "Browse", group), 2, 1);
    // The path edit takes any extra width, while Browse keeps its natural size.
    grid->setColumnStretch(0, 1);
    return group;
}

QWidget* CVxSampleDlg::BuildTraceFields()
{
    // Who measures what: kept in [TRACE] and written into each run of the store.
    auto* fields = new QWidget(this);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    // Each row holds a label id, an edit id, a caption and the address of the member pointer the
    // new edit is stored in.
    const std::array<std::tuple<int, int, const char*, QLineEdit**>, 3> rows
        = { { { kOperatorLabel, kOperatorEdit, "Operator", &m_operator }, { kLotLabel, kLotEdit, "Lot", &m_lot },
            { kPartNoLabel, kPartNoEdit, "Part No.", &m_partNo } } };
    int row = 0;
    for (const auto& [labelId, editId, caption, edit] : rows) {
        grid->addWidget(AddLabel(labelId, caption, fields), row, 0);
        *edit = AddEdit(editId, fields);
        grid->addWidget(*edit, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    return fields;
}

QWidget* CVxSampleDlg::BuildSerialField()
{
    // A scanner types the serial and Enter: the field holds the focus while a key-mode run waits.
    m_serialRow = new QWidget(this);
    auto* layout = new QVBoxLayout(m_serialRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(AddLabel(kSerialLabel, kSerialFieldCaption, m_serialRow));
    m_serial = AddEdit(kSerialEdit, m_serialRow);
    m_serial->setAttribute(Qt::WA_InputMethodEnabled, false);
    layout->addWidget(m_serial);
    return m_serialRow;
}

void CVxSampleDlg::BuildMenu()
{
    m_menuBar = new QMenuBar(this);
    // Every entry of the bar gets a letter of its own (Alt and the letter), the captions' texts
    // unchanged otherwise.
    std::vector<std::string> captions;
    // The command captions come first and File, View and Exit after them, all in one list.
    // MnemonicPositions therefore chooses letters across the whole bar, so no two entries share
    // one. Index kMenuCommandCount is File, +1 is View and +2 is Exit.
    for (const char* caption : kMenuCaptions)
        captions.push_back(UiText(caption).toStdString());
    captions.push_back(UiText("File").toStdString());
    captions.push_back(UiText("View").toStdString());
    captions.push_back(UiText("Exit").toStdString());
    const std::vector<int> letters = MnemonicPositions(captions);
    const auto marked = [&](size_t i) { return QString::fromStdString(WithMnemonic(captions[i], letters[i])); };
    for (int i = 0; i < kMenuCommandCount; ++i) {
        QAction* action = m_menuBar->addAction(marked(static_cast<size_t>(i)));
        // The object name is "menu" followed by the command number at the same index, so the first
        // action is named "menu32771".
        action->setObjectName(QStringLiteral("menu%1").arg(kMenuNumbers[static_cast<size_t>(i)]));
        m_menu[static_cast<size_t>(i)] = action;
    }
    // Menu actions run on the GUI thread, like every other control of the window.
    connect(m_menu[kMenuModelSet], &QAction::triggered, this, &CVxSampleDlg::OnModelSet, Qt::DirectConnection);
    connect(m_menu[kMenuCaptureSet], &QAction::triggered, this, &CVxSampleDlg::OnCaptureSet, Qt::DirectConnection);
    connect(m_menu[kMenuHelp], &QAction::triggered, this, &CVxSampleDlg::OnAbout, Qt::DirectConnection);
    connect(m_menu[kMenuCommunicationSet], &QAction::triggered, this, &CVxSampleDlg::OnCommunicationSet,
        Qt::DirectConnection);
    connect(
        m_menu[kMenuMeasurementSet], &QAction::triggered, this, &CVxSampleDlg::OnMeasurementSet, Qt::DirectConnection);
    connect(m_menu[kMenuSelfCheck], &QAction::triggered, this, &CVxSampleDlg::OnSelfCheck, Qt::DirectConnection);
    QMenu* file = m_menuBar->addMenu(marked(kMenuCommandCount));
    file->setObjectName(QStringLiteral("menuFile"));
    const std::vector<std::string> fileItems = { UiText("Save Report...").toStdString() };
    // Even a single item goes through MnemonicPositions, so it gets an Alt letter like the bar's
    // entries.
    m_saveReportAction
        = file->addAction(QString::fromStdString(WithMnemonic(fileItems[0], MnemonicPositions(fileItems)[0])));
    m_saveReportAction->setObjectName(QStringLiteral("menuSaveReport"));
    connect(m_saveReportAction, &QAction::triggered, this, &CVxSampleDlg::OnSaveReport, Qt::DirectConnection);
    QMenu* view = m_menuBar->addMenu(marked(kMenuCommandCount + 1));
    view->setObjectName(QStringLiteral("menuView"));
    // The menu's items have letters of their own, as the menu bar's have.
    const std::vector<std::string> items = { UiText("Live View").toStdString(), UiText("Open Results...").toStdString(),
        UiText("History...").toStdString() };
    const std::vector<int> itemLetters = MnemonicPositions(items);
    const auto item = [&](size_t i) { return QString::fromStdString(WithMnemonic(items[i], itemLetters[i])); };
    m_liveViewAction = view->addAction(item(0));
    m_liveViewAction->setObjectName(QStringLiteral("menuLiveView"));
    m_liveViewAction->setCheckable(true);
    // The action is checked before the toggled connection exists, so ShowLiveView is not called
    // here. It could not be: m_viewSide does not exist yet, and ShowLiveView dereferences it.
    m_liveViewAction->setChecked(true);
    connect(m_liveViewAction, &QAction::toggled, this, &CVxSampleDlg::ShowLiveView, Qt::DirectConnection);
    m_openResultsAction = view->addAction(item(1));
    m_openResultsAction->setObjectName(QStringLiteral("menuOpenResults"));
    connect(m_openResultsAction, &QAction::triggered, this, &CVxSampleDlg::OnOpenResults, Qt::DirectConnection);
    m_historyAction = view->addAction(item(2));
    m_historyAction->setObjectName(QStringLiteral("menuHistory"));
    connect(m_historyAction, &QAction::triggered, this, &CVxSampleDlg::OnHistory, Qt::DirectConnection);
    QAction* exitAction = m_menuBar->addAction(marked(kMenuCommandCount + 2));
    exitAction->setObjectName(QStringLiteral("menuExit"));
    // Exit calls QWidget::close, so it goes through closeEvent just as the title bar's close
    // button does.
    connect(exitAction, &QAction::triggered, this, &QWidget::close, Qt::DirectConnection);
    m_menuKeys = new CMenuBarKeys(*m_menuBar, this);
}

void CVxSampleDlg::BuildLiveView()
{
    // This needs m_stepList, which BuildResultsGroup creates; BuildControls builds the control
    // column first.
    m_liveView = new CLiveView(m_dialogs, static_cast<size_t>(kDefaultTrendPoints), this);
    // Clicking a channel in the list or on the map plots it; each follows the other.
    connect(m_liveView, &CLiveView::ChannelClicked, this, [this](int channel) {
        // Channels count from 1 and rows from 0, so channel 3 selects row 2. A click outside 1 to
        // rowCount is ignored, which covers every click when the list has no rows (multiplexer
        // off).
        if (channel >= 1 && channel <= m_stepList->rowCount())
            m_stepList->setCurrentCell(channel - 1, 0);
    });
    connect(m_stepList, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Qt reports row -1 when the current cell is cleared, and then nothing is selected in the
        // view.
        if (row >= 0)
            m_liveView->SelectChannel(row + 1);
    });
}

void CVxSampleDlg::ShowLiveView(bool shown)
{
    // The setting is stored even when the view is already in the requested state.
    m_config.LiveView = shown ? 1 : 0;
    // This returns when nothing would change: asking to show a view that is not hidden, or to hide
    // one that is hidden.
    if (m_viewSide->isHidden() != shown)
        return;
    // The window grows by the view's width and gives it back, so the controls keep their size;
    // it never grows past the screen.
    const int width = std::max(m_viewSide->width(), m_viewSide->sizeHint().width()) + m_splitter->handleWidth();
    m_viewSide->setVisible(shown);
    // When shrinking, the width never goes below the dialog's minimum size-hint width, even if the
    // view was wider than the space it frees.
    resize(shown ? this->width() + width : std::max(this->width() - width, minimumSizeHint().width()), height());
    if (isVisible())
        PlaceInsideScreen(*this);
}

QWidget* CVxSampleDlg::BuildControlColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* info = new QHBoxLayout;
    info->addWidget(AddLabel(1169, "Model:", column));
    info->addWidget(AddLabel(1036, "Serial No.:", column));
    layout->addLayout(info);
    layout->addWidget(BuildResultsGroup(), 1);
    auto* lower = new QHBoxLayout;
    lower->addWidget(BuildMethodGroup());
    auto* right = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddButton(1006, "Start", column));
    QPushButton* capture = AddButton(1009, "Capture", column);
    capture->setDefault(true);
    buttons->addWidget(capture);
    buttons->addWidget(AddButton(1007, "Stop", column));
    right->addLayout(buttons);
    // The serial-entry row sits just below Start, Capture and Stop, near the Capture button whose
    // focus it takes in key mode.
    right->addWidget(BuildSerialField());
    right->addWidget(BuildSaveGroup());
    right->addWidget(BuildTraceFields());
    right->addStretch(1);
    lower->addLayout(right);
    layout->addLayout(lower);
    return column;
}

// The order matters. The menu is built before setMenuBar takes it. The control column, which
// creates the step list, is built before BuildLiveView connects to that list. The fixed box sizes
// are set after the fonts, since a text's width depends on its font.
void CVxSampleDlg::BuildControls()
{
    setWindowTitle(QString::fromUtf8(kAppTitle));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    BuildMenu();
    root->setMenuBar(m_menuBar);
    // The controls on the left, the live view and the statistics on the right: the operator moves
    // the split, and on a small screen the view gives way first.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(BuildControlColumn());
    SetChildFonts(this, UiFont(kControlPoints));
    // These per-id fonts come after SetChildFonts, so they override its base size.
    for (const int id : { 1022, 1026 })
        m_controls[id]->setFont(UiFont(kValuePoints, true));
    // The cast makes every element an int; otherwise the unscoped enum value would keep the braced
    // list from deducing one element type.
    for (const int id : { 1169, 1036, 1028, static_cast<int>(kSerialEdit) })
        m_controls[id]->setFont(UiFont(kInfoPoints));
    m_controls[1024]->setFont(UiFont(kTotalPoints, true));
    // The boxes keep the size of their widest text, so nothing moves while results arrive.
    FixBoxSize(*static_cast<QLabel*>(m_controls[1022]), WidestValueText());
    FixBoxSize(*static_cast<QLabel*>(m_controls[1026]), WidestJudgeText());
    FixBoxSize(*static_cast<QLabel*>(m_controls[1024]), WidestJudgeText());
    FixBoxSize(*static_cast<QLabel*>(m_controls[1028]), WidestChannelText());
    // Each edit is sized to its widest expected entry; "3600.0" matches the interval's stated
    // range.
    FitEditTo(*m_interval, "3600.0");
    FitEditTo(*m_count, "9999999");
    FitEditTo(*m_channel, "42");
    BuildLiveView();
    m_viewSide = new QSplitter(Qt::Vertical, m_splitter);
    m_viewSide->setChildrenCollapsible(false);
    // An alarm's band stands above the live view, where the operator looks during a run.
    auto* viewColumn = new QWidget(m_viewSide);
    auto* viewLayout = new QVBoxLayout(viewColumn);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    m_alarmBanner = new CAlarmBanner(viewColumn);
    viewLayout->addWidget(m_alarmBanner);
    viewLayout->addWidget(m_liveView, 1);
    m_viewSide->addWidget(viewColumn);
    m_statistics = new CStatisticsTable(m_dialogs, m_prompt, m_viewSide);
    m_viewSide->addWidget(m_statistics);
    // The live-view column gets three parts of any extra height and the statistics one part.
    m_viewSide->setStretchFactor(0, 3);
    m_viewSide->setStretchFactor(1, 1);
    m_splitter->addWidget(m_viewSide);
    // Extra width goes to the view side, so the control column keeps its size when the window
    // widens.
    m_splitter->setStretchFactor(1, 1);
    // On a screen smaller than the controls need (a small laptop, a large scale) the window stays
    // inside the screen and its controls scroll; the status bar below stays in view.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mainScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_splitter);
    root->addWidget(scroll, 1);
    m_statusBar = new CMainStatusBar(this);
    root->addWidget(m_statusBar);
    // This is connected only once the status bar exists; a ResultFileChanged emitted before this
    // line does not reach it.
    connect(this, &CVxSampleDlg::ResultFileChanged, m_statusBar, &CMainStatusBar::SetResultFile);
    resize(kOpeningWidth, kOpeningHeight);
    PlaceInsideScreen(*this);
}

// An id never registered through an Add helper or m_controls gives nullptr. The display code
// dereferences the result directly, so the ids it uses must all be registered here.
QWidget* CVxSampleDlg::Control(int id) const
{
    const auto found = m_controls.find(id);
    return found != m_controls.end() ? found->second : nullptr;
}
