#pragma once

#include "app/BidActions.h"
#include "app/BidMainFrm.h"
#include "app/BidSystemClass.h"
#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "library/BidLibGlobals.h"
#include "library/TBidDataBox.h"
#include "library/TBidLib.h"
#include "library/TBidTree.h"
#include "library/TBidTreeModel.h"
#include "library/TRecentNodes.h"
#include "platform/core/BidError.h"
#include "library/TSysBidLib.h"
#include "library/TUserBidLib.h"
#include "library/gui/TBidSysLibFrame.h"
#include "library/gui/TBidTreeView.h"
#include "library/gui/TBidUserLibFrame.h"
#include "platform/db/Database.h"
#include "platform/db/InstallationRoot.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordSelection.h"
#include "support/ScriptedPrompt.h"
#include "users/BidUserManage.h"
#include "users/UserAccounts.h"
#include "users/UserDialogs.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A document made with the engine on the shipped template, holding `text`,
// saved as `folder`/`name`; its path.
inline QString MakeDocument(const QString &folder, const QString &name, const QString &text)
{
    TWordApplication::SetNormalTemplatePath(qEnvironmentVariable("TENDRIX_SHARE") + QStringLiteral("/Template/Normal.dotx"));
    TWordApplication app;
    auto doc = app.Documents().Add();
    app.Selection().TypeText(text);
    const QString path = folder + u'/' + name;
    doc->SaveAs(path);
    doc->Close();
    return path;
}

// Logs in the user named `userName` (the first user when empty) with the
// given password, without a dialog.
class TScriptedLogin final : public TUserDialogs
{
public:
    QString userName;
    QString password;
    std::optional<TLoginResult> RunLogin(TUserAccounts &accounts) override
    {
        for (const TUserRow &user : accounts.Users())
            if (userName.isEmpty() || user.UserName == userName)
                return TLoginResult{user, password};
        return std::nullopt;
    }
    void RunManageUsers(TUserAccounts &) override {}
    std::optional<QString> RunChangePassword(const QString &) override { return std::nullopt; }
};

// A fresh installation root and a whole start-up of the program on it, up to
// the shown main window, with scripted answers to every question.
class LibraryAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        Db::SeedInstallationRoot(root.path(), qEnvironmentVariable("TENDRIX_SHARE"));
        previous = SetUserDialogs(&login);
    }

    void TearDown() override
    {
        Stop();
        SetUserDialogs(previous);
        BidUserManage().Clear();
        RecentSysNodes().Clear();
        RecentUserNodes().Clear();
    }

    // Starts the program; false when the start ended early.
    bool Start()
    {
        system = std::make_unique<TBidSystem>(root.path());
        system->InstallUserDialogs = false;
        return system->Start();
    }

    // Ends the run as the program does after its message loop (the user
    // library saves its boxes) and frees everything.
    void Stop()
    {
        if (!system)
            return;
        if (system->MainForm())
            system->MainForm()->ClosingWithoutQuestion = true;
        system->Finish();
        system->Shutdown();
        system.reset();
        BidUserManage().Clear();
    }

    bool Restart()
    {
        Stop();
        return Start();
    }

    // A second user, who is not an administrator.
    void AddUser(const QString &name)
    {
        TBidSysInfo info(root.path());
        TBidData data(info);
        TUserAccounts(data).AddUser(name, QString());
    }

    TBidMainForm &Form() { return *system->MainForm(); }
    TSysBidLib &SysLib() { return *SysBidLib(); }
    TUserBidLib &UserLib() { return *UserBidLib(); }

    TBidDataBox *SysBox(const QString &caption)
    {
        for (int i = 0; i < SysLib().BoxCount(); ++i)
            if (SysLib().Box(i)->Caption() == caption)
                return qobject_cast<TBidDataBox *>(SysLib().Box(i));
        return nullptr;
    }
    TBidDataBox *UserBox(int boxId) { return qobject_cast<TBidDataBox *>(UserLib().FindBox(boxId)); }

    TBidTreeView *ViewOf(TBidBox *box)
    {
        TBidLibFrame *frame = box->LibKind() == 0 ? static_cast<TBidLibFrame *>(system->SysLibFrame())
                                                  : static_cast<TBidLibFrame *>(system->UserLibFrame());
        return frame->ViewOf(box);
    }

    // Gives the box's tree the focus (its tab shown and active), so that it is the selected box.
    void Focus(TBidBox *box)
    {
        TBidLibFrame *frame = box->LibKind() == 0 ? static_cast<TBidLibFrame *>(system->SysLibFrame())
                                                  : static_cast<TBidLibFrame *>(system->UserLibFrame());
        frame->ShowBox(box);
        ViewOf(box)->setFocus();
    }

    // Runs a command as the user does: after the periodic update.
    bool Trigger(const char *name)
    {
        Form().UpdateCommands();
        QAction *action = Form().Actions()[name];
        if (!action->isEnabled())
            return false;
        action->trigger();
        return true;
    }

    QSqlDatabase UserDb() { return BidData()->conUserBidLib(); }
    QSqlDatabase SysDb() { return BidData()->conSysBidLib(); }
    QVariant UserStructData(int boxId)
    {
        return Db::Scalar(UserDb(), QStringLiteral("SELECT StructData FROM Sys_UserBox WHERE BoxID = ? AND UserID = ?"),
                          {boxId, BidUserManage().UserID});
    }

    // The tree as indented captions, one node per line.
    static QString Outline(const TBidTreeModel *model)
    {
        QString text;
        for (TBidNode *n = model->First(); n; n = n->NextInTreeOrder())
            text += QString(n->Depth() * 2, u' ') + n->Text() + u'\n';
        return text;
    }

    QTemporaryDir root;
    TScriptedLogin login;
    TUserDialogs *previous = nullptr;
    TScriptedPrompt prompt;
    std::unique_ptr<TBidSystem> system;
};
