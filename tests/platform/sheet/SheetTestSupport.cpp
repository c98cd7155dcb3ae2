/*
 * Builds a minimal XLSX package in memory around a caller's worksheet XML and optional shared
 * strings, adding fixed styles, a defined name and an extra custom part. The other helpers run
 * openpyxl through /usr/bin/python3 to check or read files, give one temporary folder for the
 * whole run, and read and write files. The openpyxl and file helpers report trouble as gtest
 * failures rather than exceptions, so callers get an empty or partial result back and go on.
 */
#include "SheetTestSupport.h"

#include "platform/sheet/SheetZip.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace SheetTest {

QByteArray makeWorkbook(const QByteArray &sheetXml, const QByteArray &sstXml)
{
    // This declaration is prepended to every part, so sheetXml and sstXml must come without their
    // own XML declaration.
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    TSheetZip zip;
    QByteArray types = decl
        + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
          "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
          "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
          "<Override PartName=\"/xl/custom/unknown.xml\" ContentType=\"application/xml\"/>";
    // The shared strings part is declared in the content types and in the relationships only when
    // sstXml is given, which keeps those two and the part itself in step.
    if (!sstXml.isEmpty())
        types += "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    types += "</Types>";
    zip.set(QStringLiteral("[Content_Types].xml"), types);
    zip.set(QStringLiteral("_rels/.rels"),
            decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                   "</Relationships>");
    // Defines one sheet named 数据, and a defined name 合计 that points at its cell B3.
    zip.set(QStringLiteral("xl/workbook.xml"),
            decl + "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                   "<sheets><sheet name=\"数据\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                   "<definedNames><definedName name=\"合计\">'数据'!$B$3</definedName></definedNames></workbook>");
    QByteArray rels = decl
        + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
          "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    if (!sstXml.isEmpty())
        rels += "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    rels += "</Relationships>";
    zip.set(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    // cellXfs gives style indexes 0 to 3 for the sheet XML's s attributes. Index 1 uses the bold
    // second font, the solid third fill and centered text; index 2 uses the custom format 164;
    // index 3 uses built-in format 14.
    zip.set(QStringLiteral("xl/styles.xml"),
            decl + "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                   "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00&quot;元&quot;\"/></numFmts>"
                   "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"宋体\"/></font>"
                   "<font><b/><sz val=\"12\"/><color rgb=\"FFFF0000\"/><name val=\"黑体\"/></font></fonts>"
                   "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
                   "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
                   "<borders count=\"1\"><border/></borders>"
                   "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
                   "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" applyFont=\"1\"><alignment horizontal=\"center\"/></xf>"
                   "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" applyNumberFormat=\"1\"/>"
                   "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
                   "</styleSheet>");
    zip.set(QStringLiteral("xl/worksheets/sheet1.xml"), decl + sheetXml);
    if (!sstXml.isEmpty())
        zip.set(QStringLiteral("xl/sharedStrings.xml"), decl + sstXml);
    // No relationship refers to this part, but the content types declare it, so tests can check
    // that a save keeps it.
    zip.set(QStringLiteral("xl/custom/unknown.xml"), decl + "<keep xmlns=\"urn:tendrix:test\">原样保留</keep>");
    return zip.toBytes();
}

bool haveOpenpyxl()
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    // Returns false when python3 is missing, runs past 30 s, crashes, or cannot import openpyxl.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString runOpenpyxl(const QString &path, const QString &script)
{
    QProcess p;
    // With -c, path becomes sys.argv[1] for the script, which runs after the import line.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import sys, openpyxl\n") + script, path});
    // A run over 60 s records a failure and returns an empty string.
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "openpyxl did not finish";
        return {};
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // A nonzero exit records a failure with stderr but still returns whatever was printed.
    if (p.exitCode() != 0)
        ADD_FAILURE() << "openpyxl failed on " << path.toStdString() << ":\n" << p.readAllStandardError().toStdString();
    return out;
}

QString tempDir()
{
    // As a function-local static, the folder is created on the first call, gives the same path on
    // every call, and is removed at program exit.
    static QTemporaryDir dir;
    return dir.path();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // An ASSERT in a void helper returns from the helper only; the calling test goes on with the
    // failure recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace SheetTest
