#pragma once

#include "library/TBidNodeHandle.h"

#include <QPointer>
#include <QString>

class TBidDataBox;
class TBidFile;

// What the editor keeps of a node whose file is shown on one of its pages:
// enough to write the document back to the node's file row even when the
// tree changes meanwhile (the node may be moved or deleted; the NodeID and
// the library stay). Freeing the record deletes its temporary file.
class TEditingFile
{
public:
    TEditingFile(TBidNode *node, TBidDataBox *box, TBidFile *page, const QString &tempPath);
    ~TEditingFile();
    TEditingFile(const TEditingFile &) = delete;
    TEditingFile &operator=(const TEditingFile &) = delete;

    // The node while it still exists.
    TBidNode *Node() const { return m_node.Get(); }
    TBidDataBox *Box() const { return m_box.data(); }

    int BoxID = 0;
    int NodeID = 0;
    int LibKind = 0;
    int NodeLevel = 0;
    bool Finished = false;
    bool PageBreak = false;
    int NodeType = 0;
    int FileKind = 0;
    bool Shared = false;
    bool SaveEdits = false;
    TBidFile *Page = nullptr;
    QString Caption;
    QString TempPath;
    // The version of the node's file row when it was read or last written
    // back (-1: unknown, written without the check).
    qint64 RowVersion = -1;

    // The record follows `node` of the same box from now on (the copy that
    // keeps an edit another user's save kept out of the original's row).
    void Repoint(TBidNode *node);
    // Deletes the temporary file (if it is still there).
    void DeleteTempFile();
    // The record is for this node: same library and NodeID.
    bool IsFor(int libKind, int nodeId) const { return LibKind == libKind && NodeID == nodeId; }

private:
    TBidNodeHandle m_node;
    QPointer<TBidDataBox> m_box;
};
