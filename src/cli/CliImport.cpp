// tendrix-cli import: the imports of "导入旧版标书项目...", "挂接目录结构和文件...",
// "导入KavioQuarix数据..." and "导入Kavio项目管理数据..." without windows,
// through the same code.
#include "CliCommand.h"
#include "CliSession.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "import/ImportFolder.h"
#include "import/ImportOld.h"
#include "import/TGetPMData.h"
#include "import/TQuarix.h"
#include "library/BidLibGlobals.h"
#include "library/TBidDataBox.h"
#include "library/TBidNode.h"
#include "library/TBidProjectBox.h"
#include "library/TBidTree.h"
#include "library/TBidTreeModel.h"
#include "library/TSysBidLib.h"
#include "library/TUserBidLib.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/word/WordApplication.h"
#include "users/BidUserManage.h"
#include "users/UserAccounts.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <utility>

namespace {

// Messages are printed; file dialogs give the files of the command line.
class TCliPrompt final : public TPrompt
{
public:
    // The prompt used by the import commands. Messages are printed and flushed, and the answer is
    // Ok for an Ok-only box and No for any other button set.
    TCliPrompt(QTextStream &err, QStringList files) : m_err(err), m_files(std::move(files)) {}
    TMsgAnswer message(const QString &caption, const QString &text, TMsgIcon, TMsgButtons buttons) override
    {
        m_err << caption << QStringLiteral(u"：") << text << '\n';
        m_err.flush();
        return buttons == TMsgButtons::Ok ? TMsgAnswer::Ok : TMsgAnswer::No;
    }
    // The first open-file dialog receives the command-line files. std::exchange empties the list,
    // so any later dialog gets none.
    QStringList openFiles(const TFileDialogRequest &, bool) override { return std::exchange(m_files, {}); }
    QString saveFile(const TFileDialogRequest &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override { return std::nullopt; }

private:
    QTextStream &m_err;
    QStringList m_files;
};

// Adds the system library to the session and registers it as the global system library while the
// session lives.
struct TSession : TCliSession
{
    std::unique_ptr<TSysBidLib> sysLib;
    // The system boxes are saved only when the current user IsSys. The global pointer is cleared
    // before the library it points to is destroyed. The user's boxes are saved last, when a user
    // library exists.
    ~TSession()
    {
        if (sysLib && BidUserManage().IsSys)
            sysLib->SaveAllBoxes();
        SetSysBidLib(nullptr);
        sysLib.reset();
        if (lib)
            lib->SaveAllBoxes();
    }
    // Opens the installation root as `user` (a user without a password), with the system library too.
    bool Open(const QString &root, const QString &user, QTextStream &err)
    {
        if (!TCliSession::Open(root, user, false, err, QStringLiteral(u"用户“%1”设有密码，请在程序中导入。").arg(user)))
            return false;
        // The system library is created, registered and loaded only after the user session has
        // opened.
        sysLib = std::make_unique<TSysBidLib>();
        SetSysBidLib(sysLib.get());
        sysLib->LoadBoxes();
        return true;
    }
    // The first node captioned `caption` in the user's boxes, with its box.
    TBidNode *Find(const QString &caption, TBidDataBox **box) const
    {
        for (int i = 0; i < lib->BoxCount(); ++i) {
            auto *b = qobject_cast<TBidDataBox *>(lib->Box(i));
            if (!b)
                continue;
            for (TBidNode *n = b->Tree()->Model()->First(); n; n = n->NextInTreeOrder())
                if (n->Text() == caption) {
                    *box = b;
                    return n;
                }
        }
        return nullptr;
    }
};

// Reads "--name value" options; the rest are positional.
bool Options(const QStringList &args, const QStringList &names, QHash<QString, QString> *values, QStringList *rest)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a.startsWith(QStringLiteral("--"))) {
            const QString name = a.mid(2);
            if (!names.contains(name))
                return false;
            if (name == u"quota") {
                values->insert(name, QStringLiteral("1"));
                continue;
            }
            if (i + 1 >= args.size())
                return false;
            values->insert(name, args[++i]);
        } else {
            rest->append(a);
        }
    }
    return true;
}

