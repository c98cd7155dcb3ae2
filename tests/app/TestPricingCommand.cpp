// "测算最佳标价..." opens the simulation's wizard on the installation's
// database whatever box is selected, and explains a missing database.
#include "app/BidActions.h"
#include "app/BidMainFrm.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "platform/db/InstallationRoot.h"
#include "pricing/gui/BestPlanMainFrm.h"
#include "support/ScriptedPrompt.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct TPricingRoot
{
    QTemporaryDir dir;
    std::unique_ptr<TBidSysInfo> info;
    explicit TPricingRoot(bool withDatabase)
    {
        QDir().mkpath(dir.path() + QStringLiteral("/Data"));
        info = std::make_unique<TBidSysInfo>(dir.path());
        if (withDatabase)
            Db::CreateDatabaseFile(Db::DatabaseFile(info->DataPath(), QStringLiteral("Bid_CalcBest")),
                                   QStringLiteral("Bid_CalcBest"), qEnvironmentVariable("TENDRIX_SHARE"));
        SetBidSysInfo(info.get());
    }
    ~TPricingRoot() { SetBidSysInfo(nullptr); }
};

} // namespace

TEST(PricingCommand, OpensTheWizardWithoutASelectedBox)
{
    TPricingRoot root(true);
    TBidMainForm form;
    ASSERT_EQ(form.SelectedBox(), nullptr);
    QAction *action = form.Actions()["actCalcBestBid"];
    ASSERT_TRUE(action->isEnabled());
    int step = 0, projects = -1;
    QString title;
    QTimer::singleShot(0, &form, [&] {
        if (auto *wizard = qobject_cast<TBestPlanMainForm *>(QApplication::activeModalWidget())) {
            title = wizard->windowTitle();
            step = wizard->Step();
            projects = wizard->findChild<QTableWidget *>(QStringLiteral("tblProjects"))->rowCount();
            wizard->reject();
        }
    });
    action->trigger();
    EXPECT_EQ(title, QStringLiteral(u"测算最佳方案"));
    EXPECT_EQ(step, 1);
    EXPECT_EQ(projects, 0);
}

TEST(PricingCommand, AMissingDatabaseIsExplained)
{
    TPricingRoot root(false);
    TScriptedPrompt prompt;
    TBidMainForm form;
    form.Actions()["actCalcBestBid"]->trigger();
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral(u"错误"));
    EXPECT_TRUE(prompt.shown()[0].text.startsWith(QStringLiteral(u"测算数据库（"))) << prompt.lastText().toStdString();
    EXPECT_TRUE(prompt.shown()[0].text.endsWith(QStringLiteral(u"）不存在，无法测算最佳标价")));
}
