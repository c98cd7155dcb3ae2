#pragma once

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <memory>

class TDocxDocument;
class TStyleSheet;
class TWordDocument;
class TWordHeaderFooter;

// The style template's properties as the formatting dialogs read and write
// them: styles through their chain to the document defaults, page numbers
// in headers and footers, and the numbering of the heading styles.
namespace StyleXml {

double mmOfTwips(int twips);
int twipsOfMm(double mm);

bool gutterAtTop(TDocxDocument &model);
void setGutterAtTop(TDocxDocument &model, bool top);
bool mirrorMargins(TDocxDocument &model);
void setMirrorMargins(TDocxDocument &model, bool on);

// The name a style is shown by ("标题 1", "正文", "页眉").
QString displayName(const TStyleSheet &styles, const QString &id);
// Character properties of a style through its chain and the defaults.
QString fontOfStyle(const TStyleSheet &styles, const QString &id, const char *slot);
int halfPointsOfStyle(const TStyleSheet &styles, const QString &id);
bool toggleOfStyle(const TStyleSheet &styles, const QString &id, const char *name);
bool underlineOfStyle(const TStyleSheet &styles, const QString &id);
QString colorOfStyle(const TStyleSheet &styles, const QString &id); // "RRGGBB", empty for automatic
bool isHexColor(const QString &text);
void setToggle(pugi::xml_node rPr, const char *name, bool on);

// Paragraph properties of a style: indents in characters (negative first
// line: hanging), spacing in points, line spacing by rule (0 single, 1 one
// and a half, 2 double, 3 at least `lineValue` points, 4 exactly, 5 multiple
// `lineValue` lines).
struct TParagraphLook
{
    int alignment = 3;
    int outlineLevel = 10;
    double leftChars = 0, rightChars = 0, firstLineChars = 0;
    double beforePoints = 0, afterPoints = 0;
    int lineRule = 0;
    double lineValue = 1;
    bool keepNext = false;
    bool pageBreakBefore = false;
};
TParagraphLook paragraphOfStyle(const TStyleSheet &styles, const QString &id);
// Raises the user's message for values out of range.
void checkParagraphLook(const TParagraphLook &look);
void setParagraphOfStyle(TStyleSheet &styles, const QString &id, const TParagraphLook &look);

extern const char *const ChapterSeparatorNames[5];

// Page numbers of a section's primary header or footer (footer first).
struct TPageNumberPlace
{
    bool found = false;
    int type = 1;     // 0 header, 1 footer
    int position = 1; // 0 left, 1 centre, 2 right
    bool firstPage = true;
};
TPageNumberPlace pageNumberPlace(TWordDocument &document, int section);
// The wording of the section's page number (an index of
// FormatChoices::PageNumberPatterns), -1 when the section has none.
int pageNumberPattern(TWordDocument &document, int section);
// Rewords the section's page numbers.
void setPageNumberPattern(TWordDocument &document, int section, int pattern);
// Places the section's one page number: removes those of its header and
// footer, adds one at the top of the header or footer, and shows it on the
// first page or not (the first page then keeps the rest of the header and footer).
void placePageNumber(TWordDocument &document, int section, bool inHeader, int position, bool firstPage, int pattern);
// Whether a paragraph of a header or footer holds a page number; the text
// of a header or footer without its page-number paragraphs and without the
// final paragraph mark.
bool holdsPageNumber(TWordDocument &document, const std::shared_ptr<TWordHeaderFooter> &hf);
QString textWithoutPageNumbers(TWordDocument &document, const std::shared_ptr<TWordHeaderFooter> &hf);
// Stops showing a special first page (the first page looks like the others).
void clearFirstPage(TWordDocument &document, int section);

// Numbering of the heading styles: per level its text (%1..%9) and number format.
struct THeadingNumbering
{
    QStringList formats;
    QStringList styles;
};
THeadingNumbering headingNumbering(TDocxDocument &model);
// Links the heading styles to one list with these levels; all formats empty: no numbering.
void setHeadingNumbering(TDocxDocument &model, const THeadingNumbering &numbering);
// A level that counts in plain figures and repeats higher levels that count
// otherwise shows them in figures too ("1.1" below "第一章").
bool needsLegalNumbers(const QStringList &formats, const QStringList &styles, int level0);

} // namespace StyleXml
