/*
 * Builds test input for the import code: GB18030 strings with a length prefix, a list file made of
 * such strings in sections separated by marker strings, and plain file writing and reading.
 * PutString chooses the prefix form, ListFile strings everything together in a fixed order, and
 * FillText loads GB18030 markup into a box.
 */
#pragma once

#include "platform/core/TextCodec.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Texts in failure messages as they read.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The earlier version's files, written the way it wrote them.
namespace ImportTest {

inline void PutString(QByteArray &out, const QString &text, bool longForm = false)
{
    // Below 256 bytes, unless longForm is asked for, a 6 and one length byte come first; otherwise
    // a 12 and four length bytes, lowest first: 300 bytes gives 12, 0x2C, 0x01, 0, 0.
    const QByteArray bytes = TextCodec::toGb18030(text);
    if (!longForm && bytes.size() < 256) {
        out.append(char(6));
        out.append(char(bytes.size()));
    } else {
        out.append(char(12));
        const quint32 n = quint32(bytes.size());
        for (int i = 0; i < 4; ++i)
            out.append(char((n >> (8 * i)) & 0xFF));
    }
    out.append(bytes);
}

struct TListSpec
{
    QStringList header{QStringLiteral("Bid2.0"), QStringLiteral(u"投标项目"), QStringLiteral("2004-05-01"),
                       QStringLiteral(u"张工")};
    QStringList titles;
    QStringList files;
    QStringList info{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                     QStringLiteral("5"), QStringLiteral("6")};
    bool endFiles = true; // the files end with "K_a_v_i_o3"
};

inline QByteArray ListFile(const TListSpec &spec)
{
    // A 1 byte first and a 0 byte last; any title containing "long" takes the long form, and
    // endFiles false leaves out the third marker and the info strings.
    QByteArray out(1, char(1));
    for (const QString &s : spec.header)
        PutString(out, s);
    PutString(out, QStringLiteral("K_a_v_i_o1"));
    for (const QString &s : spec.titles)
        PutString(out, s, s.contains(QStringLiteral("long")));
    PutString(out, QStringLiteral("K_a_v_i_o2"));
    for (const QString &s : spec.files)
        PutString(out, s);
    if (spec.endFiles) {
        PutString(out, QStringLiteral("K_a_v_i_o3"));
        for (const QString &s : spec.info)
            PutString(out, s);
    }
    out.append(char(0));
    return out;
}

// Nodes written as markup (held as GB18030, as boxes hold it).
template <typename Box> void FillText(Box *box, const QString &markup)
{
    box->LoadNodes(TextCodec::toGb18030(markup), nullptr);
}

inline QString Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    return path;
}

inline QByteArray Read(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace ImportTest
