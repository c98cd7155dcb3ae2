/*
 * Brings files of the earlier version into a box, either as a whole list file or as single marked
 * documents. ImportOldProject reads the list, resolves each entry against the list's folder and
 * builds one title node per title below the selected node. It then turns each node whose document
 * carries the "kavio" marker into a file node, stored from a copy without the marker. If anything
 * throws, it deletes the stored records and the new nodes, restores the selection and rethrows.
 * ImportOldFiles drives both paths for each file the user picks, and InstallEditionMarkerCheck
 * routes the library's attach command through AttachMarkedDocument.
 */
#include "ImportOld.h"

#include "EditionMarker.h"
#include "TBid2Operation.h"

#include "library/BidLibGlobals.h"
#include "library/BidNodeKinds.h"
#include "library/TBidDataBox.h"
#include "library/TBidNode.h"
#include "library/TBidTree.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// Shared by the three places that refuse building-edition ("oivak") documents.
const QString kBuildingEdition = QStringLiteral(u"不能导入建筑版本的文档!");

// An empty path means no temporary copy is pending, which is why callers clear the path once it
// has been removed.
void RemoveTemp(const QString &path)
{
    if (path.isEmpty())
        return;
    QFile::remove(path);
    CommonProc::UnregisterTempFile(path);
}

// Only the suffix is compared, ignoring case: "A.DOC" counts, "a.docx" does not.
bool IsDocName(const QString &path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("doc"), Qt::CaseInsensitive) == 0;
}

} // namespace

TBidNode *ImportOldProject(TBidDataBox &box, const QString &path)
{
    using namespace TBid2Operation;
    const TBid2ListFile list = ReadListFile(path);
    const QString folder = QFileInfo(path).absolutePath();

    // Entries are kept in list order because the loop below pairs entries[i] with nodes[i] and
    // list.Titles[i] by position.
    QList<TBid2Entry> entries;
    QStringList refused;
    for (const QString &name : list.Files) {
        entries.append(ResolveEntry(folder, name));
        if (entries.last().state == TBid2Entry::State::Refused)
            refused.append(name);
    }

    TBidTree *tree = box.Tree();
    TBidLockGuard unlocked(tree, false);
    // Remembered so the rollback can reselect it after the new nodes are deleted.
    TBidNode *selected = tree->Selected();
    const QList<TBidNode *> nodes = BuildTitleNodes(*tree, selected, list.Titles);

    QList<int> stored;
    QStringList building;
    QString temp;
    try {
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            TBidNode *node = nodes[i];
            const TBid2Entry &entry = entries[i];
            // Only entries resolved inside the list's folder are opened; every other entry gets an
            // empty marker and so stays a title node.
            const QString marker = entry.state == TBid2Entry::State::Inside ? ReadEditionMarker(entry.path) : QString();
            // Building-edition documents keep nodeId 0 and are reported together after the import.
            if (marker == u"oivak")
                building.append(QDir::toNativeSeparators(entry.path));
            int nodeId = 0;
            if (marker == u"kavio") {
                // The temporary path lives outside the try so the catch can delete it if StoreFile
                // throws; it is cleared once removed so the catch never removes it again.
                temp = StripEditionMarker(entry.path);
                nodeId = TBidDataBox::StoreFile(box.LibKind(), temp, list.Titles[i].trimmed());
                stored.append(nodeId);
                RemoveTemp(temp);
                temp.clear();
            }
            // Only a positive id counts as stored; 0 leaves the node a title.
            if (nodeId > 0) {
                node->SetNodeType(ntFile);
                node->SetFileKind(fkWord);
            } else {
                node->SetNodeType(ntTitle);
            }
            node->SetNodeID(nodeId);
            node->ForEachInSubtree([](TBidNode *n) { n->SetFinished(true); });
            node->SetShared(false);
        }
        // The save sits inside the try, so a failed save also undoes the import.
        box.SaveTree();
    } catch (...) {
        // Nothing of a list that failed half-way stays in the box.
        RemoveTemp(temp);
        for (int id : stored)
            TBidDataBox::DeleteFileRecord(box.LibKind(), id);
        // Only new nodes whose parent is not itself new are passed to DeleteNode, so each added
        // root is deleted once, last first.
        if (!nodes.isEmpty())
            for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
                if (!nodes.contains((*it)->Parent()))
                    tree->DeleteNode(*it);
        tree->SetSelected(selected);
        throw;
    }
    // Both messages appear only after a successful import; a rollback rethrows before reaching
    // them.
    if (!refused.isEmpty())
        ShowMessage(QStringLiteral(u"提示"),
                    QStringLiteral(u"列表文件（%1）中的以下文件名指向列表文件所在文件夹之外，这些文件没有导入，相应的条目只保留了标题：\n")
                            .arg(QDir::toNativeSeparators(path))
                        + refused.join(u'\n'),
                    TMsgIcon::Warning);
    if (!building.isEmpty())
        ShowMessage(QStringLiteral(u"提示"), kBuildingEdition + u'\n' + building.join(u'\n'), TMsgIcon::Warning);
    return nodes.isEmpty() ? nullptr : nodes.first();
}

