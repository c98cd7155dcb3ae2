// What tendrix-cli prints for markup and node trees stays bounded however
// deeply the input nests.
#include "support/RunCli.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// EXPECT rather than ASSERT: a failed open is reported, and the path is still returned.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

} // namespace

TEST(CliOutput, DeepTreesAreListedWithBoundedIndentation)
{
    QTemporaryDir dir;
    const int depth = 400;
    // This nests 400 Node elements inside one Tree element, each closed in turn.
    QByteArray markup = "<Tree>";
    for (int i = 0; i < depth; ++i)
        markup += "<Node name=\"n" + QByteArray::number(i) + "\" NodeType=\"0\">";
    for (int i = 0; i < depth; ++i)
        markup += "</Node>";
    markup += "</Tree>";
    const QString file = WriteFile(dir, QStringLiteral("deep.xml"), markup);

    const QStringList markupCheck{QStringLiteral("markup"), QStringLiteral("check")};
    const QStringList treeDump{QStringLiteral("tree"), QStringLiteral("dump")};
    struct Case
    {
        QStringList words;
        QString deepest; // how the deepest line starts after its indentation
        int lines;
    };
    // markup check lists the Tree element plus 400 nodes, giving 401 lines with the deepest marked
    // [400]. tree dump lists only the nodes, giving 400 lines with the deepest marked [399].
    for (const Case &c : {Case{markupCheck, QStringLiteral("[400] Node name=\"n399\""), depth + 1},
                          Case{treeDump, QStringLiteral("[399] n399 [id="), depth}}) {
        const std::string verb = c.words.join(u' ').toStdString();
        const QStringList &words = c.words;
        const TCliRun run = RunCli(words + QStringList{file});
        ASSERT_EQ(run.code, 0) << verb << ' ' << run.err.toStdString();
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), c.lines) << verb;
        // No line may exceed 120 characters, however deep its node.
        for (const QString &line : lines)
            EXPECT_LE(line.size(), 120) << verb;
        EXPECT_TRUE(lines.last().trimmed().startsWith(c.deepest)) << verb << ' ' << lines.last().toStdString();
        // Shallow lines keep their plain indentation.
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("  ")) && !lines[1].startsWith(QStringLiteral("   "))) << verb;
    }
}

TEST(CliOutput, MarkupNestedPastTheReadersLimitIsRefused)
{
    QTemporaryDir dir;
    QByteArray markup;
    // This is 100000 unclosed Node tags. The CLI must refuse them with exit code 1 and print
    // nothing on standard output.
    for (int i = 0; i < 100000; ++i)
        markup += "<Node>";
    const QString file = WriteFile(dir, QStringLiteral("hostile.xml"), markup);
    for (const QStringList &words : {QStringList{QStringLiteral("markup"), QStringLiteral("check")},
                                     QStringList{QStringLiteral("tree"), QStringLiteral("dump")}}) {
        const TCliRun run = RunCli(words + QStringList{file});
        EXPECT_EQ(run.code, 1) << words.join(u' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(QStringLiteral(u"标记嵌套超过"))) << run.err.toStdString();
    }
}
