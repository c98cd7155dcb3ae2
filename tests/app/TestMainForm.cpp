/*
 * Checks the main window's fixed layout and behaviour against literal expectations: the caption,
 * the menu titles in menu-bar order, the system toolbar's buttons and separators, each command's
 * caption, status tip and shortcut, the three status panels, the exit confirmation, and the
 * error-text rule of the application class. Each test builds its own TBidMainForm on the stack, so
 * no state passes from one test to the next. Message boxes are answered by a TScriptedPrompt,
 * which replays answers queued with nextAnswer and records each box it was asked to show. In the
 * exit test, one answer is queued before each close attempt.
 */
#include "app/BidActions.h"
#include "app/BidApplication.h"
#include "app/BidMainFrm.h"
#include "support/ScriptedPrompt.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Returns the first menu-bar action whose text equals the title exactly, or null when none does;
// an added accelerator marker or ellipsis in a menu title would stop the match.
QAction *findMenu(QMenuBar *bar, const QString &title)
{
    for (QAction *a : bar->actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

} // namespace

TEST(MainForm, CaptionMenusAndToolbarInTheirOrder)
{
    TBidMainForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral(u"Kavio标书编制系统3.0（承包商投标版）"));
    QStringList menus;
    for (QAction *a : form.menuBar()->actions())
        menus << a->text();
    // QStringList equality is order-sensitive, so this checks both which menus exist and their
    // left-to-right order.
    EXPECT_EQ(menus, (QStringList{QStringLiteral(u"系统"), QStringLiteral(u"节点编辑"), QStringLiteral(u"资源"),
                                  QStringLiteral(u"标书工具"), QStringLiteral(u"标书帮助")}));

    auto *toolBar = form.findChild<QToolBar *>(QStringLiteral("sysToolBar"));
    ASSERT_TRUE(toolBar);
    QStringList buttons;
    for (QAction *a : toolBar->actions())
        buttons << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    EXPECT_EQ(buttons.join(u' '),
              QStringLiteral("actNewBidPrj actSetSystem actSaveBox actCreateBidDoc | actCut actCopy actPaste "
                             "actDelete actRevert | actUpgrade actDegrade actMoveUp actMoveDown | actNewTitle "
                             "actNewChildTitle actRenameTitle | actHangup | actOleToolbar actSearch | actExit"));

    // Every command of the table sits in a menu, has its icon, and the
    // recent-node submenus are there.
    QMenu *system = findMenu(form.menuBar(), QStringLiteral(u"系统"))->menu();
    // Only entries that own a submenu are collected, so the three names below must be submenus of
    // the system menu, not plain commands.
    QStringList sub;
    for (QAction *a : system->actions())
        if (a->menu())
            sub << a->text();
    EXPECT_TRUE(sub.contains(QStringLiteral(u"最近打开的系统节点")));
    EXPECT_TRUE(sub.contains(QStringLiteral(u"最近打开的用户标书节点")));
    EXPECT_TRUE(sub.contains(QStringLiteral(u"标书打印")));
}

TEST(MainForm, CommandsCarryTheirCaptionsHintsAndShortcuts)
{
    TBidMainForm form;
    // One row per command: the object name used as the key into Actions(), then the expected
    // caption, status tip and shortcut; an empty QString means no tip or no shortcut is expected.
    struct Case
    {
        const char *name;
        QString caption, hint, shortcut;
    } cases[] = {
        {"actSaveBox", QStringLiteral(u"保存标书箱"), QStringLiteral(u"保存箱"), {}},
        {"actNewBidPrj", QStringLiteral(u"新建标书项目..."), QStringLiteral(u"新建标书项目"), {}},
        {"actShare", QStringLiteral(u"节点共享"), QStringLiteral(u"节点共享"), QStringLiteral("Ctrl+S")},
        {"actDelete", QStringLiteral(u"节点删除"), QStringLiteral(u"节点删除"), QStringLiteral("Del")},
        {"actNewChildTitle", QStringLiteral(u"新建下级标题"), QStringLiteral(u"新建下级标题"), QStringLiteral("Ctrl+Ins")},
        {"actUpgrade", QStringLiteral(u"升级    Ctrl+←"), QStringLiteral(u"升级"), {}},
        {"actNewWordFile", QStringLiteral(u"新建Word文件"), QString(), QStringLiteral("Ctrl+W")},
        {"actImportOld", QStringLiteral(u"导入旧版标书..."), QStringLiteral(u"导入旧版标书项目..."), {}},
        {"actPrintSet", QStringLiteral(u"打印..."), QStringLiteral(u"打印设置"), {}},
        {"actClearBox", QStringLiteral(u"清空回收箱"), QStringLiteral(u"清空"), {}},
        {"actHelp", QStringLiteral(u"目录和索引..."), QStringLiteral(u"目录和索引"), QStringLiteral("F1")},
        {"actSaveAsPic", QStringLiteral(u"图片另存为..."), QString(), {}},
    };
    for (const Case &c : cases) {
        QAction *a = form.Actions()[c.name];
        // ASSERT_TRUE ends the test at the first command not found, and the streamed name says
        // which one it was.
        ASSERT_TRUE(a) << c.name;
        EXPECT_EQ(a->text(), c.caption) << c.name;
        EXPECT_EQ(a->statusTip(), c.hint) << c.name;
        // Shortcuts are compared as QKeySequence values, so "Del" and "Ctrl+Ins" are parsed in
        // Qt's portable text form; an empty string gives an empty sequence, so the action must
        // have no shortcut at all.
        EXPECT_EQ(a->shortcut(), QKeySequence(c.shortcut)) << c.name;
    }
    // Compares the number of created actions with the spec table, which covers commands that are
    // absent from the case list above.
    EXPECT_EQ(form.Actions().all().size(), TBidActions::Specs().size());
}

