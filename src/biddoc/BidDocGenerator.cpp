// Generation of a project's bid document: cover, table of contents and the
// merged body, on the engine's word processor.
#include "BidDocGenerator.h"

#include "BidDocFinish.h"

#include "SheetTable.h"
#include "WordRoutines.h"

#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "library/BidNodeKinds.h"
#include "library/TBidDataBox.h"
#include "library/TBidNode.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"
#include "platform/office/OfficeService.h"
#include "platform/word/DocxDocument.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordFormat.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTablesOfContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

const QString Info = QStringLiteral(u"提示");

QString tempPath()
{
    // Without a settings object, as in tests, the system temporary folder is used. Both branches
    // give a folder ending in a separator (or TempPath's empty result), so callers append a bare
    // file name.
    if (TBidSysInfo *info = BidSysInfo())
        return info->TempPath();
    return QDir::tempPath() + u'/';
}

// An exception's text for the rare message that shows it.
QString reason(const std::exception &e)
{
    // A TBidError carries its own message; any other exception's what() is read as UTF-8.
    if (const auto *b = dynamic_cast<const TBidError *>(&e))
        return b->message();
    return QString::fromUtf8(e.what());
}

// Marks a failure that the user was already told about.
struct TMergeFailed
{
};

} // namespace

TBidDocGenerator::TBidDocGenerator() = default;

TBidDocGenerator::~TBidDocGenerator()
{
    // m_app is still set only when Generate did not reach one of its own Quit calls; the engine is
    // then closed without saving.
    if (m_app)
        m_app->Quit(Wd::DoNotSaveChanges);
}

void TBidDocGenerator::pump()
{
    // Pump is optional. The loops call pump() right before reading AbortRequested, so this is
    // where the caller's window can process events and ask to stop.
    if (Pump)
        Pump();
}

QString TBidDocGenerator::registerFile(const QString &path)
{
    // Only names actually created are recorded, and RemoveTemporaries deletes each of them;
    // callers use the returned name, not path.
    const QString made = CommonProc::CreateUniqueFile(path);
    if (!made.isEmpty())
        m_tempFiles.append(made);
    return made;
}

QString TBidDocGenerator::registerFolder(const QString &path)
{
    const QString made = CommonProc::CreateUniqueFolder(path);
    if (!made.isEmpty())
        m_tempFolders.append(made);
    return made;
}

void TBidDocGenerator::RemoveTemporaries(const QString &keep)
{
    // keep stays on disk but is still unregistered, so a result living in the temporary folder
    // survives cleanup. The QFileInfo comparison matches the same file even when the two paths are
    // written differently.
    for (const QString &file : std::as_const(m_tempFiles)) {
        if (!keep.isEmpty() && QFileInfo(file) == QFileInfo(keep)) {
            CommonProc::UnregisterTempFile(file);
            continue;
        }
        QFile::remove(file);
        CommonProc::UnregisterTempFile(file);
    }
    m_tempFiles.clear();
    for (const QString &folder : std::as_const(m_tempFolders))
        QDir().rmdir(folder); // only when empty: what is left there is not ours
    CommonProc::RemoveTempFolders();
    // The lists are cleared, so a second call touches nothing that was already handled.
    m_tempFolders.clear();
}

std::vector<TBidDocItem> TBidDocGenerator::ListNodes(const TBidNode *project)
{
    // Preorder walk with an explicit stack: children are pushed last-first so the first child pops
    // first. The project itself is not listed, and its children have depth 1. For children A
    // (holding A1 and A2) and B, the result is A/1, A1/2, A2/2, B/1.
    std::vector<TBidDocItem> items;
    std::vector<std::pair<TBidNode *, int>> pending;
    for (int i = project->ChildCount() - 1; i >= 0; --i)
        pending.emplace_back(project->Child(i), 1);
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        items.push_back({node, depth});
        for (int i = node->ChildCount() - 1; i >= 0; --i)
            pending.emplace_back(node->Child(i), depth + 1);
    }
    return items;
}

QStringList TBidDocGenerator::ExtractNodeFiles(const QString &folder, const std::vector<TBidDocItem> &items)
{
    QString dir = folder;
    // Trailing slashes and backslashes are dropped, so the file names below are joined with
    // exactly one separator.
    while (dir.endsWith(u'/') || dir.endsWith(u'\\'))
        dir.chop(1);
    if (!CommonProc::EnsureFolder(dir, true))
        return {};
    // The result runs parallel to items, one entry each in the same order. An empty entry means no
    // file: a title node, a missing record or a name that could not be made. MergeBody relies on
    // the equal length.
    QStringList paths;
    paths.reserve(qsizetype(items.size()));
    for (const TBidDocItem &item : items) {
        const TBidNode *node = item.Node;
        if (node->NodeType() != ntFile) {
            paths.append(QString());
            continue;
        }
        QByteArray stream;
        // A negative result means the node's record is gone; its text is kept in m_missing for the
        // caller.
        if (TBidDataBox::ReadFileRecord(1, node->NodeID(), &stream, nullptr, 0) < 0) {
            m_missing.append(node->Text());
            paths.append(QString());
            continue;
        }
        QByteArray data;
        try {
            data = CommonProc::Inflate(stream);
        } catch (const TBidError &) {
            // A damaged stream gives an empty file, which then cannot be opened.
        }
        // The extension comes from the node's file kind and the first 8 bytes of the inflated
        // data. Node 42 with extension docx becomes <dir>/42.docx, and there is no dot when no
        // extension is found.
        const QString ext = TBidDataBox::FileExtensionOf(node->FileKind(), data.left(8));
        const QString path =
            registerFile(dir + u'/' + QString::number(node->NodeID()) + (ext.isEmpty() ? QString() : u'.' + ext));
        if (path.isEmpty()) {
            paths.append(QString());
            continue;
        }
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(data);
        paths.append(path);
    }
    return paths;
}

