/*
 * Writes the electricity calculation into a word-processor document by appending text at its end.
 * Write adds a bold title and a table for each non-empty device list, plus, in mode 3, one for
 * each lighting list. It then adds the formula with the chosen coefficients, the filled-in formula
 * with its total, and the needed transformer capacity. Section turns tab-separated lines into a
 * three-column table.
 */
#include "YDDocument.h"

#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordFormat.h"
#include "platform/word/WordRange.h"
#include "platform/word/WordTables.h"

namespace YDDocument {

QString DocumentName()
{
    return QStringLiteral(u"施工用电量计算");
}

QString WindowCaption()
{
    return QStringLiteral(u"施工用电投标书结构");
}

namespace {

QString f2(double v)
{
    return QString::asprintf("%.2f", v);
}

// Formats a raw row value through CalcRows::Display with a bare column of the given type. The text
// therefore follows the type, not a column's stored format.
QString Plain(const TCalcRow &row, const char *field, TCalcType type)
{
    return CalcRows::Display({QString(), QString(), type, {}, {}}, row.value(QString::fromLatin1(field)));
}

void Append(TWordDocument &doc, const QString &text)
{
    // Every append goes after the document's whole range, that is at its end, so the order of the
    // calls is the order of the text.
    doc.Range()->InsertAfter(text);
}

void SetLastBold(TWordDocument &doc, bool bold)
{
    doc.Paragraphs().Last()->Range()->Font().SetBold(bold);
}

// A list as a heading and a table of three columns: the header line, then a row per item.
void Section(TWordDocument &doc, const QString &heading, const QString &header, const QStringList &lines)
{
    // The last paragraph is made bold first, so the heading typed into it comes out bold.
    SetLastBold(doc, true);
    Append(doc, heading);
    const int end = doc.Range()->End();
    // This is a collapsed range just before the final paragraph mark. Each InsertAfter extends it,
    // so afterwards it spans exactly the header and item lines.
    TWordRangePtr range = doc.Range(end - 1, end - 1);
    range->InsertAfter(header);
    SetLastBold(doc, false);
    for (const QString &line : lines)
        range->InsertAfter(line);
    // The rows are the item count plus the header line, so two motors give a 3 × 3 table. The tabs
    // in each line split its three cells.
    auto table = range->ConvertToTable(QStringLiteral("\t"), int(lines.size()) + 1, 3);
    // Cell formatting is applied only when the conversion returns a table.
    if (table) {
        TWordParagraphFormat cells = table->Range()->ParagraphFormat();
        cells.SetAlignment(0);
        cells.SetFirstLineIndent(0);
    }
}

QStringList DeviceLines(const QList<TCalcRow> &rows)
{
    QStringList lines;
    for (const TCalcRow &row : rows)
        lines.append(CalcRows::Text(row, QStringLiteral("DeviceName")) + u'\t' + Plain(row, "Quantity", TCalcType::Integer)
                     + QStringLiteral(u" 台") + u'\t' + Plain(row, "Power", TCalcType::Number) + QStringLiteral(" kW")
                     + QStringLiteral("\r\n"));
    return lines;
}

QStringList LightLines(const QList<TCalcRow> &rows)
{
    QStringList lines;
    for (const TCalcRow &row : rows) {
        // A Unit of 2 writes the quantity with " Km" and the power with " W/Km". Any other unit
        // value is written with ㎡.
        const bool perKm = CalcRows::Integer(row, QStringLiteral("Unit")) == 2;
        lines.append(CalcRows::Text(row, QStringLiteral("YDName")) + u'\t' + Plain(row, "Quantity", TCalcType::Number)
                     + (perKm ? QStringLiteral(" Km") : QStringLiteral(u" ㎡")) + u'\t' + Plain(row, "Power", TCalcType::Number)
                     + (perKm ? QStringLiteral(" W/Km") : QStringLiteral(u" W/㎡")) + QStringLiteral("\r\n"));
    }
    return lines;
}

} // namespace

void Write(TWordDocument &doc, const TYDScheme &scheme, const TYDResult &r)
{
    Append(doc, QStringLiteral(u"施工用电量计算\r\n"));
    // Item(1) is the first paragraph, which is the title just appended.
    doc.Paragraphs().Item(1)->Range()->Font().SetBold(true);
    Append(doc, QStringLiteral(u"\r\n1．主要用电对象：\r\n"));

    const QString deviceHeader = QStringLiteral(u"设备名称及规格\t数   量\t用电定额\r\n");
    const QString lightHeader = QStringLiteral(u"用电对象\t照明大小\t用电定额\r\n");
    if (!scheme.Motors.isEmpty())
        Section(doc, QStringLiteral(u"\r\n电动机类\r\n"), deviceHeader, DeviceLines(scheme.Motors));
    if (!scheme.Welders.isEmpty())
        Section(doc, QStringLiteral(u"\r\n电焊机类\r\n"), deviceHeader, DeviceLines(scheme.Welders));
    // Lighting lists appear only in mode 3, the only mode that computes lighting from them.
    if (r.Mode == 3) {
        if (!scheme.Indoor.isEmpty())
            Section(doc, QStringLiteral(u"\r\n室内照明类\r\n"), lightHeader, LightLines(scheme.Indoor));
        if (!scheme.Outdoor.isEmpty())
            Section(doc, QStringLiteral(u"\r\n") + QStringLiteral(u"室外照明类") + QStringLiteral(u"\r\n"), lightHeader,
                    LightLines(scheme.Outdoor));
    }

    Append(doc, QStringLiteral(u"\r\n2．变压器容量计算：\r\n"));
    Append(doc, QStringLiteral(u"P = K×(K1∑P1/cosφ＋K2∑P2＋K3∑P3＋K4∑P4)\r\n"));
    QString text = QStringLiteral(u"公式中K取（%1），cosφ取（%2），K1取（%3），K2取（%4），").arg(f2(r.K), f2(r.Cos), f2(r.K1), f2(r.K2));
    if (r.Mode == 1)
        text += QStringLiteral(u"不计算照明用电：");
    else if (r.Mode == 2)
        text += QStringLiteral(u"照明负荷按动力容量（") + CalcRows::Display({QString(), QString(), TCalcType::Number, {}, {}},
                                                                         scheme.Head.value(QStringLiteral("JSRate")))
                + QStringLiteral(u"%）计算：");
    else if (r.Mode == 3)
        text += QStringLiteral(u"K3取（%1），K4取（%2）计算：").arg(f2(r.K3), f2(r.K4));
    Append(doc, text);

    Append(doc, QStringLiteral(u"\r\n总用电需用容量为\r\n"));
    text = QStringLiteral(u" P = %1×( %2×%3/%4＋%5×%6").arg(f2(r.K), f2(r.K1), f2(r.SumP1), f2(r.Cos), f2(r.K2), f2(r.SumP2));
    // In mode 3 this line ends without \r\n, so the " = P (kVA)" appended next stays on the same
    // line. In modes 1 and 2 it starts a new line.
    if (r.Mode == 1)
        text += QStringLiteral(")\r\n");
    else if (r.Mode == 2)
        text += QStringLiteral(u")×(1＋%1%)\r\n").arg(f2(r.Rate * 100));
    else if (r.Mode == 3)
        text += QStringLiteral(u"＋%1×%2＋%3×%4)").arg(f2(r.K3), f2(r.SumP3), f2(r.K4), f2(r.SumP4));
    Append(doc, text);
    Append(doc, QStringLiteral(" = %1 (kVA)\r\n").arg(f2(r.P)));
    Append(doc, QStringLiteral(u"\r\n3．因此，现场施工需用（%1 kVA）的变压器容量。").arg(f2(r.P)));
}

} // namespace YDDocument
