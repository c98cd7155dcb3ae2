#include "SplitDocFile.h"

#include "import/EditionMarker.h"
#include "library/BidNodeKinds.h"
#include "library/TBidDataBox.h"
#include "library/TBidNode.h"
#include "library/TBidSingleTree.h"
#include "library/TBidTree.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"
#include "platform/office/OfficeFormat.h"
#include "platform/office/OfficeService.h"
#include "platform/word/Fragment.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordError.h"
#include "platform/word/WordSelection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QScopeGuard>

namespace DocSplit {

namespace {

// The outline level of a paragraph: 1 to 9 for a heading, 0 for body text,
// -1 when it cannot be read.
int OutlineLevelOf(const std::shared_ptr<TWordParagraph> &paragraph)
{
    if (!paragraph)
        return -1;
    try {
        const int level = paragraph->OutlineLevel();
        if (level >= 1 && level <= 9)
            return level;
        return level == 10 ? 0 : -1;
    } catch (const TBidError &) {
        return -1;
    }
}

int LevelOfRange(const TWordRangePtr &range)
{
    return OutlineLevelOf(range->Paragraphs().Item(1));
}

// The node before `node` in the tree's full order: the previous sibling's
// last descendant, else the parent.
TBidNode *NodeBefore(TBidNode *node)
{
    if (TBidNode *p = node->PrevSibling()) {
        while (p->HasChildren())
            p = p->LastChild();
        return p;
    }
    return node->Parent();
}

// The title node of a heading of level `level`, placed against `current`
// after the headings whose levels `levels` holds (its first entry is 0).
TBidNode *PlaceTitle(TBidSingleTree &tree, TBidNode *current, const QList<int> &levels, int level)
{
    const int last = levels.last();
    if (level > last) {
        if (!current || current->NodeLevel() >= 8)
            return tree.AddNode(current);
        return tree.AddChildNode(current);
    }
    if (level == last)
        return tree.AddNode(current);
    // A higher heading: walk back over the earlier title nodes to the latest
    // one whose level is this level or a smaller number.
    int i = int(levels.size()) - 2;
    while (i >= 1) {
        current = NodeBefore(current);
        while (current && current->NodeType() != ntTitle)
            current = NodeBefore(current);
        if (!current || levels[i] <= level)
            break;
        --i;
    }
    i = qMax(i, 1);
    if (current && levels[i] != level)
        return tree.AddChildNode(current);
    return tree.AddNode(current);
}

// The file the engine opens: the document itself, or a converted copy of a
// legacy binary document.
QString OpenableCopy(const QString &path)
{
    if (OfficeFormat::DetectFile(path) != OfficeFormat::Kind::LegacyWord)
        return path;
    const QString converted = TBidDataBox::MakeTempFileName(QStringLiteral("ForSplitDoc-Source.docx"));
    if (converted.isEmpty())
        throw TBidError(QStringLiteral(u"无法创建临时文件。"));
    TOfficeService::Shared().ConvertLegacy(path, converted);
    return converted;
}

void RemoveTempFile(const QString &path)
{
    if (path.isEmpty())
        return;
    QFile::remove(path);
    CommonProc::UnregisterTempFile(path);
}

} // namespace

QString CaptionOf(const QString &headingText)
{
    QString text = headingText;
    if (text.endsWith(u'\r'))
        text.chop(1);
    for (QChar &c : text)
        if (c.unicode() < 0x20)
            c = u' ';
    return text.trimmed();
}

TWordRangePtr NextHeading(const TWordRangePtr &range)
{
    if (!range)
        return nullptr;
    try {
        TWordRangePtr g = range->Goto(Wd::GoToHeading, Wd::GoToNext);
        if (!g || g->Start() == range->Start())
            return nullptr;
        g->Expand(Wd::Paragraph);
        return g;
    } catch (const TBidError &) {
        return nullptr;
    }
}

bool CopyRange(const TWordRangePtr &source, const TWordRangePtr &target)
{
    if (!source || !target)
        return false;
    try {
        source->Copy();
        target->Paste();
        return true;
    } catch (const TBidError &) {
        return false;
    }
}

TWordDocumentPtr CopyToNewDocument(const TWordRangePtr &range)
{
    if (!range)
        return nullptr;
    try {
        TWordDocumentPtr document = range->Application()->Documents().Add();
        if (!CopyRange(range, range->Application()->Selection().Range())) {
            document->Close(Wd::DoNotSaveChanges);
            return nullptr;
        }
        return document;
    } catch (const TBidError &) {
        return nullptr;
    }
}

TBidNode *SplitInto(const TSplitTarget &target, const QString &path, TBidNode *node)
{
    if (!target.tree || !QFileInfo(path).isFile())
        return nullptr;
    // One temporary file takes every body in turn on its way into the store.
    const QString body = TBidDataBox::MakeTempFileName(QStringLiteral("ForSplitDoc-Tmp.docx"));
    if (body.isEmpty())
        throw TBidError(QStringLiteral(u"无法创建临时文件，不能拆分文档。"));
    TBidNode *current = node && node->IsFileNode() ? node->Parent() : node;
    QList<int> levels{0};
    TBidNode *first = nullptr;

    // A private instance of the engine; the bodies travel through its copy,
    // and whatever the user had copied is given back afterwards.
    const std::shared_ptr<TFragment> userClipboard = TWordApplication::clipboard();
    TWordApplication word;
    word.MergeOptions().styles = TMergeOptions::KeepSourceStyles;
    QString source;
    const auto closing = qScopeGuard([&] {
        RemoveTempFile(body);
        if (source != path)
            RemoveTempFile(source);
        word.Quit(Wd::DoNotSaveChanges, 1, false);
        TWordApplication::setClipboard(userClipboard);
    });
    source = OpenableCopy(path);
    TWordDocumentPtr document = word.Documents().Open(source);
    const QString name = QFileInfo(path).fileName();

    try {
        // The paragraph holding position 1 when it is a heading, else the next heading.
        TWordRangePtr h = document->Range(1, 1);
        h->Expand(Wd::Paragraph);
        if (LevelOfRange(h) < 1)
            h = NextHeading(h);
        while (h) {
            const QString caption = CaptionOf(h->Text());
            const int end = h->End();
            const int level = qBound(1, LevelOfRange(h), 9);
            TBidNode *title = PlaceTitle(*target.tree, current, levels, level);
            if (!title)
                break; // the tree refuses: the split ends with what it has made
            title->SetText(caption);
            title->SetNodeType(ntTitle);
            current = title;
            levels.append(level);
            if (!first)
                first = title;

            TWordRangePtr next = NextHeading(h);
            int sectionEnd;
            if (next) {
                sectionEnd = next->Start();
            } else {
                h->EndOf(Wd::Story, Wd::Extend);
                sectionEnd = h->End();
            }
            if (sectionEnd != end) {
                TBidNode *file = target.tree->AddChildNode(title);
                if (!file)
                    break;
                file->SetText(caption);
                file->SetNodeType(ntFile);
                h->SetRange(end, sectionEnd);
                TWordDocumentPtr piece = CopyToNewDocument(h);
                if (!piece)
                    throw TBidError(QStringLiteral(u"“%1”下的正文不能复制到新文档。").arg(caption));
                piece->SaveAs(body);
                piece->Close(Wd::DoNotSaveChanges);
                const int id = target.storeBody ? target.storeBody(body, caption) : 0;
                if (id > 0)
                    file->SetNodeID(id);
            }
            h = next;
        }
    } catch (const TBidError &e) {
        throw TBidError(QStringLiteral(u"拆分文档“%1”时出错：%2").arg(name, e.message()));
    }
    return first;
}

TBidNode *SplitDocument(TBidDataBox &box, const QString &path, TBidNode *node)
{
    TSplitTarget target;
    target.tree = box.Tree();
    const int libKind = box.LibKind();
    bool stored = false;
    target.storeBody = [libKind, &stored](const QString &file, const QString &caption) {
        const int id = TBidDataBox::StoreFile(libKind, file, caption);
        stored = stored || id > 0;
        return id;
    };
    // The stored tree refers to the file rows just made, also when a later
    // heading fails.
    const auto save = qScopeGuard([&] {
        if (stored)
            box.SaveTree();
    });
    return SplitInto(target, path, node);
}

void SplitDocFile(TBidDataBox &box)
{
    if (!box.CommandAllowed("actSplitDocFile"))
        return;
    TFileDialogRequest request;
    request.caption = QStringLiteral(u"拆分Word文档");
    request.filter = QStringLiteral(u"Word文档(*.docx *.doc *.DOCX *.DOC);;所有文件(*)");
    const QStringList chosen = Prompt().openFiles(request, false);
    if (chosen.isEmpty())
        return;
    QString path = chosen.first();
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QStringLiteral("docx"), Qt::CaseInsensitive) != 0
        && suffix.compare(QStringLiteral("doc"), Qt::CaseInsensitive) != 0) {
        ShowMessage(QStringLiteral(u"提示"),
                    QStringLiteral(u"只能拆分Word文档（扩展名为.docx或.doc）：") + QDir::toNativeSeparators(path),
                    TMsgIcon::Warning);
        return;
    }
    if (!QFileInfo(path).isFile()) {
        ShowMessage(QStringLiteral(u"提示"), QDir::toNativeSeparators(path) + QStringLiteral(u"不存在！"),
                    TMsgIcon::Warning);
        return;
    }
    // A document of the earlier version: its copy without the marker is split.
    QString stripped;
    if (!ReadEditionMarker(path).isEmpty())
        stripped = StripEditionMarker(path);
    const auto removeStripped = qScopeGuard([&] { RemoveTempFile(stripped); });
    const QString name = QFileInfo(path).fileName();
    TBidNode *first = SplitDocument(box, stripped.isEmpty() ? path : stripped, box.Tree()->Selected());
    if (!first)
        ShowMessage(QStringLiteral(u"提示"),
                    QStringLiteral(u"文档“%1”中没有标题（大纲级别为1至9级的段落），没有拆分出节点。").arg(name),
                    TMsgIcon::Information);
}

} // namespace DocSplit
