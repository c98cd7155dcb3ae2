/*
 * Helpers for the container tests, all sharing one process-wide temporary directory: reading test
 * data and files, taking a part out of an OPC package, and building a .docx through python3 and
 * python-docx. Others save widget screenshots, extract a PDF's text with pdftotext and type text
 * into a widget as key events. runPython reports failures through gtest's ADD_FAILURE and still
 * returns the output, so the test keeps running.
 */
#include "ContainerTestSupport.h"

#include "platform/word/OpcPackage.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace ContainerTest {

QString tempDir()
{
    // The static directory is created on the first call and removed at program exit, so every
    // caller gets the same path.
    static QTemporaryDir dir;
    return dir.path();
}

QString dataPath(const QString &name)
{
    return qEnvironmentVariable("TENDRIX_TEST_DATA") + QStringLiteral("/container/") + name;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // Returns an empty array both when the file cannot be opened and when the file is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT_TRUE returns from this void helper on failure, so nothing is written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray packagePart(const QString &path, const QString &part)
{
    TOpcPackage p;
    p.readBytes(readFile(path));
    return p.part(part);
}

QString python() { return QStringLiteral("/usr/bin/python3"); }

bool havePythonModule(const char *module)
{
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QStringLiteral("import ") + QString::fromLatin1(module)});
    // Succeeds only if the import exits normally with code 0 within 30 seconds.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString runPython(const QString &path, const QString &script)
{
    QProcess p;
    // The script is prefixed with "import sys", and the path is passed as sys.argv[1].
    p.start(python(), {QStringLiteral("-c"), QStringLiteral("import sys\n") + script, path});
    if (!p.waitForFinished(120000)) {
        ADD_FAILURE() << "python did not finish";
        return {};
    }
    // A non-zero exit records a failure together with stderr, but stdout is still returned.
    if (p.exitCode() != 0)
        ADD_FAILURE() << "python failed on " << path.toStdString() << ":\n" << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString makeDocx(const QString &name)
{
    const QString path = tempDir() + u'/' + name;
    const QString picture = dataPath(QStringLiteral("plan.jpg"));
    // %1 is replaced by the picture's path inside a raw Python string r'...'.
    runPython(path, QStringLiteral(R"(
import docx
from docx.shared import Pt, Cm
from docx.enum.text import WD_ALIGN_PARAGRAPH
d = docx.Document()
d.add_heading('第一章 工程概况', 1)
p = d.add_paragraph('本工程位于')
p.add_run('某市开发区').bold = True
p.add_run('，总建筑面积12000平方米。')
d.add_heading('1.1 编制依据', 2)
d.add_paragraph('施工图纸及设计说明', style='List Bullet')
d.add_paragraph('国家现行施工验收规范', style='List Bullet')
q = d.add_paragraph('居中的一段文字。')
q.alignment = WD_ALIGN_PARAGRAPH.CENTER
t = d.add_table(rows=2, cols=3)
t.style = 'Table Grid'
for r in range(2):
    for c in range(3):
        t.cell(r, c).text = '格%d%d' % (r, c)
d.add_picture(r'%1', width=Cm(4))
d.add_paragraph('最后一段：质量目标为合格。')
d.save(sys.argv[1])
)").arg(picture));
    return path;
}

QString grab(QWidget *widget, const QString &name)
{
    // TENDRIX_SCREENSHOTS overrides the folder; when it is not set, the shared temporary directory
    // is used.
    const QString dir = qEnvironmentVariable("TENDRIX_SCREENSHOTS", tempDir());
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name;
    widget->grab().save(path);
    return path;
}

QString pdfText(const QString &pdf)
{
    QProcess t;
    t.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The wait's result is not checked, so a timeout yields whatever output has been read so far.
    t.waitForFinished(60000);
    // The PDF writer maps some ideographs to the radicals that share their glyph (工 as ⼯, 页 as ⻚):
    // the text is compared as a reader sees it.
    QString text = QString::fromUtf8(t.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    static const QList<QPair<char16_t, char16_t>> radicals = {
        {0x2EC5, u'见'}, {0x2EC8, u'讠'}, {0x2EC9, u'贝'}, {0x2ECB, u'车'}, {0x2ED3, u'长'}, {0x2ED4, u'门'},
        {0x2ED9, u'韦'}, {0x2EDA, u'页'}, {0x2EDB, u'风'}, {0x2EDC, u'飞'}, {0x2EE2, u'马'}, {0x2EE5, u'鱼'},
        {0x2EE6, u'鸟'}, {0x2EE9, u'黄'}, {0x2EEC, u'齐'}, {0x2EEE, u'齿'}, {0x2EF0, u'龙'}, {0x2EF3, u'龟'},
        {0x2EA0, u'民'}, {0x2E9F, u'母'}};
    // Replaces each listed code point with its paired character after NFKC normalization.
    for (const auto &r : radicals)
        text.replace(QChar(r.first), QChar(r.second));
    return text;
}

void typeText(QWidget *widget, const QString &text)
{
    // Each character is sent as a press and a release with key code 0 and the character as the
    // event text.
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace ContainerTest
