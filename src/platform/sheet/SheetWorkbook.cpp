/*
 * Holds one workbook package: the zip of all parts, the parsed workbook and shared strings XML,
 * the worksheets, the styles and a formula calculator. Loading reads the zip and then runs
 * readModel, which follows relationships from the package root to the workbook part, then to
 * styles, shared strings and each worksheet, and finally calculates formulas stored without a
 * value. Saving rewrites only what changed, in the order worksheets, shared strings, workbook
 * part, content type, so strings added while writing cells reach the strings part. Parts the model
 * does not read stay in the zip as read.
 */
#include "SheetWorkbook.h"

#include "SheetError.h"
#include "SheetRels.h"
#include "SheetXml.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

const QString TSheetWorkbook::WorkbookContentType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
const QString TSheetWorkbook::TemplateContentType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml");

// The calculator holds a pointer to this workbook; readModel replaces it once the sheets exist.
TSheetWorkbook::TSheetWorkbook() : m_calc(std::make_unique<TSheetCalculator>(this)) {}
TSheetWorkbook::~TSheetWorkbook() = default;

void TSheetWorkbook::loadFile(const QString &path)
{
    QFile f(path);
    // Only a failure to open throws here; errors in the content come from load.
    if (!f.open(QIODevice::ReadOnly))
        throw TSheetError(QStringLiteral(u"无法打开表格文件“%1”：%2").arg(QFileInfo(path).fileName(), f.errorString()));
    load(&f);
}

void TSheetWorkbook::load(QIODevice *device)
{
    m_zip.read(device);
    readModel();
}

void TSheetWorkbook::loadBytes(const QByteArray &bytes)
{
    m_zip.readBytes(bytes);
    readModel();
}

void TSheetWorkbook::readModel()
{
    // The model is cleared first, so a failed load leaves no sheets from an earlier file.
    m_sheets.clear();
    m_strings.clear();
    m_stringIndex.clear();
    m_stringsXml.reset();
    m_stringsPart.clear();

    if (!m_zip.has(QStringLiteral("[Content_Types].xml")))
        throw TSheetFormatError(QStringLiteral(u"表格文件已损坏或不是Excel文件（缺少[Content_Types].xml）。"));
    // The empty source part stands for the package root.
    const TSheetRels rootRels = TSheetRels::read(m_zip, QString());
    const TSheetRel *main = rootRels.byType(QStringLiteral("officeDocument"));
    m_workbookPart = main ? TSheetRels::resolve(QString(), main->target) : QString();
    if (m_workbookPart.isEmpty() || !m_zip.has(m_workbookPart))
        throw TSheetFormatError(QStringLiteral(u"表格文件已损坏或不是Excel文件（没有工作簿部件）。"));
    // A package whose main part is not a spreadsheet passes the checks above and is rejected here
    // by its content type.
    const QString type = SheetContentTypes::typeOf(m_zip, m_workbookPart);
    if (!type.contains(u"spreadsheetml"))
        throw TSheetFormatError(QStringLiteral(u"这不是Excel表格文件（%1）。").arg(type));

    m_workbookXml = SheetXml::parse(m_zip.entry(m_workbookPart), m_workbookPart);
    const pugi::xml_node wb = m_workbookXml->document_element();
    if (!SheetXml::is(wb, "workbook"))
        throw TSheetFormatError(QStringLiteral(u"表格文件已损坏或不是Excel文件（工作簿部件无法识别）。"));
    m_date1904 = SheetXml::child(wb, "workbookPr").attribute("date1904").as_bool();
    const TSheetRels rels = TSheetRels::read(m_zip, m_workbookPart);

    if (const TSheetRel *s = rels.byType(QStringLiteral("styles")))
        m_styles.read(m_zip.entry(TSheetRels::resolve(m_workbookPart, s->target)));
    // A relationship to a missing strings part is ignored. m_stringsPart then stays empty, and
    // saving creates a new part if strings are added.
    if (const TSheetRel *s = rels.byType(QStringLiteral("sharedStrings"))) {
        const QString part = TSheetRels::resolve(m_workbookPart, s->target);
        if (m_zip.has(part)) {
            m_stringsPart = part;
            readSharedStrings();
        }
    }

    for (pugi::xml_node s : SheetXml::child(wb, "sheets").children()) {
        if (!SheetXml::is(s, "sheet"))
            continue;
        // A sheet whose r:id has no relationship is skipped as well.
        const TSheetRel *rel = rels.byId(SheetXml::prefixedAttribute(s, "id"));
        if (!rel || rel->external || !rel->type.endsWith(u"/worksheet"))
            continue; // chart sheets and dialog sheets are kept, not shown
        const QString part = TSheetRels::resolve(m_workbookPart, rel->target);
        if (!m_zip.has(part))
            throw TSheetFormatError(QStringLiteral(u"表格文件已损坏（缺少工作表 %1）。").arg(part));
        // Sheets are kept in the order of the sheets element; this position is the index used by
        // sheetIndex and passed to the calculator.
        auto sheet = std::make_unique<TSheetWorksheet>(this, SheetXml::str(s.attribute("name").value()), part);
        sheet->m_hidden = QByteArray(s.attribute("state").value()).contains("hidden");
        sheet->read(m_zip.entry(part));
        sheet->readPictures();
        m_sheets.push_back(std::move(sheet));
    }
    if (m_sheets.empty())
        throw TSheetFormatError(QStringLiteral(u"表格文件中没有工作表。"));
    // With three sheets, an activeTab of 5 is clamped to 2; the check above ensures at least one
    // sheet, so the range is never empty.
    const int active = SheetXml::child(SheetXml::child(wb, "bookViews"), "workbookView").attribute("activeTab").as_int(0);
    m_activeSheet = std::clamp(active, 0, sheetCount() - 1);
    m_stringsChanged = false;
    m_workbookChanged = false;
    // Formulas written without their value (by programs that leave calculating
    // to the spreadsheet program) are calculated now; nothing counts as changed.
    m_calc = std::make_unique<TSheetCalculator>(this);
    m_calc->noteFormulasWithoutValue();
    m_calc->recalculate();
    // The revisions are reset after calculating, so values filled in on load do not mark the
    // workbook modified.
    m_revision = m_savedRevision = 0;
}