// The first positional argument is the root, and the rest, at least one, are the files to import.
// The matching node may lie in any of the user's data boxes.
int importOld(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QHash<QString, QString> o;
    QStringList files;
    if (!Options(args, {QStringLiteral("user"), QStringLiteral("under")}, &o, &files) || files.size() < 2
        || !o.contains(QStringLiteral("user")) || !o.contains(QStringLiteral("under"))) {
        err << "usage: tendrix-cli import old ROOT --user NAME --under CAPTION FILE...\n";
        return 2;
    }
    const QString root = QDir(files.takeFirst()).absolutePath();
    TSession session;
    if (!session.Open(root, o[QStringLiteral("user")], err))
        return 1;
    TBidDataBox *box = nullptr;
    TBidNode *under = session.Find(o[QStringLiteral("under")], &box);
    if (!under) {
        err << QStringLiteral(u"没有标题为“%1”的节点。").arg(o[QStringLiteral("under")]) << '\n';
        return 1;
    }
    // ImportOldFiles receives only the box, so the target node is given through the box's
    // selection.
    box->Tree()->SetSelected(under);
    // The paths are made absolute before the prompt hands them to the import's file dialog.
    for (QString &f : files)
        f = QFileInfo(f).absoluteFilePath();
    TCliPrompt prompt(err, files);
    TPrompt *previous = SetPrompt(&prompt);
    // The guard restores the previous prompt on every return below, including the error return.
    const auto restore = qScopeGuard([&] { SetPrompt(previous); });
    InstallEditionMarkerCheck();
    try {
        ImportOldFiles(*box);
    } catch (const TBidError &e) {
        err << e.message() << '\n';
        return 1;
    }
    // The box is saved before its tree is printed, but only when the import did not throw.
    box->SaveBox();
    CliPrintTree(*box->Tree(), out);
    return 0;
}

// Returns 2 for argument errors. It returns 1 when the node, the connection or the section is not
// found, or when no document was added.
int importQuarix(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QHash<QString, QString> o;
    QStringList rest;
    const QStringList names{QStringLiteral("user"), QStringLiteral("db"), QStringLiteral("section"),
                            QStringLiteral("under"), QStringLiteral("reports"), QStringLiteral("quota")};
    if (!Options(args, names, &o, &rest) || rest.size() != 1 || !o.contains(QStringLiteral("user"))
        || !o.contains(QStringLiteral("db")) || !o.contains(QStringLiteral("section")) || !o.contains(QStringLiteral("under"))) {
        err << "usage: tendrix-cli import quarix ROOT --user NAME --db FILE --section FID --under CAPTION "
               "[--reports all|0,1,...,11] [--quota]\n";
        return 2;
    }
    TSession session;
    if (!session.Open(QDir(rest.first()).absolutePath(), o[QStringLiteral("user")], err))
        return 1;
    TBidProjectBox *box = session.lib->ProjectBox();
    TBidDataBox *found = nullptr;
    TBidNode *under = session.Find(o[QStringLiteral("under")], &found);
    // Find returns the first match across all boxes. If that match lies in a box other than the
    // project box, the command fails even when the project box has a node with the same caption.
    if (!box || !under || found != box) {
        err << QStringLiteral(u"当前标书箱里没有标题为“%1”的节点。").arg(o[QStringLiteral("under")]) << '\n';
        return 1;
    }
    box->Tree()->SetSelected(under);
    TCliPrompt prompt(err, {});
    TPrompt *previous = SetPrompt(&prompt);
    const auto restore = qScopeGuard([&] { SetPrompt(previous); });

    TQuarix tool;
    TToolContext context;
    context.SelectedBox = box;
    context.CurrentBidBox = box;
    // The tool is set up as if run from the project box, with that box both selected and current.
    PrepareTool(tool, context);
    tool.DBFile = QFileInfo(o[QStringLiteral("db")]).absoluteFilePath();
    // A failed Connect returns 1 without a message of its own here.
    if (!tool.Connect())
        return 1;
    // A non-numeric FID gives 0.
    const int fid = o[QStringLiteral("section")].toInt();
    bool known = false;
    // Contract sections of types 12 and 13 are searched in every project. known keeps the first
    // section with the requested FID, together with its project.
    for (const TQuarixProject &p : tool.Projects) {
        for (int type : {12, 13})
            for (const TProj_File &s : tool.LoadContractSections(type, p.PId))
                if (s.FID == fid && !known) {
                    known = true;
                    tool.Project = p;
                    tool.Section = s;
                }
    }
    if (!known) {
        err << QStringLiteral(u"造价数据中没有合同段 %1。").arg(fid) << '\n';
        return 1;
    }
    // "all" selects every report below qrReportCount. Otherwise it is a comma list, for example
    // "0,3" selects reports 0 and 3, and numbers outside the range match nothing.
    const QString reports = o.value(QStringLiteral("reports"), QStringLiteral("all"));
    for (int k = 0; k < qrReportCount; ++k)
        if (reports == u"all" || reports.split(u',').contains(QString::number(k)))
            tool.Reports.insert(k);
    tool.ShowQuota = o.contains(QStringLiteral("quota"));
    const int added = tool.GenerateReports();
    box->SaveBox();
    out << QStringLiteral(u"%1（%2）：加入了 %3 个文档").arg(tool.Section.Name, tool.Project.Name).arg(added) << '\n';
    CliPrintTree(*box->Tree(), out);
    // The box is saved and the tree printed even when nothing was added. Only the exit code shows
    // that case.
    return added > 0 ? 0 : 1;
}