bool TBidDocGenerator::AttachToProjectNode(const QString &path, const TBidNode *projectNode)
{
    try {
        QByteArray old;
        // The record is read only to prove the project node still exists; a null node or a
        // negative read warns and gives false.
        if (!projectNode || TBidDataBox::ReadFileRecord(1, projectNode->NodeID(), &old, nullptr, 0) < 0) {
            ShowMessage(Info, QStringLiteral(u"该项目节点已丢失，无法挂接标书文档"), TMsgIcon::Warning);
            return false;
        }
        // Any exception here, from loading the new file or storing it, gives false without a
        // message.
        return TBidDataBox::UpdateFileRecord(1, projectNode->NodeID(), CommonProc::LoadFileIntoBlob(path));
    } catch (const std::exception &) {
        return false;
    }
}

bool TBidDocGenerator::Generate(TBidNode *selected)
{
    // Each run starts from cleared results and counters.
    AbortRequested = false;
    m_output.clear();
    m_missing.clear();
    m_merged = 0;
    TBidNode *project = selected;
    // Whatever node is selected, the whole tree from its root is generated.
    while (project && project->Parent())
        project = project->Parent();
    if (!project)
        return false;
    m_project = project;
    if (!project->HasChildren()) {
        ShowMessage(QStringLiteral(u"提示：停止生成标书过程"),
                    project->Text() + QStringLiteral(u"节点下没有挂接任何资源，停止生成标书."));
        return false;
    }
    // With a chosen save path, its folder must exist; a missing folder stops the run before the
    // engine is started.
    if (Options.SavePathWanted
        && (Options.SavePath.isEmpty() || !QFileInfo(QFileInfo(Options.SavePath).absolutePath()).isDir())) {
        ShowMessage(QStringLiteral(u"提示 设置存放路径"),
                    QStringLiteral(u"您给出的存放路径不存在，如果最后生成标书过大可能无法\r\n"
                                   u"插入数据库，建议您设置一个合法路径来保存标书文档！"));
        return false;
    }
    try {
        m_app = std::make_unique<TWordApplication>();
    } catch (const std::exception &) {
        ShowMessage(Info, QStringLiteral(u"启动word失败，请重试"), TMsgIcon::Error);
        return false;
    }

    bool success = false;
    QString templateCopy;
    bool filesOk = true;
    if (!Options.SavePathWanted) {
        m_output = registerFile(tempPath() + QStringLiteral("Bid3CreateBiaoShu.docx"));
    } else {
        // The user's file is replaced only when the new document is saved.
        m_output = QFileInfo(Options.SavePath).absoluteFilePath();
        // Opening for append tests whether the file can be written without truncating an existing
        // one. A file the probe itself created is removed again, so a failed run leaves no empty
        // file behind.
        QFile probe(m_output);
        const bool existed = probe.exists();
        filesOk = probe.open(QIODevice::Append);
        probe.close();
        if (filesOk && !existed)
            QFile::remove(m_output);
    }
    if (Options.UseStyle)
        templateCopy = registerFile(tempPath() + QStringLiteral("Bid3TmpDot.dotx"));
    // Any of the three failures stops the run here. The engine just started is quit and dropped,
    // so the destructor will not quit it again.
    if (m_output.isEmpty() || !filesOk || (Options.UseStyle && templateCopy.isEmpty())) {
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"标书临时文件有错误！\n\r请重试"), TMsgIcon::Error);
        m_app->Quit(Wd::DoNotSaveChanges);
        m_app.reset();
        return false;
    }

    std::shared_ptr<TWordDocument> document;
    try {
        m_app->Options().CheckSpellingAsYouType = false;
        m_app->Options().CheckGrammarAsYouType = false;
        // Without a style the document gets a table of contents of 9 levels; the template can
        // change both below.
        m_makeToc = true;
        m_tocLevels = 9;
        m_styleHasPageNumbers = false;
        if (Options.UseStyle) {
            const QString source = Options.StyleFolder + Options.StyleName + QStringLiteral(".dotx");
            // registerFile has already created the copy's name as a file, and QFile::copy does not
            // overwrite, so that file is removed first.
            QFile::remove(templateCopy);
            if (!QFile::copy(source, templateCopy)) {
                ShowMessage(Info, QStringLiteral(u"装载模板时出错！"), TMsgIcon::Error);
                throw TMergeFailed();
            }
            document = m_app->Documents().Add(templateCopy);
            // The style's own settings: its table of contents and page numbers.
            TWordTablesOfContents tocs = document->TablesOfContents();
            // A style with no table of contents turns the generated one off, which MakeContents
            // then honours.
            m_makeToc = tocs.Count() > 0;
            if (m_makeToc) {
                auto toc = tocs.Item(1);
                // The style's level span becomes the depth of the new table: levels 1 to 3 give 3,
                // and the result is kept within 1..9.
                m_tocLevels = std::clamp(toc->LowerHeadingLevel() - toc->UpperHeadingLevel() + 1, 1, 9);
            }
            auto section1 = document->Sections().Item(1);
            for (bool header : {false, true}) {
                auto hf = header ? section1->Headers().Item(1) : section1->Footers().Item(1);
                if (hf->Exists() && hf->PageNumbers().Count() > 0)
                    m_styleHasPageNumbers = true;
            }
            // The template's own text goes; its styles, headers, footers and page setup stay.
            for (int left = tocs.Count(); left > 0 && tocs.Count() > 0; --left)
                tocs.Item(1)->Delete();
            // Once the tables are gone, the whole remaining text is selected and deleted. The loop
            // above stops after its starting count of deletions, even if the count does not fall.
            TWordSelection &sel = m_app->Selection();
            sel.WholeStory();
            sel.Delete();
        } else {
            document = m_app->Documents().Add();
        }
        pump();
        success = MergeDocument(*document);
        // The document is saved to m_output whatever MergeDocument returned; success alone reports
        // the outcome.
        document->SaveAs(m_output);
        document->Close(Wd::DoNotSaveChanges);
    } catch (const TMergeFailed &) {
        // TMergeFailed means the user was already shown the cause, so no second message follows.
        success = false;
    } catch (const std::exception &e) {
        success = false;
        // The cause goes on a line of its own, so that the user can tell it to support.
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"生成标书过程中发生错误或被中断！\r\n") + reason(e),
                    TMsgIcon::Error);
    }
    if (success && Options.Finish) {
        // Real page numbers in the table of contents (and the PDF) from LibreOffice's layout.
        // The window stays alive while LibreOffice lays out a long bid, and
        // "终止生成..." stops it there too: the run then fails as an abort
        // between nodes does.
        struct TFinishAborted
        {
        };
        try {
            // The hook is called repeatedly while the office service waits. A TFinishAborted
            // thrown from it unwinds through Finish to the handler below.
            TOfficeWaitHook waiting([this] {
                pump();
                if (AbortRequested)
                    throw TFinishAborted();
            });
            // Source and target are the same file, so it is rewritten only when a page number
            // changed.
            BidDocFinish::Finish(*m_app, m_output, m_output, Options.PdfPath);
        } catch (const TFinishAborted &) {
            success = false;
            ShowMessage(Info, QStringLiteral(u"用户终止了标书生成过程"));
        } catch (const std::exception &e) {
            // Any other failure keeps success as it was: the merged document is already saved, and
            // only its page numbers stay as the engine left them.
            ShowMessage(Info, QStringLiteral(u"标书已生成，但用LibreOffice更新目录页码时出错：") + reason(e),
                        TMsgIcon::Warning);
        }
    }
    // Both paths end here, quitting and dropping the engine, so the destructor finds none.
    m_app->Quit(Wd::DoNotSaveChanges);
    m_app.reset();
    return success;
}

