// The five-byte edition marker of the earlier version's documents.
#include "import/EditionMarker.h"

#include "platform/core/CommonProc.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates or truncates the named file inside the temporary directory and writes the bytes. A
// failed open only records a failure; the path is still returned, so the checks that follow fail
// on their own.
QString Write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Returns the file's whole content, or an empty array if it cannot be opened. A copy that was
// never made therefore compares unequal to any non-empty expectation.
QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Only the exact five bytes at the very start count; the copy holds the file
// from byte 5 on, named after what it is.
TEST(EditionMarker, ReadAndStrip)
{
    QTemporaryDir dir;
    // Two different bodies follow the markers below. With this one the copy keeps the suffix
    // "doc"; with the package body it gets "docx". So the copy's suffix depends on the bytes after
    // the marker, not on the source's name.
    const QByteArray legacy("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest of a binary document", 33);
    const QByteArray package("PK\x03\x04 a package", 14);
    // Each case gives a file name, its bytes, the marker ReadEditionMarker must return and the
    // suffix StripEditionMarker's copy must have. A marker alone still yields a copy, an empty
    // one. An uppercase marker, a marker after a leading space, three bytes or an empty file yield
    // neither a marker nor a copy.
    struct
    {
        const char *name;
        QByteArray bytes;
        QString marker;
        QString copySuffix; // empty: no copy
    } cases[] = {
        {"kavio.doc", QByteArray("kavio") + legacy, QStringLiteral("kavio"), QStringLiteral("doc")},
        {"oivak.doc", QByteArray("oivak") + legacy, QStringLiteral("oivak"), QStringLiteral("doc")},
        {"package.doc", QByteArray("kavio") + package, QStringLiteral("kavio"), QStringLiteral("docx")},
        {"markerOnly.doc", QByteArray("kavio"), QStringLiteral("kavio"), QStringLiteral("doc")},
        {"plain.doc", legacy, QString(), QString()},
        {"upper.doc", QByteArray("KAVIO") + legacy, QString(), QString()},
        {"later.doc", QByteArray(" kavio") + legacy, QString(), QString()},
        {"short.doc", QByteArray("kav"), QString(), QString()},
        {"empty.doc", QByteArray(), QString(), QString()},
    };
    for (const auto &c : cases) {
        // Labels every failure inside this iteration with the case's file name.
        SCOPED_TRACE(c.name);
        const QString path = Write(dir, QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(ReadEditionMarker(path), c.marker);
        const QString copy = StripEditionMarker(path);
        if (c.copySuffix.isEmpty()) {
            EXPECT_TRUE(copy.isEmpty());
            continue;
        }
        // An ASSERT here ends the whole test, not only this case, because the reads below would
        // otherwise run on an empty path.
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_EQ(QFileInfo(copy).suffix(), c.copySuffix);
        // The copy holds the source from byte 5 on; mid(5) of a five-byte source is empty, which
        // is what "markerOnly.doc" must give.
        EXPECT_EQ(Read(copy), c.bytes.mid(5));
        EXPECT_EQ(Read(path), c.bytes) << "the original stays as it was";
        EXPECT_TRUE(CommonProc::TempFiles().contains(copy)) << "removed with the other temporary files";
    }
    // A path that does not exist gives an empty marker and no copy, the same result as an unmarked
    // file.
    EXPECT_TRUE(ReadEditionMarker(dir.filePath(QStringLiteral("missing.doc"))).isEmpty());
    EXPECT_TRUE(StripEditionMarker(dir.filePath(QStringLiteral("missing.doc"))).isEmpty());

    // Two copies of one file are two files.
    const QString marked = dir.filePath(QStringLiteral("kavio.doc"));
    // Both calls copy the same marked source, and the two returned paths must differ.
    EXPECT_NE(StripEditionMarker(marked), StripEditionMarker(marked));
    // Removes the copies that StripEditionMarker registered, so they do not outlive the test.
    CommonProc::DeleteTempFiles();
}
