#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

class TWordDocument;
using TWordDocumentPtr = std::shared_ptr<TWordDocument>;

// The formatting dialogs of a style template, by the word processor's
// numbers: each holds named fields read from the template when it is
// fetched; Execute writes the fields into the template, Display lets the
// user edit them (through the user interface installed with SetUi) and
// Show does both.
namespace FormatDialog {
enum Number {
    PageSetup = 178,
    Style = 180,
    StyleFont = 181,
    StyleParagraph = 182,
    PageNumbers = 294,
    PageNumberFormat = 298,
    HeadingNumbering = 824,
};
}

// What the dialogs of one template share: the style being defined (chosen
// by the style dialog for the font and paragraph dialogs) and the page
// number's wording (chosen in the format dialog, used when the page number is
// placed).
struct TFormatSession
{
    TWordDocumentPtr document;
    int section = 1; // the section whose page numbers the dialogs place
    QString definingStyleId;
    int pageNumberPattern = -1; // -1: not chosen in this session
};

class TFormatDialog;
// Shows a dialog to the user; true when the user accepted it.
using TFormatDialogUi = std::function<bool(TFormatDialog &dialog)>;

class TFormatDialog
{
public:
    virtual ~TFormatDialog() = default;
    int Number() const { return m_number; }

    QVariant Field(const QString &name) const { return m_fields.value(name); }
    int Int(const QString &name) const { return m_fields.value(name).toInt(); }
    double Real(const QString &name) const { return m_fields.value(name).toDouble(); }
    QString Text(const QString &name) const { return m_fields.value(name).toString(); }
    // Only the dialog's own fields can be set.
    void SetField(const QString &name, const QVariant &value);
    QStringList FieldNames() const { return m_fields.keys(); }
    const QVariantMap &Fields() const { return m_fields; }

    // Raises the message the user is to see when the fields cannot be applied.
    virtual void Check() const {}
    // Writes the fields into the template (after Check).
    virtual void Execute() = 0;
    // Lets the user edit the fields; true when accepted.
    bool Display();
    // Display, then Execute when accepted.
    bool Show();

    // The dialog of the page-number format (298) that the page-number dialog (294) leads to.
    virtual TFormatDialog *Companion() { return nullptr; }

    // The user interface that displays dialogs; none: Display answers false.
    static void SetUi(TFormatDialogUi ui);
    static TFormatDialogUi Ui();

    // A dialog of the template, its fields read from it; null for an unknown number.
    static std::unique_ptr<TFormatDialog> Create(int number, TFormatSession &session);

protected:
    TFormatDialog(int number, TFormatSession &session) : m_number(number), m_session(session) {}
    TWordDocument &document() const;

    int m_number;
    TFormatSession &m_session;
    QVariantMap m_fields;
};

// Values shown in the dialogs' lists.
namespace FormatChoices {

// Chinese font sizes (初号 .. 八号) with their points, then plain point sizes.
struct TFontSize
{
    QString name;
    double points;
};
const QList<TFontSize> &FontSizes();
// The name of a size ("小四" for 12), or the number itself.
QString FontSizeName(double points);

// Page-number formats in the order of the format dialog's NumFormat.
struct TNumberFormat
{
    const char *numFmt; // the document's number format
    QString label;
};
const QList<TNumberFormat> &PageNumberFormats();
// The wordings of a page number (PgNumberingStyle): "1", "第1页", "第1页 共N页", "1/N".
QStringList PageNumberPatterns();
// Chapter separators (Separator): hyphen, period, colon, em dash, en dash.
QStringList ChapterSeparators();

// Heading numbering schemes offered by the numbering dialog.
struct TNumberingScheme
{
    QString name;
    QStringList formats; // per level: the text with %1..%9
    QStringList styles;  // per level: the number format ("chineseCounting", "decimal", …)
};
const QList<TNumberingScheme> &NumberingSchemes();
// Number formats a heading level may use, with their labels.
const QList<TNumberFormat> &HeadingNumberFormats();
// The number a level shows when every level counts 1 (for previews).
QString PreviewNumber(const QStringList &formats, const QStringList &styles, int level);

// Paper sizes of the page setup, in millimetres.
struct TPaper
{
    QString name;
    double widthMm, heightMm;
};
const QList<TPaper> &Papers();

} // namespace FormatChoices
