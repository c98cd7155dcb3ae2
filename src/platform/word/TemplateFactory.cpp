/*
 * Builds a small word-processing package as bytes, either as a document or as a template. Each
 * part comes from a helper returning complete UTF-8 XML, beginning with the same declaration, with
 * the w and r namespace declarations spliced into its root. The styles part joins fixed style
 * entries with generated heading and table-of-contents styles. normalPackage registers content
 * types, stores each part and writes two relationship sets. The package root points at the main
 * document and two property parts, and the main document points at styles, settings and font table
 * by paths relative to its folder.
 */
#include "TemplateFactory.h"

#include "OpcPackage.h"

namespace {

// Namespace declarations put on the root element of each word part by plain string concatenation.
const char *const Ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// The declaration ends in CR LF, and each part's root element follows it directly.
QByteArray xmlHead() { return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"); }

// One heading: outline level (0-based), East Asian font, size in half-points, spacing in twips.
QByteArray heading(int level, const char *font, int halfPoints, int before, int after)
{
    // The style id is the 1-based level as a bare number, e.g. level 0 gives styleId "1" named
    // "heading 1" with outlineLvl 0. Latin text is always Times New Roman and bold, and %7 is used
    // twice so sz and szCs get the same size.
    return QStringLiteral(
               "<w:style w:type=\"paragraph\" w:styleId=\"%1\">"
               "<w:name w:val=\"heading %2\"/><w:basedOn w:val=\"a\"/><w:next w:val=\"a\"/><w:uiPriority w:val=\"9\"/><w:qFormat/>"
               "<w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before=\"%3\" w:after=\"%4\" w:line=\"360\" w:lineRule=\"auto\"/>"
               "<w:ind w:firstLineChars=\"0\" w:firstLine=\"0\"/><w:jc w:val=\"left\"/><w:outlineLvl w:val=\"%5\"/></w:pPr>"
               "<w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:eastAsia=\"%6\" w:hAnsi=\"Times New Roman\"/><w:b/><w:bCs/>"
               "<w:kern w:val=\"44\"/><w:sz w:val=\"%7\"/><w:szCs w:val=\"%7\"/></w:rPr></w:style>")
        .arg(level + 1)
        .arg(level + 1)
        .arg(before)
        .arg(after)
        .arg(level)
        .arg(QString::fromUtf8(font))
        .arg(halfPoints)
        .toUtf8();
}

// Style "toc N" for level N, with a right dot-leader tab at a fixed position, no spacing before or
// after and a left indent growing per level, e.g. level 3 gives leftChars 400 and left 840; only
// level 1 is bold.
QByteArray tocStyle(int level)
{
    return QStringLiteral(
               "<w:style w:type=\"paragraph\" w:styleId=\"TOC%1\"><w:name w:val=\"toc %1\"/><w:basedOn w:val=\"a\"/>"
               "<w:next w:val=\"a\"/><w:uiPriority w:val=\"39\"/><w:unhideWhenUsed/>"
               "<w:pPr><w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"8296\"/></w:tabs>"
               "<w:spacing w:before=\"0\" w:after=\"0\"/><w:ind w:leftChars=\"%2\" w:left=\"%3\" w:firstLineChars=\"0\" w:firstLine=\"0\"/></w:pPr>"
               "%4</w:style>")
        .arg(level)
        .arg((level - 1) * 200)
        .arg((level - 1) * 420)
        .arg(level == 1 ? QStringLiteral("<w:rPr><w:b/></w:rPr>") : QString())
        .toUtf8();
}

// One empty paragraph and one section giving page size, margins, header and footer distances,
// column spacing and a line grid.
QByteArray documentXml()
{
    return xmlHead() + "<w:document " + Ns + "><w:body><w:p/>"
        "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
        "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/>"
        "<w:cols w:space=\"425\"/><w:docGrid w:type=\"lines\" w:linePitch=\"312\"/></w:sectPr>"
        "</w:body></w:document>";
}

// Sets zoom, default tab stop, drawing grid, punctuation compression, compatibility options and
// zh-CN as the East Asian theme font language.
QByteArray settingsXml()
{
    return xmlHead() + "<w:settings " + Ns + ">"
        "<w:zoom w:percent=\"100\"/><w:bordersDoNotSurroundHeader/><w:bordersDoNotSurroundFooter/>"
        "<w:defaultTabStop w:val=\"420\"/><w:drawingGridVerticalSpacing w:val=\"156\"/>"
        "<w:displayHorizontalDrawingGridEvery w:val=\"0\"/><w:displayVerticalDrawingGridEvery w:val=\"2\"/>"
        "<w:characterSpacingControl w:val=\"compressPunctuation\"/>"
        "<w:compat><w:spaceForUL/><w:balanceSingleByteDoubleByteWidth/><w:doNotLeaveBackslashAlone/>"
        "<w:ulTrailSpace/><w:doNotExpandShiftReturn/><w:adjustLineHeightInTable/><w:useFELayout/>"
        "<w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat>"
        "<w:themeFontLang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/><w:decimalSymbol w:val=\".\"/><w:listSeparator w:val=\",\"/>"
        "</w:settings>";
}

// Declares the three fonts the styles name, with alternate Latin names for the two Chinese ones.
QByteArray fontTableXml()
{
    return xmlHead() + "<w:fonts " + Ns + ">"
        "<w:font w:name=\"宋体\"><w:altName w:val=\"SimSun\"/><w:panose1 w:val=\"02010600030101010101\"/><w:charset w:val=\"86\"/>"
        "<w:family w:val=\"auto\"/><w:pitch w:val=\"variable\"/></w:font>"
        "<w:font w:name=\"黑体\"><w:altName w:val=\"SimHei\"/><w:panose1 w:val=\"02010609060101010101\"/><w:charset w:val=\"86\"/>"
        "<w:family w:val=\"modern\"/><w:pitch w:val=\"fixed\"/></w:font>"
        "<w:font w:name=\"Times New Roman\"><w:panose1 w:val=\"02020603050405020304\"/><w:charset w:val=\"00\"/>"
        "<w:family w:val=\"roman\"/><w:pitch w:val=\"variable\"/></w:font>"
        "</w:fonts>";
}

// Core properties carrying only a creator.
QByteArray coreXml()
{
    return xmlHead() + "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator>Tendrix</dc:creator></cp:coreProperties>";
}

// Extended properties carrying only the application name.
QByteArray appXml()
{
    return xmlHead() + "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
        "<Application>Tendrix</Application></Properties>";
}

} // namespace

namespace TemplateFactory {

QByteArray normalStylesXml()
{
    // Style ids referenced elsewhere are all defined here: "a" is the default paragraph style
    // headings are based on, and TOC Heading is based on "1", the first heading.
    QByteArray s = xmlHead() + "<w:styles " + Ns + ">";
    // Defaults: Times New Roman for Latin text, 宋体 for Chinese, 小四 (12 pt).
    s += "<w:docDefaults><w:rPrDefault><w:rPr>"
         "<w:rFonts w:ascii=\"Times New Roman\" w:eastAsia=\"宋体\" w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\"/>"
         "<w:kern w:val=\"2\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"
         "<w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\" w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault>"
         "<w:pPrDefault/></w:docDefaults>";
    // 正文: justified, first line indented two characters, 1.5 line spacing.
    s += "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"a\"><w:name w:val=\"Normal\"/><w:qFormat/>"
         "<w:pPr><w:widowControl w:val=\"0\"/><w:spacing w:line=\"360\" w:lineRule=\"auto\"/>"
         "<w:ind w:firstLineChars=\"200\" w:firstLine=\"480\"/><w:jc w:val=\"both\"/></w:pPr>"
         "<w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:eastAsia=\"宋体\" w:hAnsi=\"Times New Roman\"/></w:rPr></w:style>";
    // Levels 1 to 3 use 黑体 at falling sizes with equal spacing before and after.
    s += heading(0, "黑体", 32, 240, 240); // 三号
    s += heading(1, "黑体", 28, 200, 200); // 四号
    s += heading(2, "黑体", 24, 160, 160); // 小四
    // Levels 4 to 9 (indexes 3 to 8) use 宋体 at 24 half-points with 120 twips before and after.
    for (int level = 3; level < 9; ++level)
        s += heading(level, "宋体", 24, 120, 120);
    // Default character, table and numbering styles have ids a0, a1 and a2; Hyperlink and
    // PageNumber are based on a0 and TableGrid on a1.
    s += "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"a0\"><w:name w:val=\"Default Paragraph Font\"/>"
         "<w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>";
    // Normal Table has zero indent and 108-twip left and right cell margins.
    s += "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"a1\"><w:name w:val=\"Normal Table\"/>"
         "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/>"
         "<w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/>"
         "<w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/>"
         "</w:tblCellMar></w:tblPr></w:style>";
    s += "<w:style w:type=\"numbering\" w:default=\"1\" w:styleId=\"a2\"><w:name w:val=\"No List\"/>"
         "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>";
    // 页眉 and 页脚: 小五 (9 pt), centred, the header with a rule below.
    s += "<w:style w:type=\"paragraph\" w:styleId=\"Header\"><w:name w:val=\"header\"/><w:basedOn w:val=\"a\"/>"
         "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/>"
         "<w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"auto\"/></w:pBdr>"
         "<w:tabs><w:tab w:val=\"center\" w:pos=\"4153\"/><w:tab w:val=\"right\" w:pos=\"8306\"/></w:tabs>"
         "<w:snapToGrid w:val=\"0\"/><w:spacing w:line=\"240\" w:lineRule=\"auto\"/><w:ind w:firstLineChars=\"0\" w:firstLine=\"0\"/>"
         "<w:jc w:val=\"center\"/></w:pPr><w:rPr><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/></w:rPr></w:style>";
    // Footer matches Header except that it has no bottom border.
    s += "<w:style w:type=\"paragraph\" w:styleId=\"Footer\"><w:name w:val=\"footer\"/><w:basedOn w:val=\"a\"/>"
         "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/>"
         "<w:pPr><w:tabs><w:tab w:val=\"center\" w:pos=\"4153\"/><w:tab w:val=\"right\" w:pos=\"8306\"/></w:tabs>"
         "<w:snapToGrid w:val=\"0\"/><w:spacing w:line=\"240\" w:lineRule=\"auto\"/><w:ind w:firstLineChars=\"0\" w:firstLine=\"0\"/>"
         "<w:jc w:val=\"center\"/></w:pPr><w:rPr><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/></w:rPr></w:style>";
    // Styles toc 1 to toc 9, ids TOC1 to TOC9.
    for (int level = 1; level <= 9; ++level)
        s += tocStyle(level);
    // TOC Heading takes heading 1's font and size but is centred and sets outlineLvl 9.
    s += "<w:style w:type=\"paragraph\" w:styleId=\"TOCHeading\"><w:name w:val=\"TOC Heading\"/><w:basedOn w:val=\"1\"/>"
         "<w:next w:val=\"a\"/><w:uiPriority w:val=\"39\"/><w:unhideWhenUsed/><w:qFormat/>"
         "<w:pPr><w:jc w:val=\"center\"/><w:outlineLvl w:val=\"9\"/></w:pPr></w:style>";
    // Title is centred, bold, 黑体, 44 half-points, with no first-line indent and outline level 0.
    s += "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"a\"/><w:next w:val=\"a\"/>"
         "<w:uiPriority w:val=\"10\"/><w:qFormat/><w:pPr><w:spacing w:before=\"240\" w:after=\"60\"/>"
         "<w:ind w:firstLineChars=\"0\" w:firstLine=\"0\"/><w:jc w:val=\"center\"/><w:outlineLvl w:val=\"0\"/></w:pPr>"
         "<w:rPr><w:rFonts w:eastAsia=\"黑体\"/><w:b/><w:bCs/><w:sz w:val=\"44\"/><w:szCs w:val=\"44\"/></w:rPr></w:style>";
    // Caption is centred, 黑体, 20 half-points, with no first-line indent.
    s += "<w:style w:type=\"paragraph\" w:styleId=\"Caption\"><w:name w:val=\"caption\"/><w:basedOn w:val=\"a\"/><w:next w:val=\"a\"/>"
         "<w:uiPriority w:val=\"35\"/><w:unhideWhenUsed/><w:qFormat/><w:pPr><w:ind w:firstLineChars=\"0\" w:firstLine=\"0\"/>"
         "<w:jc w:val=\"center\"/></w:pPr><w:rPr><w:rFonts w:eastAsia=\"黑体\"/><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr></w:style>";
    // Table Grid draws single size-4 borders on all outer and inner edges, and gives paragraphs in
    // it single line spacing with no first-line indent.
    s += "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/><w:basedOn w:val=\"a1\"/>"
         "<w:uiPriority w:val=\"39\"/><w:pPr><w:spacing w:line=\"240\" w:lineRule=\"auto\"/><w:ind w:firstLineChars=\"0\" w:firstLine=\"0\"/></w:pPr>"
         "<w:tblPr><w:tblBorders>"
         "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/><w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/><w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/><w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "</w:tblBorders></w:tblPr></w:style>";
    // Hyperlink is colour 0000FF with a single underline.
    s += "<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/><w:basedOn w:val=\"a0\"/>"
         "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/><w:rPr><w:color w:val=\"0000FF\"/><w:u w:val=\"single\"/></w:rPr></w:style>";
    s += "<w:style w:type=\"character\" w:styleId=\"PageNumber\"><w:name w:val=\"page number\"/><w:basedOn w:val=\"a0\"/>"
         "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/></w:style>";
    // List Paragraph keeps the two-character first-line indent, stated again with a 420 twip
    // value.
    s += "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List Paragraph\"/><w:basedOn w:val=\"a\"/>"
         "<w:uiPriority w:val=\"34\"/><w:qFormat/><w:pPr><w:ind w:firstLineChars=\"200\" w:firstLine=\"420\"/></w:pPr></w:style>";
    s += "</w:styles>";
    return s;
}

// asTemplate changes only the content type of word/document.xml; every other part and relationship
// is the same.
QByteArray normalPackage(bool asTemplate)
{
    TOpcPackage p;
    // Defaults by extension cover the relationship parts and any .xml part that has no override.
    p.ensureDefault(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    p.ensureDefault(QStringLiteral("xml"), QStringLiteral("application/xml"));
    const QString doc = QStringLiteral("word/document.xml");
    p.setPart(doc, documentXml());
    p.setOverride(doc, asTemplate ? QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml")
                                  : QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"));
    const QString wml = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.");
    p.setPart(QStringLiteral("word/styles.xml"), normalStylesXml());
    p.setOverride(QStringLiteral("word/styles.xml"), wml + QStringLiteral("styles+xml"));
    p.setPart(QStringLiteral("word/settings.xml"), settingsXml());
    p.setOverride(QStringLiteral("word/settings.xml"), wml + QStringLiteral("settings+xml"));
    p.setPart(QStringLiteral("word/fontTable.xml"), fontTableXml());
    p.setOverride(QStringLiteral("word/fontTable.xml"), wml + QStringLiteral("fontTable+xml"));
    p.setPart(QStringLiteral("docProps/core.xml"), coreXml());
    p.setOverride(QStringLiteral("docProps/core.xml"), QStringLiteral("application/vnd.openxmlformats-package.core-properties+xml"));
    p.setPart(QStringLiteral("docProps/app.xml"), appXml());
    p.setOverride(QStringLiteral("docProps/app.xml"), QStringLiteral("application/vnd.openxmlformats-officedocument.extended-properties+xml"));

    // Shared prefix of the relationship types, except core properties, which use the package
    // namespace.
    const QString base = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
    TOpcRelationships root;
    root.add(base + u"officeDocument", doc);
    root.add(QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"),
             QStringLiteral("docProps/core.xml"));
    root.add(base + u"extended-properties", QStringLiteral("docProps/app.xml"));
    // An empty source path gives the package-level relationships; the main document's own set uses
    // targets relative to its folder.
    p.setRelationships(QString(), root);
    TOpcRelationships rels;
    rels.add(base + u"styles", QStringLiteral("styles.xml"));
    rels.add(base + u"settings", QStringLiteral("settings.xml"));
    rels.add(base + u"fontTable", QStringLiteral("fontTable.xml"));
    p.setRelationships(doc, rels);
    return p.toBytes();
}

} // namespace TemplateFactory
