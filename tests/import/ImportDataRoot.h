#pragma once

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The databases, pictures and files made by tests/data/import/make_import_data.py,
// made once for a test program.
class TImportData
{
public:
    static const TImportData &Get()
    {
        static TImportData data;
        return data;
    }
    QString Path(const QString &name) const { return m_dir.path() + u'/' + name; }
    bool Ok() const { return m_ok; }

    static QString Script(const QString &name)
    {
        return qEnvironmentVariable("TENDRIX_TEST_DATA") + QStringLiteral("/import/") + name;
    }

    // What python-docx reads from a document (paragraphs, tables, landscape).
    static QJsonObject ReadDocx(const QString &path)
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {Script(QStringLiteral("dump_docx.py")), path});
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }

private:
    TImportData()
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {Script(QStringLiteral("make_import_data.py")), m_dir.path()});
        m_ok = p.waitForFinished(120000) && p.exitCode() == 0;
        EXPECT_TRUE(m_ok) << p.readAllStandardError().toStdString();
        // The data source "Proj" for the whole program: unixODBC keeps what
        // it read of its files, so it is set before anything uses ODBC.
        qputenv("ODBCINI", Path(QStringLiteral("odbc.ini")).toLocal8Bit());
    }
    QTemporaryDir m_dir;
    bool m_ok = false;
};
