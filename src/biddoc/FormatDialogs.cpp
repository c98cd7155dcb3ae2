/*
 * Implements the numbered formatting dialogs that edit the style template document held by a
 * TFormatSession: page setup, style choice, style font, style paragraph, page-number placement and
 * format, and heading numbering. Each dialog fills its named fields from the document's XML when
 * it is constructed. A user interface registered for the whole process through SetUi may change
 * those fields. Check throws TWordError on invalid values, and Execute writes the fields back into
 * section properties or the style sheet. The style dialog records the chosen style id in the
 * session for the font and paragraph dialogs created after it, and the page-number dialogs share
 * the chosen number pattern the same way; FormatChoices supplies the fixed lists the dialogs
 * offer.
 */
#include "FormatDialogs.h"

#include "StyleXml.h"

#include "platform/word/DocxDocument.h"
#include "platform/word/ListNumbers.h"
#include "platform/word/StyleSheet.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordError.h"
#include "platform/word/WordFields.h"
#include "platform/word/WordSelection.h"
#include "platform/word/XmlOrder.h"


#include <cmath>
#include <cstring>

namespace {

// One UI callback for the whole process, shared by every dialog; a function-local static, so it
// exists before its first use.
TFormatDialogUi &uiSlot()
{
    static TFormatDialogUi ui;
    return ui;
}

QByteArray utf8(const QString &s) { return s.toUtf8(); }

// ---------------------------------------------------------------------------
// 178 page setup (lengths in millimetres)

class TPageSetupDialog final : public TFormatDialog
{
public:
    // Reads the page size and margins of the first section only, turning each twips attribute into
    // millimetres and using the given twips fallback where the attribute is absent. Orientation
    // counts as landscape when it is marked so or when the width exceeds the height.
    explicit TPageSetupDialog(TFormatSession &session) : TFormatDialog(FormatDialog::PageSetup, session)
    {
        pugi::xml_node sect = TWordSections::sectPr(&document(), 1);
        pugi::xml_node sz = sect.child("w:pgSz");
        pugi::xml_node mar = sect.child("w:pgMar");
        const auto mm = [](pugi::xml_node n, const char *a, int fallback) {
            return StyleXml::mmOfTwips(n.attribute(a) ? n.attribute(a).as_int() : fallback);
        };
        const double w = mm(sz, "w:w", 11906), h = mm(sz, "w:h", 16838);
        m_fields = {
            {QStringLiteral("PageWidth"), w},
            {QStringLiteral("PageHeight"), h},
            {QStringLiteral("Orientation"), std::strcmp(sz.attribute("w:orient").value(), "landscape") == 0 || w > h ? 1 : 0},
            {QStringLiteral("TopMargin"), mm(mar, "w:top", 1440)},
            {QStringLiteral("BottomMargin"), mm(mar, "w:bottom", 1440)},
            {QStringLiteral("LeftMargin"), mm(mar, "w:left", 1800)},
            {QStringLiteral("RightMargin"), mm(mar, "w:right", 1800)},
            {QStringLiteral("Gutter"), mm(mar, "w:gutter", 0)},
            {QStringLiteral("GutterPos"), StyleXml::gutterAtTop(document().model()) ? 1 : 0},
            {QStringLiteral("HeaderDistance"), mm(mar, "w:header", 851)},
            {QStringLiteral("FooterDistance"), mm(mar, "w:footer", 992)},
            {QStringLiteral("MirrorMargins"), StyleXml::mirrorMargins(document().model()) ? 1 : 0},
        };
    }

    // Rejects sizes outside 50–1000 mm, negative margins or distances, and margins that leave less
    // than 20 mm to write on. A side gutter adds to left plus right, and a top gutter adds to top
    // plus bottom. Example: portrait 210×297 with left 30, right 30 and a 10 mm side gutter needs
    // 70 ≤ 190, so it passes.
    void Check() const override
    {
        const double w = Real(QStringLiteral("PageWidth")), h = Real(QStringLiteral("PageHeight"));
        const double top = Real(QStringLiteral("TopMargin")), bottom = Real(QStringLiteral("BottomMargin"));
        const double left = Real(QStringLiteral("LeftMargin")), right = Real(QStringLiteral("RightMargin"));
        const double gutter = Real(QStringLiteral("Gutter"));
        const bool gutterTop = Int(QStringLiteral("GutterPos")) == 1;
        const bool landscape = Int(QStringLiteral("Orientation")) == 1;
        const double width = landscape ? std::max(w, h) : std::min(w, h), height = landscape ? std::min(w, h) : std::max(w, h);
        if (w < 50 || h < 50 || w > 1000 || h > 1000)
            throw TWordError(QStringLiteral(u"纸张大小必须在 50 到 1000 毫米之间。"));
        if (top < 0 || bottom < 0 || left < 0 || right < 0 || gutter < 0 || Real(QStringLiteral("HeaderDistance")) < 0
            || Real(QStringLiteral("FooterDistance")) < 0)
            throw TWordError(QStringLiteral(u"页边距不能为负数。"));
        if (left + right + (gutterTop ? 0 : gutter) > width - 20 || top + bottom + (gutterTop ? gutter : 0) > height - 20)
            throw TWordError(QStringLiteral(u"页边距太大，页面上没有留下书写的地方。"));
    }

