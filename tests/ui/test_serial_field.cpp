// Key mode's "Serial No. of the part": a barcode scanner (keys and Enter) captures that part once;
// a serial measured before in the lot asks first, and No captures nothing; a serial too long or
// with control characters is refused in the field. Operator, lot and part number go with the run.
#include <QApplication>

#include "store/result_store.h"
#include "ui/small_dialogs.h"
#include "uilogic/history_logic.h"
#include "window_rig.h"

namespace {

// What a scanner does: the serial's keys, then Enter, into the widget that has the focus.
void Scan(const QString& serial)
{
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QTest::keyClicks(focus, serial);
    QTest::keyClick(focus, Qt::Key_Return);
}

} // namespace

class TestSerialField : public QObject {
    Q_OBJECT

private slots:
    void aScannedSerialCapturesOnceAndARepeatAsks();
    void theFieldIsThereInKeyModeOnly();
};

void TestSerialField::aScannedSerialCapturesOnceAndARepeatAsks()
{
    RigOptions options;
    options.Sim.Model = "VX6207";
    options.Method = 0; // with Capture or Enter
    options.Configure = [](CSettingData& config) {
        config.Operator = "Ann";
        config.Lot = "L1";
        config.PartNo = "P-100";
        config.StorePath = config.DataFolder + "/station.sqlite";
    };
    CWindowRig rig(options);
    QVERIFY(rig.Started && rig.Saved);
    auto* serial = rig.Control<QLineEdit>(kSerialEdit);
    QCOMPARE(rig.Control<QLineEdit>(kLotEdit)->text(), QStringLiteral("L1"));
    rig.Click(1006);
    QVERIFY(rig.Window->Controller().WorkerExists());
    QVERIFY(serial->isVisible() && serial->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return rig.Control(1009)->isEnabled(); }, 10000));
    // The field has the focus while the run waits for parts: the scanner types into it.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(serial));
    const auto captureDone = [&] { return rig.Control(1009)->isEnabled(); };

    // One scan, one row; the field is empty for the next part.
    Scan(QStringLiteral("SN-0001"));
    QVERIFY(QTest::qWaitFor([&] { return rig.Window->RowsShown() == 1; }, 10000));
    QVERIFY(QTest::qWaitFor(captureDone, 10000));
    QCOMPARE(rig.Window->RowsShown(), 1);
    QVERIFY(serial->text().isEmpty());

    // Refused in the field: nothing captured, the text kept to be corrected. Table of cases; a
    // capture after each shows that the refused press left nothing behind.
    const struct {
        QString Text;
        const char* Told;
    } refused[] = {
        { QString(65, QLatin1Char('A')), "Enter no more than 64 characters." },
        { QStringLiteral("SN\x01"
                         "2"),
            "Enter no control characters." },
        { QStringLiteral("SN\t2"), "Enter no control characters." },
    };
    int rows = 1;
    for (const auto& c : refused) {
        const size_t told = rig.Prompt.Texts.size();
        serial->setText(c.Text); // a paste: typed control characters never reach a line edit
        QTest::keyClick(serial, Qt::Key_Return);
        QCOMPARE(rig.Prompt.Texts.size(), told + 1);
        QCOMPARE(rig.Prompt.Texts.back(), std::string(c.Told));
        QCOMPARE(serial->text(), c.Text);
        serial->clear();
        Scan(QStringLiteral("NEXT-%1").arg(rows));
        ++rows;
        QVERIFY(QTest::qWaitFor([&] { return rig.Window->RowsShown() == rows; }, 10000));
        QVERIFY(QTest::qWaitFor(captureDone, 10000));
        QCOMPARE(rig.Window->RowsShown(), rows);
    }

    // The same part again: asked; No captures nothing, Yes captures it.
    rig.Prompt.Answer = false;
    Scan(QStringLiteral("SN-0001"));
    QCOMPARE(rig.Prompt.Count("Measure SN-0001 again?"), 1);
    QCOMPARE(serial->text(), QStringLiteral("SN-0001"));
    rig.Prompt.Answer = true;
    QTest::keyClick(serial, Qt::Key_Return);
    QCOMPARE(rig.Prompt.Count("Measure SN-0001 again?"), 2);
    ++rows;
    QVERIFY(QTest::qWaitFor([&] { return rig.Window->RowsShown() == rows; }, 10000));
    QVERIFY(QTest::qWaitFor(captureDone, 10000));
    QCOMPARE(rig.Window->RowsShown(), rows);
    // Who measures what is fixed while the run goes on.
    QVERIFY(!rig.Control(kOperatorEdit)->isEnabled());
    CWindowRig::Shoot(*rig.Window, "main_window_key_mode.png");
    rig.Click(1007);
    QVERIFY(rig.WaitIdle());
    QCOMPARE(static_cast<int>(rig.FileLines().size()), rows + 1); // the header and one line per capture

    // Each row in the store carries its part's serial, the retest counted, the run who measured it.
    CResultStore store;
    QVERIFY2(store.Open(rig.Window->Config().StorePath), store.Problem().c_str());
    CHistoryQueries queries(store);
    std::vector<HistoryMeasurement> found;
    QVERIFY(queries.FindSerial("SN-0001", found));
    QCOMPARE(found.size(), size_t { 2 });
    QCOMPARE(found[0].Retest, 1);
    QCOMPARE(found[1].Retest, 0);
    QCOMPARE(found[0].Lot, std::string("L1"));
    QCOMPARE(found[0].Operator, std::string("Ann"));
    QCOMPARE(found[0].PartNo, std::string("P-100"));
    QVERIFY(queries.FindSerial("NEXT-1", found));
    QCOMPARE(found.size(), size_t { 1 });
}

void TestSerialField::theFieldIsThereInKeyModeOnly()
{
    RigOptions options;
    options.Sim.Model = "VX6207";
    options.Method = 2;
    CWindowRig rig(options);
    auto* serial = rig.Control<QLineEdit>(kSerialEdit);
    QVERIFY(!serial->isVisibleTo(rig.Window.get()));
    rig.Click(1014); // with Capture or Enter
    QVERIFY(serial->isVisibleTo(rig.Window.get()));
    rig.Click(1016);
    QVERIFY(!serial->isVisibleTo(rig.Window.get()));
    // "Capture Set." edits the same lot: the window shows it and [TRACE] keeps it.
    rig.Runner.Answer = [](QDialog& dialog) -> int {
        auto* settings = qobject_cast<CSetDialog*>(&dialog);
        if (settings == nullptr)
            return QDialog::Rejected;
        settings->findChild<QLineEdit*>(ControlName(kSetTraceIds[1]))->setText("L9");
        settings->accept();
        return settings->result();
    };
    rig.Window->MenuAction(kMenuCaptureSet)->trigger();
    QCOMPARE(rig.Control<QLineEdit>(kLotEdit)->text(), QStringLiteral("L9"));
    CSettingData kept(rig.Folder().toStdString());
    kept.Load();
    QCOMPARE(kept.Lot, std::string("L9"));
    // A refused operator name stops Start before anything is sent.
    rig.SetEdit(kOperatorEdit, QString(65, QLatin1Char('x')));
    rig.Click(1006);
    QVERIFY(!rig.Window->Controller().WorkerExists());
    QCOMPARE(rig.Prompt.Count("Enter no more than 64 characters."), 1);
}

QTEST_MAIN(TestSerialField)
#include "test_serial_field.moc"
