#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The report forms of the cost-data tool: one page each, with the seven
// fields every page carries (project name, contract section, the form's
// title, page number, page count, compiler, checker), one table and the
// paragraph after it for a closing line. The tool copies the page for each
// further page it needs.
struct TQuarixForm
{
    QString file;        // the template's file name in the template folder
    QString title;       // the text of the third field
    bool landscape = false;
    QStringList header;  // the header row
    QList<int> widths;   // column widths, twentieths of a point
    int rows = 0;        // table rows, header included
    // Rows with cells of their own (index from 0, the header row included):
    // the texts of their cells and how many grid columns each spans. Other
    // rows have one empty cell per column.
    struct Row
    {
        int index = 0;
        QStringList cells;
        QList<int> spans; // empty: one column each
        bool centered = false;
    };
    QList<Row> fixedRows;
    QString closing;     // text of the paragraph after the table
    int rowHeight = 300; // least height of a row below the header, twips
};

namespace QuarixForms {

// Every form, in the order of the dialog's reports.
const QList<TQuarixForm> &All();
// The form with this file name; null for none.
const TQuarixForm *Find(const QString &file);
// The fee rows at the foot of the 08 unit-price form (4-3), top to bottom.
const QStringList &Unit08FeeRows();
// The template package (.dotx) of a form.
QByteArray Package(const TQuarixForm &form);

} // namespace QuarixForms