// m_strings keeps every si in file order, so a cell's index finds its text. m_stringIndex keeps
// only the first index of each plain text, so duplicates in the file resolve to their first entry.
void TSheetWorkbook::readSharedStrings()
{
    m_stringsXml = SheetXml::parse(m_zip.entry(m_stringsPart), m_stringsPart);
    for (pugi::xml_node si : m_stringsXml->document_element().children()) {
        if (!SheetXml::is(si, "si"))
            continue;
        const QString text = SheetXml::text(si);
        // Only plain strings are reused for new cells; rich text keeps its runs.
        if (!SheetXml::child(si, "r") && !m_stringIndex.contains(text))
            m_stringIndex.insert(text, int(m_strings.size()));
        m_strings.push_back(text);
    }
    // Strings from this index on are new, and they are the only ones writeSharedStrings appends.
    m_stringsRead = int(m_strings.size());
}

// Names compare case-insensitively; -1 when none matches.
int TSheetWorkbook::sheetIndex(const QString &name) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i]->name().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TSheetWorkbook::setActiveSheet(int index)
{
    if (index >= 0 && index < sheetCount())
        m_activeSheet = index;
}

bool TSheetWorkbook::isTemplate() const { return SheetContentTypes::typeOf(m_zip, m_workbookPart).contains(u"template"); }

QString TSheetWorkbook::sharedString(int index) const
{
    return index >= 0 && index < int(m_strings.size()) ? m_strings[size_t(index)] : QString();
}

// Reuses the index of an equal plain string, or appends one and marks the strings part for
// writing. Text equal to a rich-text entry gets a new plain entry, because rich text is not in the
// index.
int TSheetWorkbook::addSharedString(const QString &text)
{
    const auto it = m_stringIndex.constFind(text);
    if (it != m_stringIndex.cend())
        return it.value();
    const int index = int(m_strings.size());
    m_strings.push_back(text);
    m_stringIndex.insert(text, index);
    m_stringsChanged = true;
    return index;
}

// Passes the sheet's position to the calculator; a sheet not held by this workbook is ignored.
void TSheetWorkbook::cellChanged(const TSheetWorksheet *sheet, int row, int column)
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].get() == sheet) {
            m_calc->noteChange(int(i), row, column);
            return;
        }
}

// When some formulas need the spreadsheet program to calculate them, the workbook part is marked
// changed, so saving writes fullCalcOnLoad.
TSheetRecalc TSheetWorkbook::recalculate()
{
    TSheetRecalc done = m_calc->recalculate();
    if (m_calc->needsProgramRecalc())
        m_workbookChanged = true;
    return done;
}

