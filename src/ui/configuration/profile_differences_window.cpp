/*
 * Shows a finished profile comparison as a read-only table: a row for the models if they differ,
 * then a row for each register in the comparison. Everything happens in the constructor, which
 * copies the texts into labels and cells, so the comparison needn't outlive the call and later
 * changes to it don't appear.
 */
#include "ui/configuration/profile_differences_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/conversions.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/window_support.h"

namespace kyrin {

namespace {

// The item has no owner yet; the table takes ownership in setItem. Leaving out Qt::ItemIsEditable
// keeps the cell selectable but not editable.
QTableWidgetItem* Cell(const std::string& text) {
    auto* item = new QTableWidgetItem(Q(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

ProfileDifferencesWindow::ProfileDifferencesWindow(QWidget* owner, const std::string& summary,
                                                   const ProfileComparison& comparison,
                                                   const std::string& firstName,
                                                   const std::string& secondName)
    : QDialog(owner) {
    setObjectName("frmProfileDifferences");
    setWindowTitle("Profile Differences");
    lblSummary = MakeLabel(this, "lblSummary", Q(summary));
    lblSummary->setWordWrap(true);

    tblDifferences = new QTableWidget(this);
    NameControl(*tblDifferences, "tblDifferences", "Registers that differ");
    tblDifferences->setColumnCount(5);
    tblDifferences->setHorizontalHeaderLabels({"Register", Q(firstName + " word"), Q(firstName + " value"),
                                               Q(secondName + " word"), Q(secondName + " value")});
    tblDifferences->verticalHeader()->hide();
    tblDifferences->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblDifferences->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto addRow = [this](const std::string& name, const std::string& a, const std::string& av,
                         const std::string& b, const std::string& bv) {
        const int row = tblDifferences->rowCount();
        tblDifferences->insertRow(row);
        int column = 0;
        // This order must match the header labels: name, then word and value of the first side,
        // then of the second.
        for (const std::string* text : {&name, &a, &av, &b, &bv})
            tblDifferences->setItem(row, column++, Cell(*text));
    };
    // A model has no word and value pair, so its name goes in the word column and the value column
    // stays blank.
    if (comparison.firstModel != comparison.secondModel)
        addRow("model", ModelName(comparison.firstModel), "", ModelName(comparison.secondModel), "");
    // A side without a word for the register gets "-" in both its columns, which tells it apart
    // from a register holding zero.
    for (const ProfileDifference& d : comparison.registers)
        addRow(std::string(IndexConstantName(d.row)), d.first ? WordToHex(*d.first) : "-",
               d.first ? d.firstText : "-", d.second ? WordToHex(*d.second) : "-",
               d.second ? d.secondText : "-");
    // Has to follow the last addRow, as the widths measured below come from the cell contents.
    tblDifferences->resizeColumnsToContents();
    tblDifferences->horizontalHeader()->setStretchLastSection(true);
    int width = 0;
    for (int c = 0; c < tblDifferences->columnCount(); ++c) width += tblDifferences->columnWidth(c);
    // The table grows with its contents up to a limit. Ten rows ask for 60 + 26 * 10 = 320 pixels
    // of height; from 18 rows on, which would need 528, it stays at 520 and scrolls.
    tblDifferences->setMinimumWidth(std::min(width + 24, 1100));
    tblDifferences->setMinimumHeight(std::min(60 + 26 * tblDifferences->rowCount(), 520));

    cmdClose = MakeButton(this, "cmdClose", "Close");
    // Return closes the window from the table too, which passes the key on to the dialog.
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(tblDifferences);
    layout->addLayout(buttons);
}

}  // namespace kyrin