    // Swaps width and height so the stored size matches the chosen orientation; 297×210 entered as
    // portrait becomes 210×297. The same size and margins then go into every section, not only the
    // first one the constructor read.
    void Execute() override
    {
        Check();
        double w = Real(QStringLiteral("PageWidth")), h = Real(QStringLiteral("PageHeight"));
        const bool landscape = Int(QStringLiteral("Orientation")) == 1;
        if ((landscape && w < h) || (!landscape && w > h))
            std::swap(w, h);
        const double top = Real(QStringLiteral("TopMargin")), bottom = Real(QStringLiteral("BottomMargin"));
        const double left = Real(QStringLiteral("LeftMargin")), right = Real(QStringLiteral("RightMargin"));
        const double gutter = Real(QStringLiteral("Gutter"));
        const bool gutterTop = Int(QStringLiteral("GutterPos")) == 1;
        TDocxDocument &model = document().model();
        // Sections are numbered from 1.
        for (int i = 1, n = TWordSections::count(&document()); i <= n; ++i) {
            pugi::xml_node sect = TWordSections::sectPr(&document(), i);
            pugi::xml_node sz = XmlOrder::ensureChild(sect, "w:pgSz");
            XmlOrder::setAttr(sz, "w:w", StyleXml::twipsOfMm(w));
            XmlOrder::setAttr(sz, "w:h", StyleXml::twipsOfMm(h));
            // Portrait is stored by removing the orient attribute rather than by writing a
            // portrait value.
            if (landscape)
                XmlOrder::setAttr(sz, "w:orient", "landscape");
            else
                sz.remove_attribute("w:orient");
            pugi::xml_node mar = XmlOrder::ensureChild(sect, "w:pgMar");
            XmlOrder::setAttr(mar, "w:top", StyleXml::twipsOfMm(top));
            XmlOrder::setAttr(mar, "w:right", StyleXml::twipsOfMm(right));
            XmlOrder::setAttr(mar, "w:bottom", StyleXml::twipsOfMm(bottom));
            XmlOrder::setAttr(mar, "w:left", StyleXml::twipsOfMm(left));
            XmlOrder::setAttr(mar, "w:header", StyleXml::twipsOfMm(Real(QStringLiteral("HeaderDistance"))));
            XmlOrder::setAttr(mar, "w:footer", StyleXml::twipsOfMm(Real(QStringLiteral("FooterDistance"))));
            XmlOrder::setAttr(mar, "w:gutter", StyleXml::twipsOfMm(gutter));
        }
        // Gutter position and mirror margins are set once for the whole model, after the loop over
        // the sections.
        StyleXml::setGutterAtTop(model, gutterTop);
        StyleXml::setMirrorMargins(model, Int(QStringLiteral("MirrorMargins")) == 1);
        model.setModified();
    }
};

// ---------------------------------------------------------------------------
// 180 style: chooses the style the font and paragraph dialogs define

class TStyleDialog final : public TFormatDialog
{
public:
    // Starts from the style at the current selection; the resolve flag here is false, while
    // Execute resolves the typed name with true.
    explicit TStyleDialog(TFormatSession &session) : TFormatDialog(FormatDialog::Style, session)
    {
        TWordSelection &sel = document().selection();
        m_fields.insert(QStringLiteral("Name"), document().model().styles().resolve(sel.Style(), false));
    }

    // Only records the resolved style id in the session. The document stays unchanged until a font
    // or paragraph dialog built afterwards is executed.
    void Execute() override
    {
        const QString id = document().model().styles().resolve(Text(QStringLiteral("Name")), true);
        if (id.isEmpty())
            throw TWordError(QStringLiteral(u"模板中没有样式“%1”。").arg(Text(QStringLiteral("Name"))));
        m_session.definingStyleId = id;
    }
};

// The style the font and paragraph dialogs edit: the one chosen through the style dialog in this
// session, otherwise the default paragraph style.
QString definingStyle(TFormatSession &session)
{
    if (!session.definingStyleId.isEmpty())
        return session.definingStyleId;
    return session.document->model().styles().defaultStyleId("paragraph");
}

// ---------------------------------------------------------------------------
// 181 style font

class TStyleFontDialog final : public TFormatDialog
{
public:
    // Reads the style's own settings: the East Asian and ASCII font names, the size as half-points
    // halved into points (21 half-points show as 10.5), bold, italic and underline as 0 or 1, and
    // the colour.
    explicit TStyleFontDialog(TFormatSession &session) : TFormatDialog(FormatDialog::StyleFont, session)
    {
        const QString id = definingStyle(session);
        const TStyleSheet &styles = document().model().styles();
        m_fields = {
            {QStringLiteral("Style"), id},
            {QStringLiteral("StyleName"), StyleXml::displayName(styles, id)},
            {QStringLiteral("FontEastAsia"), StyleXml::fontOfStyle(styles, id, "w:eastAsia")},
            {QStringLiteral("FontAscii"), StyleXml::fontOfStyle(styles, id, "w:ascii")},
            {QStringLiteral("Points"), StyleXml::halfPointsOfStyle(styles, id) / 2.0},
            {QStringLiteral("Bold"), StyleXml::toggleOfStyle(styles, id, "w:b") ? 1 : 0},
            {QStringLiteral("Italic"), StyleXml::toggleOfStyle(styles, id, "w:i") ? 1 : 0},
            {QStringLiteral("Underline"), StyleXml::underlineOfStyle(styles, id) ? 1 : 0},
            {QStringLiteral("Color"), StyleXml::colorOfStyle(styles, id)},
        };
    }