bool TBidDocGenerator::MergeDocument(TWordDocument &document)
{
    // This builds the section layout: section 1 is the cover, section 2 the table of contents, and
    // section 3 onward the body. NumberPages and MakeContents rely on these indices.
    std::vector<TBidDocItem> items = ListNodes(m_project);
    // The total counts every listed node, the cover included, which matches one ProgressStep for
    // the cover and one for each merged node.
    if (ProgressStart)
        ProgressStart(int(items.size()));
    std::optional<TBidDocItem> cover;
    // The first node in tree order, the project's first child, becomes the cover and is left out
    // of the body.
    if (Options.CoverChoice == TBidDocOptions::FirstResourceCover && !items.empty()) {
        cover = items.front();
        items.erase(items.begin());
    }
    TWordSelection &sel = document.selection();
    // The new paragraph stays after the cursor, which then moves back to the start. The cover goes
    // in before that paragraph, and after the cover's break the paragraph becomes section 2.
    sel.TypeParagraph();
    sel.HomeKey(Wd::Story);

    switch (Options.CoverChoice) {
    case TBidDocOptions::TemplateCover:
        TypeCover(sel, Options.CoverType);
        sel.InsertBreak(Wd::SectionBreakNextPage);
        break;
    case TBidDocOptions::FirstResourceCover:
        if (ProgressStep)
            ProgressStep();
        // MergeCover gives false only for a file kind it does not handle, and that ends the whole
        // merge.
        if (!MergeCover(document, *cover))
            return false;
        break;
    default:
        // Without a cover, section 1 stays empty and only the break goes in.
        sel.InsertBreak(Wd::SectionBreakNextPage);
        break;
    }

    sel.EndKey(Wd::Story);
    // This break separates section 2, the contents, from section 3, the body.
    sel.InsertBreak(Wd::SectionBreakNextPage);
    // The body begins in the section's own first paragraph: an empty one
    // before a chapter that starts on a new page would leave a blank page.
    sel.GoTo(Wd::GoToSection, Wd::GoToFirst, 3);
    sel.EndKey(Wd::Story);

    // With no body nodes, the document still gets page numbers and a table of contents.
    if (!items.empty()) {
        if (!MergeBody(document, items)) {
            // AbortRequested tells a stop by the user apart from a failure.
            ShowMessage(Info, AbortRequested ? QStringLiteral(u"用户终止了标书生成过程")
                                             : QStringLiteral(u"合并标书过程失败"));
            return false;
        }
        if (MergeDone)
            MergeDone();
    }
    if (Options.UseStyle && Options.ForceStyle)
        WordRoutines::ResetFormatting(document.Range());
    NumberPages(document);
    MakeContents(document);
    return true;
}

