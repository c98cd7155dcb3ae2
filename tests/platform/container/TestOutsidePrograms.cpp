// Outside programs: the watcher signals a save once the file is quiet, also
// when the program saves by renaming a new file over the old one; the
// container takes the saved document back.
#include "ContainerTestSupport.h"
#include "support/ScriptedPrompt.h"

#include "platform/container/BidContainer.h"
#include "platform/container/ExternalEditor.h"
#include "platform/container/WordEditor.h"
#include "platform/sheet/SheetTemplate.h"
#include "platform/sheet/SheetWorkbook.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace ContainerTest;

TEST(OutsidePrograms, ASaveIsSignalledOnceTheFileIsQuiet)
{
    const QString path = tempDir() + QStringLiteral("/watched.txt");
    writeFile(path, QByteArray("one"));
    TExternalEditor editor;
    editor.setQuietMilliseconds(150);
    QSignalSpy saved(&editor, &TExternalEditor::saved);
    editor.watch(path);
    QTest::qWait(1100);
    // Written in two pieces: one signal.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("two, ");
        f.flush();
        f.write("written in pieces");
    }
    EXPECT_TRUE(saved.wait(3000));
    QTest::qWait(400);
    EXPECT_EQ(saved.count(), 1);
    // Saved by rename, as many programs do.
    QTest::qWait(1100);
    const QString temp = tempDir() + QStringLiteral("/watched.txt.tmp");
    writeFile(temp, QByteArray("three, by rename"));
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(temp, path));
    EXPECT_TRUE(saved.wait(3000));
    EXPECT_EQ(saved.count(), 2);
    // Nothing changed: no signal.
    EXPECT_FALSE(editor.checkNow());
}

TEST(OutsidePrograms, TheContainerTakesBackWhatTheProgramSaved)
{
    TScriptedPrompt prompt;
    const QString path = tempDir() + QStringLiteral("/outside.xlsx");
    writeFile(path, SheetTemplate::blankWorkbook(false));
    TBidContainer c;
    c.LoadFile(path);
    c.ActivateDocument();
    // A "program" that does nothing: the test plays its part and saves the file.
    const TExternalProgram none{QStringLiteral("true"), QStringLiteral("/bin/true"), {}};
    ASSERT_TRUE(c.OpenInExternalProgram(none));
    const QString edited = c.ExternalEditor()->path();
    ASSERT_TRUE(QFile::exists(edited));
    QSignalSpy changed(&c, &TBidContainer::DocumentChanged);
    QTest::qWait(1100);
    TSheetWorkbook wb;
    wb.loadFile(edited);
    wb.sheet(0).setInput(0, 0, QStringLiteral(u"外部程序写的"));
    wb.saveFile(edited);
    EXPECT_TRUE(changed.wait(5000));
    EXPECT_EQ(c.Workbook()->sheet(0).displayText(0, 0), u"外部程序写的");
    EXPECT_TRUE(c.IsDocumentModified());
    const QString out = tempDir() + QStringLiteral("/outside-back.xlsx");
    c.SaveAsDocument(out);
    TSheetWorkbook back;
    back.loadFile(out);
    EXPECT_EQ(back.sheet(0).displayText(0, 0), u"外部程序写的");
    EXPECT_FALSE(c.IsDocumentModified());
}
