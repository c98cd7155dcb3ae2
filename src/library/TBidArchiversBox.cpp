/*
 * Keeps finished projects in a locked box, grouped under top-level title nodes. FileProject copies
 * a project's subtree from another box into the group chosen by GroupKey. Sort rebuilds the whole
 * box into groups ordered by creation time or type number. Delete removes a project's database
 * rows in one transaction before removing its nodes. Each change to the tree happens inside a
 * TBidLockGuard and is followed by MarkModified.
 */
#include "TBidArchiversBox.h"

#include "BidLibDialogs.h"
#include "TBidCommands.h"
#include "TBidProjectRows.h"
#include "TBidTree.h"
#include "TBidTreeModel.h"
#include "TBidTreeStream.h"

#include "platform/core/Prompt.h"
#include "platform/db/Database.h"

#include <QBuffer>

#include <algorithm>

namespace {

// The group of a project without a row, and of a type that no longer exists.
const QString kNoProjectRow = QStringLiteral(u"无项目信息");
const QString kNoType = QStringLiteral(u"未分类");

// Writes the node and its subtree through the box's WriteSubtree into an in-memory buffer and
// returns the bytes.
QByteArray SubtreeMarkup(TBidDataBox *box, const TBidNode *node)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    box->WriteSubtree(&buffer, node);
    return bytes;
}

} // namespace

// The box always belongs to library kind 1. Edits are not saved, the tree is locked and dragging
// is off.
TBidArchiversBox::TBidArchiversBox(int boxId, QObject *parent) : TBidDataBox(1, boxId, parent)
{
    SetSaveEdits(false);
    Tree()->SetBidLocked(true);
    SetDragEnabled(false);
}

// Mode 0 groups by the month of CreateDate; any other mode groups by project type name. A null
// node, a node without a project row, or an invalid date gives the no-row group, and a type number
// without a name gives the unclassified group.
QString TBidArchiversBox::GroupKey(const TBidNode *node, int mode)
{
    const std::optional<TProjectInfo> info = node ? ProjectRows::Read(node->NodeID()) : std::nullopt;
    if (!info)
        return kNoProjectRow;
    if (mode == 0)
        return info->CreateDate.isValid() ? ProjectRows::MonthKey(info->CreateDate) : kNoProjectRow;
    return ProjectRows::TypeName(info->PrjLXID).value_or(kNoType);
}

TBidNode *TBidArchiversBox::FindOrCreateGroup(TBidNode *node)
{
    // Only top-level captions are searched, compared trimmed, so a group " 2003-12 " matches the
    // key "2003-12".
    const QString key = GroupKey(node, m_sortMode).trimmed();
    TBidTreeModel *model = Tree()->Model();
    for (int i = 0; i < model->TopCount(); ++i)
        if (model->Top(i)->Text().trimmed() == key)
            return model->Top(i);
    // The guard holds the lock at false while the new group is appended.
    TBidLockGuard unlocked(Tree(), false);
    TBidNode *group = Tree()->AppendNode(nullptr, key);
    group->SetNodeType(ntTitle);
    return group;
}

void TBidArchiversBox::FileProject(TBidDataBox *source, TBidNode *node)
{
    if (!source || !node)
        return;
    // The group is found or made before copying, so LoadNodes has its target.
    TBidNode *group = FindOrCreateGroup(node);
    const QByteArray markup = SubtreeMarkup(source, node);
    TBidLockGuard unlocked(Tree(), false);
    LoadNodes(markup, group);
    // Change code 1 is bcInserted.
    Tree()->MarkModified(1);
}

bool TBidArchiversBox::SortByTime()
{
    return Sort(0);
}

bool TBidArchiversBox::SortByProjectType()
{
    return Sort(1);
}