// Works on the system library, not on the user's boxes. The box is the active system box, or box 0
// when there is none.
int importFolder(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QHash<QString, QString> o;
    QStringList rest;
    if (!Options(args, {QStringLiteral("user"), QStringLiteral("under")}, &o, &rest) || rest.size() != 2
        || !o.contains(QStringLiteral("user"))) {
        err << "usage: tendrix-cli import folder ROOT --user NAME [--under CAPTION] FOLDER\n";
        return 2;
    }
    TSession session;
    if (!session.Open(QDir(rest[0]).absolutePath(), o[QStringLiteral("user")], err))
        return 1;
    // The system library's active box: its first box after loading.
    auto *box = qobject_cast<TBidDataBox *>(session.sysLib->ActiveBox());
    if (!box)
        box = qobject_cast<TBidDataBox *>(session.sysLib->Box(0));
    if (!box) {
        err << QStringLiteral(u"系统标书库中没有标书箱。") << '\n';
        return 1;
    }
    TBidNode *under = nullptr;
    // Without --under, nullptr is passed to ImportFolder. A given caption must match a node in
    // that box's tree, or the command stops.
    if (o.contains(QStringLiteral("under"))) {
        for (TBidNode *n = box->Tree()->Model()->First(); n && !under; n = n->NextInTreeOrder())
            if (n->Text() == o[QStringLiteral("under")])
                under = n;
        if (!under) {
            err << QStringLiteral(u"标书箱“%1”中没有标题为“%2”的节点。").arg(box->Caption(), o[QStringLiteral("under")]) << '\n';
            return 1;
        }
    }
    const QString folder = QFileInfo(rest[1]).absoluteFilePath();
    if (!QFileInfo(folder).isDir()) {
        err << QStringLiteral(u"文件夹不存在：") << QDir::toNativeSeparators(folder) << '\n';
        return 1;
    }
    TCliPrompt prompt(err, {});
    TPrompt *previous = SetPrompt(&prompt);
    const auto restore = qScopeGuard([&] { SetPrompt(previous); });
    try {
        // A false result from ImportFolder returns 1 without a message here.
        if (!ImportFolder(*box, folder, under))
            return 1;
    } catch (const TBidError &e) {
        err << e.message() << '\n';
        return 1;
    }
    CliPrintTree(*box->Tree(), out);
    return 0;
}

