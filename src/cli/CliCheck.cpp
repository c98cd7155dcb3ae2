// tendrix-cli check: the bid check of a project, as the command "标书检查" runs it.
#include "CliCommand.h"
#include "CliSession.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "check/ProjectCheck.h"
#include "library/BidLibGlobals.h"
#include "library/BidNodeKinds.h"
#include "library/TBidNode.h"
#include "library/TBidProjectBox.h"
#include "library/TBidTree.h"
#include "library/TBidTreeModel.h"
#include "library/TUserBidLib.h"
#include "platform/core/BidError.h"
#include "users/BidUserManage.h"
#include "users/UserAccounts.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>
#include <string>

namespace {

// Printed for every argument error, together with exit code 2.
const char *const Usage = "usage: tendrix-cli check ROOT --user NAME --project CAPTION [--json] [--password-stdin]\n";

// Converts one finding to JSON. "other" is added only when it is not empty, and "key" holds the
// finding's Key().
QJsonObject ToJson(const TCheckFinding &f)
{
    QJsonObject o;
    o[QStringLiteral("severity")] = SeverityName(f.severity);
    o[QStringLiteral("check")] = f.check;
    o[QStringLiteral("text")] = f.text;
    o[QStringLiteral("context")] = f.context;
    o[QStringLiteral("detail")] = f.detail;
    if (!f.other.isEmpty())
        o[QStringLiteral("other")] = f.other;
    o[QStringLiteral("nodeId")] = f.nodeId;
    o[QStringLiteral("node")] = f.nodeCaption;
    o[QStringLiteral("paragraph")] = f.paragraph;
    o[QStringLiteral("offset")] = f.offset;
    o[QStringLiteral("length")] = f.length;
    o[QStringLiteral("key")] = f.Key();
    return o;
}

// Returns 2 for bad arguments and 1 when the session cannot be opened or the project is unknown.
// Otherwise it returns 0, however many findings there are.
int runCheck(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString root, user, caption;
    bool json = false, passwordStdin = false, projectGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        bool ok = true;
        // --user and --project take the next argument. When they are the last argument, they fall
        // through to the "--" branch and the usage is printed.
        if ((a == u"--user" || a == u"--project") && i + 1 < args.size()) {
            (a == u"--user" ? user : caption) = args.at(++i);
            // projectGiven records that the option appeared, not that its caption is non-empty. So
            // "--project" followed by an empty argument still passes the check below.
            projectGiven = projectGiven || a == u"--project";
        } else if (a == u"--json") {
            json = true;
        } else if (a == u"--password-stdin") {
            passwordStdin = true;
        } else if (a.startsWith(u"--") || !root.isEmpty()) {
            ok = false;
        } else {
            root = a;
        }
        if (!ok) {
            err << Usage;
            return 2;
        }
    }
    if (root.isEmpty() || user.isEmpty() || !projectGiven) {
        err << Usage;
        return 2;
    }
    TCliSession session;
    if (!session.Open(root, user, passwordStdin, err))
        return 1;

    // When no project matches the caption, the message lists the top-level captions of the project
    // box. If there is no box, it lists nothing.
    TBidNode *project = ProjectCheck::FindProject(session.lib.get(), caption);
    if (!project) {
        err << QStringLiteral(u"当前标书箱里没有项目“%1”。").arg(caption);
        QStringList names;
        if (TBidProjectBox *box = session.lib->ProjectBox())
            for (int i = 0; i < box->Tree()->Model()->TopCount(); ++i)
                names.append(box->Tree()->Model()->Top(i)->Text());
        if (!names.isEmpty())
            err << QStringLiteral(u"现有的项目：") << names.join(QStringLiteral(u"、"));
        err << '\n';
        return 1;
    }

    // The check gets the user's library object together with both the user and the system library
    // connections.
    const ProjectCheck::TResult result =
        ProjectCheck::CheckProject(project, session.lib.get(), session.data->conUserBidLib(), session.data->conSysBidLib());
    // With --json, the whole result is written as one indented JSON document, and the text report
    // is skipped.
    if (json) {
        QJsonArray list;
        for (const TCheckFinding &f : result.findings)
            list.append(ToJson(f));
        QJsonObject o;
        o[QStringLiteral("project")] = project->Text();
        o[QStringLiteral("findings")] = list;
        o[QStringLiteral("accepted")] = result.accepted;
        out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
        return 0;
    }
    out << QStringLiteral(u"项目：%1").arg(project->Text()) << '\n';
    for (const TCheckFinding &f : result.findings) {
        // Fields are separated by a full-width bar. The context is added only when it is not empty
        // and differs from the matched text.
        out << QStringLiteral(u"[") << SeverityName(f.severity) << QStringLiteral(u"] ") << f.check << QStringLiteral(u"｜") << f.nodeCaption
            << QStringLiteral(u"｜") << f.text << QStringLiteral(u"｜") << f.detail;
        if (!f.context.isEmpty() && f.context != f.text)
            out << QStringLiteral(u"｜") << f.context;
        out << '\n';
        if (!f.other.isEmpty())
            out << QStringLiteral(u"    对照：") << f.other << '\n';
    }
    // The total counts only listed findings. Accepted ones are mentioned only when there is at
    // least one, for example "共发现 3 处问题（另有 2 处已接受，未列出）".
    out << QStringLiteral(u"共发现 %1 处问题").arg(result.findings.size());
    if (result.accepted > 0)
        out << QStringLiteral(u"（另有 %1 处已接受，未列出）").arg(result.accepted);
    out << '\n';
    return 0;
}

const TCliRegistration registration({
    {QStringLiteral("check")},
    QStringLiteral("ROOT --user NAME --project CAPTION [--json] [--password-stdin]"),
    QStringLiteral("check a project of the user's current bid box before it is submitted, as the command \"标书检查\" does: "
                   "names left from other projects, amounts, blanks, dates, the generated bid, near-copies, unfinished nodes"),
    runCheck,
});

} // namespace
