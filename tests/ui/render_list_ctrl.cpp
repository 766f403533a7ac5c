// Renders a populated MUX step list (16 columns, 42 rows) to a PNG so its look can be reviewed.
#include <QApplication>
#include <QPixmap>

#include "ui/list_ctrl_ex.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The picture is written to the path given as the first argument, or to mux_step_list.png in
    // the working folder.
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("mux_step_list.png");
    CListCtrlEx list;
    list.Init(1);
    const char* headings[] = { "STEP", "CH", "Name", "Range", "Speed", "0ADJ", "Delay", "Average", "Comp", "Upper",
        "Lower", "Judge", "Scaling", "TC", "Meas Curr", "Low Power" };
    const uint8_t kinds[] = { kEditNone, kEditCheck, kEditBox, kEditDropDown, kEditDropDown, kEditCheck, kEditBox,
        kEditBox, kEditCheck, kEditBox, kEditBox, kEditDropDown, kEditButton, kEditButton, kEditDropDown, kEditCheck };
    // Column 0 is centred and 44 wide, every other column left-aligned and 72 wide; kinds[i] sets
    // how column i is edited.
    for (int i = 0; i < 16; ++i)
        list.InsertColumn(i, headings[i], i == 0 ? CListCtrlEx::kFormatCenter : CListCtrlEx::kFormatLeft,
            i == 0 ? 44 : 72, -1, kinds[i]);
    list.SetRowCount(42);
    for (int row = 0; row < 42; ++row) {
        // Every fifth row (index 4, 9, …) shows OFF in the CH column, and every seventh from index
        // 3 (3, 10, …) shows FAIL under Judge.
        const QString values[] = { QString::number(row + 1), row % 5 == 4 ? "OFF" : "ON", QString("CH_%1").arg(row + 1),
            "100mOhm", "MEDIUM", "ON", "0", "1", "ON", "1.10000", "0.90000", row % 7 == 3 ? "FAIL" : "PASS", "Edit",
            "Edit", "HIGH", "OFF" };
        for (int column = 0; column < 16; ++column)
            (void)list.SetCellText(row, column, values[column]); // the cell exists
    }
    // Colours are reset once all text is set; the FAIL rows' Judge cells and the OFF rows' first
    // cells then get their own back colours.
    list.ResetColours();
    for (int row = 0; row < 42; ++row) {
        if (row % 7 == 3)
            (void)list.SetBackColour(row, 11, 2); // the cell exists
        if (row % 5 == 4)
            (void)list.SetBackColour(row, 0, 8); // the cell exists
    }
    // The current cell is row index 2, column 3 ("Range"), so the picture shows a focused cell in
    // a selected row.
    list.Logic().CurRow = 2;
    list.Logic().CurCol = 3;
    list.selectRow(2);
    // The window is sized for 16 columns of 72 plus 20 and 42 rows of 18 plus 40, so all rows show
    // at once.
    list.resize(16 * 72 + 20, 42 * 18 + 40);
    list.show();
    // Events are served once so the shown list is laid out and painted before grab() copies it.
    app.processEvents();
    // The exit code is 0 when the PNG was saved and 1 otherwise.
    return list.grab().save(output) ? 0 : 1;
}
