#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TWordDocument;
class TRYDataModule;
class TMachDataModule;

// The documents of the personnel and machinery plans, built in a document
// opened from their form (a template of one page with one table and the page
// number and page count fields). Each page of the form is copied whole; when
// the rows of a page are used up a next-page section break and a fresh copy
// follow, the page fields are set, and the rows left unused on the last page
// are merged into one block. The window (in the editor's container) and
// tendrix-cli fill the document with the same functions.
namespace PlanDocuments {

// The forms in the template folder and the documents' names.
const QString &PersonnelForm();   // "主要人员表.dotx"
const QString &CVForm();          // "主要人员简历表.dotx"
const QString &MachineryForm();   // "施工机械表.dotx"
const QString &PersonnelDocument(); // "主要人员表.docx"
const QString &CVDocument();        // "主要人员简历表.docx"
const QString &MachineryDocument(); // "施工机械表.docx"
// The form's path in `templatePath`; raises TBidError "系统文件丢失…" when it is missing.
QString FormPath(const QString &templatePath, const QString &form);

// One position category: its name, number of people and their names, each followed by ";".
struct TPersonnelRow
{
    QString Category;
    int Count = 0;
    QString Names;
};
// One person with an assignment: the seven header texts (name, age,
// speciality, title, post, project positions, education), the photo's bytes
// and the history lines (years, project, position, remark).
struct TCVPerson
{
    QStringList Header;
    QByteArray Picture;
    QList<QStringList> History;
};
// One project machine as the table writes it (empty texts write nothing);
// Missing: the machine is gone from the register and its row stays empty.
struct TMachineRow
{
    bool Missing = false;
    QStringList Cells; // name, model, power, make, total, owned, new, rent, degree
};

QList<TPersonnelRow> PersonnelRows(const TRYDataModule &data);
QList<TCVPerson> CVPeople(const TRYDataModule &data);
QList<TMachineRow> MachineryRows(const TMachDataModule &data);

// Fill the open form; each returns the number of pages written.
int FillPersonnelTable(TWordDocument &document, const QList<TPersonnelRow> &rows);
int FillCVDocument(TWordDocument &document, const QList<TCVPerson> &people);
int FillMachineryTable(TWordDocument &document, const QList<TMachineRow> &rows);

// The three documents of the plans.
enum class TPlanDocument { Personnel, CV, Machinery };
// Without windows: opens the document's form from `templatePath` with the
// engine, fills it from the plan's database in `dataPath` and writes it to
// `out` (atomically); returns the number of pages. The window fills the same
// form in the editor's container with the same functions.
int WriteDocument(TPlanDocument which, const QString &dataPath, const QString &templatePath, const QString &out);

// The biggest photo the CV puts in its photo cell (EMU: 30 mm wide, 34 mm high).
constexpr qint64 PhotoWidthEmu = 30 * 36000;
constexpr qint64 PhotoHeightEmu = 34 * 36000;

} // namespace PlanDocuments