    // Both font names must be non-blank, and the size must lie within 1–1638 pt; the negated form
    // also rejects a NaN size. An empty colour is accepted and is written as automatic.
    void Check() const override
    {
        const double points = Real(QStringLiteral("Points"));
        if (Text(QStringLiteral("FontEastAsia")).trimmed().isEmpty() || Text(QStringLiteral("FontAscii")).trimmed().isEmpty())
            throw TWordError(QStringLiteral(u"请选择中文字体和西文字体。"));
        if (!(points >= 1 && points <= 1638))
            throw TWordError(QStringLiteral(u"字号必须在 1 到 1638 磅之间。"));
        const QString color = Text(QStringLiteral("Color")).trimmed();
        if (!color.isEmpty() && !StyleXml::isHexColor(color))
            throw TWordError(QStringLiteral(u"颜色“%1”无效。").arg(color));
    }

    // Looks the style up by the id kept in the Style field, so it edits the style the dialog
    // opened with even if the session's choice has changed since.
    void Execute() override
    {
        Check();
        const QString eastAsia = Text(QStringLiteral("FontEastAsia")).trimmed();
        const QString ascii = Text(QStringLiteral("FontAscii")).trimmed();
        const double points = Real(QStringLiteral("Points"));
        const QString color = Text(QStringLiteral("Color")).trimmed();
        TStyleSheet &styles = document().model().styles();
        pugi::xml_node style = styles.style(Text(QStringLiteral("Style")));
        if (!style)
            throw TWordError(QStringLiteral(u"模板中没有要设置的样式。"));
        pugi::xml_node rPr = XmlOrder::ensureChild(style, "w:rPr");
        pugi::xml_node fonts = XmlOrder::ensureChild(rPr, "w:rFonts");
        // Theme font attributes are removed so that the explicit font names written next are not
        // overridden by the theme fonts.
        for (const char *a : {"w:asciiTheme", "w:hAnsiTheme", "w:eastAsiaTheme"})
            fonts.remove_attribute(a);
        // The ASCII choice goes into both ascii and hAnsi, so all Latin text uses one font.
        XmlOrder::setAttr(fonts, "w:ascii", utf8(ascii).constData());
        XmlOrder::setAttr(fonts, "w:hAnsi", utf8(ascii).constData());
        XmlOrder::setAttr(fonts, "w:eastAsia", utf8(eastAsia).constData());
        // Sizes are stored in rounded half-points: 10.5 pt becomes 21, and 10.3 pt becomes 21 too
        // (20.6 rounded).
        const int half = int(std::lround(points * 2));
        XmlOrder::setAttr(XmlOrder::ensureChild(rPr, "w:sz"), "w:val", half);
        XmlOrder::setAttr(XmlOrder::ensureChild(rPr, "w:szCs"), "w:val", half);
        // Bold and italic are set for ordinary runs and for complex-script runs alike.
        StyleXml::setToggle(rPr, "w:b", Int(QStringLiteral("Bold")) != 0);
        StyleXml::setToggle(rPr, "w:bCs", Int(QStringLiteral("Bold")) != 0);
        StyleXml::setToggle(rPr, "w:i", Int(QStringLiteral("Italic")) != 0);
        StyleXml::setToggle(rPr, "w:iCs", Int(QStringLiteral("Italic")) != 0);
        XmlOrder::setAttr(XmlOrder::ensureChild(rPr, "w:u"), "w:val", Int(QStringLiteral("Underline")) ? "single" : "none");
        // An empty colour is written as auto; any other colour is written upper-cased.
        XmlOrder::setAttr(XmlOrder::ensureChild(rPr, "w:color"), "w:val", color.isEmpty() ? "auto" : utf8(color.toUpper()).constData());
        styles.changed();
        document().model().setModified();
    }
};

// ---------------------------------------------------------------------------
// 182 style paragraph (indents in characters, spacing in points)

class TStyleParagraphDialog final : public TFormatDialog
{
public:
    // Indents are shown in characters and spacing in points, as StyleXml::paragraphOfStyle reports
    // them, each under the dialog's own field name.
    explicit TStyleParagraphDialog(TFormatSession &session) : TFormatDialog(FormatDialog::StyleParagraph, session)
    {
        const QString id = definingStyle(session);
        const TStyleSheet &styles = document().model().styles();
        const StyleXml::TParagraphLook look = StyleXml::paragraphOfStyle(styles, id);
        m_fields = {
            {QStringLiteral("Style"), id},
            {QStringLiteral("StyleName"), StyleXml::displayName(styles, id)},
            {QStringLiteral("Alignment"), look.alignment},
            {QStringLiteral("OutlineLevel"), look.outlineLevel},
            {QStringLiteral("LeftIndent"), look.leftChars},
            {QStringLiteral("RightIndent"), look.rightChars},
            {QStringLiteral("FirstLine"), look.firstLineChars},
            {QStringLiteral("SpaceBefore"), look.beforePoints},
            {QStringLiteral("SpaceAfter"), look.afterPoints},
            {QStringLiteral("LineRule"), look.lineRule},
            {QStringLiteral("LineSpacing"), look.lineValue},
            {QStringLiteral("KeepWithNext"), look.keepNext ? 1 : 0},
            {QStringLiteral("PageBreakBefore"), look.pageBreakBefore ? 1 : 0},
        };
    }

