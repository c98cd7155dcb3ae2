/*
 * Exposes a tree of TBidNode objects as a single-column Qt item model, with a hidden root whose
 * children form the top level. Each node stores its parent, its row within that parent and its
 * model. Insert, InsertMany, Move, Take and Clear keep these fields in step, wrap each change in
 * the matching begin/end notifications and renumber rows from the first changed position. A model
 * index stores the node pointer itself, so NodeAt is a cast. Ownership passes to the parent's
 * child list on insertion and back to the caller on Take.
 */
#include "TBidTreeModel.h"

const char *const TBidTreeModel::MimeType = "application/x-tendrix-bid-nodes";

TBidTreeModel::TBidTreeModel(QObject *parent) : QAbstractItemModel(parent)
{
    // The root is never exposed as an index: IndexOf and IndexOfParent map it to the invalid
    // index.
    m_root.m_isRoot = true;
    m_root.m_model = this;
    m_root.m_nodeLevel = 0;
}

TBidTreeModel::~TBidTreeModel() = default;

int TBidTreeModel::ChildCount(const TBidNode *parent) const
{
    return ParentOrRoot(parent)->ChildCount();
}

TBidNode *TBidTreeModel::ChildOf(const TBidNode *parent, int i) const
{
    return ParentOrRoot(parent)->Child(i);
}

int TBidTreeModel::NodeCount() const
{
    int count = -1; // the root itself is not a node of the tree
    // ForEachInSubtree also visits the root, which the start at -1 cancels; an empty model gives
    // 0.
    const_cast<TBidNode &>(m_root).ForEachInSubtree([&count](TBidNode *) { ++count; });
    return count;
}

QModelIndex TBidTreeModel::IndexOf(const TBidNode *node) const
{
    // The root, a detached node and a node of another model all give the invalid index.
    if (!node || node->m_isRoot || node->m_model != this)
        return QModelIndex();
    return createIndex(node->m_row, 0, const_cast<TBidNode *>(node));
}

QModelIndex TBidTreeModel::IndexOfParent(const TBidNode *parentOrRoot) const
{
    return parentOrRoot->m_isRoot ? QModelIndex() : IndexOf(parentOrRoot);
}

TBidNode *TBidTreeModel::NodeAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TBidNode *>(index.internalPointer());
}

void TBidTreeModel::Renumber(TBidNode *parent, int from)
{
    // Every row from `from` to the end is rewritten to its position; a negative start is treated
    // as 0.
    for (size_t i = size_t(qMax(from, 0)); i < parent->m_children.size(); ++i)
        parent->m_children[i]->m_row = int(i);
}

TBidNode *TBidTreeModel::Insert(TBidNode *parent, int row, std::unique_ptr<TBidNode> node)
{
    const TChange change(this);
    TBidNode *p = ParentOrRoot(parent);
    Q_ASSERT(p->m_model == this);
    // An out-of-range row, such as -1, appends at the end.
    if (row < 0 || row > p->ChildCount())
        row = p->ChildCount();
    beginInsertRows(IndexOfParent(p), row, row);
    // From here the parent's child list owns the raw pointer, and SetSubtreeModel points the whole
    // inserted subtree at this model.
    TBidNode *raw = node.release();
    raw->m_parent = p;
    p->m_children.insert(p->m_children.begin() + row, raw);
    Renumber(p, row);
    raw->SetSubtreeModel(this);
    endInsertRows();
    return raw;
}

void TBidTreeModel::InsertMany(TBidNode *parent, int row, std::vector<std::unique_ptr<TBidNode>> nodes)
{
    const TChange change(this);
    if (nodes.empty())
        return;
    TBidNode *p = ParentOrRoot(parent);
    if (row < 0 || row > p->ChildCount())
        row = p->ChildCount();
    // One notification covers the whole block: inserting 3 nodes at row 2 announces rows 2 to 4.
    beginInsertRows(IndexOfParent(p), row, row + int(nodes.size()) - 1);
    std::vector<TBidNode *> raws;
    raws.reserve(nodes.size());
    for (auto &n : nodes) {
        n->m_parent = p;
        n->SetSubtreeModel(this);
        raws.push_back(n.release());
    }
    p->m_children.insert(p->m_children.begin() + row, raws.begin(), raws.end());
    Renumber(p, row);
    endInsertRows();
}

