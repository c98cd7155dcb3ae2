/*
 * Builds the personnel table, the CV document and the machinery table in a one-page form opened
 * through a document object model. PersonnelRows, CVPeople and MachineryRows turn the data modules
 * into plain text rows. Each Fill function first copies the untouched form to the clipboard and
 * then writes rows into the last table. When a page's rows run out, NewPage pastes a fresh copy
 * after a section break. Fields come in pairs per page: field 2n-1 holds page n's number and field
 * 2n the page count, which SetPageCounts fills once the total is known. WriteDocument ties
 * together the form lookup, the filling and the saving.
 */
#include "PlanDocuments.h"

#include "MachineDM.h"
#include "RYDM.h"

#include "platform/core/BidError.h"
#include "platform/word/DocModel.h"
#include "platform/word/DocxDocument.h"
#include "platform/word/ImageInfo.h"
#include "platform/word/Story.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordFields.h"
#include "platform/word/WordFormat.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace PlanDocuments {

// Function-local statics, so callers may keep the returned references.
const QString &PersonnelForm()
{
    static const QString name = QStringLiteral(u"主要人员表.dotx");
    return name;
}
const QString &CVForm()
{
    static const QString name = QStringLiteral(u"主要人员简历表.dotx");
    return name;
}
const QString &MachineryForm()
{
    static const QString name = QStringLiteral(u"施工机械表.dotx");
    return name;
}
const QString &PersonnelDocument()
{
    static const QString name = QStringLiteral(u"主要人员表.docx");
    return name;
}
const QString &CVDocument()
{
    static const QString name = QStringLiteral(u"主要人员简历表.docx");
    return name;
}
const QString &MachineryDocument()
{
    static const QString name = QStringLiteral(u"施工机械表.docx");
    return name;
}

QString FormPath(const QString &templatePath, const QString &form)
{
    const QString path = QDir(templatePath).filePath(form);
    // A missing path and a directory both raise the error, with the path in native separators.
    if (!QFileInfo(path).isFile())
        throw TBidError(QStringLiteral(u"系统文件丢失，请重新安装系统（选择修复安装方式）！（找不到模板 %1）")
                            .arg(QDir::toNativeSeparators(path)));
    return path;
}