    // Validates the same look that Execute builds from the fields.
    void Check() const override { StyleXml::checkParagraphLook(look()); }

    void Execute() override
    {
        TStyleSheet &styles = document().model().styles();
        StyleXml::setParagraphOfStyle(styles, Text(QStringLiteral("Style")), look());
        styles.changed();
        document().model().setModified();
    }

private:
    // Gathers the fields into the one look structure that StyleXml checks and writes; a non-zero
    // value sets each of the two flags.
    StyleXml::TParagraphLook look() const
    {
        StyleXml::TParagraphLook look;
        look.alignment = Int(QStringLiteral("Alignment"));
        look.outlineLevel = Int(QStringLiteral("OutlineLevel"));
        look.leftChars = Real(QStringLiteral("LeftIndent"));
        look.rightChars = Real(QStringLiteral("RightIndent"));
        look.firstLineChars = Real(QStringLiteral("FirstLine"));
        look.beforePoints = Real(QStringLiteral("SpaceBefore"));
        look.afterPoints = Real(QStringLiteral("SpaceAfter"));
        look.lineRule = Int(QStringLiteral("LineRule"));
        look.lineValue = Real(QStringLiteral("LineSpacing"));
        look.keepNext = Int(QStringLiteral("KeepWithNext")) != 0;
        look.pageBreakBefore = Int(QStringLiteral("PageBreakBefore")) != 0;
        return look;
    }
};

// ---------------------------------------------------------------------------
// 298 page-number format and 294 page-number placement

class TPageNumberFormatDialog final : public TFormatDialog
{
public:
    // Reads the pgNumType of the session's section and maps its format and chapter separator back
    // to list indexes, leaving 0 when nothing matches. The restart and chapter flags reflect
    // whether the start and chapStyle attributes exist, and a start of 1 and level 1 are shown
    // when they do not. The pattern is the one already chosen in this session when it is 0 or
    // more, otherwise the section's own, clamped to 0.
    explicit TPageNumberFormatDialog(TFormatSession &session) : TFormatDialog(FormatDialog::PageNumberFormat, session)
    {
        pugi::xml_node num = TWordSections::sectPr(&document(), session.section).child("w:pgNumType");
        const QString fmt = QString::fromUtf8(num.attribute("w:fmt").value());
        int format = 0;
        const auto &formats = FormatChoices::PageNumberFormats();
        for (int i = 0; i < formats.size(); ++i)
            if (fmt == QLatin1String(formats.at(i).numFmt))
                format = i;
        const char *sep = num.attribute("w:chapSep").value();
        int separator = 0;
        // Compares against the first five separator names, the same 0–4 range that Check allows.
        for (int i = 0; i < 5; ++i)
            if (!std::strcmp(sep, StyleXml::ChapterSeparatorNames[i]))
                separator = i;
        const int pattern = session.pageNumberPattern >= 0 ? session.pageNumberPattern : StyleXml::pageNumberPattern(document(), session.section);
        m_fields = {
            {QStringLiteral("ChapterNumber"), num.attribute("w:chapStyle") ? 1 : 0},
            {QStringLiteral("NumRestart"), num.attribute("w:start") ? 1 : 0},
            {QStringLiteral("NumFormat"), format},
            {QStringLiteral("StartingNum"), num.attribute("w:start") ? num.attribute("w:start").as_int() : 1},
            {QStringLiteral("Level"), num.attribute("w:chapStyle") ? num.attribute("w:chapStyle").as_int() : 1},
            {QStringLiteral("Separator"), separator},
            {QStringLiteral("DoubleQuote"), 0},
            {QStringLiteral("PgNumberingStyle"), std::max(0, pattern)},
        };
    }