bool TBidDocGenerator::MergeCover(TWordDocument &document, const TBidDocItem &cover)
{
    TWordSelection &sel = document.selection();
    // The cover gets a folder apart from the body's; an empty name means the folder could not be
    // made.
    const QString folder = registerFolder(tempPath() + QStringLiteral("Bid3CreateDocCoverTmp"));
    if (folder.isEmpty()) {
        ShowMessage(Info, QStringLiteral(u"无法创建临时目录。"), TMsgIcon::Error);
        return false;
    }
    // value(0) gives an empty path when extraction returned no list at all, and that is handled
    // like a missing file.
    const QString path = ExtractNodeFiles(folder, {cover}).value(0);
    const TBidNode *node = cover.Node;
    if (path.isEmpty()) {
        ShowMessage(Info, QStringLiteral(u"节点对应的资源文件没有找到，将生成空白封面."));
        sel.InsertBreak(Wd::SectionBreakNextPage);
        return true;
    }
    switch (node->FileKind()) {
    case fkWord: {
        std::shared_ptr<TWordDocument> file;
        // This is either a copy converted by the office service or the path itself; it is empty
        // when the file cannot be read.
        const QString readable = wordFileFor(path, cover);
        try {
            if (!readable.isEmpty())
                file = m_app->Documents().Open(readable);
        } catch (const std::exception &) {
            file.reset();
        }
        if (!file) {
            ShowMessage(QStringLiteral(u"提示：文件无法以普通方式打开"),
                        QStringLiteral(u"无法打开 ") + node->Text() + QStringLiteral(u" 节点挂接的文件,将生成空白封面"));
            document.Activate();
            sel.InsertBreak(Wd::SectionBreakNextPage);
            return true;
        }
        // The cover keeps its own page setup: its content ends with a section break.
        TWordRangePtr whole = file->Range();
        // This is a collapsed range 2 characters before the end: a document ending at 120 gives
        // 118..118, and max keeps very short documents at 0.
        TWordRangePtr nearEnd = file->Range(std::max(0, whole->End() - 2), std::max(0, whole->End() - 2));
        // When no section break is found there, a continuous one is added at the end, so the
        // pasted cover brings its section settings along.
        if (!WordRoutines::FindSectionBreak(nearEnd, false)) {
            TWordRangePtr end = file->Range();
            end->Collapse(Wd::CollapseEnd); // before the final paragraph mark
            end->InsertBreak(Wd::SectionBreakContinuous);
        }
        // Copy and paste go through the clipboard. The source is closed without saving, and the
        // bid document is activated again so the paste lands in it.
        file->Range()->Copy();
        file->Close(Wd::DoNotSaveChanges);
        document.Activate();
        sel.Paste();
        return true;
    }
    case fkExcel:
        InsertSheet(document, cover, path);
        sel.InsertBreak(Wd::SectionBreakNextPage);
        return true;
    case fkDrawing:
        InsertDrawing(document, cover, path);
        sel.InsertBreak(Wd::SectionBreakNextPage);
        return true;
    case fkJpeg:
    case fkBitmap:
    case fkMetafile:
        // A picture cover sets the orientation of the cover section, and AddPicture embeds the
        // image rather than linking it.
        sel.PageSetup().SetOrientation(Options.Orientation);
        sel.InlineShapes().AddPicture(path, false, true, sel.Range());
        sel.Collapse(Wd::CollapseEnd);
        sel.InsertBreak(Wd::SectionBreakNextPage);
        return true;
    default:
        // Any other kind gives false, and MergeDocument stops.
        return false;
    }
}

