// tendrix-cli docx split, run as a program.
#include "biddoc/SplitTestDocs.h"
#include "support/RunCli.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace SplitTest;

// The pieces land in the output folder, named by number and heading (a name
// that would leave the folder is made harmless), and the heading tree is
// listed as "tree dump" lists a box.
TEST(CliSplit, WritesPiecesAndListsTheTree)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral(u"标书.docx"));
    WriteDoc(doc, {P(QStringLiteral(u"封面")), H(1, QStringLiteral(u"第一章 总则")), P(QStringLiteral(u"总则正文")),
                   H(2, QStringLiteral(u"一、范围")), P(QStringLiteral(u"范围正文")), H(2, QStringLiteral(u"二、空节")),
                   H(1, QStringLiteral(u"../附表/附图")), P(QStringLiteral(u"附图正文"))});
    const QString out = dir.filePath(QStringLiteral("pieces"));
    const TCliRun run = RunCli({QStringLiteral("docx"), QStringLiteral("split"), doc, out});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral(u"第一章 总则 [id=0 level=1 type=0 kind=0]\n"
                                      u"  第一章 总则 [id=1 level=1 type=1 kind=0]\n"
                                      u"  一、范围 [id=0 level=2 type=0 kind=0]\n"
                                      u"    一、范围 [id=2 level=2 type=1 kind=0]\n"
                                      u"  二、空节 [id=0 level=2 type=0 kind=0]\n"
                                      u"../附表/附图 [id=0 level=1 type=0 kind=0]\n"
                                      u"  ../附表/附图 [id=3 level=1 type=1 kind=0]\n"));
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral(u"001-第一章 总则.docx"), QStringLiteral(u"002-一、范围.docx"),
                           QStringLiteral(u"003-_附表_附图.docx")}));
    TWordApplication word;
    TWordDocumentPtr piece = word.Documents().Open(QDir(out).filePath(QStringLiteral(u"002-一、范围.docx")));
    EXPECT_TRUE(piece->Range()->Text().startsWith(QStringLiteral(u"范围正文\r"))) << piece->Range()->Text().toStdString();
    piece->Close();

    // A second run would overwrite the pieces: refused.
    const TCliRun again = RunCli({QStringLiteral("docx"), QStringLiteral("split"), doc, out});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral(u"输出文件夹不是空的"))) << again.err.toStdString();
    const TCliRun missing = RunCli({QStringLiteral("docx"), QStringLiteral("split"), dir.filePath(QStringLiteral("no.docx")),
                                    dir.filePath(QStringLiteral("other"))});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral(u"文件不存在："))) << missing.err.toStdString();
}
