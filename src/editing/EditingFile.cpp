/*
 * Holds the editor's record of a node shown on a page, copying the node's and its box's fields at
 * construction so they stay readable after the node goes; destroying the record deletes its
 * temporary file.
 */
#include "EditingFile.h"

#include "library/TBidDataBox.h"

#include <QFile>

TEditingFile::TEditingFile(TBidNode *node, TBidDataBox *box, TBidFile *page, const QString &tempPath)
    : Page(page), TempPath(tempPath), m_node(node), m_box(box)
{
    if (box) {
        BoxID = box->BoxID();
        LibKind = box->LibKind();
        SaveEdits = box->SaveEdits();
    }
    if (node) {
        NodeID = node->NodeID();
        NodeLevel = node->NodeLevel();
        Finished = node->Finished();
        PageBreak = node->PageBreak();
        NodeType = node->NodeType();
        FileKind = node->FileKind();
        Shared = node->Shared();
        Caption = node->Text();
    }
}

void TEditingFile::Repoint(TBidNode *node)
{
    m_node = TBidNodeHandle(node);
    NodeID = node->NodeID();
    Caption = node->Text();
    // The old node's row version says nothing about the new node's row, so the next write-back
    // skips the version check.
    RowVersion = -1;
}

TEditingFile::~TEditingFile()
{
    DeleteTempFile();
}

void TEditingFile::DeleteTempFile()
{
    if (!TempPath.isEmpty() && QFile::exists(TempPath))
        QFile::remove(TempPath);
}
