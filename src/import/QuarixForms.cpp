/*
 * Describes the fixed set of printed table forms and renders each one as a Word package. MakeForms
 * builds the catalogue of TQuarixForm values (file, title, orientation, header cells, column
 * widths in twips, row count, optional fixed rows and closing line) once, through the static in
 * All. Find looks forms up by file name. Package turns a form into a document: DocumentXml writes
 * the heading paragraphs, the table from Table and the page setup, then puts the result as
 * word/document.xml into the package from TemplateFactory::normalPackage(true).
 */
#include "QuarixForms.h"

#include "platform/word/OpcPackage.h"
#include "platform/word/TemplateFactory.h"

namespace QuarixForms {

namespace {

// Widths are truncated, so their sum can fall short of total: 9638 with {8, 10, 50, 25} gives 829,
// 1036, 5181 and 2590, which is 9636.
QList<int> Spread(int total, const QList<int> &weights)
{
    int sum = 0;
    for (int w : weights)
        sum += w;
    QList<int> widths;
    for (int w : weights)
        widths.append(total * w / sum);
    return widths;
}

// These widths fill the text area between the 1134-twip margins and the A4 page sizes (11906 ×
// 16838 twips) that DocumentXml writes.
constexpr int kPortraitWidth = 9638;   // A4 less 2 × 1134 twips
constexpr int kLandscapeWidth = 14570; // A4 across less 2 × 1134 twips


// Only these fields are set here; fixedRows, rowHeight and closing keep their defaults unless the
// caller changes them.
TQuarixForm Form(const QString &file, const QString &title, bool landscape, const QStringList &header,
                 const QList<int> &widths, int rows)
{
    TQuarixForm form;
    form.file = file;
    form.title = title;
    form.landscape = landscape;
    form.header = header;
    form.widths = widths;
    form.rows = rows;
    return form;
}

// Fourteen ideographic spaces (U+3000) separate the two signature labels on the closing line.
const QString kSignatures = QStringLiteral(u"投标人（公章）：") + QString(14, QChar(0x3000)) + QStringLiteral(u" 投标人授权代表（签字）：");

// 【标表4-3】: four items side by side. Rows 1-5 name the items (project
// item, sub-item, unit, quantity, quota number), row 6 heads the columns,
// rows 7-11 take the key resources with each item's quota, quantity and
// amount, and rows 12-21 the fees with their rates and amounts: as many
// rows as a landscape A4 page holds with the lines under the table.
TQuarixForm Unit08Form()
{
    const auto S = [](const char16_t *text) { return QString::fromUtf16(text); };
    // Sixteen columns: four for code, name, unit and unit price, then three for each of the four
    // items. There is no header, so row 0 comes only from the fixed rows.
    TQuarixForm form = Form(S(u"单价分析表04-3.dotx"), S(u"单价分析表"), true, {},
                     Spread(kLandscapeWidth, {5, 21, 5, 7, 7, 8, 8, 7, 8, 8, 7, 8, 8, 7, 8, 8}), 21);
    int index = 0;
    // Rows 0-4 each hold one label; the spans {4, 3, 3, 3, 3} merge the first four columns and
    // then each item's three columns, which covers all 16.
    for (const char16_t *label : {u"工程项目", u"工程细目", u"定额单位", u"工程数量", u"定额表号"})
        form.fixedRows.append({index++, {S(label)}, {4, 3, 3, 3, 3}, true});
    QStringList columns{S(u"代号"), S(u"工、料、机名称"), S(u"单位"), S(u"单价（元）")};
    for (int i = 0; i < 4; ++i)
        columns << S(u"定额") << S(u"数量") << S(u"金额（元）");
    form.fixedRows.append({index++, columns, {}, true});
    // Used for every row of this form, row 0 included, because row 0 here is a fixed row.
    form.rowHeight = 260;
    // Skipping five indices leaves rows 6-10 (counted from 0) blank for the key resources, so the
    // ten fee rows fill rows 11-20, the last of the 21. Changing the number of fee rows must keep
    // 11 plus that count within the row count.
    index += 5;
    for (const QString &label : Unit08FeeRows()) {
        QStringList cells{QString(), label, S(u"元")};
        form.fixedRows.append({index++, cells, {}, false});
    }
    return form;
}

// 【标表4-4】: one item after the other, each with its key resources and
// then its fees (the generator writes every row).
TQuarixForm Unit08TotalForm()
{
    const auto S = [](const char16_t *text) { return QString::fromUtf16(text); };
    TQuarixForm form = Form(S(u"单价分析表04-4.dotx"), S(u"单价分析表"), false,
                     {S(u"编号"), S(u"名称"), S(u"单位"), S(u"数量"), S(u"单价（元）"), S(u"合价（元）")},
                     Spread(kPortraitWidth, {12, 38, 8, 14, 13, 15}), 36);
    form.closing = kSignatures;
    return form;
}

// 【标表4-6】: one item after the other: its quota base, its labour,
// material and machine costs with their resources, then the numbered fees.
TQuarixForm Unit46Form()
{
    // The header has seven cells, matching the seven width weights.
    const auto S = [](const char16_t *text) { return QString::fromUtf16(text); };
    TQuarixForm form = Form(S(u"单价分析表04-6.dotx"), S(u"单价分析表"), false,
                     {S(u"序号"), S(u"项目"), S(u"单位"), S(u"数量"), S(u"单价（元）"), S(u"费率"), S(u"金额（元）")},
                     Spread(kPortraitWidth, {8, 34, 7, 12, 12, 10, 14}), 36);
    form.closing = kSignatures;
    return form;
}

QList<TQuarixForm> MakeForms()
{
    const auto S = [](const char16_t *text) { return QString::fromUtf16(text); };
    // Each file name in the catalogue appears once, so Find's first match is the only one.
    QList<TQuarixForm> forms;
    forms.append(Form(S(u"工程量清单汇总表.dotx"), S(u"工程量清单汇总表"), false,
                  {S(u"序号"), S(u"章次"), S(u"科目名称"), S(u"金额（元）")},
                  Spread(kPortraitWidth, {8, 10, 50, 25}), 16));
    forms.append(Form(S(u"工程量清单.dotx"), S(u"工程量清单"), false,
                  {S(u"细目号"), S(u"细目名称"), S(u"单位"), S(u"数量"), S(u"单价（元）"), S(u"合价（元）")},
                  Spread(kPortraitWidth, {12, 30, 7, 15, 14, 18}), 22));
    forms.append(Form(S(u"计日工汇总表.dotx"), S(u"计日工汇总表"), false,
                  {S(u"序号"), S(u"名称"), S(u"金额（元）")}, Spread(kPortraitWidth, {10, 50, 25}), 10));
    forms.append(Form(S(u"计日工表.dotx"), S(u"计日工表"), false,
                  {S(u"编号"), S(u"名称"), S(u"暂定数量"), S(u"单价（元）"), S(u"合价（元）")},
                  Spread(kPortraitWidth, {10, 36, 16, 16, 18}), 16));
    forms.append(Form(S(u"专项暂定金额汇总表01-1.dotx"), S(u"专项暂定金额汇总表"), false,
                  {S(u"清单编号"), S(u"名称"), S(u"估计金额（元）")}, Spread(kPortraitWidth, {15, 50, 25}), 16));
    forms.append(Form(S(u"单价分析表04-1.dotx"), S(u"单价分析表"), true,
                  {S(u"编号"), S(u"细目或定额名称"), S(u"单位"), S(u"数量"), S(u"人工费"), S(u"材料费"), S(u"机械使用费"),
                   S(u"其他费用"), S(u"其他工程费"), S(u"建安费"), S(u"单价")},
                  Spread(kLandscapeWidth, {12, 30, 7, 10, 10, 10, 10, 9, 9, 11, 10}), 16));
    forms.append(Form(S(u"单价分析表04-2.dotx"), S(u"单价分析表"), true,
                  {S(u"编号"), S(u"细目或定额名称"), S(u"单位"), S(u"数量"), S(u"人工费"), S(u"材料费"), S(u"机械使用费"),
                   S(u"其他费用"), S(u"建安费"), S(u"单价")},
                  Spread(kLandscapeWidth, {12, 30, 7, 10, 10, 10, 10, 9, 11, 10}), 16));
    forms.append(Unit08Form());
    forms.append(Unit08TotalForm());
    forms.append(Form(S(u"工程项目单价构成表04-5.dotx"), S(u"工程项目单价构成表"), true,
                  {S(u"细目号"), S(u"细目名称"), S(u"单位"), S(u"工程量"), S(u"分项一"), S(u"建安费"), S(u"分项二"),
                   S(u"建安费"), S(u"分项三"), S(u"建安费"), S(u"分项四"), S(u"建安费"), S(u"单价")},
                  Spread(kLandscapeWidth, {9, 18, 6, 9, 10, 9, 10, 9, 10, 9, 10, 9, 9}), 16));
    forms.append(Unit46Form());
    forms.append(Form(S(u"主要工料机用量分析表05.dotx"), S(u"主要工料机用量分析表"), false,
                  {S(u"细目号"), S(u"细目名称"), S(u"单位"), S(u"工程量"), S(u"用量")},
                  Spread(kPortraitWidth, {14, 40, 8, 16, 16}), 22));
    // Five named columns, eight blank heading cells and four more names make 17 cells, one per
    // weight.
    QStringList q02{S(u"序号"), S(u"名称"), S(u"单位"), S(u"代号"), S(u"总数量")};
    for (int i = 1; i <= 8; ++i)
        q02.append(QString());
    q02 << S(u"辅助生产") << S(u"其他") << S(u"场外运输损耗率（%）") << S(u"场外运输损耗数量");
    forms.append(Form(S(u"工料机数量汇总表.dotx"), S(u"工料机数量汇总表"), true, q02,
                  Spread(kLandscapeWidth, {5, 16, 6, 7, 9, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}), 16));
    // Two halves of six columns each, with one blank column between them: 13 cells, matching the
    // 13 weights, where the narrow weight 1 is the gap.
    QStringList q07;
    for (int half = 0; half < 2; ++half) {
        q07 << S(u"序号") << S(u"名称") << S(u"单位") << S(u"代号") << S(u"预算价（元）") << S(u"备注");
        if (half == 0)
            q07 << QString();
    }
    forms.append(Form(S(u"工料机单价汇总表.dotx"), S(u"工料机单价汇总表"), true, q07,
                  Spread(kLandscapeWidth, {5, 19, 5, 6, 8, 5, 1, 5, 19, 5, 6, 8, 5}), 21));
    return forms;
}

QString Escaped(const QString &text)
{
    QString s = text;
    // `&` is replaced first so that the entities added by the later replacements are not escaped
    // again.
    s.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"))
        .replace(u'"', QStringLiteral("&quot;"));
    return s;
}

QString Fonts(const QString &eastAsia, int halfPoints, bool bold)
{
    // w:sz is in half-points, so 18 gives 9 pt, 21 gives 10.5 pt and 32 gives 16 pt. Latin text
    // uses Times New Roman and East Asian text the given font.
    return QStringLiteral("<w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"%1\"/>%2"
                          "<w:sz w:val=\"%3\"/><w:szCs w:val=\"%3\"/></w:rPr>")
        .arg(eastAsia, bold ? QStringLiteral("<w:b/>") : QString())
        .arg(halfPoints);
}

QString Run(const QString &text, const QString &rPr)
{
    return QStringLiteral("<w:r>") + rPr + QStringLiteral("<w:t xml:space=\"preserve\">") + Escaped(text)
        + QStringLiteral("</w:t></w:r>");
}

// A field whose result the tool writes; its code quotes the same text, so
// updating the fields in a word processor keeps what is shown.
QString Field(const QString &text, const QString &rPr)
{
    QString code = text;
    // Double quotes delimit the QUOTE text in the field code, so any double quotes inside become
    // apostrophes; the shown result keeps them.
    code.replace(u'"', u'\'');
    return QStringLiteral("<w:r>") + rPr + QStringLiteral("<w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>") + rPr
        + QStringLiteral("<w:instrText xml:space=\"preserve\"> QUOTE \"") + Escaped(code)
        + QStringLiteral("\" </w:instrText></w:r><w:r>") + rPr + QStringLiteral("<w:fldChar w:fldCharType=\"separate\"/></w:r>")
        + Run(text, rPr) + QStringLiteral("<w:r>") + rPr + QStringLiteral("<w:fldChar w:fldCharType=\"end\"/></w:r>");
}

// `after` is in twentieths of a point: 120 is 6 pt. Spacing before and the first-line indent are
// forced to zero.
QString Paragraph(const QString &align, const QString &content, int after = 0)
{
    return QStringLiteral("<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"%1\"/><w:ind w:firstLineChars=\"0\" "
                          "w:firstLine=\"0\"/><w:jc w:val=\"%2\"/></w:pPr>")
               .arg(after)
               .arg(align)
        + content + QStringLiteral("</w:p>");
}

QString Table(const TQuarixForm &form)
{
    // The sum of the widths can be a few twips below the page's text width because Spread
    // truncates.
    int total = 0;
    for (int w : form.widths)
        total += w;
    QString xml = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"%1\" w:type=\"dxa\"/><w:jc w:val=\"center\"/>"
                                 "<w:tblBorders><w:top w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"000000\"/>"
                                 "<w:left w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"000000\"/>"
                                 "<w:bottom w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"000000\"/>"
                                 "<w:right w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"000000\"/>"
                                 "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
                                 "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/></w:tblBorders>"
                                 "<w:tblLayout w:type=\"fixed\"/><w:tblCellMar><w:left w:w=\"57\" w:type=\"dxa\"/>"
                                 "<w:right w:w=\"57\" w:type=\"dxa\"/></w:tblCellMar><w:tblLook w:val=\"0000\"/></w:tblPr><w:tblGrid>")
                      .arg(total);
    for (int w : form.widths)
        xml += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(w);
    xml += QStringLiteral("</w:tblGrid>");
    const QString cellFont = Fonts(QStringLiteral(u"宋体"), 18, false);
    const QString headFont = Fonts(QStringLiteral(u"黑体"), 18, false);
    for (int r = 0; r < form.rows; ++r) {
        const TQuarixForm::Row *fixed = nullptr;
        // No break: if two fixed rows share an index, the later one wins.
        for (const TQuarixForm::Row &row : form.fixedRows)
            if (row.index == r)
                fixed = &row;
        // Row 0 takes the form's header unless a fixed row replaces it; rows without a fixed row
        // start empty.
        QStringList texts = r == 0 ? form.header : QStringList();
        QList<int> spans;
        if (fixed) {
            texts = fixed->cells;
            spans = fixed->spans;
        }
        // Without spans, each column gets one cell.
        if (spans.isEmpty())
            spans = QList<int>(form.widths.size(), 1);
        const bool centered = r == 0 || (fixed && fixed->centered);
        const QString &font = r == 0 ? headFont : cellFont;
        // Only a header row that is not a fixed row is 520 twips high. Row 0 is always marked as a
        // table header and uses the heading font.
        xml += QStringLiteral("<w:tr><w:trPr><w:trHeight w:val=\"%1\"/>%2</w:trPr>")
                   .arg(r == 0 && !fixed ? 520 : form.rowHeight)
                   .arg(r == 0 ? QStringLiteral("<w:tblHeader/>") : QString());
        int column = 0;
        for (int c = 0; c < spans.size(); ++c) {
            int width = 0;
            // A span adds the widths of the columns it covers, clipped at the last column: in
            // Unit08Form the first cell of rows 0-4 is 5 + 21 + 5 + 7 weights wide.
            for (int k = column; k < column + spans[c] && k < form.widths.size(); ++k)
                width += form.widths[k];
            column += spans[c];
            // The cell's mark carries the table's font, so what the tool
            // writes into an empty cell takes it; cells do not snap to the
            // page's line grid, which would double their height.
            xml += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/>%2<w:vAlign w:val=\"center\"/></w:tcPr>"
                                  "<w:p><w:pPr><w:snapToGrid w:val=\"0\"/><w:spacing w:before=\"0\" w:after=\"0\" "
                                  "w:line=\"240\" w:lineRule=\"auto\"/><w:ind w:firstLineChars=\"0\" w:firstLine=\"0\"/>"
                                  "<w:jc w:val=\"%3\"/>")
                       .arg(width)
                       .arg(spans[c] > 1 ? QStringLiteral("<w:gridSpan w:val=\"%1\"/>").arg(spans[c]) : QString())
                       .arg(centered ? QStringLiteral("center") : QStringLiteral("left"))
                + font + QStringLiteral("</w:pPr>");
            // Empty or missing texts write no run, leaving an empty cell that still carries the
            // table's font.
            if (c < texts.size() && !texts[c].isEmpty())
                xml += Run(texts[c], font);
            xml += QStringLiteral("</w:p></w:tc>");
        }
        xml += QStringLiteral("</w:tr>");
    }
    return xml + QStringLiteral("</w:tbl>");
}

