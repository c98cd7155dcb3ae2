#pragma once

#include "TBidNode.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

// The nodes of one tree as a Qt item model (one column). The model owns the
// nodes; every structural change goes through it, so that views and
// persistent indexes follow. The roles beyond Qt's give views what they
// need to draw a node without knowing the node class.
class TBidTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role {
        ImageRole = Qt::UserRole + 1, // int: node image index
        OverlayRole,                  // int: overlay index, -1 for none
        CutRole,                      // bool: cut mark (drawn dimmed)
        NodeTypeRole,
        FileKindRole,
    };

    static const char *const MimeType;

    explicit TBidTreeModel(QObject *parent = nullptr);
    ~TBidTreeModel() override;

    // Top-level nodes.
    int TopCount() const { return m_root.ChildCount(); }
    TBidNode *Top(int i) const { return m_root.Child(i); }
    bool IsEmpty() const { return TopCount() == 0; }
    // The first node in tree order, the last top-level node.
    TBidNode *First() const { return Top(0); }
    TBidNode *LastTop() const { return Top(TopCount() - 1); }
    // Children of `parent`, or the top level for null.
    int ChildCount(const TBidNode *parent) const;
    TBidNode *ChildOf(const TBidNode *parent, int i) const;
    // Number of nodes in the whole tree (walks it).
    int NodeCount() const;

    QModelIndex IndexOf(const TBidNode *node) const;
    TBidNode *NodeAt(const QModelIndex &index) const;
    bool Contains(const TBidNode *node) const { return node && node->Model() == this; }

    // Inserts `node` (with its subtree) as child `row` of `parent` (null: top
    // level; a row out of range appends). Returns the node.
    TBidNode *Insert(TBidNode *parent, int row, std::unique_ptr<TBidNode> node);
    TBidNode *Append(TBidNode *parent, std::unique_ptr<TBidNode> node)
    {
        return Insert(parent, -1, std::move(node));
    }
    // Inserts several prepared subtrees at once (one insertion for the views).
    void InsertMany(TBidNode *parent, int row, std::vector<std::unique_ptr<TBidNode>> nodes);
    // Moves `node` with its subtree to child position `row` of `newParent`
    // (null: top level; -1: last), `row` counted after the node left its
    // old place. Moving a node into its own subtree is refused (false).
    bool Move(TBidNode *node, TBidNode *newParent, int row);
    // Deletes `node` with its subtree.
    void Delete(TBidNode *node);
    // Takes `node` with its subtree out of the tree; the caller owns it.
    std::unique_ptr<TBidNode> Take(TBidNode *node);
    // Deletes every node.
    void Clear();

    // True while a structural change is under way (views then follow the
    // model, not the user).
    bool IsChanging() const { return m_changing > 0; }

    // Called by nodes whose shown fields changed.
    void NodeChanged(TBidNode *node);

    // Where an edited caption goes; without a handler the caption is set.
    std::function<void(TBidNode *node, const QString &text)> EditHandler;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

signals:
    // Before `node` and its subtree leave the tree (deleted or taken); null
    // before the whole tree is cleared.
    void nodesAboutToGo(TBidNode *node);

private:
    TBidNode *ParentOrRoot(TBidNode *parent) { return parent ? parent : &m_root; }
    const TBidNode *ParentOrRoot(const TBidNode *parent) const { return parent ? parent : &m_root; }
    QModelIndex IndexOfParent(const TBidNode *parentOrRoot) const;
    static void Renumber(TBidNode *parent, int from);

    struct TChange
    {
        explicit TChange(TBidTreeModel *m) : model(m) { ++model->m_changing; }
        ~TChange() { --model->m_changing; }
        TBidTreeModel *model;
    };

    TBidNode m_root;
    int m_changing = 0;
};
