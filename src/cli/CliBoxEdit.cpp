// tendrix-cli box add-titles: adds titles to a box and saves it the way the
// program's "新建标题" and "保存" do, as one user of the installation. Several
// runs at once against one installation behave as several users saving.
#include "CliCommand.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "library/BidLibGlobals.h"
#include "library/BidTreeTypes.h"
#include "library/TBidDataBox.h"
#include "library/TBidNode.h"
#include "library/TBidTree.h"
#include "library/TSysBidLib.h"
#include "library/TUserBidLib.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/db/ServerConnection.h"
#include "users/BidUserManage.h"
#include "users/UserAccounts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

namespace {

// Messages go to the error stream; questions are answered no.
class TTellPrompt final : public TPrompt
{
public:
    // All output goes to the stream given at construction and is flushed after each message.
    explicit TTellPrompt(QTextStream &err) : m_err(err) {}
    TMsgAnswer message(const QString &caption, const QString &text, TMsgIcon, TMsgButtons buttons) override
    {
        m_err << caption << QStringLiteral(u"：") << text << '\n';
        m_err.flush();
        // A message offering only Ok is answered Ok; any question is answered No.
        return buttons == TMsgButtons::Ok ? TMsgAnswer::Ok : TMsgAnswer::No;
    }
    // File dialogs, folder choice and text input return empty or nullopt, as if the user had
    // cancelled.
    QStringList openFiles(const TFileDialogRequest &, bool) override { return {}; }
    QString saveFile(const TFileDialogRequest &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override { return std::nullopt; }

private:
    QTextStream &m_err;
};

// Each "--name" must be in names and followed by a value, which is taken even if it starts with
// "--". A repeated option keeps its last value, and every other argument goes to rest. Returns
// false on an unknown or valueless option.
bool ReadOptions(const QStringList &args, const QStringList &names, QHash<QString, QString> *values, QStringList *rest)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a.startsWith(QStringLiteral("--"))) {
            const QString name = a.mid(2);
            if (!names.contains(name) || i + 1 >= args.size())
                return false;
            values->insert(name, args[++i]);
        } else {
            rest->append(a);
        }
    }
    return true;
}