namespace {

QString Text(const QVariant &v)
{
    // Null and invalid values both give empty text, which Append then skips, so an unset age or
    // year writes nothing.
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

// "%1" of a number as it is stored (a whole number without decimals).
QString NumberText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    const double d = v.toDouble();
    // The qint64 round trip detects whole numbers: 3.0 gives "3", and 2.5 gives "2.5".
    return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
}

std::shared_ptr<TWordTable> LastTable(TWordDocument &doc)
{
    TWordTables tables = doc.Tables();
    if (tables.Count() == 0)
        throw TBidError(QStringLiteral(u"模板中没有表格"));
    // The collection is 1-based, so Item(Count()) is the last table, which is the newest page's
    // table after a paste.
    return tables.Item(tables.Count());
}

void SetField(TWordDocument &doc, int index, const QString &text)
{
    TWordFields fields = doc.Fields();
    // Field indexes are 1-based. A form that lacks a page's fields fails here instead of writing
    // into some other field.
    if (index < 1 || index > fields.Count())
        throw TBidError(QStringLiteral(u"模板中没有第 %1 个域（每页需要页码和总页数两个域）").arg(index));
    fields.Item(index)->Result()->SetText(text);
}

void Append(const std::shared_ptr<TWordTable> &table, int row, int column, const QString &text)
{
    // Empty text is skipped. Other text goes after whatever the template already has in the cell.
    if (!text.isEmpty())
        table->Cell(row, column)->Range()->InsertAfter(text);
}

// A new page at the end of the document: a next-page section break at the
// last paragraph mark and the copied page after it.
void NewPage(TWordDocument &doc)
{
    TWordSelection &sel = doc.selection();
    const int end = doc.Content()->End();
    // The range end-1..end is the final paragraph mark. The paste inserts the clipboard copy of
    // the whole form, which every Fill function makes before writing anything, so each new page
    // starts blank.
    sel.SetRange(end - 1, end);
    sel.InsertBreak(Wd::SectionBreakNextPage);
    sel.Paste();
}

// Merges cells (row, 1) to (last row, lastColumn) when at least two rows are left.
void MergeRest(TWordDocument &doc, const std::shared_ptr<TWordTable> &table, int row, int lastColumn)
{
    const int rows = table->Rows().Count();
    // row is the first unused row. Take a 10-row table: with row 8, rows 8 to 10 are merged from
    // column 1 to lastColumn; with row 10, only one row is left, so nothing is merged.
    if (row >= rows)
        return;
    const int start = table->Cell(row, 1)->Range()->Start();
    const int end = table->Cell(rows, lastColumn)->Range()->End();
    doc.Range(start, end)->Cells().Merge();
}

void SetPageCounts(TWordDocument &doc, int pages)
{
    // With 3 pages, fields 2, 4 and 6 are all set to "3".
    for (int i = 1; i <= pages; ++i)
        SetField(doc, 2 * i, QString::number(pages));
}

// Replaces the content of a cell by the photo, made small enough for the cell.
void PutPhoto(TWordDocument &doc, const std::shared_ptr<TWordTable> &table, int row, int column, const QByteArray &bytes,
              const QString &scratch)
{
    const TImageInfo info = TImageInfo::probe(bytes);
    // Empty bytes, or bytes whose format the probe does not recognise, place nothing, and the cell
    // keeps its content.
    if (bytes.isEmpty() || info.extension.isEmpty())
        return;
    // The file name is fixed inside the scratch folder, so each photo overwrites the previous one;
    // Truncate removes any longer leftover.
    const QString file = QDir(scratch).filePath(QStringLiteral("photo.") + info.extension);
    {
        QFile f(file);
        // A short write counts as a failure, just like a failed open.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw TBidError(QStringLiteral(u"照片不能写入临时文件：") + file);
    }
    TWordRangePtr cell = table->Cell(row, column)->Range();
    // End()-1 leaves out the end-of-cell mark, so the picture takes the place of the cell's text.
    TWordRangePtr content = doc.Range(cell->Start(), cell->End() - 1);
    doc.InlineShapes().AddPicture(file, false, true, content);
    // The drawing just placed: scaled down to the photo box, proportions kept.
    TStory &story = doc.model().main();
    // The span at the cell's start gives the paragraph that now holds the picture. Its drawing XML
    // is then resized directly.
    const TSpan &span = story.spanAt(table->Cell(row, column)->Range()->Start());
    if (!span.para)
        return;
    for (TInline &item : span.para->items) {
        if (item.kind != TInlineKind::Object || !item.xml || QLatin1String(item.xml.name()) != QLatin1String("w:drawing"))
            continue;
        pugi::xml_node extent = item.xml.child("wp:inline").child("wp:extent");
        qint64 cx = extent.attribute("cx").as_llong(), cy = extent.attribute("cy").as_llong();
        if (cx <= 0 || cy <= 0)
            continue;
        // The scale never exceeds 1, so the photo is never enlarged. Example: a 60 x 40 mm image
        // has cx 2,160,000 and cy 1,440,000. The ratios are 1,080,000/2,160,000 = 0.5 and
        // 1,224,000/1,440,000 = 0.85, so the scale is 0.5 and the photo becomes 30 x 20 mm.
        const double scale = std::min({1.0, double(PhotoWidthEmu) / double(cx), double(PhotoHeightEmu) / double(cy)});
        cx = qint64(double(cx) * scale);
        cy = qint64(double(cy) * scale);
        extent.attribute("cx").set_value(static_cast<long long>(cx));
        extent.attribute("cy").set_value(static_cast<long long>(cy));
        // The shape's own extent gets the same size, so it agrees with the inline extent.
        pugi::xml_node ext = item.xml.child("wp:inline").child("a:graphic").child("a:graphicData").child("pic:pic")
                                 .child("pic:spPr").child("a:xfrm").child("a:ext");
        if (ext) {
            ext.attribute("cx").set_value(static_cast<long long>(cx));
            ext.attribute("cy").set_value(static_cast<long long>(cy));
        }
    }
    // The XML was edited outside the object model, so the model is flagged as modified here.
    doc.model().setModified();
}

} // namespace

QList<TPersonnelRow> PersonnelRows(const TRYDataModule &data)
{
    // Maps id to name. An assignment whose PID has no person contributes an empty name followed by
    // ";".
    QHash<int, QString> names;
    for (const TRYDataModule::TPerson &p : data.People())
        names.insert(p.PID, p.Name);
    QList<TPersonnelRow> rows;
    // Every category gets a row, even one without people; such a row has Count 0 and empty Names.
    for (const TRYDataModule::TCategory &c : data.Categories()) {
        TPersonnelRow row;
        row.Category = c.ZWLBName;
        for (const TRYDataModule::TAssignment &a : data.Assignments(c.ZWLBID)) {
            ++row.Count;
            // Two people give "A;B;", with a trailing ";".
            row.Names += names.value(a.PID) + QStringLiteral(";");
        }
        rows.append(row);
    }
    return rows;
}