void TBidDocGenerator::TypeCover(TWordSelection &sel, int type)
{
    // Each line: size in points, bold, text (empty: a blank line).
    struct Line
    {
        double size;
        bool bold;
        QString text;
    };
    const QString &p1 = Options.ProjectName1, &p2 = Options.ProjectName2, &bid = Options.BidName,
                  &scope = Options.Scope, &company = Options.Company, &date = Options.Date;
    QList<Line> lines;
    const auto blanks = [&lines](int n) {
        for (int i = 0; i < n; ++i)
            lines.append({14, false, QString()});
    };
    // type picks the order of the four upper lines. Types 2, 3 and 4 are listed, and every other
    // value takes the default order. Type 2, for instance, gives the bold 22-point bid name, a
    // blank line, ProjectName1 and Scope.
    switch (type) {
    case 2:
        lines = {{22, true, bid}, {14, false, QString()}, {14, false, p1}, {14, false, scope}};
        break;
    case 3:
        lines = {{14, false, p1}, {14, false, p2}, {14, false, scope}, {22, true, bid}};
        break;
    case 4:
        lines = {{22, true, bid}, {14, false, p1}, {14, false, p2}, {14, false, scope}};
        break;
    default:
        lines = {{14, false, p1}, {14, false, scope}, {14, false, QString()}, {22, true, bid}};
        break;
    }
    // Fifteen blank lines push the company and date down. With four upper lines the cover has 21
    // lines and 20 paragraph marks, none after the date.
    blanks(15);
    lines.append({14, false, company});
    lines.append({14, false, date});

    TWordRangePtr start = sel.Range();
    const int from = start->Start();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        // The font is set before typing, so blank lines also take their line's 14-point size.
        TWordFont font = sel.Font();
        font.SetName(QStringLiteral(u"宋体"));
        font.SetSize(line.size);
        font.SetBold(line.bold);
        if (!line.text.isEmpty())
            sel.TypeText(line.text);
        if (i + 1 < lines.size())
            sel.TypeParagraph();
    }
    // The typed span runs from where the cover began to the cursor.
    TWordRangePtr typed = sel.Document()->Range(from, sel.End());
    TWordParagraphs paragraphs = typed->Paragraphs();
    for (int i = 1; i <= paragraphs.Count(); ++i) {
        auto p = paragraphs.Item(i);
        // Any paragraph with an outline level other than 10 is demoted to body text, so a style
        // cannot turn a cover line into a heading.
        if (p->OutlineLevel() != 10)
            p->OutlineDemoteToBody();
    }
    // Centred on single lines without the body's first-line indent: a style's
    // exact body line spacing would cut the tops off the cover's large title.
    TWordParagraphFormat format = typed->ParagraphFormat();
    format.SetAlignment(Wd::AlignCenter);
    format.SetLineSpacingRule(Wd::LineSpaceSingle);
    format.SetFirstLineIndent(0);
}

bool TBidDocGenerator::MergeBody(TWordDocument &document, const std::vector<TBidDocItem> &items)
{
    TWordSelection &sel = document.selection();
    // The selection's range must answer ObjectAlive with 1 before anything is extracted.
    if (WordRoutines::ObjectAlive(sel.Range()) != 1)
        return false;
    const QString folder = registerFolder(tempPath() + QStringLiteral("Bid3CreateDocTmp"));
    pump();
    // A stop requested while the window was pumped, or a folder that could not be made, ends the
    // merge before extraction.
    if (AbortRequested || folder.isEmpty())
        return false;
    const QStringList paths = ExtractNodeFiles(folder, items);
    // Unequal lengths mean extraction failed as a whole and returned an empty list; the loop then
    // does not run and false is returned.
    bool ok = paths.size() == qsizetype(items.size());
    // m_atBodyStart is true only for the first node, so that node adds no break before itself.
    m_atBodyStart = true;
    for (size_t i = 0; ok && i < items.size(); ++i) {
        pump();
        if (AbortRequested) {
            ok = false;
            break;
        }
        // A node that cannot be inserted is reported inside MergeNode's helpers, skipped, and
        // still counted.
        MergeNode(document, items[i], paths.at(qsizetype(i)));
        m_atBodyStart = false;
        ++m_merged;
        if (ProgressStep)
            ProgressStep();
    }
    // The extracted files go at once; the folder with them.
    for (const QString &path : paths) {
        // Files are deleted even after an abort. Removing them from m_tempFiles keeps
        // RemoveTemporaries from trying again.
        if (path.isEmpty())
            continue;
        QFile::remove(path);
        CommonProc::UnregisterTempFile(path);
        m_tempFiles.removeAll(path);
    }
    // rmdir removes the folder only when nothing is left in it.
    QDir().rmdir(folder);
    return ok;
}