// The project id is a number from the "Proj" data source, not a caption. The target node must be
// in the user's project box, as for quarix.
int importCharts(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QHash<QString, QString> o;
    QStringList rest;
    if (!Options(args, {QStringLiteral("user"), QStringLiteral("project"), QStringLiteral("kinds"), QStringLiteral("under")}, &o,
                 &rest)
        || rest.size() != 1 || !o.contains(QStringLiteral("user")) || !o.contains(QStringLiteral("project"))
        || !o.contains(QStringLiteral("under"))) {
        err << "usage: tendrix-cli import charts ROOT --user NAME --project PRJID --under CAPTION [--kinds all|0,1,...,6]\n";
        return 2;
    }
    TSession session;
    if (!session.Open(QDir(rest[0]).absolutePath(), o[QStringLiteral("user")], err))
        return 1;
    TBidProjectBox *box = session.lib->ProjectBox();
    TBidDataBox *found = nullptr;
    TBidNode *under = session.Find(o[QStringLiteral("under")], &found);
    if (!box || !under || found != box) {
        err << QStringLiteral(u"当前标书箱里没有标题为“%1”的节点。").arg(o[QStringLiteral("under")]) << '\n';
        return 1;
    }
    box->Tree()->SetSelected(under);
    // The ODBC data source "Proj" is checked for before any connection is tried.
    if (!OdbcDataSourcePresent(QStringLiteral("Proj"))) {
        err << QStringLiteral(u"您尚未安装KavioGanvo2000工程项目管理系统！") << '\n';
        return 1;
    }
    TProjDataSource source;
    TProjDataSource::TCharts charts;
    // A non-numeric PRJID gives 0. The source's own error text follows the fixed message.
    if (!source.Connect() || !source.LoadChartFiles(o[QStringLiteral("project")].toInt(), &charts)) {
        err << QStringLiteral(u"读取Ganvo2000数据出错！") << source.Error() << '\n';
        return 1;
    }
    TCliPrompt prompt(err, {});
    TPrompt *previous = SetPrompt(&prompt);
    const auto restore = qScopeGuard([&] { SetPrompt(previous); });
    TGetPMData tool(nullptr);
    TToolContext context;
    context.SelectedBox = box;
    context.CurrentBidBox = box;
    PrepareTool(tool, context);
    const QString kinds = o.value(QStringLiteral("kinds"), QStringLiteral("all"));
    // One flag per chart kind. For example, "0,6" sets entries 0 and 6, and "all" sets every
    // entry.
    std::array<bool, PMCharts::KindCount> checked{};
    for (int k = 0; k < PMCharts::KindCount; ++k)
        checked[size_t(k)] = kinds == u"all" || kinds.split(u',').contains(QString::number(k));
    if (!tool.ImportCharts(charts, checked))
        return 1;
    box->SaveBox();
    CliPrintTree(*box->Tree(), out);
    return 0;
}

// These registrations add the four import commands under the words "import folder", "import
// charts", "import old" and "import quarix".
const TCliRegistration folderCommand({{QStringLiteral("import"), QStringLiteral("folder")},
                                      QStringLiteral("ROOT --user NAME [--under CAPTION] FOLDER"),
                                      QStringLiteral("attach a folder tree of documents to the system library's first box"),
                                      importFolder});
const TCliRegistration chartsCommand({{QStringLiteral("import"), QStringLiteral("charts")},
                                      QStringLiteral("ROOT --user NAME --project PRJID --under CAPTION [--kinds all|0,...,6]"),
                                      QStringLiteral("add the project-management charts of data source \"Proj\" as pictures"),
                                      importCharts});
const TCliRegistration oldCommand({{QStringLiteral("import"), QStringLiteral("old")}, QStringLiteral("ROOT --user NAME --under CAPTION FILE..."),
                                   QStringLiteral("import earlier-version list files or marked documents below a node of the user's boxes"),
                                   importOld});
const TCliRegistration quarixCommand(
    {{QStringLiteral("import"), QStringLiteral("quarix")},
     QStringLiteral("ROOT --user NAME --db FILE --section FID --under CAPTION [--reports all|0,1,...] [--quota]"),
     QStringLiteral("write the cost-data reports of a contract section into the current bid box"), importQuarix});

} // namespace
