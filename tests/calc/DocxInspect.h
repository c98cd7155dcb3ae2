#pragma once

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A generated document as a reader outside the system sees it: python3-docx
// lists the body in order ("p" paragraphs with their text and whether all
// their runs are bold, "t" tables with their cells' texts).
inline QJsonArray DocxBody(const QString &path)
{
    static const char *script = R"(
import sys, json, docx
from docx.table import Table
from docx.text.paragraph import Paragraph
d = docx.Document(sys.argv[1])
out = []
for el in d.element.body.iterchildren():
    tag = el.tag.split('}')[1]
    if tag == 'p':
        p = Paragraph(el, d)
        runs = [r for r in p.runs if r.text]
        out.append({'p': p.text, 'bold': bool(runs) and all(r.bold for r in runs)})
    elif tag == 'tbl':
        t = Table(el, d)
        ind = set()
        for cp in el.iter('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}p'):
            i = cp.find('.//{http://schemas.openxmlformats.org/wordprocessingml/2006/main}ind')
            ind.add(i.get('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}firstLine') if i is not None else None)
        out.append({'t': [[c.text for c in row.cells] for row in t.rows], 'firstLine': sorted(str(x) for x in ind)})
print(json.dumps(out, ensure_ascii=False))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3-docx failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// The paragraph texts of the body (tables left out), in order.
inline QStringList DocxParagraphs(const QJsonArray &body)
{
    QStringList list;
    for (const QJsonValue &v : body)
        if (v.toObject().contains(QStringLiteral("p")))
            list.append(v.toObject().value(QStringLiteral("p")).toString());
    return list;
}

// The tables of the body, each as rows of cell texts.
// The first-line indents the cells of each table give their paragraphs ("None": none given).
inline QList<QStringList> DocxTableIndents(const QJsonArray &body)
{
    QList<QStringList> indents;
    for (const QJsonValue &v : body)
        if (v.toObject().contains(QStringLiteral("t"))) {
            QStringList values;
            for (const QJsonValue &i : v.toObject().value(QStringLiteral("firstLine")).toArray())
                values.append(i.toString());
            indents.append(values);
        }
    return indents;
}

inline QList<QList<QStringList>> DocxTables(const QJsonArray &body)
{
    QList<QList<QStringList>> tables;
    for (const QJsonValue &v : body) {
        if (!v.toObject().contains(QStringLiteral("t")))
            continue;
        QList<QStringList> rows;
        for (const QJsonValue &row : v.toObject().value(QStringLiteral("t")).toArray()) {
            QStringList cells;
            for (const QJsonValue &c : row.toArray())
                cells.append(c.toString());
            rows.append(cells);
        }
        tables.append(rows);
    }
    return tables;
}

// The text LibreOffice's PDF of the document shows (pdftotext -layout);
// empty with `whyNot` set when LibreOffice is not installed.
inline QString PdfText(const QString &docx, QString *whyNot)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        *whyNot = QStringLiteral("LibreOffice (soffice) is not installed");
        return {};
    }
    static QTemporaryDir profile;
    const QString outDir = QFileInfo(docx).absolutePath();
    QProcess lo;
    lo.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                                         QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir, docx});
    lo.waitForFinished(180000);
    const QString pdf = outDir + u'/' + QFileInfo(docx).completeBaseName() + QStringLiteral(".pdf");
    if (!QFileInfo::exists(pdf)) {
        ADD_FAILURE() << "LibreOffice made no PDF: " << lo.readAllStandardError().toStdString();
        return {};
    }
    const QString keep = qEnvironmentVariable("TENDRIX_KEEP_OUTPUT");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        QFile::copy(docx, keep + u'/' + QFileInfo(docx).fileName());
        QFile::copy(pdf, keep + u'/' + QFileInfo(pdf).fileName());
    }
    QProcess t;
    t.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    t.waitForFinished(60000);
    return QString::fromUtf8(t.readAllStandardOutput());
}
