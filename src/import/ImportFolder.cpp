/*
 * Imports a folder from disk into a library tree in two stages. Plan first walks the folder,
 * building a TFolderPlan of attachable files and subfolders and counting the files for progress.
 * TFolderImport then replays that plan: it stores each file in the library, adds a title node for
 * each folder and a file node for each file. An exception or a cancel from the progress callback
 * takes everything back, deleting the stored file records and removing the new folder node.
 * Building-edition files are skipped and listed to the user at the end.
 */
#include "ImportFolder.h"

#include "EditionMarker.h"

#include "library/BidNodeKinds.h"
#include "library/TBidDataBox.h"
#include "library/TBidNode.h"
#include "library/TBidTree.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"
#include "platform/word/WordJobs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <memory>
#include <vector>

namespace {

// A folder as it will be added: its files and subfolders in listing order.
struct TFolderPlan
{
    QString name;
    struct Item
    {
        QString file;                       // a file to attach, or
        std::unique_ptr<TFolderPlan> folder; // a subfolder
    };
    std::vector<Item> items;
};

// Word, text and spreadsheet suffixes are accepted by name, and any other suffix only if the
// library maps it to a picture kind; matching ignores case.
bool Attachable(const QFileInfo &info)
{
    const QString suffix = info.suffix().toLower();
    static const QSet<QString> documents = {QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("txt"),
                                            QStringLiteral("xls"), QStringLiteral("xlsx")};
    if (documents.contains(suffix))
        return true;
    return BidNodeKinds::IsPictureKind(BidNodeKinds::FileKindOfExtension(suffix));
}

// Whether `path` (already canonical) lies in the folder `root` or is it.
bool Within(const QString &path, const QString &root)
{
    // The '/' stops a sibling such as /a/bc from counting as inside /a/b.
    return path == root || path.startsWith(root + u'/');
}

// `visited` holds the canonical paths of folders already planned, so a link back to an ancestor,
// or a second link to the same folder, is entered only once and the walk cannot loop.
std::unique_ptr<TFolderPlan> Plan(const QString &folder, const QString &root, QSet<QString> &visited, int &files)
{
    auto plan = std::make_unique<TFolderPlan>();
    plan->name = QFileInfo(folder).fileName();
    const QDir dir(folder);
    // Hidden and system entries are included; sorting by name, ignoring case, sets the order in
    // which nodes are added.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        const QString canonical = entry.canonicalFilePath();
        if (canonical.isEmpty() || !Within(canonical, root))
            continue; // a dangling link, or one that leads out of the chosen folder
        if (entry.isDir()) {
            if (visited.contains(canonical))
                continue;
            visited.insert(canonical);
            TFolderPlan::Item item;
            // Recurses with the entry's path as listed, not the canonical one, so the subfolder is
            // named after the link itself.
            item.folder = Plan(entry.absoluteFilePath(), root, visited, files);
            plan->items.push_back(std::move(item));
        } else if (entry.isFile() && Attachable(entry)) {
            TFolderPlan::Item item;
            item.file = entry.absoluteFilePath();
            plan->items.push_back(std::move(item));
            ++files;
        }
    }
    return plan;
}

std::unique_ptr<TFolderPlan> PlanFolder(const QString &folder, int &files)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    // The root counts as visited, so a link inside it that points back to it is skipped.
    QSet<QString> visited{root};
    files = 0;
    return Plan(folder, root, visited, files);
}

class TFolderImport
{
public:
    TFolderImport(TBidDataBox &box, const TImportProgress &progress, int total)
        : m_box(box), m_tree(box.Tree()), m_progress(progress), m_total(total)
    {
    }

    // False when the progress cancelled.
    bool Add(const TFolderPlan &plan, TBidNode *folderNode)
    {
        for (const TFolderPlan::Item &item : plan.items) {
            // A subfolder becomes a title node one level deeper and is filled completely before
            // the next item, which keeps the listing order.
            if (item.folder) {
                TBidNode *child = m_tree->AddChildNode(folderNode);
                if (!child)
                    throw TBidError(QStringLiteral(u"文件夹“%1”不能加入选中的节点。").arg(item.folder->name));
                child->SetText(item.folder->name);
                child->SetNodeType(ntTitle);
                child->SetNodeLevel(folderNode->NodeLevel() + 1);
                if (!Add(*item.folder, child))
                    return false;
                continue;
            }
            AddFile(item.file, folderNode);
            ++m_done;
            // Progress counts files only, matching the total from planning. A false return stops
            // at once and leaves the cleanup to the caller.
            if (m_progress && !m_progress(m_done, m_total, item.file))
                return false;
        }
        return true;
    }