int addTitles(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QHash<QString, QString> o;
    QStringList rest;
    const QStringList names{QStringLiteral("user"), QStringLiteral("lib"), QStringLiteral("box"),
                            QStringLiteral("saves")};
    bool idOk = false;
    bool savesOk = true;
    // rest must hold the root and at least one title. --user and --box are required, and --lib
    // defaults to "user" but may be "sys".
    if (!ReadOptions(args, names, &o, &rest) || rest.size() < 2 || !o.contains(QStringLiteral("user"))
        || !o.contains(QStringLiteral("box"))
        || (o.value(QStringLiteral("lib"), QStringLiteral("user")) != u"user"
            && o.value(QStringLiteral("lib")) != u"sys")) {
        err << "usage: tendrix-cli box add-titles ROOT --user NAME [--lib sys|user] --box ID [--saves N] TITLE...\n";
        return 2;
    }
    const int id = o.value(QStringLiteral("box")).toInt(&idOk);
    const int saves = o.contains(QStringLiteral("saves")) ? o.value(QStringLiteral("saves")).toInt(&savesOk) : 1;
    if (!idOk || !savesOk || saves < 1) {
        err << QStringLiteral(u"--box 和 --saves 须为正整数。") << '\n';
        return 2;
    }
    const bool sys = o.value(QStringLiteral("lib")) == u"sys";
    const QString root = QDir(rest.takeFirst()).absolutePath();
    // The root counts as an installation if it has a local user library file or settings that name
    // a database server.
    if (!QFileInfo::exists(root + QStringLiteral("/Data/Bid_UserLib.db"))
        && !Db::TServerSettings::FromSettingsFile(root + QStringLiteral("/settings.ini")).isServer()) {
        err << QStringLiteral(u"“%1”不是Tendrix的安装目录（没有用户标书库）。").arg(QDir::toNativeSeparators(root)) << '\n';
        return 1;
    }

    // The global prompt, system info and data are installed before any library code runs. The
    // scope guard undoes everything on every return: it unregisters the libraries before
    // destroying lib, clears the globals and the current user, and restores the previous prompt
    // last.
    TTellPrompt prompt(err);
    TPrompt *previous = SetPrompt(&prompt);
    TBidSysInfo info(root);
    SetBidSysInfo(&info);
    TBidData data(info);
    SetBidData(&data);
    std::unique_ptr<TBidLib> lib;
    const auto restore = qScopeGuard([&] {
        SetUserBidLib(nullptr);
        SetSysBidLib(nullptr);
        lib.reset();
        SetBidData(nullptr);
        SetBidSysInfo(nullptr);
        BidUserManage().Clear();
        SetPrompt(previous);
    });

    TUserAccounts accounts(data);
    const std::optional<TUserRow> row = accounts.FindByName(o.value(QStringLiteral("user")));
    if (!row) {
        err << QStringLiteral(u"没有名为“%1”的用户。").arg(o.value(QStringLiteral("user"))) << '\n';
        return 1;
    }
    // Accounts with a password are refused, since no password can be entered here.
    if (accounts.HasPassword(row->UserID)) {
        err << QStringLiteral(u"用户“%1”设有密码，请在程序中修改。").arg(row->UserName) << '\n';
        return 1;
    }
    // The current user is filled in from the account before the user's boxes are selected and the
    // library loads its boxes.
    TBidUserManage &current = BidUserManage();
    current.UserID = row->UserID;
    current.UserName = row->UserName;
    current.IsSys = row->IsSys;
    data.SelectUserBoxes(row->UserID);
    if (sys) {
        auto sysLib = std::make_unique<TSysBidLib>();
        SetSysBidLib(sysLib.get());
        lib = std::move(sysLib);
    } else {
        auto userLib = std::make_unique<TUserBidLib>();
        SetUserBidLib(userLib.get());
        lib = std::move(userLib);
    }
    lib->LoadBoxes();
    // Null both when no box has this id and when the box is not a data box.
    auto *box = qobject_cast<TBidDataBox *>(lib->FindBox(id));
    if (!box) {
        err << QStringLiteral(u"没有编号为 %1 的标书箱。").arg(id) << '\n';
        return 1;
    }
    if (!box->MayChange()) {
        err << QStringLiteral(u"只有系统管理员才能修改系统标书库。") << '\n';
        return 1;
    }

    // Each save adds the titles once more (numbered after the first round).
    QElapsedTimer timer;
    timer.start();
    // Each round adds every title once and then saves. With titles A and B and --saves 2, round 1
    // adds "A 1" and "B 1" and saves, then round 2 adds "A 2" and "B 2" and saves. With one save
    // the titles stay as given.
    for (int round = 1; round <= saves; ++round) {
        for (const QString &title : std::as_const(rest)) {
            // The selection is cleared so NewTitle sees no selected node.
            box->Tree()->SetSelected(nullptr);
            TBidNode *node = box->NewTitle();
            if (!node) {
                err << QStringLiteral(u"标书箱“%1”里不能新建标题。").arg(box->Caption()) << '\n';
                return 1;
            }
            node->SetText(saves == 1 ? title : QStringLiteral("%1 %2").arg(title).arg(round));
            // Each new node is marked as inserted before the box is saved.
            box->Tree()->MarkModified(bcInserted);
        }
        box->SaveBox();
    }
    const qint64 ms = timer.elapsed();
    out << QStringLiteral(u"标书箱“%1”保存 %2 次，用时 %3 毫秒").arg(box->Caption()).arg(saves).arg(ms);
    // A non-empty conflict copy name is reported after the timing.
    if (!box->ConflictCopyName().isEmpty())
        out << QStringLiteral(u"；冲突的修改另存为“%1”").arg(box->ConflictCopyName());
    out << '\n';
    return 0;
}

const TCliRegistration addTitlesCommand({
    {QStringLiteral("box"), QStringLiteral("add-titles")},
    QStringLiteral("ROOT --user NAME [--lib sys|user] --box ID [--saves N] TITLE..."),
    QStringLiteral("add titles at the end of a box and save it as NAME would in the program; with --saves the "
                   "titles are added and the box saved N times"),
    addTitles,
});

} // namespace
