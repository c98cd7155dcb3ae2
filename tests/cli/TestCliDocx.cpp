// tendrix-cli docx …, run as a program.
#include "support/RunCli.h"

#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordSelection.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The first word of a group of commands alone shows the commands of the group.
TEST(CliDocx, GroupAloneListsItsCommands)
{
    const TCliRun run = RunCli({QStringLiteral("docx")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    for (const char *verb : {"docx check FILE", "docx info FILE", "docx merge ", "docx roundtrip IN OUT"})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(verb))) << verb << "\n" << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(u"markup")) << "only the group's commands";

    const TCliRun wrong = RunCli({QStringLiteral("docx"), QStringLiteral("infox")});
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(wrong.err.contains(u"unknown command: docx infox"));
    EXPECT_TRUE(wrong.err.contains(u"docx info FILE")) << "the group's commands follow";
}

// info lists every paragraph with its level once, and a long text takes one short line.
TEST(CliDocx, InfoListsParagraphsOnShortLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("info.docx"));
    {
        TWordApplication word;
        TWordDocumentPtr doc = word.Documents().Add();
        TWordSelection &sel = word.Selection();
        sel.TypeText(QStringLiteral(u"第一章 总则\r"));
        sel.TypeText(QString(5000, QChar(u'长')) + u'\r');
        sel.TypeText(QStringLiteral(u"结尾"));
        doc->Paragraphs().Item(1)->SetOutlineLevel(1);
        doc->SaveAs(path);
        doc->Close();
    }
    const TCliRun run = RunCli({QStringLiteral("docx"), QStringLiteral("info"), path});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral(u"paragraphs: 3\n  1 [H1] 第一章 总则¶\n  2 ") + QString(60, QChar(u'长'))
                                 + QStringLiteral(u"…\n  3 结尾¶\n")))
        << run.out.toStdString();
}