    // Format must index PageNumberFormats and pattern must index PageNumberPatterns. Level 1–9 is
    // checked only while chapter numbering is on, and a negative start number is rejected only
    // while restart is on.
    void Check() const override
    {
        const int format = Int(QStringLiteral("NumFormat"));
        const auto &formats = FormatChoices::PageNumberFormats();
        if (format < 0 || format >= formats.size())
            throw TWordError(QStringLiteral(u"页码格式 %1 无效。").arg(format));
        const int level = Int(QStringLiteral("Level"));
        const int separator = Int(QStringLiteral("Separator"));
        const int pattern = Int(QStringLiteral("PgNumberingStyle"));
        if (Int(QStringLiteral("ChapterNumber")) && (level < 1 || level > 9))
            throw TWordError(QStringLiteral(u"章节起始样式必须是标题1到标题9。"));
        if (separator < 0 || separator > 4)
            throw TWordError(QStringLiteral(u"章节号与页码的分隔符无效。"));
        if (pattern < 0 || pattern >= FormatChoices::PageNumberPatterns().size())
            throw TWordError(QStringLiteral(u"页码样式 %1 无效。").arg(pattern));
        if (Int(QStringLiteral("NumRestart")) && Int(QStringLiteral("StartingNum")) < 0)
            throw TWordError(QStringLiteral(u"起始页码不能为负数。"));
    }

    // Format and chapter numbering go into every section, but the start number is set or removed
    // only on the session's section, so a restart affects that section alone.
    void Execute() override
    {
        Check();
        const int format = Int(QStringLiteral("NumFormat"));
        const auto &formats = FormatChoices::PageNumberFormats();
        const int level = Int(QStringLiteral("Level"));
        const int separator = Int(QStringLiteral("Separator"));
        const int pattern = Int(QStringLiteral("PgNumberingStyle"));
        for (int i = 1, n = TWordSections::count(&document()); i <= n; ++i) {
            pugi::xml_node num = XmlOrder::ensureChild(TWordSections::sectPr(&document(), i), "w:pgNumType");
            XmlOrder::setAttr(num, "w:fmt", formats.at(format).numFmt);
            if (Int(QStringLiteral("ChapterNumber"))) {
                XmlOrder::setAttr(num, "w:chapStyle", level);
                XmlOrder::setAttr(num, "w:chapSep", StyleXml::ChapterSeparatorNames[separator]);
            } else {
                num.remove_attribute("w:chapStyle");
                num.remove_attribute("w:chapSep");
            }
            if (i == m_session.section && Int(QStringLiteral("NumRestart")))
                XmlOrder::setAttr(num, "w:start", Int(QStringLiteral("StartingNum")));
            else if (i == m_session.section)
                num.remove_attribute("w:start");
        }
        // Kept in the session so the placement dialog uses this pattern instead of reading the
        // document again.
        m_session.pageNumberPattern = pattern;
        StyleXml::setPageNumberPattern(document(), m_session.section, pattern);
        document().model().setModified();
    }
};

class TPageNumbersDialog final : public TFormatDialog
{
public:
    // Shows where the section's page number sits; when none is found, type 1 and position 1 are
    // shown.
    explicit TPageNumbersDialog(TFormatSession &session) : TFormatDialog(FormatDialog::PageNumbers, session)
    {
        const StyleXml::TPageNumberPlace place = StyleXml::pageNumberPlace(document(), session.section);
        m_fields = {
            {QStringLiteral("Type"), place.found ? place.type : 1},
            {QStringLiteral("Position"), place.found ? place.position : 1},
            {QStringLiteral("FirstPage"), place.firstPage ? 1 : 0},
        };
    }

    // Creates the format dialog on the first request and reuses it afterwards. It shares this
    // dialog's session, so the pattern it chooses reaches Execute below.
    TFormatDialog *Companion() override
    {
        if (!m_format)
            m_format = std::make_unique<TPageNumberFormatDialog>(m_session);
        return m_format.get();
    }

    // Only types 0 and 1 exist, and Execute passes type 0 to placePageNumber as true. The
    // alignment position must be 0–2.
    void Check() const override
    {
        const int type = Int(QStringLiteral("Type")), position = Int(QStringLiteral("Position"));
        if (type != 0 && type != 1)
            throw TWordError(QStringLiteral(u"页码位置只能是页眉或页脚。"));
        if (position < 0 || position > 2)
            throw TWordError(QStringLiteral(u"页码对齐方式 %1 无效。").arg(position));
    }