bool TSheetWorkbook::definesName(const QString &name) const
{
    if (!m_workbookXml)
        return false;
    for (pugi::xml_node d : SheetXml::child(m_workbookXml->document_element(), "definedNames").children())
        if (SheetXml::is(d, "definedName") && SheetXml::str(d.attribute("name").value()).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TSheetWorkbook::modified() const { return m_revision != m_savedRevision; }

void TSheetWorkbook::clearModified() { m_savedRevision = m_revision; }

// Works on a copy of the parsed part, so m_stringsXml keeps the strings as read. Each save
// therefore appends the new strings exactly once, from m_stringsRead on.
QByteArray TSheetWorkbook::writeSharedStrings()
{
    pugi::xml_document doc;
    if (m_stringsXml)
        doc.reset(*m_stringsXml);
    else
        doc.append_child("sst").append_attribute("xmlns") = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    pugi::xml_node root = doc.document_element();
    for (size_t i = size_t(m_stringsRead); i < m_strings.size(); ++i) {
        pugi::xml_node t = SheetXml::append(SheetXml::append(root, "si"), "t");
        const QString &s = m_strings[i];
        // Leading or trailing whitespace, or a line break, needs xml:space preserve to be kept.
        if (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace() || s.contains(u'\n')))
            t.append_attribute("xml:space") = "preserve";
        t.text() = s.toUtf8().constData();
    }
    auto set = [&](const char *name, int value) {
        pugi::xml_attribute a = root.attribute(name);
        if (!a)
            a = root.append_attribute(name);
        a.set_value(value);
    };
    // count is the number of references, meaning text cells without a formula, and it is never set
    // below uniqueCount. For example, 5 text cells over 3 strings give count 5 and uniqueCount 3.
    int references = 0;
    for (const auto &sheet : m_sheets)
        for (const auto &c : sheet->m_cells)
            if (c.second.type == TSheetCell::Text && c.second.formula.isEmpty())
                ++references;
    set("count", std::max(references, int(m_strings.size())));
    set("uniqueCount", int(m_strings.size()));
    return SheetXml::serialize(doc);
}

QByteArray TSheetWorkbook::writeWorkbookPart()
{
    // Edits m_workbookXml in place, so the calcPr change stays for later saves.
    pugi::xml_node root = m_workbookXml->document_element();
    // Some formulas could not be calculated here: the program calculates them on opening.
    pugi::xml_node calc = SheetXml::child(root, "calcPr");
    if (!calc) {
        pugi::xml_node before;
        // calcPr goes before the first of the elements that follow it in the workbook schema,
        // which keeps the element order valid.
        for (const char *after : {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes",
                                  "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"})
            if ((before = SheetXml::child(root, after)))
                break;
        calc = SheetXml::insertBefore(root, "calcPr", before);
    }
    if (!calc.attribute("fullCalcOnLoad"))
        calc.append_attribute("fullCalcOnLoad");
    calc.attribute("fullCalcOnLoad").set_value("1");
    return SheetXml::serialize(*m_workbookXml);
}

QByteArray TSheetWorkbook::saveBytes(bool asTemplate)
{
    if (m_sheets.empty())
        throw TSheetError(QStringLiteral(u"没有可保存的工作簿。"));
    // Recalculating first brings cell values up to date and may mark the workbook part changed.
    recalculate();
    // Worksheets first: writing new text cells adds shared strings.
    for (const auto &sheet : m_sheets)
        if (sheet->modified())
            m_zip.set(sheet->partName(), sheet->write());
    if (m_stringsChanged) {
        // A first strings part needs a free name, a relationship from the workbook part and a
        // content type override.
        if (m_stringsPart.isEmpty()) {
            m_stringsPart = m_zip.uniqueName(QStringLiteral("xl/sharedStrings.xml"));
            TSheetRels rels = TSheetRels::read(m_zip, m_workbookPart);
            rels.add(TSheetRels::type("sharedStrings"), TSheetRels::relative(m_workbookPart, m_stringsPart));
            rels.write(m_zip, m_workbookPart);
            SheetContentTypes::setOverride(m_zip, m_stringsPart,
                                           QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"));
        }
        m_zip.set(m_stringsPart, writeSharedStrings());
    }
    if (m_workbookChanged)
        m_zip.set(m_workbookPart, writeWorkbookPart());
    // Other main content types are left as they are; only the plain workbook type, the template
    // type or none is switched to match asTemplate.
    const QString type = SheetContentTypes::typeOf(m_zip, m_workbookPart);
    if (type.isEmpty() || type == WorkbookContentType || type == TemplateContentType)
        SheetContentTypes::setOverride(m_zip, m_workbookPart, asTemplate ? TemplateContentType : WorkbookContentType);
    return m_zip.toBytes();
}

void TSheetWorkbook::save(QIODevice *device, bool asTemplate)
{
    const QByteArray bytes = saveBytes(asTemplate);
    // A null device or a short write throws; the device's error text is included when there is a
    // device.
    if (!device || device->write(bytes) != bytes.size())
        throw TSheetError(QStringLiteral(u"写入表格失败：%1").arg(device ? device->errorString() : QString()));
}

void TSheetWorkbook::saveFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The file suffix alone decides whether the template content type is written.
    const bool asTemplate = suffix == u"xltx" || suffix == u"xlt";
    const QByteArray bytes = saveBytes(asTemplate);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed save
    // leaves the old file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw TSheetError(QStringLiteral(u"无法保存表格“%1”：%2").arg(path, file.errorString()));
}