QList<TCVPerson> CVPeople(const TRYDataModule &data)
{
    QList<TCVPerson> people;
    for (const TRYDataModule::TPerson &p : data.People()) {
        const QString positions = data.PositionsText(p.PID);
        // Only people holding at least one position get a CV.
        if (positions.isEmpty())
            continue;
        TCVPerson cv;
        // The literal parts stay even when a value is null, so a missing year leaves just "年".
        const QString education = Text(p.BYYear) + QStringLiteral(u"年") + Text(p.BYMonth) + QStringLiteral(u"月毕业于")
            + p.BYSchool + QStringLiteral(u"学校") + p.BYDepartment + QStringLiteral(u"系（科），学制") + Text(p.XZ)
            + QStringLiteral(u"年");
        // This order matches the cell table in FillCVDocument.
        cv.Header = {p.Name, Text(p.Age), p.ZY, p.ZC, p.ZW, positions, education};
        // Only flagged people have their picture blob read.
        cv.Picture = p.HasPicture ? data.Picture(p.PID) : QByteArray();
        for (const TRYDataModule::THistoryLine &l : data.History(p.PID))
            cv.History.append({QStringLiteral(u"%1 ～ %2").arg(Text(l.SYear), Text(l.EYear)), l.PrjName, l.PrjZW, l.BZ});
        people.append(cv);
    }
    return people;
}

QList<TMachineRow> MachineryRows(const TMachDataModule &data)
{
    QList<TMachineRow> rows;
    for (const TMachDataModule::TProjectRow &p : data.ProjectRows()) {
        TMachineRow row;
        const std::optional<TMachDataModule::TMachine> m = data.Machine(p.JXID);
        // The row is still appended, so numbering and row positions keep its place.
        if (!m) {
            row.Missing = true;
        } else {
            // These nine texts fill columns 2 to 10 in this order; Total is always a whole number.
            row.Cells = {m->JXName,           m->Model,      m->Power,     m->CPSJ,          QString::number(p.Total),
                         NumberText(p.Quantity), NumberText(p.New), NumberText(p.Rent), NumberText(m->Degree)};
        }
        rows.append(row);
    }
    return rows;
}

int FillPersonnelTable(TWordDocument &doc, const QList<TPersonnelRow> &rows)
{
    TWordSelection &sel = doc.selection();
    // The whole form is copied before anything is written, so NewPage pastes a blank page; HomeKey
    // then collapses the selection.
    sel.WholeStory();
    sel.Copy();
    sel.HomeKey(Wd::Story);
    std::shared_ptr<TWordTable> table = LastTable(doc);
    // Row 1 is the header, so at least one data row and five columns are required.
    if (table->Rows().Count() < 2 || table->ColumnCount() < 5)
        throw TBidError(QStringLiteral(u"主要人员表的模板需要至少两行五列的表格"));
    int row = 2, page = 1;
    SetField(doc, 1, QStringLiteral("1"));
    for (const TPersonnelRow &r : rows) {
        // With a 20-row table, each page holds 19 categories, so the 20th goes into row 2 of page
        // 2.
        if (row > table->Rows().Count()) {
            NewPage(doc);
            row = 2;
            table = LastTable(doc);
            ++page;
            // There is one table per page, so the table count is the page number, and its number
            // field is 2n-1.
            SetField(doc, doc.Tables().Count() * 2 - 1, QString::number(page));
        }
        Append(table, row, 1, r.Category);
        // A count of 0 leaves column 4 blank instead of writing "0".
        if (r.Count > 0)
            Append(table, row, 4, QString::number(r.Count));
        Append(table, row, 5, r.Names);
        ++row;
    }
    // Merges the unused rows left on the last page only.
    MergeRest(doc, table, row, 5);
    SetPageCounts(doc, page);
    sel.HomeKey(Wd::Story);
    return page;
}

