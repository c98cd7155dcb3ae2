/*
 * Builds the package of a new workbook in memory, part by part, from fixed XML strings placed into
 * a TSheetZip, and serializes it. The parts refer to each other. _rels/.rels leads to
 * xl/workbook.xml, whose sheet entry names rId1 of xl/_rels/workbook.xml.rels, which leads to the
 * worksheet and the styles. TSheetWorkbook::readModel follows this chain, so renaming a part or an
 * id means changing every string that refers to it. workbookFromTemplate instead loads a saved
 * template through TSheetWorkbook and writes it back as a workbook.
 */
#include "SheetTemplate.h"

#include "SheetWorkbook.h"
#include "SheetZip.h"

namespace SheetTemplate {

namespace {

// Every part begins with this declaration, line break included, through xml().
const char *Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

QByteArray xml(const char *body) { return QByteArray(Declaration) + body; }

} // namespace

QByteArray blankWorkbook(bool asTemplate)
{
    // The main part's content type decides whether the result is a workbook or a template;
    // TSheetWorkbook::isTemplate and saveBytes read it back from [Content_Types].xml.
    const QByteArray mainType = (asTemplate ? TSheetWorkbook::TemplateContentType : TSheetWorkbook::WorkbookContentType).toUtf8();
    TSheetZip zip;
    // Each part below except the two rels files has its own Override, and the rels files match the
    // rels Default. A part added here needs an Override of its own type, or it is typed only by
    // the generic xml Default.
    zip.set(QStringLiteral("[Content_Types].xml"),
            xml("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" ContentType=\"") + mainType + QByteArray("\"/>"
                "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
                "</Types>"));
    // Relationship ids are scoped to their rels file, so rId1 here does not clash with rId1 of the
    // workbook's rels. readModel finds the workbook through the relationship type ending in
    // officeDocument.
    zip.set(QStringLiteral("_rels/.rels"),
            xml("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" Target=\"docProps/app.xml\"/>"
                "</Relationships>"));
    // The single title Sheet1 and the count 1 in HeadingPairs describe the one sheet of
    // workbook.xml; keep them in step when the sheet name or count changes.
    zip.set(QStringLiteral("docProps/app.xml"),
            xml("<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                "<Application>Tendrix</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
                "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>工作表</vt:lpstr></vt:variant>"
                "<vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs>"
                "<TitlesOfParts><vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>Sheet1</vt:lpstr></vt:vector></TitlesOfParts>"
                "<AppVersion>12.0000</AppVersion></Properties>"));
    zip.set(QStringLiteral("docProps/core.xml"),
            xml("<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator>Tendrix</dc:creator></cp:coreProperties>"));
    // No activeTab is given, so readModel opens sheet 0. The sheet's r:id rId1 is looked up in
    // xl/_rels/workbook.xml.rels.
    zip.set(QStringLiteral("xl/workbook.xml"),
            xml("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<workbookPr/><bookViews><workbookView xWindow=\"0\" yWindow=\"0\" windowWidth=\"19200\" windowHeight=\"11000\"/></bookViews>"
                "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"124519\"/></workbook>"));
    // Targets are relative to xl/, where workbook.xml lives. There is no shared strings part;
    // saveBytes creates one, with its relationship and content type, the first time a text cell
    // adds a string.
    zip.set(QStringLiteral("xl/_rels/workbook.xml.rels"),
            xml("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
                "</Relationships>"));
    // An empty sheetData gives a sheet with no cells.
    zip.set(QStringLiteral("xl/worksheets/sheet1.xml"),
            xml("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<dimension ref=\"A1\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
                "<sheetFormatPr defaultRowHeight=\"13.5\"/><sheetData/>"
                "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
                "<pageSetup paperSize=\"9\" orientation=\"portrait\"/></worksheet>"));
    // The single cellXfs entry is style 0, which TSheetStyles::format also returns for any
    // out-of-range style. Neither fill is solid, so TSheetStyles::read maps both to 0, and the
    // border sides without style give border false.
    zip.set(QStringLiteral("xl/styles.xml"),
            xml("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                "<fonts count=\"1\"><font><sz val=\"11\"/><color rgb=\"FF000000\"/><name val=\"宋体\"/><family val=\"3\"/><charset val=\"134\"/></font></fonts>"
                "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
                "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"><alignment vertical=\"center\"/></xf></cellStyleXfs>"
                "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"><alignment vertical=\"center\"/></xf></cellXfs>"
                "<cellStyles count=\"1\"><cellStyle name=\"常规\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" defaultPivotStyle=\"PivotStyleLight16\"/>"
                "</styleSheet>"));
    return zip.toBytes();
}

// Loading throws when the file cannot be opened or read as a workbook. Saving with false sets the
// main content type to the workbook type when it was the workbook type, the template type or
// absent, and it recalculates first.
QByteArray workbookFromTemplate(const QString &path)
{
    TSheetWorkbook workbook;
    workbook.loadFile(path);
    return workbook.saveBytes(false);
}

} // namespace SheetTemplate
