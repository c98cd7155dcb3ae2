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
};

namespace QuarixForms {

// Every form, in the order of the dialog's reports.
const QList<TQuarixForm> &All();
// The form with this file name; null for none.
const TQuarixForm *Find(const QString &file);
// The template package (.dotx) of a form.
QByteArray Package(const TQuarixForm &form);

} // namespace QuarixForms