int FillCVDocument(TWordDocument &doc, const QList<TCVPerson> &people)
{
    // The (row, column) cell for each of the seven Header texts, 1-based; the photo goes to (1,
    // 7).
    static const int cells[7][2] = {{1, 2}, {1, 4}, {1, 6}, {2, 2}, {2, 4}, {2, 6}, {3, 2}};
    // The folder lives until this function returns, so the photo file exists while AddPicture
    // reads it.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw TBidError(QStringLiteral(u"不能建立临时文件夹"));
    TWordSelection &sel = doc.selection();
    // Read from the form before any copy is made; every pasted page has the same row count.
    const int lastRow = LastTable(doc)->Rows().Count();
    if (lastRow < 6)
        throw TBidError(QStringLiteral(u"主要人员简历表的模板需要至少六行的表格"));
    sel.WholeStory();
    sel.Copy();
    sel.HomeKey(Wd::Story);
    SetField(doc, 1, QStringLiteral("1"));
    int page = 1;
    // Also called on continuation pages, so each page of a person repeats that person's header and
    // photo.
    const auto writeHeader = [&](const std::shared_ptr<TWordTable> &table, const TCVPerson &person) {
        for (int i = 0; i < 7 && i < person.Header.size(); ++i)
            Append(table, cells[i][0], cells[i][1], person.Header[i]);
        if (!person.Picture.isEmpty() && table->model() && table->Rows().Count() > 0)
            PutPhoto(doc, table, 1, 7, person.Picture, scratch.path());
    };
    for (int p = 0; p < people.size(); ++p) {
        const TCVPerson &person = people[p];
        // The first person uses the form's own page; each later person starts a new page.
        if (p > 0) {
            NewPage(doc);
            ++page;
            SetField(doc, 2 * page - 1, QString::number(page));
        }
        std::shared_ptr<TWordTable> table = LastTable(doc);
        writeHeader(table, person);
        int row = 6;
        for (const QStringList &line : person.History) {
            // With lastRow 10, history fills rows 6 to 10, five lines per page, so seven lines
            // span two pages.
            if (row > lastRow) {
                NewPage(doc);
                row = 6;
                table = LastTable(doc);
                writeHeader(table, person);
                ++page;
                SetField(doc, doc.Tables().Count() * 2 - 1, QString::number(page));
            }
            for (int c = 0; c < 4 && c < line.size(); ++c)
                Append(table, row, c + 1, line[c]);
            ++row;
        }
        // Runs for every person, merging columns 1 to 4 of the unused history rows on that
        // person's last page.
        MergeRest(doc, table, row, 4);
    }
    // With no people, the result is one page: the form with page field 1 set.
    SetPageCounts(doc, page);
    sel.HomeKey(Wd::Story);
    return page;
}

int FillMachineryTable(TWordDocument &doc, const QList<TMachineRow> &rows)
{
    TWordSelection &sel = doc.selection();
    sel.WholeStory();
    sel.Copy();
    // Collapses the selection to the start of the document, as HomeKey does in the other Fill
    // functions.
    doc.Range(0, 0)->Select();
    std::shared_ptr<TWordTable> table = LastTable(doc);
    // Taken from the first table, the form's own: rows 1 to 3 are headers and data starts at row
    // 4.
    const int rowsPerPage = doc.Tables().Item(1)->Rows().Count();
    if (rowsPerPage < 4 || table->ColumnCount() < 10)
        throw TBidError(QStringLiteral(u"施工机械表的模板需要至少四行十列的表格"));
    SetField(doc, 1, QStringLiteral("1"));
    int page = 1, row = 4, number = 1;
    for (const TMachineRow &m : rows) {
        if (row > rowsPerPage) {
            NewPage(doc);
            row = 4;
            table = LastTable(doc);
            ++page;
            SetField(doc, doc.Tables().Count() * 2 - 1, QString::number(page));
        }
        // A machine gone from the register leaves its row empty; the number runs on.
        if (!m.Missing) {
            // number also counts missing rows, so a missing second machine gives "1", a blank row,
            // then "3".
            Append(table, row, 1, QString::number(number));
            for (int c = 0; c < 9 && c < m.Cells.size(); ++c)
                Append(table, row, c + 2, m.Cells[c]);
        }
        ++number;
        ++row;
    }
    MergeRest(doc, table, row, 10);
    // Pages are counted as tables, one per page, which here equals page.
    SetPageCounts(doc, doc.Tables().Count());
    sel.HomeKey(Wd::Story);
    return page;
}

int WriteDocument(TPlanDocument which, const QString &dataPath, const QString &templatePath, const QString &out)
{
    // Any value other than Personnel or CV selects the machinery form.
    const QString &form = which == TPlanDocument::Personnel ? PersonnelForm() : which == TPlanDocument::CV ? CVForm() : MachineryForm();
    const QString path = FormPath(templatePath, form);
    TWordApplication word;
    // Adds a new document based on the form, so the template file itself is not written.
    TWordDocumentPtr doc = word.Documents().Add(path);
    int pages = 0;
    // The data module opens its database only for the duration of the filling.
    if (which == TPlanDocument::Machinery) {
        TMachDataModule data(dataPath);
        pages = FillMachineryTable(*doc, MachineryRows(data));
    } else {
        TRYDataModule data(dataPath);
        pages = which == TPlanDocument::Personnel ? FillPersonnelTable(*doc, PersonnelRows(data))
                                                  : FillCVDocument(*doc, CVPeople(data));
    }
    // Saved first and then closed, and the page count is returned.
    doc->SaveAs(out);
    doc->Close();
    return pages;
}

} // namespace PlanDocuments