QByteArray DocumentXml(const TQuarixForm &form)
{
    const QString small = Fonts(QStringLiteral(u"宋体"), 21, false);
    const QString title = Fonts(QStringLiteral(u"黑体"), 32, true);
    QString body;
    // The field placeholders ("1" for both page numbers, and the named fields) hold text for the
    // generator to replace.
    body += Paragraph(QStringLiteral("left"), Run(QStringLiteral(u"建设项目名称："), small) + Field(QStringLiteral(u"建设项目名称"), small)
                                                   + Run(QStringLiteral(u"　　合同段："), small) + Field(QStringLiteral(u"合同段"), small));
    body += Paragraph(QStringLiteral("center"), Field(form.title, title), 120);
    body += Paragraph(QStringLiteral("right"), Run(QStringLiteral(u"第 "), small) + Field(QStringLiteral("1"), small)
                                                    + Run(QStringLiteral(u" 页　共 "), small) + Field(QStringLiteral("1"), small)
                                                    + Run(QStringLiteral(u" 页"), small));
    body += Table(form);
    // The paragraph is written even without a closing line, so the sign-off line sits at the same
    // distance below the table.
    body += Paragraph(QStringLiteral("left"), form.closing.isEmpty() ? QString() : Run(form.closing, small));
    body += Paragraph(QStringLiteral("left"), Run(QStringLiteral(u"编制："), small) + Field(QStringLiteral(u"编制人"), small)
                                                   + Run(QStringLiteral(u"　　　　复核："), small) + Field(QStringLiteral(u"复核人"), small));
    // Landscape swaps the A4 sides; the text width then matches kLandscapeWidth.
    const QString page = form.landscape
        ? QStringLiteral("<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>")
        : QStringLiteral("<w:pgSz w:w=\"11906\" w:h=\"16838\"/>");
    // sectPr is the body's last child; its line grid of 312 is the one that Table's snapToGrid="0"
    // keeps the cells from following.
    body += QStringLiteral("<w:sectPr>") + page
        + QStringLiteral("<w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\" w:header=\"567\" "
                         "w:footer=\"567\" w:gutter=\"0\"/><w:docGrid w:type=\"lines\" w:linePitch=\"312\"/></w:sectPr>");
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                       "<w:body>")
        + body + QStringLiteral("</w:body></w:document>");
    // The bytes are UTF-8, matching the XML declaration.
    return xml.toUtf8();
}

} // namespace

