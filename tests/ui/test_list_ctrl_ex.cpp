/*
 * Builds a five-row CListCtrlEx with one column of each editor kind, shows it, and drives it with
 * real QTest mouse and key events. Its notifications are recorded as strings in the order they
 * arrive, so a test can check both their content and their order. MakeList must run first in every
 * test. It replaces the previous list, clears the record and then connects the recorder, so only
 * the test's own actions are counted. Click, CellCentre and the slots all work in viewport
 * coordinates taken from visualRect.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStyleHints>
#include <QtTest>

#include "ui/list_ctrl_ex.h"

// Drives the editable list with real key and mouse events and records its notifications in order.
class TestListCtrlEx : public QObject {
    Q_OBJECT

private:
    // Owned by the fixture; each MakeList call makes a new list and destroys the previous test's
    // one.
    std::unique_ptr<CListCtrlEx> m_list;
    // Entries look like "button 2 3" or "cell-changed 42 1 2 1", in the order the signals fired.
    QStringList m_events;

    // Connects with this as context, so the lambdas stop firing when the fixture goes away; the 42
    // in the expected strings is the id given to Init.
    void Record()
    {
        connect(m_list.get(), &CListCtrlEx::ListExButton, this,
            [this](int row, int column) { m_events << QString("button %1 %2").arg(row).arg(column); });
        connect(m_list.get(), &CListCtrlEx::ListExEditEnd, this, [this] { m_events << "edit-end"; });
        connect(m_list.get(), &CListCtrlEx::ListExRowChanged, this,
            [this](int id, int row) { m_events << QString("row-changed %1 %2").arg(id).arg(row); });
        connect(m_list.get(), &CListCtrlEx::ListExCellChanged, this, [this](int id, int row, int column, int index) {
            m_events << QString("cell-changed %1 %2 %3 %4").arg(id).arg(row).arg(column).arg(index);
        });
    }

    // Columns: 0 label, 1 edit box, 2 drop-down, 3 button, 4 check box; five rows.
    void MakeList(bool readOnly = false)
    {
        m_list = std::make_unique<CListCtrlEx>();
        // The id passed here comes back as the first argument of row-changed and cell-changed.
        m_list->Init(42);
        // Column 0 takes no editor, which is why keyboard moves to the left stop at column 1.
        const uint8_t kinds[] = { kEditNone, kEditBox, kEditDropDown, kEditButton, kEditCheck };
        const char* headings[] = { "CH", "Name", "Speed", "Detail", "Use" };
        for (int i = 0; i < 5; ++i)
            m_list->InsertColumn(i, headings[i], CListCtrlEx::kFormatLeft, 90, -1, kinds[i]);
        m_list->SetRowCount(5);
        for (int row = 0; row < 5; ++row) {
            QVERIFY(m_list->SetCellText(row, 0, QString::number(row + 1)));
            QVERIFY(m_list->SetCellText(row, 1, QString("name%1").arg(row)));
            QVERIFY(m_list->SetCellText(row, 2, "MEDIUM"));
            // The semicolon-separated list indexes SLOW2 0, SLOW1 1, MEDIUM 2, FAST 3; the
            // drop-down tests rely on these indexes.
            QVERIFY(m_list->AddComboItems(row, 2, "SLOW2;SLOW1;MEDIUM;FAST;"));
        }
        m_list->ResetColours();
        m_list->SetReadOnly(readOnly);
        m_list->resize(520, 200);
        m_list->show();
        // Without an exposed window, visualRect and the clicks would not land on painted cells.
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
        // Key clicks are sent to the list itself, so it needs focus to handle them.
        m_list->setFocus();
        m_events.clear();
        Record();
    }

    QPoint CellCentre(int row, int column) const
    {
        // visualRect is in viewport coordinates, which is why Click sends its events to the
        // viewport and not to the list.
        return m_list->visualRect(m_list->model()->index(row, column)).center();
    }

    void Click(int row, int column)
    {
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, CellCentre(row, column));
        QCoreApplication::processEvents(); // delivers what the click posted
    }

    QWidget* Focus() const { return QApplication::focusWidget(); }

private slots:
    void secondClickEditsAndClickingAnotherRowWritesAndNotifiesInOrder()
    {
        MakeList();
        Click(1, 1);
        QVERIFY(m_list->EditorClosed());
        QCOMPARE(m_list->CurRow(), 1);
        QCOMPARE(m_list->CurCol(), 1);
        m_events.clear();
        Click(1, 1);
        auto* edit = qobject_cast<QLineEdit*>(m_list->Editor());
        QVERIFY(edit != nullptr);
        QVERIFY(!m_list->EditorClosed());
        QCOMPARE(edit->text(), QString("name1"));
        QCOMPARE(edit->selectedText(), QString("name1"));
        QTest::keyClicks(edit, "Pump_7");
        Click(3, 1);
        QCOMPARE(m_list->CellText(1, 1), QString("Pump_7"));
        // Expected order: the cell is written first, then the row moves to 3, and edit-end comes
        // last; QTRY polls until all three have arrived.
        QTRY_COMPARE(m_events.join(","), QString("cell-changed 42 1 1 0,row-changed 42 3,edit-end"));
        QCOMPARE(m_list->CurRow(), 3);
    }

    void typingADigitOpensTheEditorWithThatDigit()
    {
        MakeList();
        Click(2, 1);
        // A digit on a selected edit cell opens the editor holding just that digit, with the
        // cursor after it.
        QTest::keyClick(m_list.get(), Qt::Key_5);
        auto* edit = qobject_cast<QLineEdit*>(m_list->Editor());
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->text(), QString("5"));
        QCOMPARE(edit->cursorPosition(), 1);
        QTest::keyClick(edit, Qt::Key_Return); // ends editing and moves to the next row
        QCOMPARE(m_list->CellText(2, 1), QString("5"));
        QCOMPARE(m_list->CurRow(), 3);
        QTRY_COMPARE(m_events.last(), QString("edit-end"));
        QVERIFY(m_events.contains("row-changed 42 3"));
    }

    void downOnTheLastRowAndLeftAtColumnOneGoNowhere()
    {
        MakeList();
        Click(4, 1);
        m_events.clear();
        QTest::keyClick(m_list.get(), Qt::Key_Down);
        QCOMPARE(m_list->CurRow(), 4);
        QVERIFY(!m_events.join(",").contains("row-changed"));
        QTest::keyClick(m_list.get(), Qt::Key_Up);
        QCOMPARE(m_list->CurRow(), 3);
        QVERIFY(m_events.contains("row-changed 42 3"));
        // Three presses of Left from column 1 stay at 1, and nine presses of Right stop at the
        // last column, 4.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(m_list.get(), Qt::Key_Left);
        QCOMPARE(m_list->CurCol(), 1);
        for (int i = 0; i < 9; ++i)
            QTest::keyClick(m_list.get(), Qt::Key_Right);
        QCOMPARE(m_list->CurCol(), 4);
    }

    void aReadOnlyListOpensNoEditor()
    {
        // In read-only mode, none of a second click, a double-click, Return or a digit may open an
        // editor.
        MakeList(true);
        Click(1, 1);
        Click(1, 1);
        QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, CellCentre(2, 1));
        QTest::keyClick(m_list.get(), Qt::Key_Return);
        QTest::keyClick(m_list.get(), Qt::Key_7);
        QVERIFY(m_list->Editor() == nullptr);
        QVERIFY(m_list->EditorClosed());
    }

    void aCheckBoxLeftUnchangedWritesOffAndATickWritesOn()
    {
        MakeList();
        m_list->SetCellText(0, 4, "ON");
        // The check editor starts unchecked even though the cell says ON, so moving away without a
        // tick writes OFF.
        Click(0, 4);
        Click(0, 4);
        auto* check = qobject_cast<QCheckBox*>(m_list->Editor());
        QVERIFY(check != nullptr);
        QVERIFY(!check->isChecked());
        Click(2, 4);
        QCOMPARE(m_list->CellText(0, 4), QString("OFF"));

        Click(2, 4);
        check = qobject_cast<QCheckBox*>(m_list->Editor());
        QVERIFY(check != nullptr);
        // Clicking near the left edge hits the check indicator rather than empty space.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        QVERIFY(check->isChecked());
        Click(3, 4);
        QCOMPARE(m_list->CellText(2, 4), QString("ON"));
    }

    void aCellOffersTheChoiceListLastGiven()
    {
        MakeList();
        // The new list replaces this cell's choices: "100" is index 1 of three.
        QVERIFY(m_list->AddComboItems(2, 2, "AUTO;100;1000;")); // the owner's state changed
        m_list->SetCellText(2, 2, "100");
        Click(2, 2);
        QTest::keyClick(m_list.get(), Qt::Key_Return);
        auto* combo = qobject_cast<QComboBox*>(m_list->Editor());
        QVERIFY(combo != nullptr);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(2), QString("1000"));
        QCOMPARE(combo->currentIndex(), 1);
    }

    void dropDownStartsAtTheCellChoiceAndReportsTheChosenIndex()
    {
        MakeList();
        m_list->SetCellText(1, 2, "fast"); // matched regardless of case
        Click(1, 2);
        QTest::keyClick(m_list.get(), Qt::Key_Return);
        auto* combo = qobject_cast<QComboBox*>(m_list->Editor());
        QVERIFY(combo != nullptr);
        // "fast" matched FAST, which is index 3; two presses of Up move it to 1 (SLOW1), and
        // cell-changed reports that index last.
        QCOMPARE(combo->currentIndex(), 3);
        QTest::keyClick(combo, Qt::Key_Up);
        QTest::keyClick(combo, Qt::Key_Up);
        QCOMPARE(combo->currentIndex(), 1);
        m_events.clear();
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(m_list->CellText(1, 2), QString("SLOW1"));
        QCOMPARE(m_events.first(), QString("cell-changed 42 1 2 1"));

        // A cell without a choice list gets no editor.
        QVERIFY(m_list->RemoveComboItems(4, 2));
        Click(4, 2);
        QTest::keyClick(m_list.get(), Qt::Key_Return);
        QVERIFY(m_list->EditorClosed());
    }

    void aDropDownOpensOnAClickAndTheChoiceClickedSetsTheCell()
    {
        // A narrow column: the editor still shows its longest entry whole.
        MakeList();
        // 40 px is narrower than the combo's size hint, and the QVERIFY2 below checks that the
        // editor widens to fit.
        m_list->setColumnWidth(2, 40);
        // A freshly opened list ignores a release for the double-click time (the release of the
        // click that opened it); the test's clicks come at once.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        // Row 1 chooses entry 0 (SLOW2), and row 3 chooses entry 3 (FAST).
        for (const auto& [row, choice] : { std::pair { 1, 0 }, { 3, 3 } }) {
            Click(row, 2);
            Click(row, 2);
            auto* combo = qobject_cast<QComboBox*>(m_list->Editor());
            QVERIFY(combo != nullptr);
            // The combo's own measure: its longest entry, its arrow and its frame.
            QVERIFY2(combo->width() >= combo->sizeHint().width(), qPrintable(QString::number(combo->width())));
            QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
            QAbstractItemView* popup = combo->view();
            QTRY_VERIFY(popup->isVisible());
            QVERIFY(!m_list->EditorClosed()); // the list stays open for the choice
            QVERIFY(combo->isVisible());
            m_events.clear();
            const QRect item = popup->visualRect(popup->model()->index(choice, 0));
            QTest::mouseMove(popup->viewport(), item.center()); // the pointer marks the entry first
            QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, item.center());
            QTRY_VERIFY(!popup->isVisible());
            QCOMPARE(m_list->CellText(row, 2), combo->itemText(choice));
            QVERIFY(!m_events.isEmpty());
            QCOMPARE(m_events.first(), QString("cell-changed 42 %1 2 %2").arg(row).arg(choice));
        }
    }

    void theEditButtonAndEnterOnItReportTheCell()
    {
        MakeList();
        Click(2, 3);
        Click(2, 3);
        QVERIFY(m_list->Editor() != nullptr);
        QCOMPARE(m_list->Editor()->property("text").toString(), QString("Edit"));
        m_events.clear();
        QTest::mouseClick(m_list->Editor(), Qt::LeftButton);
        QTRY_COMPARE(m_events.join(","), QString("button 2 3"));
        QTest::keyClick(m_list->Editor(), Qt::Key_Return);
        QTRY_COMPARE(m_events.size(), 2);
        QCOMPARE(m_events.last(), QString("button 2 3"));
    }

    void theCurrentRowAndCellArePaintedInTheirColours()
    {
        MakeList();
        Click(1, 2);
        // A back colour set here on row 3 must not show while the list is editable, but does show
        // once it is read-only.
        QVERIFY(m_list->SetBackColour(3, 1, 2));
        QApplication::processEvents();
        const QImage image = m_list->viewport()->grab().toImage();
        const auto pixel = [&](int row, int column) {
            const QRect rect = m_list->visualRect(m_list->model()->index(row, column));
            // Sampling one pixel inside the corner skips the grid line; the mask drops alpha so
            // the result compares as plain RGB.
            return QColor(image.pixel(rect.left() + 1, rect.top() + 1)).rgb() & 0xFFFFFF;
        };
        // Orange marks the focused current cell, and light blue the rest of the current row.
        QCOMPARE(pixel(1, 2), 0xFFC080U); // current cell, focused
        QCOMPARE(pixel(1, 1), 0x80C0FFU); // current row
        QCOMPARE(pixel(1, 0), 0x80C0FFU);
        // Row 3 is not selected in an editable list: painted whole from its first cell.
        QCOMPARE(pixel(3, 1), pixel(3, 0));
        m_list->SetReadOnly(true);
        // The repaint is synchronous, so the grab below already sees read-only painting.
        m_list->viewport()->repaint();
        const QImage readOnly = m_list->viewport()->grab().toImage();
        const QRect red = m_list->visualRect(m_list->model()->index(3, 1));
        QCOMPARE(QColor(readOnly.pixel(red.left() + 1, red.top() + 1)).rgb() & 0xFFFFFF, 0xFF0000U);
    }
};

// QTEST_MAIN creates the application and runs each private slot in order, all in one process.
QTEST_MAIN(TestListCtrlEx)
#include "test_list_ctrl_ex.moc"