    void Execute() override
    {
        Check();
        const int type = Int(QStringLiteral("Type")), position = Int(QStringLiteral("Position"));
        // Uses the pattern chosen in the format dialog during this session; otherwise the
        // section's own, clamped to 0 when none is found.
        const int pattern = m_session.pageNumberPattern >= 0 ? m_session.pageNumberPattern
                                                             : std::max(0, StyleXml::pageNumberPattern(document(), m_session.section));
        StyleXml::placePageNumber(document(), m_session.section, type == 0, position, Int(QStringLiteral("FirstPage")) != 0, pattern);
    }

private:
    std::unique_ptr<TPageNumberFormatDialog> m_format;
};

// ---------------------------------------------------------------------------
// 824 heading numbering

class THeadingNumberingDialog final : public TFormatDialog
{
public:
    // Shows nine levels; a level missing from the numbering read from the model gets an empty
    // format and the decimal style.
    explicit THeadingNumberingDialog(TFormatSession &session) : TFormatDialog(FormatDialog::HeadingNumbering, session)
    {
        const StyleXml::THeadingNumbering numbering = StyleXml::headingNumbering(document().model());
        for (int i = 0; i < 9; ++i) {
            m_fields.insert(QStringLiteral("Format%1").arg(i + 1), numbering.formats.value(i));
            m_fields.insert(QStringLiteral("NumStyle%1").arg(i + 1), numbering.styles.value(i, QStringLiteral("decimal")));
        }
    }

    // Runs the same parse as Execute and lets its exception through.
    void Check() const override { numbering(); }

    void Execute() override
    {
        StyleXml::setHeadingNumbering(document().model(), numbering());
        document().model().setModified();
    }

private:
    // Checks every level before returning anything. Each style must be a numFmt listed in
    // HeadingNumberFormats, and each % in a format must be followed by a digit from 1 up to that
    // level. Example: level 2 with "%1.%3" fails because %3 refers beyond level 2.
    StyleXml::THeadingNumbering numbering() const
    {
        StyleXml::THeadingNumbering numbering;
        for (int i = 0; i < 9; ++i) {
            const QString format = Text(QStringLiteral("Format%1").arg(i + 1));
            const QString style = Text(QStringLiteral("NumStyle%1").arg(i + 1));
            bool known = false;
            for (const auto &f : FormatChoices::HeadingNumberFormats())
                known = known || style == QLatin1String(f.numFmt);
            if (!known)
                throw TWordError(QStringLiteral(u"标题%1的编号样式“%2”无效。").arg(i + 1).arg(style));
            for (int p = format.indexOf(u'%'); p >= 0; p = format.indexOf(u'%', p + 1)) {
                // A non-digit after % gives -1, and so does a % at the very end, so both are
                // rejected.
                const int k = p + 1 < format.size() ? format.at(p + 1).digitValue() : -1;
                if (k < 1 || k > i + 1)
                    throw TWordError(QStringLiteral(u"标题%1的编号格式“%2”只能引用第1到第%1级的编号。")
                                         .arg(i + 1)
                                         .arg(format));
            }
            numbering.formats << format;
            numbering.styles << style;
        }
        return numbering;
    }
};

} // namespace

// Only fields created by the constructor can be set, so a misspelt name throws instead of silently
// adding a new field.
void TFormatDialog::SetField(const QString &name, const QVariant &value)
{
    if (!m_fields.contains(name))
        throw TWordError(QStringLiteral(u"对话框 %1 没有“%2”这一项。").arg(m_number).arg(name));
    m_fields.insert(name, value);
}

// False when no UI is registered or when the UI returns false.
bool TFormatDialog::Display()
{
    const TFormatDialogUi &ui = uiSlot();
    return ui && ui(*this);
}

// Execute runs only after the UI has accepted, and its exceptions reach the caller.
bool TFormatDialog::Show()
{
    if (!Display())
        return false;
    Execute();
    return true;
}

void TFormatDialog::SetUi(TFormatDialogUi ui) { uiSlot() = std::move(ui); }

TFormatDialogUi TFormatDialog::Ui() { return uiSlot(); }

// Every dialog reaches the document through here, so using a dialog after the session's document
// is missing or closed throws instead of touching it.
TWordDocument &TFormatDialog::document() const
{
    if (!m_session.document || m_session.document->IsClosed())
        throw TWordError(QStringLiteral(u"格式模板已经关闭。"));
    return *m_session.document;
}

