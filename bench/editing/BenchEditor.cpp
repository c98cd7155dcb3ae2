// Opening a 100-page node document from the library into the editor, as a
// double-click does: the file row read and inflated into a temporary file,
// the document loaded into the user page's container, activated and its
// first screen painted. Two nodes are opened in turn, so every open loads.
#include "../platform/container/NodeDocument.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "editing/BidEditor.h"
#include "library/BidLibGlobals.h"
#include "library/BidNodeKinds.h"
#include "library/TBidDataBox.h"
#include "library/TBidTree.h"
#include "library/TUserBidLib.h"
#include "platform/container/BidContainer.h"
#include "platform/db/Database.h"
#include "platform/db/InstallationRoot.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTables.h"
#include "users/BidUserManage.h"
#include "users/UserAccounts.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString NodeDocument(const QString &folder)
{
    const QString path = folder + QStringLiteral("/施工组织设计.docx");
    WriteNodeDocument(path);
    return path;
}

void OpenNodeFromTheLibrary(benchmark::State &state)
{
    QTemporaryDir root;
    const QString data = root.path() + QStringLiteral("/Data");
    QDir().mkpath(data);
    // The shipped defaults are found as the program finds them: $TENDRIX_SHARE,
    // or share/tendrix beside or above the benchmark, from any folder.
    const QString share = Db::FindShareDir(QCoreApplication::applicationDirPath());
    for (const QString &name : {QStringLiteral("Bid_SysLib"), QStringLiteral("Bid_UserLib")})
        Db::CreateDatabaseFile(Db::DatabaseFile(data, name), name, share);
    TWordApplication::SetNormalTemplatePath(share + QStringLiteral("/Template/Normal.dotx"));
    TBidSysInfo info(root.path());
    TBidData bidData(info);
    SetBidSysInfo(&info);
    SetBidData(&bidData);
    for (const TUserRow &user : TUserAccounts(bidData).Users()) {
        if (user.IsSys) {
            BidUserManage().UserID = user.UserID;
            BidUserManage().IsSys = true;
        }
    }
    bidData.SelectUserBoxes(BidUserManage().UserID);
    {
        TUserBidLib userLib;
        SetUserBidLib(&userLib);
        userLib.LoadBoxes();
        auto *box = qobject_cast<TBidDataBox *>(userLib.FindBox(2));
        const QString document = NodeDocument(root.path());
        box->Tree()->SetSelected(nullptr);
        TBidNode *first = box->AddFileNode(document, fkWord, QString());
        box->Tree()->SetSelected(nullptr);
        TBidNode *second = box->AddFileNode(document, fkWord, QString());

        TBidEditor editor;
        editor.resize(1200, 900);
        editor.show();
        QApplication::processEvents();
        bool which = false;
        for (auto _ : state) {
            box->OpenNodeFile(which ? first : second);
            QApplication::processEvents(); // the first screen is painted
            which = !which;
        }
        state.counters["bytes"] = double(QFileInfo(document).size());
        SetUserBidLib(nullptr);
    }
    SetBidData(nullptr);
    SetBidSysInfo(nullptr);
}
BENCHMARK(OpenNodeFromTheLibrary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
