#pragma once

#include "platform/markup/TTagNode.h"

#include <QString>

#include <memory>

class QIODevice;
class TBidBoxLocator;
class TBidNode;
class TBidSingleTree;

// Reads and writes a tree's nodes as node markup. Three forms exist: a whole
// tree (root "Tree"), a subtree under its parent (root "SubTree" with one
// "ParentNode"), and a subtree under its whole chain of ancestors (root
// "SubTree" with nested "ParentNode"s). The root carries BidLibID and BidBoxID.
class TBidTreeStream
{
public:
    // A header id that is missing or not a number.
    static constexpr int MissingID = -100;

    explicit TBidTreeStream(TBidSingleTree *tree);
    virtual ~TBidTreeStream();
    TBidTreeStream(const TBidTreeStream &) = delete;
    TBidTreeStream &operator=(const TBidTreeStream &) = delete;

    TBidSingleTree *Tree() const { return m_tree; }

    // Reads the whole stream and parses it into a new "Document" root, which
    // replaces the earlier one. Null when it cannot be read or parsed
    // (LastError then holds the reader's message).
    TTagNode *Parse(QIODevice *stream);
    const TTagNode *Document() const { return m_document.get(); }
    const QString &LastError() const { return m_lastError; }

    // Adds the nodes of the first "Node" element's level (each with its
    // subtree) as last children of `parentNode`, or at the top level of the
    // bound tree when null. With `clearFirst` every node goes first and the
    // nodes come at the top level. Raises TBidError with the reader's message
    // when the text does not parse (after clearing, when asked to).
    void Load(QIODevice *stream, TBidNode *parentNode, bool clearFirst);
    // Load from bytes.
    void LoadBytes(const QByteArray &bytes, TBidNode *parentNode, bool clearFirst);

    // Creates a child of `parentNode` (which is not yet in a tree) and fills it from `tag`.
    virtual TBidNode *AddTagAsChild(const TTagNode &tag, TBidNode *parentNode);
    virtual void FillTag(const TBidNode *node, TTagNode &tag);
    // Caption and fields from a node element; on a malformed value the
    // caption becomes "错误格式节点" and the fields keep what was set so far.
    virtual void FillNode(const TTagNode &tag, TBidNode *node);

    void WriteTree(QIODevice *stream);
    void WriteSubtree(QIODevice *stream, const TBidNode *node);
    // The node under its whole chain of ancestors, with its subtree or alone.
    void WriteWithAncestors(QIODevice *stream, const TBidNode *node, bool withSubtree = true);

    // The header of the parsed document: from the first "SubTree", else "Tree" element.
    int HeaderBoxID() const;
    int HeaderLibID() const;

    // Puts a deleted subtree (third form) back into the box it came from,
    // below its former parent, rebuilding missing ancestors. False when the
    // text does not parse or the box is gone (the user is told).
    bool Restore(QIODevice *stream, TBidBoxLocator &boxes);

    // The header written by the Write operations: the owning box's library
    // (1 user, 0 system) and BoxID; a tree without a box writes 0 and -100
    // unless a header is set here.
    void SetHeader(int libId, int boxId);
    int HeaderLibIDToWrite() const;
    int HeaderBoxIDToWrite() const;

private:
    void LoadInto(TBidSingleTree *tree, TBidNode *parentNode);
    int HeaderValue(QByteArrayView attribute) const;

    TBidSingleTree *m_tree;
    std::unique_ptr<TTagNode> m_document;
    QString m_lastError;
    bool m_headerSet = false;
    int m_headerLibId = 0;
    int m_headerBoxId = MissingID;
};