// Maps a dialog number to its class; any other number gives nullptr, which callers have to check.
std::unique_ptr<TFormatDialog> TFormatDialog::Create(int number, TFormatSession &session)
{
    switch (number) {
    case FormatDialog::PageSetup: return std::make_unique<TPageSetupDialog>(session);
    case FormatDialog::Style: return std::make_unique<TStyleDialog>(session);
    case FormatDialog::StyleFont: return std::make_unique<TStyleFontDialog>(session);
    case FormatDialog::StyleParagraph: return std::make_unique<TStyleParagraphDialog>(session);
    case FormatDialog::PageNumbers: return std::make_unique<TPageNumbersDialog>(session);
    case FormatDialog::PageNumberFormat: return std::make_unique<TPageNumberFormatDialog>(session);
    case FormatDialog::HeadingNumbering: return std::make_unique<THeadingNumberingDialog>(session);
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------

namespace FormatChoices {

// Named Chinese sizes come first, then plain point sizes, so several point values appear twice:
// once named and once as a number.
const QList<TFontSize> &FontSizes()
{
    static const QList<TFontSize> sizes = {
        {QStringLiteral(u"初号"), 42},  {QStringLiteral(u"小初"), 36}, {QStringLiteral(u"一号"), 26},
        {QStringLiteral(u"小一"), 24},  {QStringLiteral(u"二号"), 22}, {QStringLiteral(u"小二"), 18},
        {QStringLiteral(u"三号"), 16},  {QStringLiteral(u"小三"), 15}, {QStringLiteral(u"四号"), 14},
        {QStringLiteral(u"小四"), 12},  {QStringLiteral(u"五号"), 10.5}, {QStringLiteral(u"小五"), 9},
        {QStringLiteral(u"六号"), 7.5}, {QStringLiteral(u"小六"), 6.5}, {QStringLiteral(u"七号"), 5.5},
        {QStringLiteral(u"八号"), 5},   {QStringLiteral("8"), 8},       {QStringLiteral("9"), 9},
        {QStringLiteral("10"), 10},     {QStringLiteral("10.5"), 10.5}, {QStringLiteral("11"), 11},
        {QStringLiteral("12"), 12},     {QStringLiteral("14"), 14},     {QStringLiteral("16"), 16},
        {QStringLiteral("18"), 18},     {QStringLiteral("20"), 20},     {QStringLiteral("22"), 22},
        {QStringLiteral("24"), 24},     {QStringLiteral("26"), 26},     {QStringLiteral("28"), 28},
        {QStringLiteral("36"), 36},     {QStringLiteral("48"), 48},     {QStringLiteral("72"), 72},
    };
    return sizes;
}

// Prefers the Chinese name for a size by skipping entries whose name starts with a digit, and
// treats sizes within 0.01 pt as equal. Example: 10.5 finds its named entry, while 11 has no named
// entry and falls back to "11".
QString FontSizeName(double points)
{
    for (const TFontSize &s : FontSizes())
        if (std::abs(s.points - points) < 0.01 && !s.name.at(0).isDigit())
            return s.name;
    return QString::number(points);
}

// The order of this list defines the NumFormat indexes that the page-number format dialog reads
// and writes.
const QList<TNumberFormat> &PageNumberFormats()
{
    static const QList<TNumberFormat> formats = {
        {"decimal", QStringLiteral(u"1, 2, 3, …")},
        {"numberInDash", QStringLiteral(u"- 1 -, - 2 -, - 3 -, …")},
        {"lowerLetter", QStringLiteral(u"a, b, c, …")},
        {"upperLetter", QStringLiteral(u"A, B, C, …")},
        {"lowerRoman", QStringLiteral(u"i, ii, iii, …")},
        {"upperRoman", QStringLiteral(u"I, II, III, …")},
        {"chineseCounting", QStringLiteral(u"一, 二, 三 (简)…")},
        {"chineseLegalSimplified", QStringLiteral(u"壹, 贰, 叁 …")},
    };
    return formats;
}

// Indexes into this list are the page-number patterns that the dialogs check and keep in the
// session.
QStringList PageNumberPatterns()
{
    return {QStringLiteral(u"1"), QStringLiteral(u"第1页"), QStringLiteral(u"第1页 共N页"), QStringLiteral(u"1/N")};
}

// Five display labels; the format dialog's Separator field is an index 0–4 into
// StyleXml::ChapterSeparatorNames, the same range as this list.
QStringList ChapterSeparators()
{
    return {QStringLiteral(u"- (连字符)"), QStringLiteral(u". (句点)"), QStringLiteral(u": (冒号)"),
            QStringLiteral(u"— (长划线)"), QStringLiteral(u"– (短划线)")};
}

// The styles the heading numbering dialog accepts; PreviewNumber turns "none" into nothing.
const QList<TNumberFormat> &HeadingNumberFormats()
{
    static const QList<TNumberFormat> formats = {
        {"decimal", QStringLiteral(u"1, 2, 3")},
        {"chineseCounting", QStringLiteral(u"一, 二, 三")},
        {"chineseLegalSimplified", QStringLiteral(u"壹, 贰, 叁")},
        {"decimalEnclosedCircleChinese", QStringLiteral(u"①, ②, ③")},
        {"decimalEnclosedParen", QStringLiteral(u"(1), (2), (3)")},
        {"lowerLetter", QStringLiteral(u"a, b, c")},
        {"upperLetter", QStringLiteral(u"A, B, C")},
        {"lowerRoman", QStringLiteral(u"i, ii, iii")},
        {"upperRoman", QStringLiteral(u"I, II, III")},
        {"none", QStringLiteral(u"（无）")},
    };
    return formats;
}

// Preset schemes of nine formats and nine styles each, where %k in a level's format stands for the
// number of level k.
const QList<TNumberingScheme> &NumberingSchemes()
{
    // Invoked only while the static list is first initialised.
    const auto all = [](const QString &s) { return QStringList(9, s); };
    static const QList<TNumberingScheme> schemes = {
        {QStringLiteral(u"无编号"), QStringList(9, QString()), all(QStringLiteral("decimal"))},
        {QStringLiteral(u"第一章 / 1.1 / 1.1.1"),
         {QStringLiteral(u"第%1章"), QStringLiteral("%1.%2"), QStringLiteral("%1.%2.%3"), QStringLiteral("%1.%2.%3.%4"),
          QStringLiteral("%1.%2.%3.%4.%5"), QStringLiteral("%1.%2.%3.%4.%5.%6"), QStringLiteral("%1.%2.%3.%4.%5.%6.%7"),
          QStringLiteral("%1.%2.%3.%4.%5.%6.%7.%8"), QStringLiteral("%1.%2.%3.%4.%5.%6.%7.%8.%9")},
         QStringList{QStringLiteral("chineseCounting")} + QStringList(8, QStringLiteral("decimal"))},
        {QStringLiteral(u"第一章 / 第一节 / 一、/（一）/ 1."),
         {QStringLiteral(u"第%1章"), QStringLiteral(u"第%2节"), QStringLiteral(u"%3、"), QStringLiteral(u"（%4）"),
          QStringLiteral("%5."), QStringLiteral(u"（%6）"), QStringLiteral("%7"), QStringLiteral("%8"), QStringLiteral("%9")},
         {QStringLiteral("chineseCounting"), QStringLiteral("chineseCounting"), QStringLiteral("chineseCounting"),
          QStringLiteral("chineseCounting"), QStringLiteral("decimal"), QStringLiteral("decimal"),
          QStringLiteral("decimalEnclosedCircleChinese"), QStringLiteral("lowerLetter"), QStringLiteral("lowerRoman")}},
        {QStringLiteral(u"一、/（一）/ 1. /（1）/ ①"),
         {QStringLiteral(u"%1、"), QStringLiteral(u"（%2）"), QStringLiteral("%3."), QStringLiteral(u"（%4）"),
          QStringLiteral("%5"), QStringLiteral("%6)"), QStringLiteral("%7"), QStringLiteral("%8"), QStringLiteral("%9")},
         {QStringLiteral("chineseCounting"), QStringLiteral("chineseCounting"), QStringLiteral("decimal"),
          QStringLiteral("decimal"), QStringLiteral("decimalEnclosedCircleChinese"), QStringLiteral("lowerLetter"),
          QStringLiteral("lowerRoman"), QStringLiteral("lowerLetter"), QStringLiteral("lowerRoman")}},
        {QStringLiteral(u"1 / 1.1 / 1.1.1"),
         {QStringLiteral("%1"), QStringLiteral("%1.%2"), QStringLiteral("%1.%2.%3"), QStringLiteral("%1.%2.%3.%4"),
          QStringLiteral("%1.%2.%3.%4.%5"), QStringLiteral("%1.%2.%3.%4.%5.%6"), QStringLiteral("%1.%2.%3.%4.%5.%6.%7"),
          QStringLiteral("%1.%2.%3.%4.%5.%6.%7.%8"), QStringLiteral("%1.%2.%3.%4.%5.%6.%7.%8.%9")},
         all(QStringLiteral("decimal"))},
    };
    return schemes;
}

// Renders a 1-based level as it would read with every counter at 1. Each %k from that level down
// to 1 is replaced by 1 written in level k's style, or by nothing for "none". When
// StyleXml::needsLegalNumbers says so, every level uses decimal instead.
QString PreviewNumber(const QStringList &formats, const QStringList &styles, int level)
{
    QString text = formats.value(level - 1);
    const bool legal = StyleXml::needsLegalNumbers(formats, styles, level - 1);
    for (int k = level; k >= 1; --k) {
        const QString style = legal ? QStringLiteral("decimal") : styles.value(k - 1, QStringLiteral("decimal"));
        text.replace(QStringLiteral("%%1").arg(k), style == u"none" ? QString() : TListNumbers::format(1, style));
    }
    return text;
}

// Paper sizes in millimetres, width before height.
const QList<TPaper> &Papers()
{
    static const QList<TPaper> papers = {
        {QStringLiteral("A4"), 210, 297},          {QStringLiteral("A3"), 297, 420},
        {QStringLiteral("B5 (JIS)"), 182, 257},    {QStringLiteral(u"16开"), 184, 260},
        {QStringLiteral(u"32开"), 130, 184},       {QStringLiteral("Letter"), 215.9, 279.4},
    };
    return papers;
}

} // namespace FormatChoices
