#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QWidget;

// Helpers of the container tests: documents made by outside programs
// (python3-docx, openpyxl), reading packages, and pictures of widgets.
namespace ContainerTest {

QString tempDir();
QString dataPath(const QString &name); // tests/data/container/<name>
QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// A part of a package (zip) file.
QByteArray packagePart(const QString &path, const QString &part);

QString python();
bool havePythonModule(const char *module);
// Runs a python3 script with sys.argv[1] = path; returns stdout, fails the test on error.
QString runPython(const QString &path, const QString &script);
// A document made with python-docx: headings, formatted runs, a list, a table, a picture.
QString makeDocx(const QString &name);
// Saves a picture of the widget for looking at it.
QString grab(QWidget *widget, const QString &name);
QString pdfText(const QString &pdf);
// Types text into a widget as key presses (any characters, not only ASCII).
void typeText(QWidget *widget, const QString &text);

} // namespace ContainerTest
