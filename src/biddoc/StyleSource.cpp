/*
 * Builds a style template from a parsed JSON description by filling the same format dialogs the
 * style dialog uses, then setting header, footer, page-number and contents options through
 * TFormat. ReadSource turns a file into the description object; BuildTemplate opens a new document
 * in an application instance of its own and fills it in a fixed order: page setup, then each named
 * style (select it, then its font and paragraph), then heading numbering, then the TFormat
 * settings. It saves those settings into the document and writes it to the target path. An unknown
 * style name or field key raises TBidError before its dialog runs.
 */
#include "StyleSource.h"

#include "FormatDialogs.h"
#include "TFormat.h"

#include "platform/core/BidError.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordDocument.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace StyleSource {

namespace {

// Style names of the description and their built-in numbers.
int builtinOf(const QString &name)
{
    // Only "正文", "页眉", "页脚" and "标题1" to "标题9" are accepted. A heading maps to minus one more than
    // its level, so "标题3" gives -4. Any other name raises.
    if (name == u"正文")
        return -1;
    if (name == u"页眉")
        return -32;
    if (name == u"页脚")
        return -33;
    if (name.startsWith(u"标题") && name.size() == 3) {
        const int level = name.at(2).digitValue();
        if (level >= 1 && level <= 9)
            return -(level + 1);
    }
    throw TBidError(QStringLiteral(u"样式描述中的样式名“%1”无效。").arg(name));
}

// Copies the members of `values` present in the dialog's fields.
void put(TFormatDialog &dialog, const QJsonObject &values)
{
    // Every key must name a field of the dialog. One unknown key stops the whole build, and the
    // message carries that key.
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!dialog.Fields().contains(it.key()))
            throw TBidError(QStringLiteral(u"样式描述中的“%1”无效。").arg(it.key()));
        dialog.SetField(it.key(), it.value().toVariant());
    }
}

std::unique_ptr<TFormatDialog> dialog(TFormat &format, int number)
{
    // Past this check the dialog is never null, so callers dereference it directly.
    auto d = format.GetDialog(number);
    if (!d)
        throw TBidError(QStringLiteral(u"无法读取样式模板的格式。"));
    return d;
}

} // namespace

QJsonObject ReadSource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TBidError(QStringLiteral(u"无法读取样式描述文件：") + path);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    // A top level that is an array or a scalar is refused, just like text that does not parse.
    if (!doc.isObject())
        throw TBidError(QStringLiteral(u"样式描述文件格式不对（%1）：").arg(error.errorString()) + path);
    return doc.object();
}

void BuildTemplate(const QJsonObject &source, const QString &path)
{
    TWordApplication app;
    TWordDocumentPtr document = app.Documents().Add();
    TFormat format(document, path);

    if (source.contains(u"page")) {
        auto d = dialog(format, FormatDialog::PageSetup);
        put(*d, source.value(u"page").toObject());
        d->Execute();
    }
    const QJsonObject styles = source.value(u"styles").toObject();
    for (auto it = styles.begin(); it != styles.end(); ++it) {
        const QJsonObject look = it.value().toObject();
        auto choose = dialog(format, FormatDialog::Style);
        // The style dialog runs with the built-in number before the font and paragraph dialogs are
        // fetched, so each style's fields are filled after its own selection.
        choose->SetField(QStringLiteral("Name"), QString::number(builtinOf(it.key())));
        choose->Execute();
        auto font = dialog(format, FormatDialog::StyleFont);
        auto para = dialog(format, FormatDialog::StyleParagraph);
        // A missing "font" or "paragraph" member reads as an empty object, which sets no fields.
        put(*font, look.value(u"font").toObject());
        put(*para, look.value(u"paragraph").toObject());
        font->Execute();
        para->Execute();
    }
    if (source.contains(u"numbering")) {
        const QJsonArray levels = source.value(u"numbering").toArray();
        auto d = dialog(format, FormatDialog::HeadingNumbering);
        // All nine levels are written even when the array is shorter. A missing level reads as an
        // empty array, which gives an empty format and the "decimal" style.
        for (int i = 0; i < 9; ++i) {
            const QJsonArray level = levels.at(i).toArray();
            d->SetField(QStringLiteral("Format%1").arg(i + 1), level.at(0).toString());
            d->SetField(QStringLiteral("NumStyle%1").arg(i + 1), level.isEmpty() ? QStringLiteral("decimal") : level.at(1).toString());
        }
        d->Execute();
    }

    const QJsonObject header = source.value(u"header").toObject();
    const QJsonObject footer = source.value(u"footer").toObject();
    // A header or footer is shown only when its text is non-empty. Its alignment is 1 when "align"
    // is absent.
    format.SetShowHeader(!header.value(u"text").toString().isEmpty());
    format.SetHeaderText(header.value(u"text").toString());
    format.SetHeaderAlign(header.value(u"align").toInt(1));
    format.SetShowFooter(!footer.value(u"text").toString().isEmpty());
    format.SetFooterText(footer.value(u"text").toString());
    format.SetFooterAlign(footer.value(u"align").toInt(1));

    const QJsonObject numbers = source.value(u"pageNumbers").toObject();
    // Any non-empty "pageNumbers" object turns page numbers on. Absent members default to 1 for
    // placement and to 0 for the number format.
    format.SetInsertPageNumbers(!numbers.isEmpty());
    if (!numbers.isEmpty()) {
        TFormat::TPageNumberPlace place;
        place.Type = numbers.value(u"Type").toInt(1);
        place.Position = numbers.value(u"Position").toInt(1);
        place.FirstPage = numbers.value(u"FirstPage").toInt(1);
        TFormat::TPageNumberFormat fmt;
        fmt.NumFormat = numbers.value(u"NumFormat").toInt(0);
        fmt.PgNumberingStyle = numbers.value(u"PgNumberingStyle").toInt(0);
        format.SetPageNumberPlace(place);
        format.SetPageNumberFormat(fmt);
    }
    // When "tocLevels" is absent or zero, no contents are made. A positive count turns them on
    // with that many levels.
    const int levels = source.value(u"tocLevels").toInt(0);
    format.SetMakeTOC(levels > 0);
    format.SetTOCLevels(levels);
    // The settings are written into the document before it is saved, so the file at path carries
    // them.
    format.SaveToDocument();
    document->SaveAs(path);
    document->Close();
}

} // namespace StyleSource