TBidNode *ImportOldDocument(TBidDataBox &box, const QString &path, const QString &keywords)
{
    // Any other marker, including an empty one, gives null, which ImportOldFiles reports as a
    // format error.
    if (ReadEditionMarker(path) != u"kavio")
        return nullptr;
    const QString temp = StripEditionMarker(path);
    // The guard deletes the unmarked copy on every exit, including a null node or an exception.
    const auto remove = qScopeGuard([&] { RemoveTemp(temp); });
    TBidNode *node = box.AddFileNode(temp, fkWord, keywords);
    if (!node)
        return nullptr;
    // The node is titled from the original path, not from the temporary copy's name.
    node->SetText(CommonProc::FileNameWithoutExt(path));
    box.SaveTree();
    return node;
}

void ImportOldFiles(TBidDataBox &box)
{
    if (!box.CommandAllowed("actImportOld"))
        return;
    TFileDialogRequest request;
    request.caption = QStringLiteral(u"导入旧版标书项目");
    request.filter = QStringLiteral(u"标书2.x版标书项目/库/资审文件(*.Bid *.Lib *.Qcf *.bid *.lib *.qcf *.BID *.LIB *.QCF)");
    const QStringList files = Prompt().openFiles(request, true);
    for (const QString &path : files) {
        const QString shown = QDir::toNativeSeparators(path);
        if (!QFileInfo(path).isFile()) {
            ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"该文件（") + shown + QStringLiteral(u"）不存在了!"),
                        TMsgIcon::Warning);
            // A missing file ends the whole command, so the files chosen after it are not
            // imported.
            return;
        }
        TBidNode *node = nullptr;
        // ".doc" files are taken as single documents; any other file is read as a list file, whose
        // exceptions leave this loop.
        if (IsDocName(path)) {
            if (ReadEditionMarker(path) == u"oivak") {
                ShowMessage(QStringLiteral(u"提示"), kBuildingEdition, TMsgIcon::Warning);
                continue;
            }
            // Keywords here are the full file name with extension, whereas AttachMarkedDocument
            // passes the name without it.
            node = ImportOldDocument(box, path, QFileInfo(path).fileName());
        } else {
            node = ImportOldProject(box, path);
        }
        if (!node)
            ShowMessage(QStringLiteral(u"提示"),
                        QStringLiteral(u"导入数据文件（") + shown + QStringLiteral(u"）出错，数据文件格式可能不对"),
                        TMsgIcon::Warning);
    }
}

// True means the file was handled here, even when it was refused or no node resulted; false lets
// the box attach the file unchanged.
bool AttachMarkedDocument(TBidDataBox &box, const QString &path, TBidNode **node)
{
    *node = nullptr;
    if (!IsDocName(path))
        return false;
    const QString marker = ReadEditionMarker(path);
    if (marker.isEmpty())
        return false;
    if (marker == u"oivak") {
        ShowMessage(QStringLiteral(u"提示"), kBuildingEdition, TMsgIcon::Warning);
        return true;
    }
    *node = ImportOldDocument(box, path, CommonProc::FileNameWithoutExt(path));
    return true;
}

void InstallEditionMarkerCheck()
{
    // Assigning replaces whatever hook was installed before.
    AttachFileHook() = [](TBidDataBox &box, const QString &path, TBidNode **node) {
        return AttachMarkedDocument(box, path, node);
    };
}