void TBidDocGenerator::MergeNode(TWordDocument &document, const TBidDocItem &item, const QString &path)
{
    TWordSelection &sel = document.selection();
    const TBidNode *node = item.Node;
    if (node->NodeType() == ntTitle) {
        // The body starts on a page of its own: a break there would leave it blank.
        if (node->PageBreak() && !m_atBodyStart)
            sel.InsertBreak(Wd::SectionBreakNextPage);
        // start marks where the title begins, so the heading range covers exactly the typed text.
        const int start = sel.Start();
        sel.TypeText(node->Text());
        // The title becomes the heading of its depth (at most 9) in one step:
        // each change of a long document's paragraph costs a pass over it.
        TWordParagraph title(document.Range(start, sel.End()));
        // Depth is kept within 1..9, so a node at depth 12 gets heading 9.
        const int target = std::clamp(item.Depth, 1, 9);
        // The style index is the negative of depth plus one: depth 1 gives -2, and depth 3 gives
        // -4.
        title.Range()->SetStyle(-(target + 1));
        if (title.OutlineLevel() != target)
            title.SetOutlineLevel(target); // a style whose level was changed
        sel.TypeParagraph();
        // What follows the heading is body text again.
        TWordParagraph next(sel.Range());
        // The paragraph after the heading takes its style, so an outline level other than 10 there
        // is demoted to body.
        if (next.OutlineLevel() != 10)
            next.OutlineDemoteToBody();
        // Character formatting is reset, so the heading's font does not carry into the next node.
        sel.Font().Reset();
        return;
    }
    // Nodes without a file add nothing; the missing ones are already listed in m_missing.
    if (node->NodeType() != ntFile || path.isEmpty())
        return;
    switch (node->FileKind()) {
    case fkWord:
        InsertWordFile(document, item, path, node->PageBreak());
        break;
    case fkExcel:
        InsertSheet(document, item, path);
        break;
    case fkDrawing:
        InsertDrawing(document, item, path);
        break;
    case fkJpeg:
    case fkBitmap:
    case fkMetafile:
        InsertPicture(document, path, node->PageBreak());
        break;
    default:
        break;
    }
}

QString TBidDocGenerator::wordFileFor(const QString &path, const TBidDocItem &item)
{
    Q_UNUSED(item);
    // Only names ending in .doc are looked into; any other path is used as it is.
    if (!path.endsWith(QStringLiteral(".doc"), Qt::CaseInsensitive))
        return path;
    // A legacy binary document, rich text or plain text kept as a document.
    QFile f(path);
    QByteArray head;
    // An unreadable file leaves head empty, which counts as text.
    if (f.open(QIODevice::ReadOnly))
        head = f.read(8);
    // The first bytes are compared with two fixed prefixes, one of them the start of rich text.
    // Either match means the engine needs a converted copy.
    const bool binary = head.startsWith("\xD0\xCF\x11\xE0") || head.startsWith("{\\rtf");
    if (!binary)
        return path; // text: the engine reads it
    TOfficeService &office = TOfficeService::Shared();
    // Without the office service such a file cannot be read. The result is empty, and the caller
    // reports it.
    if (!office.IsInstalled())
        return QString();
    // The converted copy sits next to the file with an x appended, so 42.doc becomes 42.docx, and
    // it is registered for cleanup.
    const QString converted = registerFile(path + u'x');
    try {
        office.ConvertLegacy(path, converted);
        return converted;
    } catch (const std::exception &) {
        return QString();
    }
}

void TBidDocGenerator::InsertWordFile(TWordDocument &document, const TBidDocItem &item, const QString &path,
                                      bool pageBreak)
{
    TWordSelection &sel = document.selection();
    const int start = sel.Start();
    const QString readable = wordFileFor(path, item);
    const QString cannotOpen = QStringLiteral(u"文件可能被加密或被破坏，因而无法打开进行操作。");
    // Without a page break, the file is inserted at the cursor into the current section. With one,
    // the file is opened, given a section of its own, and pasted.
    if (!pageBreak) {
        try {
            if (readable.isEmpty())
                throw TBidError(cannotOpen);
            sel.InsertFile(readable);
            sel.Collapse(Wd::CollapseEnd);
            // The file's last paragraph keeps its own mark: what follows starts a paragraph.
            if (sel.Start() > 0) {
                // When the character before the cursor is neither a paragraph mark nor a break
                // character, a paragraph is added, so the next node starts on its own line.
                const QString before = document.Range(sel.Start() - 1, sel.Start())->Text();
                if (before != u"\r" && before != u"\f")
                    sel.TypeParagraph();
            }
        } catch (const std::exception &) {
            ShowMessage(Info, cannotOpen + QStringLiteral(u"\r\n") + item.Node->Text(), TMsgIcon::Warning);
            return;
        }
    } else {
        std::shared_ptr<TWordDocument> file;
        try {
            if (!readable.isEmpty())
                file = m_app->Documents().Open(readable);
        } catch (const std::exception &) {
            file.reset();
        }
        document.Activate();
        if (!file) {
            ShowMessage(Info, cannotOpen + QStringLiteral(u"\r\n") + item.Node->Text(), TMsgIcon::Warning);
            return;
        }
        // The file keeps its page setup in a section of its own.
        TWordRangePtr end = file->Range();
        end->Collapse(Wd::CollapseEnd); // before the final paragraph mark
        end->InsertBreak(Wd::SectionBreakContinuous);
        file->Range()->Copy();
        file->Close(Wd::DoNotSaveChanges);
        document.Activate();
        // A next-page break goes in only when the previous Word file did not itself take a page
        // break and this is not the first body node.
        if (!LastPageBreak && !m_atBodyStart)
            sel.InsertBreak(Wd::SectionBreakNextPage);
        sel.Paste();
        sel.Collapse(Wd::CollapseEnd);
    }
    // This file's setting is kept for the next one; nodes of other kinds leave LastPageBreak
    // unchanged.
    LastPageBreak = pageBreak;
    // DemoteHeadings covers exactly the span this file filled, from the cursor before insertion to
    // the cursor after it.
    WordRoutines::DemoteHeadings(document.Range(start, sel.End()));
    sel.Collapse(Wd::CollapseEnd);
}