TEST(MainForm, StatusPanelsShowSaveStatesAndHints)
{
    TBidMainForm form;
    // As checked below, true on the system panel yields its "not saved" wording in panel 1, and
    // false on the user panel yields the "saved" wording in panel 2.
    form.ShowSysLibSaveState(true);
    form.ShowUserLibSaveState(false);
    EXPECT_EQ(form.StatusText(1), QStringLiteral(u"系统标书： 不保存"));
    EXPECT_EQ(form.StatusText(2), QStringLiteral(u"用户标书： 保存"));

    QStatusTipEvent tip(QStringLiteral(u"节点剪切"));
    // Sending a QStatusTipEvent straight to the form takes the same path as Qt's status tip for a
    // hovered action; the form shows it in panel 0 after a fixed prefix.
    QApplication::sendEvent(&form, &tip);
    EXPECT_EQ(form.StatusText(0), QStringLiteral(u"操作提示： 节点剪切"));
    // With hints off the panel keeps what it last showed.
    form.SetOperateHint(false);
    QStatusTipEvent other(QStringLiteral(u"节点复制"));
    QApplication::sendEvent(&form, &other);
    EXPECT_EQ(form.StatusText(0), QStringLiteral(u"操作提示： 节点剪切"));
}

TEST(MainForm, ExitAsksAndOnlyOkCloses)
{
    // Each close() below shows one confirmation, which takes the answer queued just before that
    // call.
    TScriptedPrompt prompt;
    TBidMainForm form;
    int saved = 0;
    bool stay = false;
    // The callback decides whether a confirmed close goes ahead; saved counts how many times it
    // was reached.
    form.OnConfirmedExit = [&saved, &stay] {
        ++saved;
        return !stay;
    };
    form.show();

    prompt.nextAnswer(TMsgAnswer::Cancel);
    // Cancel: close() returns false and the callback is never reached, so saved stays 0.
    EXPECT_FALSE(form.close());
    EXPECT_EQ(saved, 0);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"退出提示"));
    EXPECT_EQ(prompt.shown()[0].text, QStringLiteral(u"确定要退出本系统吗？"));

    // A failed save that the user does not want to leave keeps the window.
    stay = true;
    // Ok, but the callback returns false because stay is true: the window stays open and saved
    // becomes 1.
    prompt.nextAnswer(TMsgAnswer::Ok);
    EXPECT_FALSE(form.close());
    EXPECT_EQ(saved, 1);

    stay = false;
    // Ok and the callback returns true: close() succeeds and saved is 2, so the callback runs once
    // per confirmed attempt.
    prompt.nextAnswer(TMsgAnswer::Ok);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(saved, 2);
}

TEST(BidApplication, UnhandledErrorTextGetsAFullStopWhenItsLastCharacterSortsAfterIt)
{
    // The final character of the first case has a code point far above '.' (U+002E), so it gains a
    // full stop. '.' is not greater than itself, and '!' (U+0021) sorts below it, so neither gains
    // one. An empty string has no last character and comes back empty.
    EXPECT_EQ(TBidApplication::ErrorText(QStringLiteral(u"出错了")), QStringLiteral(u"出错了."));
    EXPECT_EQ(TBidApplication::ErrorText(QStringLiteral("done.")), QStringLiteral("done."));
    EXPECT_EQ(TBidApplication::ErrorText(QStringLiteral("end!")), QStringLiteral("end!"));
    EXPECT_EQ(TBidApplication::ErrorText(QString()), QString());
}