const QStringList &Unit08FeeRows()
{
    // Built once. Unit08Form places one row per label, so the count here fixes where that form's
    // rows end.
    static const QStringList rows{QStringLiteral(u"其他材料费"), QStringLiteral(u"其他机械使用费"), QStringLiteral(u"其他直接费"),
                                  QStringLiteral(u"现场经费"),   QStringLiteral(u"间接费"),         QStringLiteral(u"技术装备费"),
                                  QStringLiteral(u"计划利润"),   QStringLiteral(u"税金"),           QStringLiteral(u"合计"),
                                  QStringLiteral(u"单位单价")};
    return rows;
}

const QList<TQuarixForm> &All()
{
    // Built on first use and kept for the whole program, so pointers returned by Find stay valid.
    static const QList<TQuarixForm> forms = MakeForms();
    return forms;
}

const TQuarixForm *Find(const QString &file)
{
    // A linear search by exact, case-sensitive file name; null when no form matches.
    for (const TQuarixForm &form : All())
        if (form.file == file)
            return &form;
    return nullptr;
}

QByteArray Package(const TQuarixForm &form)
{
    TOpcPackage package;
    package.readBytes(TemplateFactory::normalPackage(true));
    package.setPart(QStringLiteral("word/document.xml"), DocumentXml(form));
    return package.toBytes();
}

} // namespace QuarixForms