void TBidDocGenerator::InsertSheet(TWordDocument &document, const TBidDocItem &item, const QString &path)
{
    TWordSelection &sel = document.selection();
    QString docx;
    try {
        QString source = path;
        if (path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive)) {
            TOfficeService &office = TOfficeService::Shared();
            if (!office.IsInstalled())
                throw TBidError(QString());
            // The workbook is converted next to the file with an x appended, so 42.xls becomes
            // 42.xlsx.
            source = registerFile(path + u'x');
            office.ConvertLegacy(path, source);
        }
        const QByteArray bytes = SheetTable::DocxFromWorkbook(source);
        // An empty result inserts nothing and shows no message.
        if (bytes.isEmpty())
            return; // an empty sheet: nothing to show
        // The DOCX is written to a registered name and inserted with the engine's own file
        // insertion. It is removed right after, also when insertion failed.
        docx = registerFile(path + QStringLiteral(".docx"));
        CommonProc::WriteFileAtomically(docx, bytes);
        sel.InsertFile(docx);
        sel.Collapse(Wd::CollapseEnd);
    } catch (const std::exception &e) {
        ShowMessage(Info, QStringLiteral(u"电子表格文件无法打开，没有插入标书：%1\r\n%2").arg(item.Node->Text(), reason(e)),
                    TMsgIcon::Warning);
    }
    if (!docx.isEmpty())
        QFile::remove(docx);
}

void TBidDocGenerator::InsertDrawing(TWordDocument &document, const TBidDocItem &item, const QString &path)
{
    TWordSelection &sel = document.selection();
    QFile f(path);
    // An unreadable file inserts nothing and shows no message.
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    const QString fileName = item.Node->Text() + QStringLiteral(".dwg");
    // The drawing travels inside the document; the page shows where it belongs.
    TDocxDocument &model = document.model();
    // Node 42's bytes go to word/embeddings/drawing42.dwg, or to whatever other name
    // uniquePartName returns for it.
    const QString part = model.package().uniquePartName(QStringLiteral("word/embeddings/drawing%1.dwg").arg(item.Node->NodeID()));
    model.package().setPart(part, bytes);
    // The content type for the dwg extension is registered once per package.
    if (!model.package().hasDefault(QStringLiteral("dwg")))
        model.package().ensureDefault(QStringLiteral("dwg"), QStringLiteral("image/vnd.dwg"));
    model.addMainRel(TDocxDocument::relType("package"), TOpcPackage::relativeTarget(model.mainPart(), part));
    model.setModified();

    const int start = sel.Start();
    sel.TypeText(QStringLiteral(u"【图纸：%1（已附在本文档中，请用CAD程序查看）】").arg(fileName));
    sel.TypeParagraph();
    // The range stops one short of the cursor and so leaves out the new paragraph mark; the font
    // and alignment are reset afterwards for what follows.
    TWordRangePtr placeholder = document.Range(start, sel.Start() - 1);
    placeholder->ParagraphFormat().SetAlignment(Wd::AlignCenter);
    placeholder->Font().SetBold(true);
    sel.Font().Reset();
    sel.ParagraphFormat().SetAlignment(Wd::AlignJustify);
}

