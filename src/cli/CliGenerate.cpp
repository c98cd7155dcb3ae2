// tendrix-cli generate: the bid document of a project, made without windows
// by the same generator as the dialog "生成标书".
#include "CliCommand.h"
#include "CliSession.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "biddoc/BidDocGenerator.h"
#include "library/BidLibGlobals.h"
#include "library/BidNodeKinds.h"
#include "library/TBidNode.h"
#include "library/TBidProjectBox.h"
#include "library/TBidTree.h"
#include "library/TBidTreeModel.h"
#include "library/TUserBidLib.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"
#include "platform/office/OfficeService.h"
#include "platform/word/WordApplication.h"
#include "users/BidUserManage.h"
#include "users/UserAccounts.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Messages of the generator are printed; questions are answered No.
class TPrintingPrompt final : public TPrompt
{
public:
    // The generator's messages go through this prompt while it runs. Each one is printed to the
    // given error stream and flushed at once, so messages stay in order with the rest of the
    // output.
    explicit TPrintingPrompt(QTextStream &err) : m_err(err) {}
    // Line ends are reduced to "\n", whether they were "\r\n" or "\n\r". The answer is Ok for an
    // Ok-only box and Cancel for OkCancel. Any other button set gets No, so every question is
    // declined.
    TMsgAnswer message(const QString &caption, const QString &text, TMsgIcon, TMsgButtons buttons) override
    {
        QString t = text;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
        m_err << caption << QStringLiteral(u"：") << t << '\n';
        m_err.flush();
        // Counts the messages printed during the run.
        ++shown;
        return buttons == TMsgButtons::Ok ? TMsgAnswer::Ok : buttons == TMsgButtons::OkCancel ? TMsgAnswer::Cancel : TMsgAnswer::No;
    }
    // File dialogs, folder choice and text input all return nothing, as if the user had cancelled
    // them.
    QStringList openFiles(const TFileDialogRequest &, bool) override { return {}; }
    QString saveFile(const TFileDialogRequest &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override { return std::nullopt; }
    int shown = 0;

private:
    QTextStream &m_err;
};

// The process-wide objects of one run, taken back in reverse order.
const char *const Usage = "usage: tendrix-cli generate ROOT --user NAME [--project CAPTION] [--style NAME|none] "
                          "[--cover blank|first|1|2|3|4] [--pdf FILE] [--password-stdin] OUT.docx\n";

// Returns 2 for argument errors. It returns 1 when the session, the project, the PDF service or
// the generation fails, and 0 after printing the summary.
int runGenerate(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString root, user, caption, style, cover = QStringLiteral("blank"), pdf, output;
    bool passwordStdin = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Takes the argument after an option and advances i past it. It returns false when the
        // option is the last argument.
        const auto value = [&](QString *target) {
            if (i + 1 >= args.size())
                return false;
            *target = args.at(++i);
            return true;
        };
        bool ok = true;
        if (a == u"--user")
            ok = value(&user);
        else if (a == u"--project")
            ok = value(&caption);
        else if (a == u"--style")
            ok = value(&style);
        else if (a == u"--cover")
            ok = value(&cover);
        else if (a == u"--pdf")
            ok = value(&pdf);
        else if (a == u"--password-stdin")
            passwordStdin = true;
        else if (a.startsWith(u"--"))
            ok = false;
        else if (root.isEmpty())
            root = a;
        else if (output.isEmpty())
            output = a;
        else
            ok = false;
        if (!ok) {
            err << Usage;
            return 2;
        }
    }
    // The cover must be one of these words. "1" to "4" select a template cover by number.
    static const QStringList covers = {QStringLiteral("blank"), QStringLiteral("first"), QStringLiteral("1"),
                                       QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    if (root.isEmpty() || output.isEmpty() || user.isEmpty() || !covers.contains(cover)) {
        err << Usage;
        return 2;
    }
    TCliSession session;
    if (!session.Open(root, user, passwordStdin, err))
        return 1;

    // All top-level captions are collected, whether or not a project is found, so the error
    // message can list them.
    TBidProjectBox *box = session.lib->ProjectBox();
    TBidNode *project = nullptr;
    QStringList names;
    if (box) {
        TBidTreeModel *model = box->Tree()->Model();
        for (int i = 0; i < model->TopCount(); ++i) {
            TBidNode *n = model->Top(i);
            names.append(n->Text());
            // Without a caption: the first project of the box.
            if (!project && (caption.isEmpty() ? n->NodeType() == ntProject : n->Text() == caption))
                project = n;
        }
    }
    if (!project) {
        err << (caption.isEmpty() ? QStringLiteral(u"当前标书箱里没有项目。")
                                  : QStringLiteral(u"当前标书箱里没有项目“%1”。").arg(caption));
        if (!names.isEmpty())
            err << QStringLiteral(u"现有的项目：") << names.join(QStringLiteral(u"、"));
        err << '\n';
        return 1;
    }

    TBidDocGenerator gen;
    TBidDocOptions &o = gen.Options;
    // With "none", no style is used. A named style is used as given, without a check. The default
    // StyleName is kept only when its .dotx exists in the style folder; otherwise generation goes
    // on without a style, and a note says so.
    o.StyleFolder = session.info->StyleLibPath() + u'/';
    if (style == u"none") {
        o.UseStyle = false;
    } else if (!style.isEmpty()) {
        o.StyleName = style;
    } else if (!QFileInfo::exists(o.StyleFolder + o.StyleName + QStringLiteral(".dotx"))) {
        o.UseStyle = false;
        out << QStringLiteral(u"没有找到“%1”，按不使用格式模板生成。").arg(o.StyleName) << '\n';
    }
    if (cover == u"first") {
        o.CoverChoice = TBidDocOptions::FirstResourceCover;
    } else if (cover != u"blank") {
        o.CoverChoice = TBidDocOptions::TemplateCover;
        // The cover number is taken from the word, for example "3" gives CoverType 3.
        o.CoverType = cover.toInt();
    }
    o.ProjectName1 = project->Text();
    o.BidName = QStringLiteral(u"投标文件");
    // The date has no leading zeros in month or day, following the pattern yyyy年M月d日.
    o.Date = QDate::currentDate().toString(QStringLiteral(u"yyyy年M月d日"));
    {
        // The company is read from the project's Sys_BidProject row by node id. When the query
        // fails or finds no row, o.Company keeps its default.
        QSqlQuery q(session.data->conUserBidLib());
        q.prepare(QStringLiteral("SELECT PrjUnit FROM Sys_BidProject WHERE NodeID = ?"));
        q.addBindValue(project->NodeID());
        if (q.exec() && q.next())
            o.Company = q.value(0).toString().trimmed();
    }
    o.SavePathWanted = true;
    o.SavePath = QFileInfo(output).absoluteFilePath();
    // The office service is checked before generation starts. Without it, the run stops with exit
    // code 1 and nothing is generated.
    if (!pdf.isEmpty()) {
        if (!TOfficeService::Shared().IsInstalled()) {
            err << QStringLiteral(u"生成PDF需要LibreOffice，本机没有安装。") << '\n';
            return 1;
        }
        o.Finish = true;
        o.PdfPath = QFileInfo(pdf).absoluteFilePath();
    }

    // The printing prompt replaces the current one only for the length of Generate. Both paths
    // restore the previous prompt and remove the temporaries, and the catch block rethrows after
    // that.
    TPrintingPrompt prompt(err);
    TPrompt *previous = SetPrompt(&prompt);
    bool ok = false;
    try {
        ok = gen.Generate(project);
    } catch (...) {
        SetPrompt(previous);
        gen.RemoveTemporaries(o.SavePath);
        throw;
    }
    SetPrompt(previous);
    gen.RemoveTemporaries(o.SavePath);
    // The shared office service is stopped only on the normal path, before the result is judged.
    TOfficeService::Shared().Stop();
    if (!ok) {
        err << QStringLiteral(u"标书没有生成。") << '\n';
        return 1;
    }
    // The node count printed comes from ListNodes, not from the generator's run.
    const auto items = TBidDocGenerator::ListNodes(project);
    out << QStringLiteral(u"项目：%1（%2 个节点）").arg(project->Text()).arg(items.size()) << '\n';
    out << QStringLiteral(u"格式模板：%1").arg(o.UseStyle ? o.StyleName : QStringLiteral(u"不使用")) << '\n';
    if (!gen.MissingNodes().isEmpty())
        out << QStringLiteral(u"没有文件记录的节点：") << gen.MissingNodes().join(QStringLiteral(u"、")) << '\n';
    out << QStringLiteral(u"已生成标书：") << QDir::toNativeSeparators(o.SavePath) << '\n';
    if (!o.PdfPath.isEmpty())
        out << QStringLiteral(u"PDF：") << QDir::toNativeSeparators(o.PdfPath) << '\n';
    return 0;
}

const TCliRegistration registration({
    {QStringLiteral("generate")},
    QStringLiteral("ROOT --user NAME [--project CAPTION] [--style NAME|none] [--cover blank|first|1..4] [--pdf FILE] "
                   "[--password-stdin] OUT.docx"),
    QStringLiteral("generate the bid document of a project (the first without --project) of the user's current bid box, as the dialog "
                   "\"生成标书\" does; with --pdf, LibreOffice updates the contents' page numbers and writes a PDF"),
    runGenerate,
});

} // namespace