bool TBidTreeModel::Move(TBidNode *node, TBidNode *newParent, int row)
{
    const TChange change(this);
    if (!Contains(node))
        return false;
    TBidNode *to = ParentOrRoot(newParent);
    // A node cannot be moved into itself or into its own subtree.
    if (to == node || to->HasAsAncestor(node))
        return false;
    TBidNode *from = node->m_parent;
    const int oldRow = node->m_row;
    // For example, moving a node within a parent of 4 children allows rows 0 to 3 once it is
    // removed; an out-of-range row appends at the end.
    const int countAfterRemoval = to->ChildCount() - (from == to ? 1 : 0);
    if (row < 0 || row > countAfterRemoval)
        row = countAfterRemoval;
    if (from == to && row == oldRow)
        return true;
    // Qt counts the destination before the node leaves its place.
    const int qtRow = (from == to && row > oldRow) ? row + 1 : row;
    // For example, moving row 1 to row 3 in the same parent passes 4 to Qt, while moving it to row
    // 0 passes 0. If Qt refuses the move, nothing has changed yet.
    if (!beginMoveRows(IndexOfParent(from), oldRow, oldRow, IndexOfParent(to), qtRow))
        return false;
    from->m_children.erase(from->m_children.begin() + oldRow);
    Renumber(from, oldRow);
    to->m_children.insert(to->m_children.begin() + row, node);
    node->m_parent = to;
    // Within one parent, renumbering starts at the lower of the two rows, the first position whose
    // row changes.
    Renumber(to, from == to ? qMin(row, oldRow) : row);
    endMoveRows();
    return true;
}

std::unique_ptr<TBidNode> TBidTreeModel::Take(TBidNode *node)
{
    const TChange change(this);
    if (!Contains(node))
        return nullptr;
    // Listeners get nodesAboutToGo while the node is still in the tree, before the removal
    // notifications.
    emit nodesAboutToGo(node);
    TBidNode *p = node->m_parent;
    const int row = node->m_row;
    beginRemoveRows(IndexOfParent(p), row, row);
    p->m_children.erase(p->m_children.begin() + row);
    Renumber(p, row);
    node->m_parent = nullptr;
    // The detached subtree no longer points at this model, so IndexOf gives the invalid index for
    // its nodes.
    node->SetSubtreeModel(nullptr);
    endRemoveRows();
    // The caller now owns the node and its subtree.
    return std::unique_ptr<TBidNode>(node);
}

void TBidTreeModel::Delete(TBidNode *node)
{
    // Freed after the views have been told.
    Take(node).reset();
}

void TBidTreeModel::Clear()
{
    const TChange change(this);
    // A null node announces that every node is going.
    emit nodesAboutToGo(nullptr);
    beginResetModel();
    // The top-level list is moved out inside the reset, and the nodes are freed only after
    // endResetModel has told the views.
    std::vector<TBidNode *> top = std::move(m_root.m_children);
    m_root.m_children.clear();
    endResetModel();
    for (TBidNode *n : top) {
        n->m_parent = nullptr;
        n->SetSubtreeModel(nullptr);
        delete n;
    }
}

void TBidTreeModel::NodeChanged(TBidNode *node)
{
    const QModelIndex index = IndexOf(node);
    if (index.isValid())
        emit dataChanged(index, index);
}

QModelIndex TBidTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 exists; any other column, or a parent index in another column, gives the
    // invalid index.
    if (column != 0 || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    const TBidNode *p = parent.isValid() ? NodeAt(parent) : &m_root;
    if (!p)
        return QModelIndex();
    TBidNode *child = p->Child(row);
    // When the parent has no child at that row, the result is the invalid index.
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex TBidTreeModel::parent(const QModelIndex &child) const
{
    const TBidNode *node = NodeAt(child);
    if (!node || !node->m_parent)
        return QModelIndex();
    return IndexOfParent(node->m_parent);
}

int TBidTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const TBidNode *p = parent.isValid() ? NodeAt(parent) : &m_root;
    return p ? p->ChildCount() : 0;
}

int TBidTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool TBidTreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant TBidTreeModel::data(const QModelIndex &index, int role) const
{
    const TBidNode *node = NodeAt(index);
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->Text();
    case ImageRole:
        return node->ImageIndex();
    case OverlayRole:
        return node->OverlayIndex();
    case CutRole:
        return node->Cut();
    case NodeTypeRole:
        return node->NodeType();
    case FileKindRole:
        return node->FileKind();
    default:
        return QVariant();
    }
}

bool TBidTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TBidNode *node = NodeAt(index);
    if (!node || role != Qt::EditRole)
        return false;
    // With EditHandler installed, the new text goes to the handler instead of the node; either way
    // the edit is reported as accepted.
    if (EditHandler)
        EditHandler(node, value.toString());
    else
        node->SetText(value.toString());
    return true;
}

Qt::ItemFlags TBidTreeModel::flags(const QModelIndex &index) const
{
    // The invalid index, the area outside every row, is given only the drop flag.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
        | Qt::ItemIsDropEnabled;
}

QStringList TBidTreeModel::mimeTypes() const
{
    return {QString::fromLatin1(MimeType)};
}

Qt::DropActions TBidTreeModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions TBidTreeModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}