void TBidDocGenerator::InsertPicture(TWordDocument &document, const QString &path, bool pageBreak)
{
    TWordSelection &sel = document.selection();
    // before matters only with a page break. The orientation in force is then remembered, so it
    // can be restored after the picture's section.
    int before = Wd::OrientPortrait;
    if (pageBreak) {
        // The picture gets a page (a section) of its own in the chosen orientation.
        before = sel.PageSetup().Orientation();
        sel.InsertBreak(Wd::SectionBreakNextPage);
        sel.PageSetup().SetOrientation(Options.Orientation);
    }
    try {
        sel.InlineShapes().AddPicture(path, false, true, sel.Range());
        sel.Collapse(Wd::CollapseEnd);
        sel.TypeParagraph();
    } catch (const std::exception &e) {
        // A picture that cannot be added is reported, but the closing break below still runs, so
        // the orientation is restored.
        ShowMessage(Info, reason(e), TMsgIcon::Warning);
    }
    if (pageBreak) {
        sel.InsertBreak(Wd::SectionBreakNextPage);
        // An Undefined orientation falls back to portrait.
        sel.PageSetup().SetOrientation(before == Wd::Undefined ? Wd::OrientPortrait : before);
    }
}

void TBidDocGenerator::NumberPages(TWordDocument &document)
{
    TWordSections sections = document.Sections();
    const int n = sections.Count();
    if (n < 1)
        return;
    // Without a style the document still gets page numbers, centred in the footer.
    if (!Options.UseStyle || !m_styleHasPageNumbers) {
        // Without a style, or with one lacking page numbers, section 1's footer gets a centred
        // number unless it already has one. Sections 2 and 3 share it through their link until the
        // loop below unlinks them.
        auto footer = sections.Item(1)->Footers().Item(Wd::HeaderFooterPrimary);
        if (!footer->Exists() || footer->PageNumbers().Count() == 0)
            footer->PageNumbers().Add(Wd::AlignPageNumberCenter, true);
    }
    // Only sections 2 (contents) and 3 (body) restart at 1, and later sections continue. With 2
    // contents pages and 30 body pages, the contents show 1-2 and the body 1-30.
    for (int s = 2; s <= std::min(n, 3); ++s) {
        for (bool header : {false, true}) {
            auto hf = header ? sections.Item(s)->Headers().Item(1) : sections.Item(s)->Footers().Item(1);
            // Footers are always unlinked; headers are unlinked only when section 1's header
            // exists.
            if (!header || (sections.Item(1)->Headers().Item(1)->Exists()))
                hf->SetLinkToPrevious(false);
        }
        auto footer = sections.Item(s)->Footers().Item(Wd::HeaderFooterPrimary);
        footer->PageNumbers().SetRestartNumberingAtSection(true);
        footer->PageNumbers().SetStartingNumber(1);
    }
    // The cover shows no page number. Its header or footer holding one is
    // emptied, not only the number taken out: "第 页 共 17 页" is no better
    // on a cover. The sections after it keep their own copies.
    for (bool header : {false, true}) {
        // Clearing the cover comes after unlinking: the later sections already hold their own
        // copies, so emptying section 1 leaves them as they were.
        auto hf = header ? sections.Item(1)->Headers().Item(1) : sections.Item(1)->Footers().Item(1);
        if (hf->Exists() && hf->PageNumbers().Count() > 0) {
            TWordPageNumbers numbers = hf->PageNumbers();
            // The loop runs at most its starting count of times, even if a deletion does not lower
            // the count.
            for (int left = numbers.Count(); left > 0 && numbers.Count() > 0; --left)
                numbers.Item(1)->Delete();
            TWordRangePtr rest = hf->Range();
            if (rest->End() > rest->Start())
                rest->Delete();
        }
    }
}

void TBidDocGenerator::MakeContents(TWordDocument &document)
{
    // Fewer than 2 sections means there is no contents section to fill.
    if (document.Sections().Count() < 2)
        return;
    TWordSelection &sel = document.selection();
    // a and b bound section 2, and everything but its last character, the section break, is
    // deleted: a = 500 and b = 503 delete 500..502.
    const auto [a, b] = TWordSections::range(&document, 2);
    if (b - 1 > a)
        document.Range(a, b - 1)->Delete();
    sel.SetRange(a, a);
    // A style without its own table of contents leaves section 2 empty.
    if (Options.UseStyle && !m_makeToc)
        return;
    TWordParagraph heading(sel.Range());
    // The heading is demoted to body text, so the title itself is not listed in the table.
    heading.OutlineDemoteToBody();
    sel.ParagraphFormat().SetAlignment(Wd::AlignCenter);
    sel.Font().SetSize(18);
    sel.Font().SetBold(true);
    sel.TypeText(QStringLiteral(u"目            录"));
    sel.TypeParagraph();
    // Formatting is reset from the paragraph after the title, so the table and its blank
    // paragraphs do not take the title's size and centring.
    const int after = sel.Start();
    sel.TypeParagraph();
    sel.TypeParagraph();
    TWordRangePtr rest = document.Range(after, sel.Start());
    rest->Font().Reset();
    rest->ParagraphFormat().SetAlignment(Wd::AlignJustify);
    TWordTablesOfContents tocs = document.TablesOfContents();
    // The table goes in at the cursor after the two extra paragraphs. With a style it spans
    // m_tocLevels levels, and otherwise 9.
    tocs.Add(sel.Range(), false, 1, Options.UseStyle ? m_tocLevels : 9, false);
    tocs.SetFormat(0);
}