bool TBidArchiversBox::Sort(int mode)
{
    // Stored first, so later FileProject calls group the same way as this sort.
    m_sortMode = mode;
    TBidTreeModel *model = Tree()->Model();
    // CollectProjects: the positions of the nodes at level 1, in tree order.
    m_projectIndexes.clear();
    QList<TBidNode *> projects;
    int position = 0;
    // position counts every node in tree order, so a project's index is its place in the whole
    // flattened tree. For example, one group holding two childless projects gives the indexes "1"
    // and "2".
    for (TBidNode *n = model->First(); n; n = n->NextInTreeOrder(), ++position) {
        if (n->Depth() == 1) {
            m_projectIndexes.append(QString::number(position));
            projects.append(n);
        }
    }
    // With no project the box is left untouched.
    if (projects.isEmpty()) {
        ShowMessage(QStringLiteral(u"警告！"), QStringLiteral(u"存档箱中没有项目结点"), TMsgIcon::Warning);
        return false;
    }

    // Each project's sort key and group caption; projects without a row come last.
    struct Entry
    {
        TBidNode *node;
        bool known;
        qint64 key;
        QString group;
    };
    QList<Entry> entries;
    for (TBidNode *n : std::as_const(projects)) {
        const std::optional<TProjectInfo> info = ProjectRows::Read(n->NodeID());
        // Entries start as known with key 0 in the no-row group. known is cleared when there is no
        // row, when mode 0 meets an invalid date, or when the mode is neither 0 nor 1.
        Entry e{n, info.has_value(), 0, kNoProjectRow};
        if (info && mode == 0 && info->CreateDate.isValid()) {
            e.key = info->CreateDate.toSecsSinceEpoch();
            e.group = ProjectRows::MonthKey(info->CreateDate);
        } else if (info && mode == 1) {
            e.key = info->PrjLXID;
            e.group = ProjectRows::TypeName(info->PrjLXID).value_or(kNoType);
        } else {
            e.known = false;
        }
        entries.append(e);
    }
    // Known entries come before unknown ones, and within each set entries are ordered by key
    // ascending. stable_sort keeps tree order among equal keys. For example, keys 300, unknown and
    // 100 become 100, 300, unknown.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.known != b.known)
            return a.known;
        return a.key < b.key;
    });

    // The new arrangement in a scratch tree that nobody sees.
    TBidTree scratch;
    TBidTreeStream scratchStream(&scratch);
    TBidNode *group = nullptr;
    const Entry *previous = nullptr;
    for (const Entry &e : std::as_const(entries)) {
        // Consecutive entries share a group when both are known or both unknown and, in mode 0,
        // have the same month caption, otherwise the same type number. Several dates within one
        // month therefore fall into one group.
        const bool sameGroup = previous && previous->known == e.known
            && (mode == 0 ? previous->group == e.group : previous->key == e.key);
        if (!group || !sameGroup) {
            group = scratch.AppendNode(nullptr, e.group);
            group->SetNodeType(ntTitle);
        }
        scratchStream.LoadBytes(SubtreeMarkup(this, e.node), group, false);
        previous = &e;
    }
    // The header carries this box's library kind and id, so the written markup loads back as this
    // box's structure.
    scratchStream.SetHeader(LibKind(), BoxID());
    QByteArray markup;
    {
        QBuffer buffer(&markup);
        buffer.open(QIODevice::WriteOnly);
        scratchStream.WriteTree(&buffer);
    }
    TBidLockGuard unlocked(Tree(), false);
    QBuffer buffer(&markup);
    buffer.open(QIODevice::ReadOnly);
    // The whole structure is replaced from the scratch markup while the guard holds the lock at
    // false.
    LoadStructure(&buffer);
    // Change code 0 is bcDeleted.
    Tree()->MarkModified(0);
    return true;
}

void TBidArchiversBox::NodeInfo()
{
    TBidNode *n = Tree()->Selected();
    if (!n)
        return;
    // Non-project nodes use the base dialog. A project node shows its project row in view mode 3,
    // and nothing happens when no dialog is installed.
    if (n->NodeType() != ntProject) {
        TBidDataBox::NodeInfo();
        return;
    }
    std::optional<TProjectInfo> info = ProjectRows::Read(n->NodeID());
    if (!info) {
        ShowMessage(QStringLiteral(u"警告"), QStringLiteral(u"该项目已被删除，无法显示属性。"), TMsgIcon::Warning);
        return;
    }
    if (BidLibDialogs().ProjectInfo)
        BidLibDialogs().ProjectInfo(3, *info, nullptr);
}

void TBidArchiversBox::Delete()
{
    TBidNode *selected = Tree()->Selected();
    // A node without a parent, such as a top-level group, is not deleted here.
    if (!selected || !selected->Parent())
        return;
    if (!AskYesNo(QStringLiteral(u"删除警告"),
                  QStringLiteral(u"整个项目结点将被完全删除，你确定要进行删除操作吗？"), TMsgIcon::Warning))
        return;
    TBidNode *project = selected;
    // Climbs from the selection to the nearest project ancestor; with none found, nothing is
    // deleted even after the question.
    while (project && project->NodeType() != ntProject)
        project = project->Parent();
    if (!project)
        return;
    {
        // The project row and the file rows of every file and project node in its subtree go in
        // one transaction, committed after all deletions; only then do the nodes leave the tree.
        Db::TWriteTransaction transaction(Database());
        ProjectRows::Delete(project->NodeID());
        project->ForEachInSubtree([this](TBidNode *n) {
            if (n->NodeType() == ntFile || n->NodeType() == ntProject)
                DeleteFileRecord(LibKind(), n->NodeID());
        });
        transaction.commit();
    }
    TBidLockGuard unlocked(Tree(), false);
    Tree()->DeleteNode(project);
}

void TBidArchiversBox::UpdateActions(TBidCommands &c)
{
    TBidDataBox::UpdateActions(c);
    // Commands that add content are always off here; copy, info and save-as-template need a
    // selected node below the top level.
    SetAll(c, {"actHangup", "actNewWordFile", "actNewExcelFile", "actPaste", "actNewTitle"}, false);
    const TBidNode *n = Tree()->Selected();
    if (!n)
        return;
    const int level = n->Depth();
    SetAll(c, {"actCopy", "actNodeInfo", "actSaveAsTemp"}, level > 0);
    SetAll(c, {"actDelete", "actSortByTime", "actSortByPrjLX"}, true);
    SetAll(c,
           {"actCut", "actShare", "actNoShare", "actMoveUp", "actMoveDown", "actUpgrade", "actDegrade",
            "actRenameTitle", "actNewChildTitle", "actRevert", "actClearBox"},
           false);
    DisableProjectCommands(c);
}