    // IDs of file records already stored, for the caller to delete if the import is taken back.
    QList<int> stored;
    // Native paths of the files skipped for carrying the building-edition marker.
    QStringList building;

private:
    void AddFile(const QString &path, TBidNode *folderNode)
    {
        const QFileInfo info(path);
        const QString suffix = info.suffix().toLower();
        int kind = BidNodeKinds::FileKindOfExtension(suffix);
        QString source = path;
        QString temp;
        // A .doc marked "oivak" is skipped, one marked "kavio" is stored from a stripped temporary
        // copy, and an unmarked one is stored as is. A .txt is converted to a Word document first
        // and stored as that kind.
        if (suffix == u"doc") {
            const QString marker = ReadEditionMarker(path);
            if (marker == u"oivak") {
                building.append(QDir::toNativeSeparators(path));
                return;
            }
            if (marker == u"kavio")
                source = temp = StripEditionMarker(path);
        } else if (suffix == u"txt") {
            source = temp = WordJobs::ConvertTextToDoc(path);
            if (source.isEmpty())
                throw TBidError(QStringLiteral(u"将") + QDir::toNativeSeparators(path) + QStringLiteral(u"转换为doc文档时出错！"));
            kind = fkWord;
        }
        const QString caption = CommonProc::FileNameWithoutExt(path);
        int nodeId = 0;
        // The temporary copy is removed both when storing throws and after it succeeds.
        try {
            nodeId = TBidDataBox::StoreFile(m_box.LibKind(), source, caption);
        } catch (...) {
            RemoveTemp(temp);
            throw;
        }
        RemoveTemp(temp);
        // Only positive IDs are remembered; a non-positive result still gets a node, with NodeID
        // 0.
        if (nodeId > 0)
            stored.append(nodeId);
        TBidNode *node = m_tree->AddChildNode(folderNode);
        if (!node)
            throw TBidError(QStringLiteral(u"文件“%1”不能加入选中的节点。").arg(caption));
        node->SetText(caption);
        node->SetNodeID(qMax(nodeId, 0));
        node->SetNodeType(ntFile);
        node->SetFileKind(kind);
        // File nodes take the folder node's level, while subfolders go one level deeper.
        node->SetNodeLevel(folderNode->NodeLevel());
    }

    static void RemoveTemp(const QString &path)
    {
        if (path.isEmpty())
            return;
        QFile::remove(path);
        CommonProc::UnregisterTempFile(path);
    }

    TBidDataBox &m_box;
    TBidTree *m_tree;
    const TImportProgress &m_progress;
    int m_total;
    int m_done = 0;
};

} // namespace

int CountFolderFiles(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return 0;
    int files = 0;
    // Plans the whole folder only to count its files; the plan itself is discarded.
    PlanFolder(folder, files);
    return files;
}

TBidNode *ImportFolder(TBidDataBox &box, const QString &folder, TBidNode *node, const TImportProgress &progress)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return nullptr;
    int total = 0;
    const std::unique_ptr<TFolderPlan> plan = PlanFolder(folder, total);

    TBidTree *tree = box.Tree();
    TBidLockGuard unlocked(tree, false);
    TBidNode *selected = tree->Selected();
    // A file node cannot hold the folder, so it goes under the file's parent; with no node given,
    // it becomes a top-level node.
    TBidNode *parent = node && node->IsFileNode() ? node->Parent() : node;
    TBidNode *folderNode = parent ? tree->AddChildNode(parent) : tree->AddNode(nullptr);
    if (!folderNode)
        throw TBidError(QStringLiteral(u"文件夹“%1”不能加入选中的位置。").arg(QDir::toNativeSeparators(folder)));
    folderNode->SetText(CommonProc::LastFolderName(folder));
    if (folderNode->Text().isEmpty())
        folderNode->SetText(QFileInfo(folder).fileName());
    folderNode->SetNodeType(ntTitle);
    folderNode->SetNodeLevel(parent && node ? node->NodeLevel() + 1 : 0);

    TFolderImport import(box, progress, total);
    // Undoes a failed or cancelled import: deletes the stored records, removes the new folder node
    // and restores the previous selection.
    const auto takeBack = [&] {
        for (int id : import.stored)
            TBidDataBox::DeleteFileRecord(box.LibKind(), id);
        tree->DeleteNode(folderNode);
        tree->SetSelected(selected);
    };
    bool finished = false;
    try {
        finished = import.Add(*plan, folderNode);
        // The tree is saved only once every file is in; a cancel returns before saving.
        if (finished)
            box.SaveTree();
    } catch (...) {
        takeBack();
        throw;
    }
    if (!finished) {
        takeBack();
        return nullptr;
    }
    // Skipped building-edition files are reported only when the import finished.
    if (!import.building.isEmpty())
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"不能导入建筑版本的文档!") + u'\n' + import.building.join(u'\n'),
                    TMsgIcon::Warning);
    return folderNode;
}
